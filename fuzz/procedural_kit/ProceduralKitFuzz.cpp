// Feeds arbitrary bytes to the procedural-texture kit's two readers: a
// package pushed into a linker (then linked and computed), or linked data
// made into an engine handle (then computed).
//
// Input: mode byte (bit 0: 0 package, 1 linked data), then the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/proctex/ProcTex.h"

namespace
{
void* Allocate(size_t size, size_t)
{
    return std::malloc(size);
}

void Compute(proctex::EngineContext* engine, const void* data, size_t size)
{
    proctex::EngineHandle* handle = nullptr;
    if (proctex::EngineHandleCreate(engine, data, size, nullptr, &handle) != 0)
        return;
    proctex::OutputDesc out;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 8 && proctex::EngineOutputDescription(handle, i, &out) == 0; ++i)
        ids.push_back(out.identifier);
    proctex::EnginePushOutputs(handle, 2, ids.data(), uint32_t(ids.size()), nullptr);
    proctex::EngineCompute(handle, 0);
    proctex::EngineFlush(handle);
    proctex::EngineHandleRelease(handle);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static proctex::EngineContext* engine = [] {
        proctex::EngineContext* c = nullptr;
        proctex::EngineContextCreate(nullptr, proctex::kEngineVersion, 0, &c);
        proctex::EngineSetCallback(c, proctex::kCallbackAllocate, reinterpret_cast<void*>(&Allocate));
        return c;
    }();
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1)
    {
        Compute(engine, bytes.data(), bytes.size());
        return 0;
    }
    proctex::LinkerContext* ctx = nullptr;
    proctex::LinkerHandle* linker = nullptr;
    proctex::LinkerContextCreate(proctex::kLinkerVersion, proctex::kLinkerPlatform, &ctx);
    proctex::LinkerHandleCreate(ctx, &linker);
    // Twice: the second push renames every identifier.
    if (proctex::substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()) == 0 &&
        proctex::substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()) == 0)
    {
        for (uint32_t id = 1; id < 300; ++id)
            proctex::LinkerSelectOutputs(linker, 1, id);
        const void* linked = nullptr;
        size_t linkedSize = 0;
        if (proctex::LinkerLink(linker, &linked, &linkedSize) == 0)
            Compute(engine, linked, linkedSize);
    }
    proctex::LinkerHandleRelease(linker);
    proctex::LinkerContextRelease(ctx);
    return 0;
}
