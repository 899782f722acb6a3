/*
 * Stands up the object model, the script runtime and a loaded manager for each test, and supplies
 * the managed image that the tests query. The image's registrar is added once per process, while
 * the runtime and the object world are built and torn down again around each test. Static methods
 * in the image report into one shared Calls record, which SetUp clears. SetUp registers the engine
 * classes before the runtime starts and the manager loads; TearDown destroys the objects while the
 * runtime is still up. RecordCapture works beside this, receiving log records through a
 * thread-local pointer.
 */
#include "tests/Runtime/Scripting/ManagedWorld.h"

#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/TextAsset.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace managed_test
{
Calls& GetCalls()
{
    // One record for the whole process, built on first use. Counts survive from one test to the
    // next until SetUp assigns a fresh Calls.
    static Calls calls;
    return calls;
}

namespace
{
struct Api : script::Object
{
    static void Nothing() { ++GetCalls().nothingCalls; }
    // Raises with the trace the runtime records for a script's throw.
    static void Raise()
    {
        // The exception is built first and raised last, so that a fixed trace can be stored in it
        // for tests to compare against.
        script::Exception* e = script::ExceptionFromName(script::GetCorlib(), "System", "ArgumentException", "boom");
        e->m_StackTrace = script::StringNew("  at Game.Update () [0x00001] in AOTTOBEIMPLEMENTED/Assets/Game.cs:12");
        script::Raise(e);
    }
    // A script that logs: its entry gets the script trace through the provider.
    static void LogFromScript() { LogErrorF("script error"); }
    static int32_t Add(int32_t a, int32_t b) { return a + b; }
    // There is no return statement because the raise leaves the method; a caller sees the
    // exception and no value.
    static int32_t RaiseInt() { script::RaiseInvalidOperation("no int"); }
    static bool IsPositive(int32_t v) { return v > 0; }
    static void Record(int32_t v)
    {
        ++GetCalls().recordCalls;
        GetCalls().lastRecorded = v;
    }
    static int32_t Pick(int32_t v) { return v; }
    static int32_t PickNone() { return -1; }
};
struct Base : script::Object
{
    static int32_t OnlyInBase() { return 1; }
};
struct Derived : Base
{
};

// Attribute makers: RequiredComponents with up to three types (null skips a slot).
script::Object* Required(std::initializer_list<script::Class*> types)
{
    auto* a = static_cast<ZazavEngine::RequiredComponents*>(
        script::ObjectNew(script::detail::ClassOfImpl<ZazavEngine::RequiredComponents>()));
    // The index moves on for a null type too, so {Transform, null, GameObject} sets firstType and
    // thirdType and leaves secondType null. The list must not be longer than these three slots.
    script::Object** slots[] = {&a->firstType, &a->secondType, &a->thirdType};
    int i = 0;
    for (script::Class* t : types)
        *slots[i++] = t != nullptr ? script::ClassGetSystemType(t) : nullptr;
    return a;
}
script::Class* TransformClass()
{
    return script::detail::ClassOfImpl<ZazavEngine::Transform>();
}
script::Class* GameObjectClass()
{
    return script::detail::ClassOfImpl<ZazavEngine::GameObject>();
}
script::Object* RequiresTransform()
{
    return Required({TransformClass()});
}
script::Object* RequiresTransformAndGameObject()
{
    return Required({TransformClass(), nullptr, GameObjectClass()});
}
script::Object* RequiresGameObject()
{
    return Required({GameObjectClass()});
}
script::Object* OrderSeven()
{
    auto* a = static_cast<ZazavEngine::DefaultExecutionOrder*>(
        script::ObjectNew(script::detail::ClassOfImpl<ZazavEngine::DefaultExecutionOrder>()));
    a->order = 7;
    return a;
}

void RegisterTestImage(script::ImageBuilder& b)
{
    // The engine image is opened first because the classes below take their parents and attributes
    // from it.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    // Two methods share the name "Pick". The one with a parameter is registered first, and the
    // method search test relies on a search for any argument count returning it.
    b.Class<Api>("ManagedTest", "Api")
        .Method("Nothing", &Api::Nothing)
        .Method("Raise", &Api::Raise)
        .Method("LogFromScript", &Api::LogFromScript)
        .Method("Add", &Api::Add)
        .Method("RaiseInt", &Api::RaiseInt)
        .Method("IsPositive", &Api::IsPositive)
        .Method("Record", &Api::Record)
        .Method("Pick", &Api::Pick)
        .Method("Pick", &Api::PickNone);
    b.Class<Base>("ManagedTest", "Base").Method("OnlyInBase", &Base::OnlyInBase);
    b.Class<Derived>("ManagedTest", "Derived").Parent<Base>();
    b.Class("ManagedTest", "Outer");
    // The slash marks a nested type: Inner's declaring type is the Outer registered just before.
    b.Class("ManagedTest", "Outer/Inner");

    using ZazavEngine::DefaultExecutionOrder;
    using ZazavEngine::OneComponentPerObject;
    using ZazavEngine::RequiredComponents;
    using ZazavEngine::RunInEditMode;
    script::Class* mono = script::detail::ClassOfImpl<ZazavEngine::MonoBehaviour>();
    b.Class("ManagedTest", "Direct").Parent(mono).Attribute<RequiredComponents>(&RequiresTransform);
    // Middle carries no attribute, which puts TwoDown's own requirement two levels below
    // MonoBehaviour.
    script::Class* middle = b.Class("ManagedTest", "Middle").Parent(mono).Get();
    b.Class("ManagedTest", "TwoDown").Parent(middle).Attribute<RequiredComponents>(&RequiresTransform);
    // Two attributes of one kind on one class: GameObject is named by both, and the first also has
    // an empty slot in its middle.
    b.Class("ManagedTest", "Twice")
        .Parent(mono)
        .Attribute<RequiredComponents>(&RequiresTransformAndGameObject)
        .Attribute<RequiredComponents>(&RequiresGameObject);
    b.Class("ManagedTest", "Plain").Parent(mono);
    // Base and child both carry the attribute here, whereas in the ordered pair below only the
    // base does, so order 7 can reach OrderedChild only through its parent.
    script::Class* singleBase =
        b.Class("ManagedTest", "SingleBase").Parent(mono).Attribute<OneComponentPerObject>().Get();
    b.Class("ManagedTest", "SingleChild").Parent(singleBase).Attribute<OneComponentPerObject>();
    script::Class* orderedBase =
        b.Class("ManagedTest", "OrderedBase").Parent(mono).Attribute<DefaultExecutionOrder>(&OrderSeven).Get();
    b.Class("ManagedTest", "OrderedChild").Parent(orderedBase);
    b.Class("ManagedTest", "EditorScript").Parent(mono).Attribute<RunInEditMode>();
}

// Being per thread, a record logged from a thread without a capture finds null and is dropped.
thread_local RecordCapture* t_Capture = nullptr;
void Observe(const LogRecord& r)
{
    if (t_Capture == nullptr)
        return;
    // Null strings become empty ones, since a std::string must not be built from null. The copies
    // stay readable after the dispatch has returned.
    t_Capture->records.push_back(CapturedRecord{r.message ? r.message : "", r.stackTrace ? r.stackTrace : "",
                                                r.consoleStackTrace ? r.consoleStackTrace : "", r.file ? r.file : "",
                                                r.line, r.mode, r.instanceID, r.errorNumber});
}
} // namespace
} // namespace managed_test

RecordCapture::RecordCapture()
{
    // The target is set before the observer is installed. Only one capture per thread works at a
    // time: a second one replaces this pointer, and destroying either clears it.
    managed_test::t_Capture = this;
    SetLogRecordObserver(&managed_test::Observe);
}

RecordCapture::~RecordCapture()
{
    // The observer itself stays installed and returns early on the null pointer until TearDown
    // removes it.
    managed_test::t_Capture = nullptr;
}

void ManagedWorld::SetUp()
{
    managed_test::GetCalls() = managed_test::Calls();
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Behaviour::RegisterClass();
    RegisterScriptingEngineClasses();
    // The test class takes the name "MonoBehaviour", which pairs it with the managed class of that
    // name. The child must follow it, because it names it as its base.
    RegisterObjectClass<ManagedTestBehaviour, Behaviour>("MonoBehaviour", "", 114, false);
    RegisterObjectClass<ManagedTestScriptChild, ManagedTestBehaviour>("ManagedTestScriptChild", "", 341, false);
    FinishTestObjectWorld();
    ClearManagerContext();

    static std::once_flag once;
    // The runtime is started anew for each test but the registrars are kept, so adding them again
    // would register the images twice.
    std::call_once(once,
                   []
                   {
                       engine_api::AddEngineApiImageRegistrar();
                       script::AddImageRegistrar("ManagedTest.dll", &managed_test::RegisterTestImage);
                   });
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));

    manager = NewTestObject<MonoManager>();
    // Tests use these positions as assembly indices: 0 and 1 open, while 2 and 3 have a null
    // image.
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ManagedTest.dll"), CoreString(""),
                                CoreString("Missing.dll")};
    // Declared before the after-load so that it catches what that call logs. Only errors are kept
    // for the tests.
    LogCapture log;
    manager->AfterLoad(0);
    for (const LogCapture::Entry& e : log.Entries())
        if (e.logType == kLogTypeError)
            afterLoadErrors.push_back(e.message);
}

void ManagedWorld::TearDown()
{
    // Managed state still exists while the objects go. The manager is one of them, so its pointer
    // is cleared at once.
    DestroyAllTestObjects();
    manager = nullptr;
    CleanupScriptingRuntime();
    SetLogRecordObserver(nullptr);
    EndTestObjectWorld();
}

ScriptingClassPtr ManagedWorld::TestClass(const char* name)
{
    return GetScriptingClassByName("ManagedTest.dll", "ManagedTest", name);
}

ScriptingClassPtr ManagedWorld::EngineClass(const char* name)
{
    return GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", name);
}

ScriptingMethodPtr ManagedWorld::TestMethod(const char* className, const char* method)
{
    return FindMethodInClassOrBases(TestClass(className), method, 0);
}
