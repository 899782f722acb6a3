// Local and remote notifications for scripts: payload parsing, the two-way
// conversion of user info, local-notification fields, scheduling, and the
// device token and registration error.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/iOSPlatform/NotificationConversions.h"
#include "Runtime/iOSPlatform/Notifications.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptList.h"
#include "tests/support/iosscripting/IosScriptingWorld.h"

namespace
{
std::shared_ptr<NSDictionary> NDict(std::initializer_list<std::pair<std::string, id>> entries)
{
    auto d = std::make_shared<NSDictionary>();
    for (const auto& e : entries)
        d->setObject(e.first, e.second);
    return d;
}
id NStr(const char* s)
{
    return std::make_shared<NSString>(s);
}

std::string NUtf8(ScriptingStringPtr s)
{
    if (s == nullptr)
        return "<null>";
    const CoreString t = ScriptingStringToUTF8(s);
    return std::string(t.c_str(), t.size());
}

ScriptingClassPtr NCorlib(const char* ns, const char* name)
{
    return ScriptingClassFromImage(ScriptingGetCorlib(), ns, name);
}

std::string NClassName(ScriptingObjectPtr o)
{
    return o != nullptr ? ScriptingClassGetName(ScriptingObjectGetClass(o)) : "<null>";
}

script::Object* NItem(ScriptingObjectPtr table, const char* key)
{
    return reinterpret_cast<script::Hashtable*>(table)->get_Item(script::StringNew(key));
}

template <class T>
T NUnbox(script::Object* boxed)
{
    T v;
    std::memcpy(&v, ScriptingUnbox(reinterpret_cast<ScriptingObjectPtr>(boxed)), sizeof v);
    return v;
}

// The script tick count of a UTC moment, as Python's datetime counts it.
int64_t NPythonTicks(const char* isoMoment)
{
    const std::string command = std::string("python3 -c \"from datetime import datetime; d = datetime.fromisoformat('") +
                                isoMoment + "') - datetime(1, 1, 1); print((d.days * 86400 + d.seconds) * 10000000 + "
                                            "d.microseconds * 10)\"";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return -1;
    long long ticks = -1;
    if (std::fscanf(p, "%lld", &ticks) != 1)
        ticks = -1;
    pclose(p);
    return ticks;
}
} // namespace

class Notifications : public IosScriptingWorld
{
protected:
    ScriptingObjectPtr NewLocal()
    {
        ScriptingObjectPtr o = ScriptingObjectNew(EngineClass("ZazavEngine.iOS", "LocalNotification"));
        LocalNotification_InitWrapper(o);
        return o;
    }
    ScriptingObjectPtr RemoteObject(RemoteNotificationData* record)
    {
        ScriptingObjectPtr o = ScriptingObjectNew(EngineClass("ZazavEngine.iOS", "RemoteNotification"));
        ScriptingObjectSetCachedPtr(o, record);
        return o;
    }
};

TEST_F(Notifications, RemotePayloadsParse)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<NSDictionary> payload;
        const char* body;
        bool hasAction;
        int badge;
        const char* sound;
        bool userInfo;
    };
    const Case cases[] = {
        {"alert text", NDict({{"aps", NDict({{"alert", NStr("Hello")}})}}), "Hello", true, 0, "", false},
        {"alert dictionary without body", NDict({{"aps", NDict({{"alert", NDict({{"show-view", NSNumber::numberWithBool(false)}})}})}}),
         "", false, 0, "", false},
        {"everything",
         NDict({{"aps", NDict({{"alert", NDict({{"body", NStr("B")}})}, {"badge", NSNumber::numberWithInt(3)},
                             {"sound", NStr("ding")}})},
               {"game", NStr("level 4")}}),
         "B", true, 3, "ding", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RemoteNotificationData* r = ParseRemoteNotification(c.payload);
        ScriptingObjectPtr o = RemoteObject(r);
        EXPECT_EQ(NUtf8(RemoteNotification_get_alertBody(o)), c.body);
        EXPECT_EQ(RemoteNotification_get_hasAction(o) != 0, c.hasAction);
        EXPECT_EQ(RemoteNotification_get_applicationIconBadgeNumber(o), c.badge);
        EXPECT_EQ(NUtf8(RemoteNotification_get_soundName(o)), c.sound);
        EXPECT_EQ(r->userInfo != nullptr, c.userInfo);
        ScriptingObjectPtr info = RemoteNotification_get_userInfo(o);
        ASSERT_EQ(NClassName(info), "Hashtable");
        EXPECT_EQ(reinterpret_cast<script::Hashtable*>(info)->get_Count(), c.userInfo ? 1 : 0);
        RemoteNotification_Destroy(o);
        RemoteNotification_Destroy(o); // a second Destroy finds nothing
        EXPECT_EQ(ScriptingObjectGetCachedPtr(o), nullptr);
    }
}

TEST_F(Notifications, PlatformValuesConvertByTypeCode)
{
    auto info = NDict({{"s", NSNumber::numberWithCode('s', 7, 0)},
                      {"q", NSNumber::numberWithInteger(5000000000LL)},
                      {"c", NSNumber::numberWithBool(true)},
                      {"d", NSNumber::numberWithDouble(2.5)},
                      {"f", NSNumber::numberWithFloat(1.5f)},
                      {"i", NSNumber::numberWithInt(-4)},
                      {"data", std::make_shared<NSData>(std::vector<uint8_t>{9, 8})},
                      {"list", std::make_shared<NSArray>(std::vector<id>{NStr("a"), NSNumber::numberWithCode('s', 1, 0)})},
                      {"nested", NDict({{"x", NStr("y")}})}});
    ScriptingObjectPtr table = ConvertDictionaryToScript(info);
    EXPECT_EQ(reinterpret_cast<script::Hashtable*>(table)->get_Count(), 8);
    EXPECT_EQ(NItem(table, "s"), nullptr);
    struct Expect
    {
        const char* key;
        const char* klass;
    };
    for (Expect e : {Expect{"q", "Int64"}, Expect{"c", "Boolean"}, Expect{"d", "Double"}, Expect{"f", "Single"},
                     Expect{"i", "Int32"}, Expect{"data", "ArrayList"}, Expect{"list", "ArrayList"},
                     Expect{"nested", "Hashtable"}})
        EXPECT_EQ(NClassName(reinterpret_cast<ScriptingObjectPtr>(NItem(table, e.key))), e.klass) << e.key;
    EXPECT_EQ(NUnbox<int64_t>(NItem(table, "q")), 5000000000LL);
    EXPECT_TRUE(NUnbox<bool>(NItem(table, "c")));
    EXPECT_EQ(NUnbox<double>(NItem(table, "d")), 2.5);
    EXPECT_EQ(NUnbox<float>(NItem(table, "f")), 1.5f);
    EXPECT_EQ(NUnbox<int32_t>(NItem(table, "i")), -4);

    auto* data = reinterpret_cast<script::ArrayList*>(NItem(table, "data"));
    ASSERT_EQ(data->get_Count(), 2);
    EXPECT_EQ(NClassName(reinterpret_cast<ScriptingObjectPtr>(data->get_Item(0))), "Byte");
    EXPECT_EQ(NUnbox<uint8_t>(data->get_Item(1)), 8);
    // The 16-bit number inside the array is left out too.
    EXPECT_EQ(reinterpret_cast<script::ArrayList*>(NItem(table, "list"))->get_Count(), 1);
}

TEST_F(Notifications, DatesCrossAsTicksFromYearOne)
{
    const int64_t peer = NPythonTicks("2024-02-29 12:34:56.789000");
    ASSERT_GT(peer, 0) << "python3 is the peer";
    EXPECT_EQ(NPythonTicks("2001-01-01 00:00:00"), kReferenceDateTicks);
    // 2024-02-29 12:34:56.789 UTC in seconds since 2001-01-01.
    const double seconds = 730902896.789;
    ScriptingObjectPtr date = ConvertValueToScript(NSDate::dateWithTimeIntervalSinceReferenceDate(seconds));
    ASSERT_EQ(NClassName(date), "DateTime");
    const int64_t ticks = int64_t(NUnbox<uint64_t>(reinterpret_cast<script::Object*>(date)) & 0x3FFFFFFFFFFFFFFFull);
    EXPECT_EQ(ticks, peer);

    auto back = As<NSDate>(ConvertValueFromScript(date));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->timeIntervalSinceReferenceDate(), seconds, 1e-6);
}

TEST_F(Notifications, ScriptListsAndDictionariesConvert)
{
    auto* bytes = script::List<uint8_t>::New();
    for (uint8_t b : {1, 2, 3})
        bytes->Add(b);
    auto data = As<NSData>(ConvertValueFromScript(reinterpret_cast<ScriptingObjectPtr>(bytes)));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->length(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(data->bytes(), data->bytes() + 3), (std::vector<uint8_t>{1, 2, 3}));
    auto* back = reinterpret_cast<script::ArrayList*>(ConvertValueToScript(data));
    ASSERT_EQ(back->get_Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NUnbox<uint8_t>(back->get_Item(i)), uint8_t(i + 1));

    auto* strings = script::List<script::String*>::New();
    strings->Add(script::StringNew("a"));
    strings->Add(script::StringNew("b"));
    auto array = As<NSArray>(ConvertValueFromScript(reinterpret_cast<ScriptingObjectPtr>(strings)));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 2u);
    EXPECT_EQ(As<NSString>(array->objectAtIndex(1))->str(), "b");
    auto empty = As<NSArray>(ConvertValueFromScript(reinterpret_cast<ScriptingObjectPtr>(script::ArrayList::New())));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);

    // A byte list with another element after the first byte is refused.
    auto* mixed = script::ArrayList::New();
    uint8_t one = 1;
    int32_t two = 2;
    mixed->Add(reinterpret_cast<script::Object*>(ScriptingBox(NCorlib("System", "Byte"), &one)));
    mixed->Add(reinterpret_cast<script::Object*>(ScriptingBox(NCorlib("System", "Int32"), &two)));
    EXPECT_EQ(RaisedMessage([&] { ConvertValueFromScript(reinterpret_cast<ScriptingObjectPtr>(mixed)); }),
              "ZazavException: Invalid key/value type.");
}

TEST_F(Notifications, BadScriptValuesRaiseAndStoreNothing)
{
    ScriptingObjectPtr n = NewLocal();
    auto* good = script::Hashtable::New();
    int32_t v = 7;
    good->Add(script::StringNew("n"), reinterpret_cast<script::Object*>(ScriptingBox(NCorlib("System", "Int32"), &v)));
    LocalNotification_set_userInfo(n, reinterpret_cast<ScriptingObjectPtr>(good));

    auto* intKey = script::Hashtable::New();
    intKey->Add(reinterpret_cast<script::Object*>(ScriptingBox(NCorlib("System", "Int32"), &v)), script::StringNew("x"));
    auto* badValue = script::Hashtable::New();
    badValue->Add(script::StringNew("cb"), reinterpret_cast<script::Object*>(NewCallback()));
    for (script::Hashtable* bad : {intKey, badValue})
        EXPECT_EQ(RaisedMessage([&] { LocalNotification_set_userInfo(n, reinterpret_cast<ScriptingObjectPtr>(bad)); }),
                  "ZazavException: Invalid key/value type.");

    // The script Int32 stored first is still there, and still an Int32.
    ScriptingObjectPtr info = LocalNotification_get_userInfo(n);
    ASSERT_EQ(reinterpret_cast<script::Hashtable*>(info)->get_Count(), 1);
    EXPECT_EQ(NClassName(reinterpret_cast<ScriptingObjectPtr>(NItem(info, "n"))), "Int32");
    EXPECT_EQ(NUnbox<int32_t>(NItem(info, "n")), 7);
    LocalNotification_Destroy(n);
}

// A value that holds itself, directly or through another, stops at 64
// levels with the type error instead of running the stack out; 64 levels of
// real nesting still convert.
TEST_F(Notifications, SelfHoldingValuesStopAtDepth64)
{
    auto* selfList = script::ArrayList::New();
    selfList->Add(reinterpret_cast<script::Object*>(selfList));
    auto* table = script::Hashtable::New();
    auto* inner = script::ArrayList::New();
    table->Add(script::StringNew("list"), reinterpret_cast<script::Object*>(inner));
    inner->Add(reinterpret_cast<script::Object*>(table));
    auto* selfTable = script::Hashtable::New();
    selfTable->Add(script::StringNew("me"), reinterpret_cast<script::Object*>(selfTable));
    for (ScriptingObjectPtr cyclic : {reinterpret_cast<ScriptingObjectPtr>(selfList),
                                      reinterpret_cast<ScriptingObjectPtr>(table),
                                      reinterpret_cast<ScriptingObjectPtr>(selfTable)})
        EXPECT_EQ(RaisedMessage([&] { ConvertValueFromScript(cyclic); }), "ZazavException: Invalid key/value type.");
    ScriptingObjectPtr n = NewLocal();
    EXPECT_EQ(RaisedMessage([&] { LocalNotification_set_userInfo(n, reinterpret_cast<ScriptingObjectPtr>(table)); }),
              "ZazavException: Invalid key/value type.");

    // Lists nested 64 deep below the top one convert; one more is refused.
    auto nested = [](int levels) {
        auto* top = script::ArrayList::New();
        script::ArrayList* at = top;
        for (int i = 0; i < levels; ++i)
        {
            auto* next = script::ArrayList::New();
            at->Add(reinterpret_cast<script::Object*>(next));
            at = next;
        }
        return reinterpret_cast<ScriptingObjectPtr>(top);
    };
    EXPECT_NE(As<NSArray>(ConvertValueFromScript(nested(64))), nullptr);
    EXPECT_EQ(RaisedMessage([&] { ConvertValueFromScript(nested(65)); }), "ZazavException: Invalid key/value type.");
}

TEST_F(Notifications, LocalNotificationFields)
{
    ScriptingObjectPtr n = NewLocal();
    EXPECT_EQ(LocalNotification_GetFireDate(n), 0.0);
    LocalNotification_SetFireDate(n, 0.0);
    EXPECT_EQ(LocalNotification_GetFireDate(n), 0.0);
    LocalNotification_SetFireDate(n, 1234.5);
    EXPECT_EQ(LocalNotification_GetFireDate(n), 1234.5);

    LocalNotification_set_timeZone(n, ScriptingStringNew("UTC"));
    EXPECT_EQ(NUtf8(LocalNotification_get_timeZone(n)), "UTC");
    LocalNotification_set_timeZone(n, ScriptingStringNew("../../etc/passwd"));
    EXPECT_EQ(LocalNotification_get_timeZone(n), nullptr);

    LocalNotification_set_repeatInterval(n, -1);
    EXPECT_EQ(LocalNotification_get_repeatInterval(n), -1);

    LocalNotification_set_alertBody(n, ScriptingStringNew("Wake up"));
    EXPECT_EQ(NUtf8(LocalNotification_get_alertBody(n)), "Wake up");
    LocalNotification_set_alertBody(n, nullptr);
    EXPECT_EQ(LocalNotification_get_alertBody(n), nullptr);
    EXPECT_EQ(LocalNotification_get_hasAction(n), 1);
    LocalNotification_set_hasAction(n, 0);
    EXPECT_EQ(LocalNotification_get_hasAction(n), 0);
    LocalNotification_set_applicationIconBadgeNumber(n, -3);
    EXPECT_EQ(LocalNotification_get_applicationIconBadgeNumber(n), -3);
    EXPECT_EQ(NUtf8(LocalNotification_get_defaultSoundName()), "UILocalNotificationDefaultSoundName");
    LocalNotification_Destroy(n);
    LocalNotification_Destroy(n);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(n), nullptr);
}

TEST_F(Notifications, RepeatCalendarReadsTheTableIndex)
{
    ScriptingObjectPtr n = NewLocal();
    EXPECT_EQ(LocalNotification_get_repeatCalendar(n), 0); // the Gregorian device calendar
    SetHostCurrentCalendar(NSJapaneseCalendar);
    EXPECT_EQ(LocalNotification_get_repeatCalendar(n), 6);
    LocalNotification_set_repeatCalendar(n, 3);
    EXPECT_EQ(LocalNotification_get_repeatCalendar(n), 3);
    for (int32_t bad : {11, -1})
    {
        LocalNotification_set_repeatCalendar(n, bad);
        EXPECT_EQ(LocalNotification_get_repeatCalendar(n), 3) << bad;
    }
    LocalNotification_set_repeatCalendar(n, 10);
    EXPECT_EQ(LocalNotification_get_repeatCalendar(n), 10);
    LocalNotification_Destroy(n);
}

TEST_F(Notifications, WithoutTheClassWrappersAreEmpty)
{
    DeviceProfile old;
    old.systemVersion = "3.1";
    SetDeviceProfile(old);
    RegisterNotificationClasses();
    ScriptingObjectPtr n = NewLocal();
    ASSERT_NE(ScriptingObjectGetCachedPtr(n), nullptr);
    LocalNotification_SetFireDate(n, 50.0);
    LocalNotification_set_alertBody(n, ScriptingStringNew("x"));
    LocalNotification_set_applicationIconBadgeNumber(n, 4);
    EXPECT_EQ(LocalNotification_GetFireDate(n), 0.0);
    EXPECT_EQ(LocalNotification_get_alertBody(n), nullptr);
    EXPECT_EQ(LocalNotification_get_hasAction(n), 0);
    EXPECT_EQ(LocalNotification_get_applicationIconBadgeNumber(n), 0);
    EXPECT_EQ(LocalNotification_get_defaultSoundName(), nullptr);
    NotificationServices_ScheduleLocalNotification(n);
    EXPECT_EQ(ScriptingArrayLength(NotificationServices_get_scheduledLocalNotifications()), 0);
    LocalNotification_Destroy(n);
}

TEST_F(Notifications, ScheduledNotificationsComeBackAsCopies)
{
    ScriptingObjectPtr n = NewLocal();
    LocalNotification_set_alertBody(n, ScriptingStringNew("first"));
    LocalNotification_SetFireDate(n, 10.0);
    NotificationServices_ScheduleLocalNotification(n);
    LocalNotification_set_alertBody(n, ScriptingStringNew("changed after scheduling"));

    ScriptingArrayPtr scheduled = NotificationServices_get_scheduledLocalNotifications();
    ASSERT_EQ(ScriptingArrayLength(scheduled), 1);
    ScriptingObjectPtr copy = ScriptingArrayGetElement(scheduled, 0);
    EXPECT_EQ(NUtf8(LocalNotification_get_alertBody(copy)), "first");
    LocalNotification_set_alertBody(copy, ScriptingStringNew("edited copy"));
    ScriptingObjectPtr again = ScriptingArrayGetElement(NotificationServices_get_scheduledLocalNotifications(), 0);
    EXPECT_EQ(NUtf8(LocalNotification_get_alertBody(again)), "first");

    EXPECT_EQ(RaisedMessage([] { NotificationServices_ScheduleLocalNotification(nullptr); }),
              "NullReferenceException: (null)");
    NotificationServices_CancelAllLocalNotifications();
    EXPECT_EQ(ScriptingArrayLength(NotificationServices_get_scheduledLocalNotifications()), 0);
    for (ScriptingObjectPtr o : {n, copy, again})
        LocalNotification_Destroy(o);
}

TEST_F(Notifications, ReceivedLocalNotificationsAreCopiesAndClear)
{
    auto received = UILocalNotification::New();
    received->alertBody = std::make_shared<NSString>("ping");
    NotificationReceivedLocal(received);
    received->alertBody = std::make_shared<NSString>("changed by the sender");
    ASSERT_EQ(NotificationServices_get_localNotificationCount(), 1);
    ScriptingObjectPtr n = NotificationServices_GetLocalNotification(0);
    EXPECT_EQ(NUtf8(LocalNotification_get_alertBody(n)), "ping");
    for (int32_t bad : {-1, 1})
        EXPECT_EQ(RaisedMessage([bad] { NotificationServices_GetLocalNotification(bad); }),
                  "ZazavException: Index out of bounds.");
    NotificationServices_ClearLocalNotifications();
    EXPECT_EQ(NotificationServices_get_localNotificationCount(), 0);
    LocalNotification_Destroy(n);
}

TEST_F(Notifications, DeviceTokenAndRegistrationError)
{
    EXPECT_EQ(NotificationServices_get_deviceToken(), nullptr);
    NotificationRegisteredDeviceToken(std::make_shared<NSData>(std::vector<uint8_t>{0xAB, 0xCD}));
    ScriptingArrayPtr token = NotificationServices_get_deviceToken();
    ASSERT_EQ(ScriptingArrayLength(token), 2);
    EXPECT_EQ(*static_cast<uint8_t*>(ScriptingArrayElementAddress(token, 1, 1)), 0xCD);

    // A new remote registration drops the old token and error first.
    NotificationServices_RegisterForNotifications(7, 1);
    EXPECT_EQ(NotificationServices_get_deviceToken(), nullptr);
    NotificationRegistrationFailed(std::make_shared<NSError>(nullptr));
    EXPECT_EQ(std::string(GetRemoteRegistrationError().c_str()), "unknown error");
    EXPECT_EQ(NotificationServices_get_deviceToken(), nullptr);
    NotificationRegistrationFailed(NSError::errorWithDescription("no network"));
    EXPECT_EQ(std::string(GetRemoteRegistrationError().c_str()), "no network");
    NotificationServices_RegisterForNotifications(7, 1);
    EXPECT_TRUE(GetRemoteRegistrationError().empty());
}

TEST_F(Notifications, RegistrationUsesTheNewerModelWhenOffered)
{
    HostNotificationServices& app = HostNotificationServices::shared();
    NotificationServices_RegisterForNotifications(6, 0);
    EXPECT_EQ(app.registeredSettingsTypes, (std::vector<uint32_t>{6}));
    EXPECT_EQ(app.remoteRegistrations, 0);
    NotificationServices_RegisterForNotifications(5, 1);
    EXPECT_EQ(app.remoteRegistrations, 1);
    EXPECT_TRUE(app.olderRegistrations.empty());

    app.Reset();
    DeviceProfile seven;
    seven.systemVersion = "7.1";
    SetDeviceProfile(seven);
    RegisterNotificationClasses();
    NotificationServices_RegisterForNotifications(5, 1);
    EXPECT_TRUE(app.registeredSettingsTypes.empty());
    EXPECT_EQ(app.remoteRegistrations, 0);
    EXPECT_EQ(app.olderRegistrations, (std::vector<uint32_t>{5}));
}

TEST_F(Notifications, EveryBindingIsRegistered)
{
    int count = 0;
    for (const char* const* name = GetNotificationInternalCallNames(); *name != nullptr; ++name, ++count)
        EXPECT_NE(script::ResolveInternalCall(*name), nullptr) << *name;
    EXPECT_EQ(count, 42);
}
