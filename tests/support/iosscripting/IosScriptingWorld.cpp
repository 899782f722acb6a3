#include "tests/support/iosscripting/IosScriptingWorld.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/iOSPlatform/GameCenterPlatform.h"
#include "Runtime/iOSPlatform/Notifications.h"
#include "engine-api/EngineApi.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A null string becomes "<null>", which keeps it apart from an empty one in the log.
std::string Text(script::String* s)
{
    if (s == nullptr)
        return "<null>";
    const CoreString t = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(s));
    return std::string(t.c_str(), t.size());
}

// Samples the thread and its runtime attachment at the moment of the call, so it has to run inside
// the callback itself, on the thread that delivers the answer.
ScriptCall Call(const char* method)
{
    ScriptCall c;
    c.method = method;
    c.onMainThread = CurrentThreadIsMainThread();
    c.attached = script::ThreadCurrent() != nullptr;
    return c;
}

void Add(ScriptCall c)
{
    GetScriptCallLog().Add(std::move(c));
}

// The target of a recording delegate: each answer it receives is logged with
// the delegate ("callback"), the thread and the runtime attachment.
struct FakeCallback : script::Object
{
    int32_t tag = 0;
    script::Object* callback = nullptr; // the delegate that calls this target
    void OnBool(bool ok)
    {
        ScriptCall c = Call("Bool");
        c.callback = reinterpret_cast<ScriptingObjectPtr>(callback);
        c.ints = {ok ? 1 : 0};
        Add(c);
    }
    void OnResults(script::Array* results)
    {
        ScriptCall c = Call("Results");
        c.callback = reinterpret_cast<ScriptingObjectPtr>(callback);
        c.object = reinterpret_cast<ScriptingObjectPtr>(results);
        c.count = results != nullptr ? ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(results)) : -1;
        Add(c);
    }
    void OnAuthenticated(bool ok, script::String* error)
    {
        ScriptCall c = Call("Authenticated");
        c.callback = reinterpret_cast<ScriptingObjectPtr>(callback);
        c.ints = {ok ? 1 : 0};
        c.strings = {Text(error)};
        Add(c);
    }
};

// The test's own class; the engine API has every other class these suites use.
void RegisterStandIns(script::ImageBuilder& b)
{
    // NewDelegate finds these methods by the names given here, so a renamed method needs the same
    // change in the helper that asks for it.
    b.Class<FakeCallback>("ZazavTest", "Callback")
        .Field("tag", &FakeCallback::tag)
        .Field("callback", &FakeCallback::callback)
        .Method("OnBool", &FakeCallback::OnBool)
        .Method("OnResults", &FakeCallback::OnResults)
        .Method("OnAuthenticated", &FakeCallback::OnAuthenticated);
}

script::Image* g_EngineImage = nullptr;
ScriptingClassPtr g_TextureClass = nullptr;

ScriptingClassPtr ClassForTypeIndex(uint32_t index)
{
    // Texture2D is the one native type with a script class here; any other type index gives null.
    return index == TypeOf<Texture2D>()->typeIndex ? g_TextureClass : nullptr;
}
ScriptingImagePtr FirstImage()
{
    return g_EngineImage;
}
// Handed over by address in SetUp and withdrawn with null in TearDown, so it lives at namespace
// scope and not on SetUp's stack.
const ScriptingManagerAccess kAccess = {&ClassForTypeIndex, &FirstImage};
GraphicsCaps g_SavedCaps;
} // namespace

void ScriptCallLog::Add(ScriptCall call)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Calls.push_back(std::move(call));
}

std::vector<ScriptCall> ScriptCallLog::Calls()
{
    // The caller gets a copy made under the lock, so it can walk the list while other threads go
    // on adding calls.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Calls;
}

std::vector<std::string> ScriptCallLog::Names()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> names;
    for (const ScriptCall& c : m_Calls)
        names.push_back(c.method);
    return names;
}

void ScriptCallLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Calls.clear();
}

ScriptCallLog& GetScriptCallLog()
{
    static ScriptCallLog log;
    return log;
}

void IosScriptingWorld::SetUp()
{
    // The caps are saved whole before the texture limit is changed, so TearDown can put back the
    // values from before the test.
    g_SavedCaps = GetGraphicsCaps();
    GetGraphicsCaps().maxTextureSize = 16384;
    BeginTestObjectWorld();
    // Classes are registered between the begin and finish calls, each base before the class
    // derived from it.
    NamedObject::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    FinishTestObjectWorld();
    InitializeTextureState();

    // SetUp runs for each test, but the registrars are to be added once per process; without the
    // flag every test would add them again.
    static std::once_flag once;
    std::call_once(once, [] {
        engine_api::AddEngineApiImageRegistrar();
        // The callback class goes into the image with the engine API's name, which is why
        // EngineClass can find "ZazavTest" classes through g_EngineImage.
        script::AddImageRegistrar("ZazavEngine.dll", &RegisterStandIns);
    });
    RegisterNotificationInternalCalls();
    RegisterGameCenterInternalCalls();
    const char* argv[] = {""};
    // A failed assertion leaves SetUp at once. Googletest then skips the test body but still runs
    // TearDown, which meets a partly built world.
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    g_EngineImage = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    ASSERT_NE(g_EngineImage, nullptr);
    g_TextureClass = script::ClassFromName(g_EngineImage, "ZazavEngine", "Texture2D");
    // Published only after the image and texture class are known, because the table's functions
    // read those two globals.
    SetScriptingManagerAccess(&kAccess);

    // The profile is set before the two class registrations; TearDown keeps the same order when it
    // returns to the default profile.
    DeviceProfile profile;
    profile.kits = {"GameKit"};
    SetDeviceProfile(profile);
    SetHostCurrentCalendar(NSGregorianCalendar);
    RegisterNotificationClasses();
    RegisterGameKitClasses();
    GameKitServer::shared().Reset();
    HostNotificationServices::shared().Reset();
    ResetGameCenterState();
    ResetNotificationState();
    GetScriptCallLog().Clear();
}

void IosScriptingWorld::TearDown()
{
    GameKitServer::shared().Reset();
    ResetGameCenterState();
    ResetNotificationState();
    HostNotificationServices::shared().Reset();
    GetScriptCallLog().Clear();
    DestroyAllTestObjects();
    // The table is withdrawn and both pointers are cleared before the runtime ends, so no lookup
    // through them reaches a class of a runtime that is gone.
    SetScriptingManagerAccess(nullptr);
    g_EngineImage = nullptr;
    g_TextureClass = nullptr;
    CleanupScriptingRuntime();
    EndTestObjectWorld();
    CleanupTextureState();
    SetDeviceProfile(DeviceProfile());
    RegisterNotificationClasses();
    RegisterGameKitClasses();
    GetGraphicsCaps() = g_SavedCaps;
}

// Creates a FakeCallback through its script class and binds the named method to a delegate type
// from ZazavEngine.SocialPlatforms. The method's parameters should match the delegate's:
// BoolCallback goes with OnBool, which logs "Bool" with ints {1} for true and {0} for false.
ScriptingObjectPtr IosScriptingWorld::NewDelegate(const char* delegateClass, const char* method)
{
    auto* target = reinterpret_cast<FakeCallback*>(ScriptingObjectNewAndConstruct(EngineClass("ZazavTest", "Callback")));
    script::Class* targetClass = script::ObjectGetClass(target);
    script::Delegate* d = script::DelegateNew(
        reinterpret_cast<script::Class*>(EngineClass("ZazavEngine.SocialPlatforms", delegateClass)), target,
        script::ClassGetMethodFromName(targetClass, method, -1));
    // The delegate needs its target first, so the link back is set afterwards. Each logged call
    // then names the delegate it came through, and a test can compare that with the one it passed
    // in.
    target->callback = d;
    return reinterpret_cast<ScriptingObjectPtr>(d);
}

ScriptingObjectPtr IosScriptingWorld::NewCallback()
{
    return NewDelegate("BoolCallback", "OnBool");
}

ScriptingObjectPtr IosScriptingWorld::NewResultsCallback()
{
    return NewDelegate("ResultsCallback", "OnResults");
}

ScriptingObjectPtr IosScriptingWorld::NewAuthenticateCallback()
{
    return NewDelegate("AuthenticateCallback", "OnAuthenticated");
}

ScriptingClassPtr IosScriptingWorld::EngineClass(const char* nameSpace, const char* name)
{
    return script::ClassFromName(g_EngineImage, nameSpace, name);
}

void IosScriptingWorld::Frame()
{
    GameCenterDrainCallbacks();
}

Texture2D* IosScriptingWorld::TextureOf(ScriptingObjectPtr wrapper)
{
    auto* object = static_cast<Object*>(ScriptingObjectGetCachedPtr(wrapper));
    // A wrapper with no native object and one whose object is of another class both give null.
    return object != nullptr ? dynamic_cast<Texture2D*>(object) : nullptr;
}

std::string ManagedExceptionMessage(const void* exceptionObject)
{
    auto* e = static_cast<script::Object*>(const_cast<void*>(exceptionObject));
    if (e == nullptr)
        return "<none>";
    char* text = script::StringToCString(script::ExceptionGetMessage(e));
    std::string s = text != nullptr ? text : "<null>";
    // The C string is the caller's to free, so it is copied first; free accepts the null case.
    std::free(text);
    return s;
}

std::string ManagedExceptionClass(const void* exceptionObject)
{
    auto* e = static_cast<script::Object*>(const_cast<void*>(exceptionObject));
    if (e == nullptr)
        return "<none>";
    return ScriptingClassGetName(reinterpret_cast<ScriptingClassPtr>(script::ObjectGetClass(e)));
}

// Takes a plain function and a context pointer so that the catch stays here and the RaisedMessage
// template needs no exception type. The two strings are written only when the result is true, and
// exceptions of other types pass through to the caller.
bool CallRaises(void (*call)(void*), void* context, std::string* message, std::string* className)
{
    try
    {
        call(context);
    }
    catch (const script::ManagedException& e)
    {
        *message = ManagedExceptionMessage(e.object);
        *className = ManagedExceptionClass(e.object);
        return true;
    }
    return false;
}
