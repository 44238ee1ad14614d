#include "measure/picture_pixels.h"

#include "platform/timage.h"

namespace measure {

void PicturePixels::open()
{
    canvas_ = picture_.canvas();
    const TBitmap* bitmap = picture_.bitmap();
    if (!bitmap)
        return;
    // A shared copy: reading never detaches it, and nothing draws on the picture while we read.
    image_ = bitmap->image();
    switch (image_.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        bits_ = image_.constBits();
        stride_ = image_.bytesPerLine();
        width_ = image_.width();
        height_ = image_.height();
        break;
    default:
        break;
    }
}

}  // namespace measure
