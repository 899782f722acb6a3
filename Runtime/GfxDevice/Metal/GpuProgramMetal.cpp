/*
 * Builds a Metal shader function from source text or from a serialized blob, and unpacks a stream
 * of parameter values into per-draw constant memory. On the build side a blob is split into entry
 * name and source, the source is compiled to a library and the entry point is looked up in it; a
 * failed compile or lookup marks the program unsupported. On the draw side one read pointer runs
 * through value sections, textures and buffer parameters in that order, so each step must consume
 * exactly its own bytes for the next to start in the right place.
 */
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/ConstantBufferRingMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"

namespace
{
// A long text line by line: line breaks before a line are skipped; a line
// ends at a carriage return or line feed or after the maximum length (-1:
// 1023). The engine's logging has no such routine yet.
void PrintConsoleLines(const std::string& text, int maxLength)
{
    // A length of 0 is raised to 1: with a limit of 0 `end` would stay at `at` and the outer loop
    // would never move on.
    const size_t limit = maxLength < 0 ? 1023 : size_t(std::max(maxLength, 1));
    size_t at = 0;
    while (at < text.size())
    {
        while (at < text.size() && (text[at] == '\r' || text[at] == '\n'))
            ++at;
        if (at >= text.size())
            break;
        size_t end = at;
        while (end < text.size() && end - at < limit && text[end] != '\r' && text[end] != '\n')
            ++end;
        PrintConsole("%s\n", text.substr(at, end - at).c_str());
        at = end;
    }
}

// Copies with memcpy because the position need not be aligned to four bytes, and moves the
// caller's pointer past the word.
uint32_t Read32(const uint8_t*& p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

enum : uint32_t
{
    kSectionIndexMask = 0xFFFFu,
};

// Bytes per element in the stream for the list position of a parameter.
uint32_t StreamElementBytes(size_t i, int floats, int vectors)
{
    // The list holds floats first, then vectors, then matrices. With 2 floats and 3 vectors,
    // positions 0 and 1 take 4 bytes, 2 to 4 take 16, and 5 onwards take 64.
    return int(i) < floats ? 4u : int(i) < floats + vectors ? 16u : 64u;
}

// Skips or writes one section; `base` null skips.
const uint8_t* WriteSection(const std::vector<GpuValueParam>& list, int floats, int vectors, const uint8_t* p,
                            uint8_t* base)
{
    for (;;)
    {
        const uint32_t word = Read32(p);
        // The low half alone marks the end, whatever the high half holds, so position 65535 cannot
        // name a parameter.
        if ((word & kSectionIndexMask) == kSectionIndexMask)
            return p;
        // 0x00030002 means three elements for list position 2.
        const size_t index = word & kSectionIndexMask;
        const uint32_t count = word >> 16;
        const uint32_t elementBytes = index < list.size() ? StreamElementBytes(index, floats, vectors) : 16u;
        const float* values = reinterpret_cast<const float*>(p);
        if (base != nullptr && index < list.size())
        {
            const GpuValueParam& param = list[index];
            const bool matrix = (param.flags & kGpuParamFlagMatrix) != 0;
            uint8_t* destination = base + param.index;
            if (matrix)
                StoreConvertedValues(destination, values, int(16 * count), param.type);
            else if (param.columns == 1)
                StoreConvertedValues(destination, values, int(count), param.type);
            else if (param.columns == 2)
                StoreConvertedValues(destination, values, int(2 * count), param.type);
            else
                StoreConvertedValues(destination, values, int(4 * count), param.type);
        }
        // Advances by the stream's element size, not by what was stored: one two-column float
        // vector stores 8 bytes but takes 16 here. Skipped entries advance too, which keeps the
        // next header word in place.
        p += size_t(count) * elementBytes;
    }
}
} // namespace

// Converts into a local copy first, then writes the destination once and never reads it back. Type
// 2 takes one byte per value, types 3 and 4 two bytes, all others four.
void StoreConvertedValues(uint8_t* destination, const float* values, int count, int type)
{
    if (count <= 0)
        return;
    int width = 4;
    if (type == 2)
        width = 1;
    else if (type == 3 || type == 4)
        width = 2;
    const size_t bytes = size_t(count) * size_t(width);
    uint8_t stackCopy[2000];
    std::vector<uint8_t> heapCopy;
    uint8_t* copy = stackCopy;
    // From 2000 bytes on, such as 500 floats, the copy lives on the heap; `heapCopy` must outlast
    // the final memcpy because `copy` points into it.
    if (bytes >= sizeof(stackCopy))
    {
        heapCopy.resize(bytes);
        copy = heapCopy.data();
    }
    for (int i = 0; i < count; ++i)
    {
        const float v = values[i];
        switch (type)
        {
        case 0:
            std::memcpy(copy + 4 * i, &v, 4);
            break;
        case 2:
            copy[i] = v != 0.0f ? 1 : 0;
            break;
        case 3:
        {
            const uint16_t h = FloatToHalf(v);
            std::memcpy(copy + 2 * i, &h, 2);
            break;
        }
        case 4:
        {
            // Casting an out-of-range float to an integer is undefined in C++, so those values are
            // clamped: 40000 gives 32767, -40000 gives -32768, and NaN, which is not below zero,
            // gives 32767. Values in range lose their fraction, so -2.7 becomes -2.
            const int16_t s = std::isfinite(v) && std::fabs(v) < 32768.0f ? int16_t(v) : int16_t(v < 0 ? -32768 : 32767);
            std::memcpy(copy + 2 * i, &s, 2);
            break;
        }
        default:
        {
            const int32_t s = std::isfinite(v) && std::fabs(v) < 2147483648.0f ? int32_t(v)
                                                                              : (v < 0 ? INT32_MIN : INT32_MAX);
            std::memcpy(copy + 4 * i, &s, 4);
            break;
        }
        }
    }
    if (bytes == 4)
    {
        uint32_t word;
        std::memcpy(&word, copy, 4);
        std::memcpy(destination, &word, 4);
    }
    else if (bytes == 8)
    {
        uint64_t word;
        std::memcpy(&word, copy, 8);
        std::memcpy(destination, &word, 8);
    }
    else
        std::memcpy(destination, copy, bytes);
}

metal::Ref<metal::Library> CompileLibrary(metal::Device& device, const char* source, size_t length)
{
    auto options = metal::Make<metal::CompileOptions>();
    options->fastMathEnabled = true;
    // The source is ASCII text.
    const std::string text(source ? source : "", source ? length : 0);
    metal::Error error;
    metal::Ref<metal::Library> library = device.newLibraryWithSource(text, options.get(), &error);
    if (!library)
    {
        PrintConsole("%s\n%s\n\n",
                     error.localizedDescription.empty() ? "<unknown>" : error.localizedDescription.c_str(),
                     error.localizedFailureReason.c_str());
        PrintConsoleLines(text, -1);
    }
    return library;
}

bool GpuProgramMetal::CreateFromSource(metal::Device& device, int stage, const char* source, size_t length,
                                       const char* entry)
{
    m_MetalStage = stage;
    m_Stage = stage;
    metal::Ref<metal::Library> library = CompileLibrary(device, source, length);
    if (library)
        m_Function = library->newFunctionWithName(entry ? entry : "");
    if (!m_Function)
    {
        m_NotSupported = 1;
        // Without a library CompileLibrary has already printed the error, so only a missing entry
        // point is reported here.
        if (library)
            PrintConsole("Metal: Failed to get shader entry point '%s'\n", entry ? entry : "");
        return false;
    }
    return true;
}

void GpuProgramMetal::CreateFromBlob(metal::Device& device, int programType, const void* code, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(code);
    if (!bytes || size < 4)
        return;
    // The blob starts with the source's offset, followed by the zero-terminated entry name; the
    // source runs to the blob's end. For a name of four letters the source can start at offset 9
    // at the earliest.
    uint32_t sourceOffset;
    std::memcpy(&sourceOffset, bytes, 4);
    // The entry name must hold at least one character and end before the
    // source; a blob that does not is never compiled.
    if (sourceOffset >= size || sourceOffset < 5 || std::memchr(bytes + 4, 0, sourceOffset - 4) == nullptr)
        return;
    const char* entry = reinterpret_cast<const char*>(bytes + 4);
    CreateFromSource(device, programType == kGpuProgramMetalVS ? 1 : 2,
                     reinterpret_cast<const char*>(bytes + sourceOffset), size - sourceOffset, entry);
}

const uint8_t* WriteStageValuesMetal(const GpuProgramParamSet& params, const uint8_t* p, int stage,
                                     ConstantBufferRingMetal& ring, GfxDevice& device,
                                     MetalComputeBufferBinder* buffers, bool applyTextures)
{
    // This first section has no constant buffer to go to, but it must still be read through to
    // reach the sections after it.
    p = WriteSection(params.GetValueParams(), params.GetFloatCount(), params.GetVectorCount(), p, nullptr);
    for (const GpuConstantBuffer& cb : params.GetConstantBuffers())
    {
        // A bind index outside the ring's range gives a null base, so the section is stepped over
        // instead of written.
        uint8_t* base = cb.bindIndex >= 0 && cb.bindIndex < ConstantBufferRingMetal::kBindIndices
                            ? ring.Address(stage, cb.bindIndex)
                            : nullptr;
        p = WriteSection(cb.values, cb.floatCount, cb.vectorCount, p, base);
    }
    if (applyTextures)
        p = ApplyTextureSection(p, device, stage);
    else
    {
        const uint32_t count = Read32(p);
        p += size_t(count) * sizeof(GfxTextureBinding);
    }
    const auto& bufferParams = params.GetBufferParams();
    for (;;)
    {
        const uint32_t index = Read32(p);
        // The end mark has no id after it, so it is tested before the second word is read.
        if (index == kGpuStreamEnd)
            break;
        const uint32_t id = Read32(p);
        if (id != 0 && buffers != nullptr && index < bufferParams.size())
            buffers->BindComputeBufferParam(stage, id, bufferParams[index].index);
    }
    return p;
}
