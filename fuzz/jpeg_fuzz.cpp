#include "fuzz_common.h"
#include "platform/pictures/jpeg.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The last byte picks the colour screen mode, so both quantisers are reached.
    if (size > 0)
        TJPEGImage::setPalettedScreen(data[size - 1] & 1);
    const QByteArray bytes = bytesOf(data, size);
    refusedOrDecoded([&] {
        TJPEGImage jpeg;
        jpeg.loadFromData(bytes);
        // A valid picture near the pixel cap takes its decoding's time, longer than the fuzzer's limit on
        // one input (the opening benchmark measures it); a hostile file shows itself on a quarter of the cap.
        if (!morePixelsThan(jpeg.width(), jpeg.height(), maxPicturePixels / 4))
            jpeg.bitmap();
    });
    // The dialog's preview reads the file itself, at a reduced size.
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.jpg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    refusedOrDecoded([&] { jpegPreview(path, QSize(160, 160)); });
    return 0;
}
