#include "app/tform1.h"

// Placeholder, replaced by the real handlers.
void TForm1::Ouvrir1Click() {}
void TForm1::convertjpg(const QString&) {}
void TForm1::videgrill() {}
void TForm1::comlegendeClick() {}
