#include <QBuffer>

#include "fuzz_common.h"
#include "platform/pictures/bmp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = bytesOf(data, size);
    refusedOrDecoded([&] { decodeBmp(bytes); });
    // The preview reads the same headers on its own, row by row.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    refusedOrDecoded([&] { bmpPreview(buffer, QSize(160, 160)); });
    return 0;
}
