#pragma once
// The game's glue to the ad-mediation SDK: starts it with the player's
// account id and turns its rewarded-video events into game effects (the
// push-notice refresh on the event bus, music pause and resume).
//
// The SDK's agent and its event receiver are reached through
// AdMediationAgent and AdMediationEvents; the running program has no SDK,
// so the default agent does nothing and never has a video. The account id
// and the bus post go through AdHost. The application key is a setting of
// the build (ZZ_AD_APP_KEY), never in the repository. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zz::game
{

// The SDK's agent; on iOS its calls reach the SDK as setDynamicUserId:,
// setUserId:, initWithAppKey:, shouldTrackNetworkState:, setAdaptersDebug:,
// validateIntegration, isRewardedVideoAvailable and showRewardedVideo.
class AdMediationAgent
{
public:
    virtual ~AdMediationAgent() = default;
    virtual void SetDynamicUserId(const std::string&) {}
    virtual void SetUserId(const std::string&) {}
    virtual void Init(const std::string& /*appKey*/) {}
    virtual void ShouldTrackNetworkState(bool) {}
    virtual void SetAdaptersDebug(bool) {}
    virtual void ValidateIntegration() {}
    virtual bool IsRewardedVideoAvailable() { return false; }
    virtual void ShowRewardedVideo() {}
    // Does nothing on iOS.
    virtual void OnApplicationPause(bool) {}
};

// The SDK's static event receiver: the native bridge's messages by name,
// each to the handlers subscribed to that event.
class AdMediationEvents
{
public:
    static constexpr const char* kReceiverName = "IronSourceEvents";
    static constexpr const char* kAvailabilityChanged = "onRewardedVideoAvailabilityChanged";
    static constexpr const char* kOpened = "onRewardedVideoAdOpened";
    static constexpr const char* kClosed = "onRewardedVideoAdClosed";
    static constexpr const char* kStarted = "onRewardedVideoAdStarted";
    static constexpr const char* kEnded = "onRewardedVideoAdEnded";
    static constexpr const char* kRewarded = "onRewardedVideoAdRewarded";
    static constexpr const char* kShowFailed = "onRewardedVideoAdShowFailed";
    static const std::vector<std::string>& RewardedVideoMessages();

    // The handler gets the message's argument text, unread by the game.
    using Handler = std::function<void(const std::string& argument)>;
    static void Subscribe(const std::string& message, Handler handler);
    // Runs the message's handlers; false for a message nobody handles.
    static bool Receive(const std::string& message, const std::string& argument);
    static size_t HandlerCount(const std::string& message);
    static void Clear();
};

class AdHost
{
public:
    static constexpr int32_t kRefreshEvent = 9703;
    virtual ~AdHost() = default;
    virtual std::string AccountId();
    virtual void PostRefresh();
};

class AdEventForwarder
{
public:
    static void Init();
    // The start road's step after the log-in: Init only with the ads flag.
    static void AfterLogin();
    // The services' ads flag, a setting (off: the running program has no
    // ad SDK); ZZ_ADS=1 turns it on.
    static inline bool adsEnabled = false;
    static constexpr const char* kAdsSwitch = "ZZ_ADS";
    static bool AdsEnabled();
    static void ShowRewardedVideo();
    void OnApplicationPause(bool paused);
    // Subscribes the seven handlers; they are never removed.
    void OnStart();

    void OnAvailabilityChanged(const std::string&);
    void OnAdOpened(const std::string&);
    void OnAdClosed(const std::string&);
    void OnAdStarted(const std::string&);
    void OnAdEnded(const std::string&);
    void OnAdRewarded(const std::string&);
    void OnAdShowFailed(const std::string&);

    // Null puts the defaults back.
    static void SetAgent(AdMediationAgent* agent);
    static void SetHost(AdHost* host);
    static AdMediationAgent& Agent();
    static AdHost& Host();
    // The build's application key (empty when the build gives none).
    static std::string AppKey();
};

} // namespace zz::game
