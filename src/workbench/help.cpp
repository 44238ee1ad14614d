#include "app/tform1.h"

// Placeholder, replaced by the real handlers.
void TForm1::N1Click() {}
void TForm1::Onzorvikclick() {}
void TForm1::Quitter1Click() {}
bool ouvrirlien(const QString&) { return false; }
