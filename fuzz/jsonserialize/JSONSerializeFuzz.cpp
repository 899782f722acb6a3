// Feeds arbitrary bytes, as JSON text, to CreateJSONReaderForObject and
// reads a script object of one of a few classes from it (every field kind,
// nested objects with callbacks, a deep chain, lists and references, GUI
// styles and rectangle offsets over the fake GUI module), both
// through a fresh command list and through the cached one; then reads the
// engine's structured types directly and writes the object back.
//
// Input: selector byte (the class), then the text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/JSONSerialize/JSONRead.h"
#include "Runtime/JSONSerialize/JSONScriptFields.h"
#include "Runtime/JSONSerialize/JSONWrite.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Scripting/Fields/GUIStyleFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// The position in this list is the selector value and also the index into g_Caches. With nine
// names, a first byte of 11 picks index 2, "Nesting"; adding a name changes which class stored
// inputs select.
const char* const kClasses[] = {"AllKinds", "Example", "Nesting", "Deep", "IntsHolder", "RefHolder", "DeepArray",
                                "Selection", "StyleHolder"};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
// Filled once by Setup and used by all later inputs, so state left in a cache by one input meets
// the next.
MonoScriptCache* g_Caches[kClassCount];
test_support::FakeIMGUI g_IMGUI;

ScriptingClassPtr ClassAt(size_t i)
{
    return GetScriptingClassByName("ScriptFieldTest.dll", "FieldTest", kClasses[i]);
}

// Order matters here. Native classes are registered between beginning and finishing the test
// world, the script images before the runtime starts, and the script caches come last, when the
// manager has its assemblies and the classes can be looked up.
void Setup()
{
    SetConsoleHook(Quiet);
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
    sf_test::RegisterGUIStyleTestImage();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv);
    MonoManager* manager = NewTestObject<MonoManager>();
    // The names are set before AfterLoad; the second is the image that ClassAt searches.
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ScriptFieldTest.dll")};
    manager->AfterLoad(0);
    RebuildCommonScriptingClasses();
    // The module keeps being used after Setup, so the fake lives at namespace scope.
    SetIIMGUI(&g_IMGUI);
    InitializeJSONSerializeModule();
    for (size_t i = 0; i < kClassCount; ++i)
        g_Caches[i] = GetOrCreateScriptCache(ClassAt(i), nullptr, 0);
}

// Reads one value of each type under a fixed name and drops the results. The names don't depend on
// the script class, so one text can hold both the object's fields and these. It is called on a
// reader that has already read an object and on a fresh one.
void ReadEngineTypes(JSONReadTransfer& r)
{
    Matrix4x4f m;
    AABB bounds;
    BitField bits;
    AnimationCurve curve;
    Gradient gradient;
    ColorRGBA32 c32(0, 0, 0, 0);
    JSONObjectReference ref;
    uint64_t hex = 0;
    dynamic_array<Vector3f> points(kMemTempAlloc);
    dynamic_array<uint8_t> flags(kMemTempAlloc);
    std::vector<CoreString> texts;
    std::vector<Gradient> gradients;
    GUIStyle style;
    std::vector<RectOffset> offsets;
    r.Transfer(m, "m");
    r.Transfer(bounds, "bounds");
    r.Transfer(bits, "mask");
    r.Transfer(curve, "curve");
    r.Transfer(gradient, "gradient");
    r.Transfer(c32, "color32");
    r.Transfer(ref, "target");
    // The meta argument selects the hex form for this 64-bit value; the flags below use one for
    // booleans in the same way.
    r.Transfer(hex, "hex", kJSONHex64Meta);
    r.TransferArray(points, "points");
    r.TransferArray(flags, "flags", kJSONBoolMeta);
    r.TransferArray(texts, "texts");
    r.TransferArray(gradients, "gradients");
    r.Transfer(style, "style");
    r.TransferArray(offsets, "offsets");
    r.GetDataVersion();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (Setup(), true);
    (void)once;
    if (size < 1)
        return 0;
    // The same index picks the class and its cache, which must belong together.
    size_t index = data[0] % kClassCount;
    ScriptingClassPtr klass = ClassAt(index);
    // The reader parses in place: a private NUL-terminated copy.
    std::vector<char> text(data + 1, data + size);
    // A one-byte input leaves just the terminator, which is an empty text.
    text.push_back(0);
    // First without a cache, then with the one built in Setup. The cast gives both list elements
    // the same type, without which the loop's list would not compile.
    for (MonoScriptCache* cache : {static_cast<MonoScriptCache*>(nullptr), g_Caches[index]})
    {
        // Parsing changes the buffer, so each pass starts from an untouched copy. The copy also
        // outlives the reader, which is destroyed before the pass ends.
        std::vector<char> copy = text;
        CoreString error;
        JSONReadTransfer* reader = CreateJSONReaderForObject(copy.data(), error, 0);
        // The text is the same in both passes, so a refusal ends the loop; the direct read below
        // still runs.
        if (reader == nullptr)
            break;
        ScriptingObjectPtr o = ScriptingObjectNewAndConstruct(klass);
        ReadScriptObjectFromJSON(*reader, o, klass, cache);
        ReadEngineTypes(*reader);
        DestroyJSONReader(reader);
        JSONWriteTransfer writer;
        // Writing uses the same cache argument as the read, so both ways are covered in both
        // directions. The output is dropped.
        WriteScriptObjectToJSON(writer, o, klass, cache);
        CoreString out;
        writer.OutputToString(out);
    }
    {
        // Reads the text without the checks of CreateJSONReaderForObject, so it also runs on text
        // refused above. This is the last use of the buffer, so no copy is needed, and the block
        // ends the reader before the collection.
        JSONReadTransfer direct(text.data(), 1, kMemTempAlloc);
        ReadEngineTypes(direct);
    }
    // Between inputs is this harness's safe point.
    script::Collect();
    return 0;
}
