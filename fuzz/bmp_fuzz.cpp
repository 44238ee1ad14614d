#include "fuzz_common.h"
#include "platform/bmp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    refusedOrDecoded([&] { decodeBmp(bytesOf(data, size)); });
    return 0;
}
