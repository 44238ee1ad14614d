#include "fuzz_common.h"
#include "platform/jpeg.h"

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
    refusedOrDecoded([&] {
        TJPEGImage jpeg;
        jpeg.loadFromData(bytesOf(data, size));
        jpeg.bitmap();
    });
    return 0;
}
