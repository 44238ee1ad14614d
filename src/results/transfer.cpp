#include "app/tform1.h"

// Placeholder, replaced by the real handlers.
void TForm1::comfinvClick() {}
void TForm1::comfinbClick() {}
void TForm1::Ongrilclick() {}
void TForm1::Supprimerlaligne1Click() {}
