// Feeds arbitrary bytes to the Metal program blob reader (a 32-bit source
// offset, the NUL-terminated entry name, then the source) for both stages.
// A blob whose name runs past the source offset is never compiled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "platform/metal/Metal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        metal::SetLogging(false);
        return true;
    }();
    (void)once;
    metal::Ref<metal::Device> device = metal::SystemDefaultDevice();
    // A copy of exactly the input, so reads past its end are caught.
    auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    for (int type : {kGpuProgramMetalVS, kGpuProgramMetalFS})
    {
        GpuProgramMetal program;
        program.CreateFromBlob(*device, type, copy, size);
        uint32_t offset = 0;
        if (size >= 4)
            std::memcpy(&offset, copy, 4);
        const bool wellFormed =
            size >= 4 && offset >= 5 && offset < size && std::memchr(copy + 4, 0, offset - 4) != nullptr;
        if (program.GetFunction() && !wellFormed)
            std::abort();
    }
    std::free(copy);
    metal::ClearErrors();
    return 0;
}
