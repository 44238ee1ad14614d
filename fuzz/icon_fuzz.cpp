/*
 * Feeds arbitrary bytes to the icon decoder, where a thrown Exception counts as a refusal.
 */
#include "fuzz_common.h"
#include "platform/pictures/icon.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    refusedOrDecoded([&] { decodeIcon(bytesOf(data, size)); });
    return 0;
}
