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
#include "engine-api/Object.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const char kGc[] = "ZazavEngine.SocialPlatforms.GameCenter";

struct FakeTexture2D : ZazavEngine::Object
{
};
struct FakeLocalNotification : script::Object
{
    void* nativeRecord = nullptr;
};
struct FakeRemoteNotification : script::Object
{
    void* nativeRecord = nullptr;
};
struct FakeCallback : script::Object
{
    int32_t tag = 0;
};

std::string Text(script::String* s)
{
    if (s == nullptr)
        return "<null>";
    const CoreString t = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(s));
    return std::string(t.c_str(), t.size());
}

ScriptCall Call(const char* method)
{
    ScriptCall c;
    c.method = method;
    c.onMainThread = CurrentThreadIsMainThread();
    c.attached = script::ThreadCurrent() != nullptr;
    return c;
}

void WithTexture(ScriptCall& c, script::Object* texture)
{
    c.object = reinterpret_cast<ScriptingObjectPtr>(texture);
    if (Texture2D* t = IosScriptingWorld::TextureOf(c.object))
    {
        c.width = t->GetDataWidth();
        c.height = t->GetDataHeight();
    }
}

void Add(ScriptCall c)
{
    GetScriptCallLog().Add(std::move(c));
}

void WithScores(ScriptCall& c, script::Array* array)
{
    c.object = reinterpret_cast<ScriptingObjectPtr>(array);
    c.count = ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(array));
    for (int i = 0; i < c.count; ++i)
    {
        auto* d = static_cast<GcScoreData*>(
            ScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(array), i, sizeof(GcScoreData)));
        c.values.insert(c.values.end(), {d->valueLow, d->valueHigh, d->date, d->rank});
        c.texts.insert(c.texts.end(), {Text(reinterpret_cast<script::String*>(d->leaderboardID)),
                                       Text(reinterpret_cast<script::String*>(d->formattedValue)),
                                       Text(reinterpret_cast<script::String*>(d->playerID))});
    }
}

// GameCenterPlatform's static callbacks.
struct Gc
{
    static void AuthenticateCallbackWrapper(int32_t result, script::String* error)
    {
        ScriptCall c = Call("AuthenticateCallbackWrapper");
        c.ints = {result};
        c.strings = {Text(error)};
        Add(c);
    }
    static void Count(const char* name, int32_t n)
    {
        ScriptCall c = Call(name);
        c.ints = {n};
        Add(c);
    }
    static void ClearFriends(int32_t n) { Count("ClearFriends", n); }
    static void ClearUsers(int32_t n) { Count("ClearUsers", n); }
    static void ClearAchievementDescriptions(int32_t n) { Count("ClearAchievementDescriptions", n); }
    static void TriggerResetAchievementCallback(int32_t n) { Count("TriggerResetAchievementCallback", n); }
    static void Profile(const char* name, GcUserProfileData data, int32_t index)
    {
        ScriptCall c = Call(name);
        c.ints = {index};
        c.texts = {Text(reinterpret_cast<script::String*>(data.userName)),
                   Text(reinterpret_cast<script::String*>(data.userID))};
        c.values = {data.isFriend};
        WithTexture(c, reinterpret_cast<script::Object*>(data.image));
        Add(c);
    }
    static void SetFriends(GcUserProfileData data, int32_t index) { Profile("SetFriends", data, index); }
    static void SetUser(GcUserProfileData data, int32_t index) { Profile("SetUser", data, index); }
    static void Image(const char* name, script::Object* texture, int32_t index)
    {
        ScriptCall c = Call(name);
        c.ints = {index};
        WithTexture(c, texture);
        Add(c);
    }
    static void SetFriendImage(script::Object* t, int32_t i) { Image("SetFriendImage", t, i); }
    static void SetUserImage(script::Object* t, int32_t i) { Image("SetUserImage", t, i); }
    static void SetAchievementDescriptionImage(script::Object* t, int32_t i)
    {
        Image("SetAchievementDescriptionImage", t, i);
    }
    static void WithCallback(const char* name, script::Object* callback, int32_t value, bool hasValue)
    {
        ScriptCall c = Call(name);
        c.callback = reinterpret_cast<ScriptingObjectPtr>(callback);
        if (hasValue)
            c.ints = {value};
        Add(c);
    }
    static void TriggerFriendsCallbackWrapper(script::Object* cb, int32_t v)
    {
        WithCallback("TriggerFriendsCallbackWrapper", cb, v, true);
    }
    static void TriggerUsersCallbackWrapper(script::Object* cb) { WithCallback("TriggerUsersCallbackWrapper", cb, 0, false); }
    static void TriggerAchievementDescriptionCallback(script::Object* cb)
    {
        WithCallback("TriggerAchievementDescriptionCallback", cb, 0, false);
    }
    static void ProgressCallbackWrapper(script::Object* cb, int32_t v) { WithCallback("ProgressCallbackWrapper", cb, v, true); }
    static void ScoreCallbackWrapper(script::Object* cb, int32_t v) { WithCallback("ScoreCallbackWrapper", cb, v, true); }
    static void LeaderboardCallbackWrapper(script::Object* cb, int32_t v)
    {
        WithCallback("LeaderboardCallbackWrapper", cb, v, true);
    }
    static void SetAchievementDescription(GcAchievementDescriptionData d, int32_t index)
    {
        ScriptCall c = Call("SetAchievementDescription");
        c.ints = {index};
        c.texts = {Text(reinterpret_cast<script::String*>(d.identifier)), Text(reinterpret_cast<script::String*>(d.title)),
                   Text(reinterpret_cast<script::String*>(d.achievedDescription)),
                   Text(reinterpret_cast<script::String*>(d.unachievedDescription))};
        c.values = {d.hidden, d.points, d.image != nullptr ? 1 : 0};
        Add(c);
    }
    static void AchievementCallbackWrapper(script::Object* cb, script::Array* array)
    {
        ScriptCall c = Call("AchievementCallbackWrapper");
        c.callback = reinterpret_cast<ScriptingObjectPtr>(cb);
        c.count = ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(array));
        for (int i = 0; i < c.count; ++i)
        {
            auto* d = static_cast<GcAchievementData*>(ScriptingArrayElementAddress(
                reinterpret_cast<ScriptingArrayPtr>(array), i, sizeof(GcAchievementData)));
            c.texts.push_back(Text(reinterpret_cast<script::String*>(d->identifier)));
            c.values.insert(c.values.end(),
                            {int64_t(d->percentComplete), d->completed, d->hidden, d->lastReportedDate});
        }
        Add(c);
    }
    static void ScoreLoaderCallbackWrapper(script::Object* cb, script::Array* array)
    {
        ScriptCall c = Call("ScoreLoaderCallbackWrapper");
        c.callback = reinterpret_cast<ScriptingObjectPtr>(cb);
        WithScores(c, array);
        Add(c);
    }
};

struct FakeGcLeaderboard : script::Object
{
    void* nativePartner = nullptr;
    void SetScores(script::Array* array)
    {
        ScriptCall c = Call("SetScores");
        WithScores(c, array);
        Add(c);
    }
    void SetLocalScore(GcScoreData data)
    {
        ScriptCall c = Call("SetLocalScore");
        c.values = {data.valueLow, data.valueHigh, data.rank};
        Add(c);
    }
    void SetMaxRange(script::Object* boxed)
    {
        ScriptCall c = Call("SetMaxRange");
        uint32_t value = 0;
        if (boxed != nullptr)
            std::memcpy(&value, ScriptingUnbox(reinterpret_cast<ScriptingObjectPtr>(boxed)), sizeof value);
        c.values = {int64_t(value)};
        c.strings = {boxed != nullptr ? ScriptingClassGetName(ScriptingObjectGetClass(
                                            reinterpret_cast<ScriptingObjectPtr>(boxed)))
                                      : "<null>"};
        Add(c);
    }
    void SetTitle(script::String* title)
    {
        ScriptCall c = Call("SetTitle");
        c.strings = {Text(title)};
        Add(c);
    }
};

void RegisterStandIns(script::ImageBuilder& b)
{
    script::Image* image = b.GetImage();
    auto absent = [&](const char* ns, const char* name) { return script::ClassFromName(image, ns, name) == nullptr; };
    if (absent("ZazavEngine", "Texture2D"))
        b.Class<FakeTexture2D>("ZazavEngine", "Texture2D").Parent<ZazavEngine::Object>();
    if (absent("ZazavEngine.iOS", "LocalNotification"))
        b.Class<FakeLocalNotification>("ZazavEngine.iOS", "LocalNotification");
    if (absent("ZazavEngine.iOS", "RemoteNotification"))
        b.Class<FakeRemoteNotification>("ZazavEngine.iOS", "RemoteNotification");
    if (absent("ZazavTest", "Callback"))
        b.Class<FakeCallback>("ZazavTest", "Callback").Field("tag", &FakeCallback::tag);
    if (absent(kGc, "GcUserProfileData"))
        b.ValueType<GcUserProfileData>(kGc, "GcUserProfileData")
            .Field("userName", &GcUserProfileData::userName)
            .Field("userID", &GcUserProfileData::userID)
            .Field("isFriend", &GcUserProfileData::isFriend)
            .Field("image", &GcUserProfileData::image);
    if (absent(kGc, "GcAchievementDescriptionData"))
        b.ValueType<GcAchievementDescriptionData>(kGc, "GcAchievementDescriptionData")
            .Field("m_Identifier", &GcAchievementDescriptionData::identifier)
            .Field("m_Title", &GcAchievementDescriptionData::title)
            .Field("m_Image", &GcAchievementDescriptionData::image)
            .Field("m_AchievedDescription", &GcAchievementDescriptionData::achievedDescription)
            .Field("m_UnachievedDescription", &GcAchievementDescriptionData::unachievedDescription)
            .Field("m_Hidden", &GcAchievementDescriptionData::hidden)
            .Field("m_Points", &GcAchievementDescriptionData::points);
    if (absent(kGc, "GcAchievementData"))
        b.ValueType<GcAchievementData>(kGc, "GcAchievementData")
            .Field("m_Identifier", &GcAchievementData::identifier)
            .Field("m_PercentCompleted", &GcAchievementData::percentComplete)
            .Field("m_Completed", &GcAchievementData::completed)
            .Field("m_Hidden", &GcAchievementData::hidden)
            .Field("m_LastReportedDate", &GcAchievementData::lastReportedDate);
    if (absent(kGc, "GcScoreData"))
        b.ValueType<GcScoreData>(kGc, "GcScoreData")
            .Field("m_Category", &GcScoreData::leaderboardID)
            .Field("m_ValueLow", &GcScoreData::valueLow)
            .Field("m_ValueHigh", &GcScoreData::valueHigh)
            .Field("m_Date", &GcScoreData::date)
            .Field("m_FormattedValue", &GcScoreData::formattedValue)
            .Field("m_PlayerID", &GcScoreData::playerID)
            .Field("m_Rank", &GcScoreData::rank);
    if (absent(kGc, "GcLeaderboard"))
        b.Class<FakeGcLeaderboard>(kGc, "GcLeaderboard")
            .Method("SetScores", &FakeGcLeaderboard::SetScores)
            .Method("SetLocalScore", &FakeGcLeaderboard::SetLocalScore)
            .Method("SetMaxRange", &FakeGcLeaderboard::SetMaxRange)
            .Method("SetTitle", &FakeGcLeaderboard::SetTitle);
    if (absent(kGc, "GameCenterPlatform"))
        b.Class(kGc, "GameCenterPlatform")
            .Method("AuthenticateCallbackWrapper", &Gc::AuthenticateCallbackWrapper)
            .Method("ClearFriends", &Gc::ClearFriends)
            .Method("SetFriends", &Gc::SetFriends)
            .Method("SetFriendImage", &Gc::SetFriendImage)
            .Method("TriggerFriendsCallbackWrapper", &Gc::TriggerFriendsCallbackWrapper)
            .Method("ClearUsers", &Gc::ClearUsers)
            .Method("SetUser", &Gc::SetUser)
            .Method("SetUserImage", &Gc::SetUserImage)
            .Method("TriggerUsersCallbackWrapper", &Gc::TriggerUsersCallbackWrapper)
            .Method("ClearAchievementDescriptions", &Gc::ClearAchievementDescriptions)
            .Method("SetAchievementDescription", &Gc::SetAchievementDescription)
            .Method("SetAchievementDescriptionImage", &Gc::SetAchievementDescriptionImage)
            .Method("TriggerAchievementDescriptionCallback", &Gc::TriggerAchievementDescriptionCallback)
            .Method("AchievementCallbackWrapper", &Gc::AchievementCallbackWrapper)
            .Method("ProgressCallbackWrapper", &Gc::ProgressCallbackWrapper)
            .Method("TriggerResetAchievementCallback", &Gc::TriggerResetAchievementCallback)
            .Method("ScoreCallbackWrapper", &Gc::ScoreCallbackWrapper)
            .Method("ScoreLoaderCallbackWrapper", &Gc::ScoreLoaderCallbackWrapper)
            .Method("LeaderboardCallbackWrapper", &Gc::LeaderboardCallbackWrapper);
}

script::Image* g_EngineImage = nullptr;
ScriptingClassPtr g_TextureClass = nullptr;

ScriptingClassPtr ClassForTypeIndex(uint32_t index)
{
    return index == TypeOf<Texture2D>()->typeIndex ? g_TextureClass : nullptr;
}
ScriptingImagePtr FirstImage()
{
    return g_EngineImage;
}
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
    g_SavedCaps = GetGraphicsCaps();
    GetGraphicsCaps().maxTextureSize = 16384;
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    FinishTestObjectWorld();
    InitializeTextureState();

    static std::once_flag once;
    std::call_once(once, [] {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("ZazavEngine.dll", &RegisterStandIns);
    });
    RegisterNotificationInternalCalls();
    RegisterGameCenterInternalCalls();
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    g_EngineImage = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    ASSERT_NE(g_EngineImage, nullptr);
    g_TextureClass = script::ClassFromName(g_EngineImage, "ZazavEngine", "Texture2D");
    SetScriptingManagerAccess(&kAccess);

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

ScriptingObjectPtr IosScriptingWorld::NewCallback()
{
    return ScriptingObjectNewAndConstruct(EngineClass("ZazavTest", "Callback"));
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
    return object != nullptr ? dynamic_cast<Texture2D*>(object) : nullptr;
}

std::string ManagedExceptionMessage(const void* exceptionObject)
{
    auto* e = static_cast<script::Object*>(const_cast<void*>(exceptionObject));
    if (e == nullptr)
        return "<none>";
    char* text = script::StringToCString(script::ExceptionGetMessage(e));
    std::string s = text != nullptr ? text : "<null>";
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
