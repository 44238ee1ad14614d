#pragma once

class TForm1;

namespace measure {

// The total integration and the FWHM need a sky level: until one is measured they show the
// refusal and switch back to the sky mode. True when the level is there.
bool skyMeasured(TForm1& form);

}  // namespace measure
