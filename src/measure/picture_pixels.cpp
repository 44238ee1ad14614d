#include "measure/picture_pixels.h"

#include "platform/controls/timage.h"

namespace measure {

void PicturePixels::open()
{
    // The canvas request gives an empty picture its white bitmap, or fails on a graphic that is
    // not a bitmap; after it the picture holds a bitmap.
    picture_.canvas();
    // A shared copy: reading never detaches it, and nothing draws on the picture while we read.
    image_ = picture_.bitmap()->image();
    pixels_.emplace(image_);
}

} // namespace measure
