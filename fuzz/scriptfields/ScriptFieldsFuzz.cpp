// Feeds arbitrary bytes to the script-field commands of a few script
// classes (every field kind, nested objects with callbacks, a deep chain, a
// list), through the plain, byte-swapped and converting readers; the
// converting read also in the other byte order. Counts, strings and nested
// arrays come straight from the input.
//
// Input: selector byte (the class), then the data.
// The corpus's "guiskin" is a skin's stored fields.
#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptFieldSerialization.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ScalarConverters.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// The last is the engine's GUISkin, as the built-in skin stores it (twenty
// styles, custom styles, the settings).
const char* const kClasses[] = {"AllKinds", "Example", "Nesting", "Deep", "NewLayout", "IntsHolder", "RefHolder",
                                "DeepArray", "GUISkin"};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
MonoScriptCache* g_Caches[kClassCount];
TypeTree* g_Trees[kClassCount];

ScriptingClassPtr ClassAt(size_t i)
{
    if (i == kClassCount - 1)
        return GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", kClasses[i]);
    return GetScriptingClassByName("ScriptFieldTest.dll", "FieldTest", kClasses[i]);
}

void Setup()
{
    SetConsoleHook(Quiet);
    RegisterScalarConverters();
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Behaviour::RegisterClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    FinishTestObjectWorld();
    ClearManagerContext();
    engine_api::AddEngineApiImageRegistrar();
    sf_test::RegisterScriptFieldTestImage();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv);
    MonoManager* manager = NewTestObject<MonoManager>();
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ScriptFieldTest.dll")};
    manager->AfterLoad(0);
    RebuildCommonScriptingClasses();
    for (size_t i = 0; i < kClassCount; ++i)
    {
        ScriptingClassPtr klass = ClassAt(i);
        g_Caches[i] = GetOrCreateScriptCache(klass, nullptr, 0);
        g_Trees[i] = new TypeTree();
        ScriptingObjectPtr model = ScriptingObjectNewAndConstruct(klass);
        TypeTreeBuildTransfer builder(*g_Trees[i], 0);
        builder.BeginField("Base", ScriptingClassGetName(klass), nullptr, 0);
        TransferScriptFields(builder, model, klass, g_Caches[i]);
        builder.EndField();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (Setup(), true);
    (void)once;
    if (size < 1)
        return 0;
    size_t index = data[0] % kClassCount;
    ScriptingClassPtr klass = ClassAt(index);
    MonoScriptCache* cache = g_Caches[index];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader source(bytes);
    {
        ScriptingObjectPtr o = ScriptingObjectNewAndConstruct(klass);
        StreamReadTransfer reader;
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        TransferScriptFields(reader, o, klass, cache);
        reader.GetCachedReader().End();
    }
    {
        ScriptingObjectPtr o = ScriptingObjectNewAndConstruct(klass);
        SwappedStreamReadTransfer reader(kSwapEndianess);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        TransferScriptFields(reader, o, klass, cache);
        reader.GetCachedReader().End();
    }
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        ScriptingObjectPtr o = ScriptingObjectNewAndConstruct(klass);
        ConvertingReadTransfer transfer(source, 0, bytes.size(), g_Trees[index]->Root(), flags);
        if (transfer.BeginField("Base", ScriptingClassGetName(klass), nullptr,
                                ConvertingReadTransfer::kAnyStoredTypeName) != 0)
        {
            TransferScriptFields(transfer, o, klass, cache);
            transfer.EndField();
        }
        transfer.End();
    }
    // Between inputs is this harness's safe point.
    script::Collect();
    return 0;
}
