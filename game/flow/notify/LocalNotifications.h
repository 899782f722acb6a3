#pragma once
// The game's local notifications on the engine's notification services:
// each carries the game's integer id in its user information, so it can be
// cancelled by id later. PushTokenRegistrar registers for remote
// notifications, waits for the device token and hands it to the web API,
// the customer-support and the install-attribution services.
#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"

namespace zz::game
{
struct LocalNotifications
{
    static constexpr const char* kIdKey = "GameNotificationId";
    static constexpr const char* kReadFailedPrefix = "LocalNotifications: unreadable user information: ";

    // Fires delayMs / 1000 whole seconds from now (the title is unused here).
    static void Schedule(int32_t id, int64_t delayMs, const std::string& title, const std::string& body,
                         const std::string& action);
    static void CancelAll();
    static void ClearDelivered();
    static void ClearNative();
    // The first delivered, then scheduled, notification with this id.
    static void Cancel(int32_t id);
    // The id a notification's user information carries, or -1.
    static int32_t IdOf(script::Object* userInfo);
};

// The outside services that take the push token (none on this platform:
// they only record what they were given).
class PushTokenServices
{
public:
    virtual ~PushTokenServices() = default;
    virtual void CreateSupportClient() {}
    virtual void RegisterSupportToken(const std::string&) {}
    virtual void GiveAttributionToken(const std::vector<uint8_t>&) {}
    virtual void ClearNativeNotifications() {}
};

class PushTokenRegistrar : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kIosPlatformCode = 2;
    static constexpr const char* kSupportCreatedText = "PushTokenRegistrar: customer-support client ready";

    void Construct() { fixedText = "PushTokenRegistrar"; }
    void Awake();
    void Update();
    void OnDestroy();
    static void Register();
    static void SetToken(const std::string& token, int32_t code);
    static std::string FormatToken(const std::vector<uint8_t>& bytes);

    static int32_t get_platformCode() { return platformCode; }
    static void set_platformCode(int32_t v) { platformCode = v; }
    static const std::string& get_deviceToken() { return deviceToken; }
    static void set_deviceToken(const std::string& v) { deviceToken = v; }
    static bool get_supportClient() { return supportClient; }
    static PushTokenRegistrar* get_instance() { return instance; }
    static void SetServices(PushTokenServices* services);
    static PushTokenServices& Services();
    // Forgets the token and instance (tests).
    static void ResetStatics();

    std::string fixedText;
    static inline int32_t platformCode = 0;
    static inline std::string deviceToken;
    static inline bool supportClient = false;
    static inline PushTokenRegistrar* instance = nullptr;
};

void RegisterNotificationClasses(script::ImageBuilder& image);

} // namespace zz::game
