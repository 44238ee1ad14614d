#include "measure/guard.h"

#include "app/tform1.h"
#include "platform/prompter.h"

namespace measure {

bool skyMeasured(TForm1& form)
{
    // -10 is the start value and means "not measured"; the comparison is exact, so any measured
    // level passes, 0 included.
    if (form.valfond != -10)
        return true;
    prompter().messageBox(QStringLiteral("Il n'ya pas de mesure de fond de ciel"), QStringLiteral("Attention"),
                          MB_OK | MB_ICONERROR);
    form.optfond->setChecked(true);
    return false;
}

}  // namespace measure
