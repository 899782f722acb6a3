// Feeds arbitrary bytes to the managed engine API's JSON reader, as UTF-16
// units (byte pairs) and as one unit per byte; whatever reads is written
// back and must read again (the writer only writes what its reader accepts).
// A lone low-surrogate escape raises by design; nothing else may.
//
// Input: the text.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine-api/EngineApi.h"
#include "engine-api/EngineJson.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace
{
void Setup()
{
    engine_api::AddEngineApiImageRegistrar();
    script::Initialize("AOT Root Domain");
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
}

void ReadAndRewrite(const std::vector<char16_t>& units)
{
    script::Object* value = nullptr;
    try
    {
        if (!ZazavEngine::EngineJson::TryParse(units.data(), static_cast<int32_t>(units.size()), value))
            return;
    }
    catch (const script::ManagedException&)
    {
        return;  // a lone low-surrogate escape
    }
    script::String* text = ZazavEngine::EngineJson::Serialize(value);
    if (text == nullptr)
        std::abort();  // read values are always writable
    script::Object* again = nullptr;
    if (!ZazavEngine::EngineJson::TryParse(text, again))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (Setup(), true);
    (void)once;
    std::vector<char16_t> units(data, data + size);
    ReadAndRewrite(units);
    std::vector<char16_t> wide(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2)
        wide[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    ReadAndRewrite(wide);
    static int runs = 0;
    if (++runs % 256 == 0)
        script::Collect();
    return 0;
}
