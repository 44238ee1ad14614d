#include "fuzz_common.h"
#include "platform/pictures/metafile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An enhanced metafile is told by its signature, as the extension would tell it.
    const QByteArray bytes = bytesOf(data, size);
    refusedOrDecoded([&] { renderMetafile(bytes, bytes.size() > 44 && bytes.mid(40, 4) == " EMF"); });
    return 0;
}
