// Feeds arbitrary text to the GLSL source handling a program build runs on
// asset data: the five stage cuts in build order, the insertion after the
// version header, the fragment preparation, and array uniform names. The
// pieces must add up: a block and the rest never hold more than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/ShaderSourceUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string rest = input, next;
    size_t total = 0;
    for (const char* stage : {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"})
    {
        const std::string block = ExtractDefineBlocks(stage, rest, &next);
        if (block.size() + next.size() > rest.size())
            std::abort();
        total += block.size();
        rest.swap(next);
    }
    if (total + rest.size() > input.size())
        std::abort();
    const std::string inserted = GlslGpuProgramGLES::InsertAfterVersionHeader(input, "#define X 1\n");
    if (inserted.size() != input.size() + 12)
        std::abort();
    GlslGpuProgramGLES::PrepareFragmentSource(input);
    bool endsWithIndex = false;
    IsArrayUniformName(input.c_str(), input.size(), int(size), &endsWithIndex);
    return 0;
}
