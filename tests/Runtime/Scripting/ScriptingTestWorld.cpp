/*
 * Builds and dismantles the world a scripting test runs in: engine object types on one side,
 * managed classes of a test image on the other, and a table that ties them together. SetUp
 * registers the object types, starts the scripting runtime, opens both images and then fills the
 * table, because the class lookups need the opened images. The table is reached through kAccess,
 * whose two functions read file-level state, so one such world can be in use at a time. TearDown
 * runs from the objects down to the object model. The exception helpers turn managed exceptions
 * into strings for expectations.
 */
#include "tests/Runtime/Scripting/ScriptingTestWorld.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "tests/support/objects/TestObjectWorld.h"

// The field is set before the raise, so a test that still holds the object can tell that the
// constructor was entered although it never returned normally.
void ScriptingTest::Throwing::Construct()
{
    constructed = 1;
    script::RaiseCorlib("System", "InvalidOperationException", "constructor failed");
}

namespace
{
void RegisterTestImage(script::ImageBuilder& b)
{
    // Its classes derive from the engine image's: that image opens first.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    using namespace ScriptingTest;
    b.ValueType<Vector3>("ScriptingTest", "Vector3")
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z);
    b.Enum<Mode>("ScriptingTest", "Mode").Constant("Off", 0).Constant("On", 1);
    b.Class<Thing>("ScriptingTest", "Thing").Parent<ZazavEngine::Object>();
    b.Class<Behaviour>("ScriptingTest", "Behaviour").Parent<ZazavEngine::Object>();
    b.Class<Throwing>("ScriptingTest", "Throwing")
        .Field("constructed", &Throwing::constructed)
        .Constructor(&Throwing::Construct);
    b.Class<Settings>("ScriptingTest", "Settings")
        .Field("mode", &Settings::mode, script::kFieldPrivate)
        .Field("count", &Settings::count);
    // Named like the core library's collections, but of another image.
    b.Class("ScriptingTest", "List`1");
    b.Class("ScriptingTest", "Dictionary`2");
}

// The per-type class table of the stand-in scripting manager.
std::vector<ScriptingClassPtr> g_ClassTable;
script::Image* g_EngineImage = nullptr;

// Null has two sources here: an index past the end of the table, and a gap that SetClass filled
// while growing it.
ScriptingClassPtr ClassForTypeIndex(uint32_t index)
{
    return index < g_ClassTable.size() ? g_ClassTable[index] : nullptr;
}
ScriptingImagePtr FirstImage()
{
    return g_EngineImage;
}
const ScriptingManagerAccess kAccess = {&ClassForTypeIndex, &FirstImage};

// Grows the table just far enough for the type's index. With an empty table and index 7 it becomes
// 8 entries long, of which 0 to 6 are null until they are set themselves.
void SetClass(const TypeRecord* type, ScriptingClassPtr klass)
{
    if (type->typeIndex >= g_ClassTable.size())
        g_ClassTable.resize(type->typeIndex + 1, nullptr);
    g_ClassTable[type->typeIndex] = klass;
}
} // namespace

void ScriptingTest_World::SetUp()
{
    BeginTestObjectWorld();
    // Each base is registered before the types derived from it, and all of them between the Begin
    // and Finish calls.
    RegisterObjectClass<ScriptTestThing, EditorExtension>("ScriptTestThing", "", 330, false);
    RegisterObjectClass<ScriptTestDerivedThing, ScriptTestThing>("ScriptTestDerivedThing", "", 331, false);
    RegisterObjectClass<ScriptTestOrphan, EditorExtension>("ScriptTestOrphan", "", 332, false);
    RegisterObjectClass<ScriptTestMonoBehaviour, Zazav::Component>("MonoBehaviour", "", 114, false);
    RegisterObjectClass<ScriptTestScript, ScriptTestMonoBehaviour>("ScriptTestScript", "", 333, false);
    FinishTestObjectWorld();

    // SetUp runs for every test, but the image registrars are added once per process.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       engine_api::AddEngineApiImageRegistrar();
                       script::AddImageRegistrar("ScriptingTest.dll", &RegisterTestImage);
                   });
    RegisterScriptingTestBindings();
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    engineImage = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    testImage = script::AssemblyOpen(script::DomainGet(), "ScriptingTest.dll");
    ASSERT_NE(engineImage, nullptr);
    ASSERT_NE(testImage, nullptr);

    g_EngineImage = engineImage;
    g_ClassTable.clear();
    // Must follow the AssemblyOpen calls, since EngineClass and TestClass search the images stored
    // there.
    SetClass(TypeOf<Object>(), EngineClass("Object"));
    SetClass(TypeOf<ScriptTestThing>(), TestClass("Thing"));
    SetClass(TypeOf<ScriptTestMonoBehaviour>(), TestClass("Behaviour"));
    SetScriptingManagerAccess(&kAccess);
}

void ScriptingTest_World::TearDown()
{
    // Engine objects go first: their wrappers' pointers are cleared while
    // the runtime still holds the wrappers.
    DestroyAllTestObjects();
    // The accessor is withdrawn before the state behind it is emptied, and the class pointers are
    // dropped before the runtime they came from is cleaned up.
    SetScriptingManagerAccess(nullptr);
    g_ClassTable.clear();
    g_EngineImage = nullptr;
    CleanupScriptingRuntime();
    EndTestObjectWorld();
}

script::Class* ScriptingTest_World::TestClass(const char* name)
{
    return script::ClassFromName(testImage, "ScriptingTest", name);
}

script::Class* ScriptingTest_World::EngineClass(const char* name)
{
    return script::ClassFromName(engineImage, "ZazavEngine", name);
}

std::string ExceptionMessage(script::Object* exception)
{
    if (exception == nullptr)
        return "<none>";
    // The text is a separate allocation that has to be freed here, so it is copied into the string
    // first. Freeing null does nothing, which lets the "<null>" case share the same path.
    char* text = script::StringToCString(script::ExceptionGetMessage(exception));
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
}

std::string ExceptionClass(script::Object* exception)
{
    if (exception == nullptr)
        return "<none>";
    char* text = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(exception)));
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
}
