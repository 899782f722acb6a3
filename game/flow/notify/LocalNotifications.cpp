/*
 * Schedules and cancels local notifications by an integer id kept in their user information, and
 * passes the device's push token on to outside services. Schedule stores the id and Cancel finds
 * it again through IdOf. On the push side, Awake registers, Update polls until a token arrives,
 * and SetToken stores it and informs the current PushTokenServices. The token is static, so once
 * one is set, later registrar instances stop polling as well.
 */
#include "game/flow/notify/LocalNotifications.h"

#include <exception>

#include "engine-api/DeviceServices.h"
#include "engine-api/GameObject.h"
#include "game/flow/GameDebug.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
using ZazavEngine::iOS::LocalNotification;
using ZazavEngine::iOS::NotificationServices;

// The fallback's methods do nothing, so Services can hand out a reference without a null check. An
// object given to SetServices is not owned here and must live until it is replaced.
PushTokenServices s_DefaultServices;
PushTokenServices* s_Services = &s_DefaultServices;

// Both a different id and an exception return false; failed is true only for the exception, so the
// caller can tell them apart.
bool Matches(LocalNotification* n, int32_t id, bool& failed)
{
    failed = false;
    try {
        return LocalNotifications::IdOf(n->get_userInfo()) == id;
    } catch (const std::exception& e) {
        GameDebug::LogWarning((std::string(LocalNotifications::kReadFailedPrefix) + e.what()).c_str());
        failed = true;
        return false;
    }
}
} // namespace

void LocalNotifications::Schedule(int32_t id, int64_t delayMs, const std::string&, const std::string& body,
                                  const std::string& action)
{
    script::Hashtable* info = script::Hashtable::New();
    // Boxed as a 32-bit integer under kIdKey, the form IdOf tests for first. An id of -1 should
    // not be used, since IdOf gives that for user information without an id.
    info->set_Item(script::StringNew(kIdKey), script::Box(script::ClassOf<int32_t>(), &id));
    LocalNotification* n = LocalNotification::New();
    // Whole seconds: the milliseconds below a second are dropped.
    int64_t seconds = delayMs / 1000;
    n->set_fireDate(script::DateTime::get_Now().AddSeconds(static_cast<double>(seconds)));
    n->set_alertAction(script::StringNew(action.c_str()));
    n->set_alertBody(script::StringNew(body.c_str()));
    n->set_userInfo(info);
    n->set_soundName(LocalNotification::get_defaultSoundName());
    NotificationServices::ScheduleLocalNotification(n);
}

void LocalNotifications::CancelAll()
{
    NotificationServices::CancelAllLocalNotifications();
    NotificationServices::ClearLocalNotifications();
}

void LocalNotifications::ClearDelivered()
{
    NotificationServices::ClearLocalNotifications();
    ClearNative();
}

void LocalNotifications::ClearNative()
{
    PushTokenRegistrar::Services().ClearNativeNotifications();
}

// Gives -1 for null, for anything but a Hashtable, for a missing key and for a value of another
// type.
int32_t LocalNotifications::IdOf(script::Object* userInfo)
{
    auto* table = dynamic_cast<script::Hashtable*>(userInfo);
    if (table == nullptr)
        return -1;
    script::Object* value = table->get_Item(script::StringNew(kIdKey));
    if (value == nullptr)
        return -1;
    // The exact class is checked before unboxing, because the cast reads the payload as that type.
    // A 64-bit value is narrowed to its low 32 bits: 4294967301 becomes 5.
    if (value->GetClass() == script::ClassOf<int32_t>())
        return *static_cast<int32_t*>(script::Unbox(value));
    if (value->GetClass() == script::ClassOf<int64_t>())
        return static_cast<int32_t>(*static_cast<int64_t*>(script::Unbox(value)));
    return -1;
}

// Ends after the first cancellation, so one call removes at most one notification, and the count
// read before the loop is not used after the list has changed.
void LocalNotifications::Cancel(int32_t id)
{
    int32_t count = NotificationServices::get_localNotificationCount();
    for (int32_t i = 0; i < count; ++i) {
        LocalNotification* n = NotificationServices::GetLocalNotification(i);
        bool failed = false;
        if (n != nullptr && (Matches(n, id, failed) || failed)) {
            NotificationServices::CancelLocalNotification(n);
            return;
        }
    }
    auto scheduled = NotificationServices::get_scheduledLocalNotifications();
    for (int32_t i = 0; i < scheduled.Length(); ++i) {
        LocalNotification* n = scheduled[i];
        bool failed = false;
        if (n != nullptr && (Matches(n, id, failed) || failed)) {
            NotificationServices::CancelLocalNotification(n);
            return;
        }
    }
}

void PushTokenRegistrar::SetServices(PushTokenServices* services)
{
    s_Services = services != nullptr ? services : &s_DefaultServices;
}

PushTokenServices& PushTokenRegistrar::Services()
{
    return *s_Services;
}

// The installed services stay in place. With supportClient false, the next SetToken creates the
// support client again.
void PushTokenRegistrar::ResetStatics()
{
    platformCode = 0;
    deviceToken.clear();
    supportClient = false;
    instance = nullptr;
}

// The first instance registers and survives scene changes; a later copy destroys its own game
// object without registering.
void PushTokenRegistrar::Awake()
{
    if (instance == nullptr) {
        Register();
        instance = this;
        ZazavEngine::Object::DontDestroyOnLoad(get_gameObject());
        return;
    }
    ZazavEngine::Object::Destroy(get_gameObject());
}

// The check matters when a duplicate is destroyed: it must not clear the pointer to the instance
// that was kept.
void PushTokenRegistrar::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

void PushTokenRegistrar::Register()
{
    NotificationServices::RegisterForNotifications(static_cast<ZazavEngine::iOS::NotificationType>(7), false);
}

// Two upper-case digits per byte, high half first, with leading zeros kept: bytes 10 and 243 give
// "0AF3".
std::string PushTokenRegistrar::FormatToken(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

void PushTokenRegistrar::Update()
{
    if (!deviceToken.empty())
        return;
    // No token yet means trying again at the next update.
    auto token = NotificationServices::get_deviceToken();
    if (!token)
        return;
    std::vector<uint8_t> bytes(token.Data(), token.Data() + token.Length());
    // The support service gets the hexadecimal text, while attribution gets the raw bytes.
    SetToken(FormatToken(bytes), kIosPlatformCode);
    Services().GiveAttributionToken(bytes);
}

void PushTokenRegistrar::SetToken(const std::string& token, int32_t code)
{
    deviceToken = token;
    platformCode = code;
    // The client is created once, before the first token is registered; every call registers its
    // token.
    if (!supportClient) {
        Services().CreateSupportClient();
        supportClient = true;
        GameDebug::Log(kSupportCreatedText);
    }
    Services().RegisterSupportToken(token);
}

void RegisterNotificationClasses(script::ImageBuilder& image)
{
    using R = PushTokenRegistrar;
    image.Class<R>("", "PushTokenRegistrar")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(R, Awake))
        .Method(ZZ_MEMBER(R, Update))
        .Method(ZZ_MEMBER(R, OnDestroy));
}

} // namespace zz::game
