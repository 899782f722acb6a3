/*
 * Passes the ad SDK's rewarded-video messages on to the game and the game's ad requests on to the
 * SDK. OnStart subscribes one handler per message in a shared map keyed by message name, and
 * Receive looks the name up there and runs the handlers, which refresh the screens or pause and
 * resume the music. Calls the other way go through the agent and host that are currently set,
 * which fall back to built-in defaults.
 */
#include "game/services/audio/AdEventForwarder.h"

#include <cstdlib>
#include <map>

#include "game/flow/EventBus.h"
#include "game/flow/TableAccess.h"
#include "game/services/audio/AudioManager.h"

namespace zz::game
{
namespace
{

AdMediationAgent g_DefaultAgent;
AdHost g_DefaultHost;
// Neither pointer is ever null, since the setters put the default in its place. They do not own
// their target, so a replacement must outlive its use here.
AdMediationAgent* g_Agent = &g_DefaultAgent;
AdHost* g_Host = &g_DefaultHost;

// The map is built on first use, so subscribing works even during static initialisation.
std::map<std::string, std::vector<AdMediationEvents::Handler>>& Handlers()
{
    static std::map<std::string, std::vector<AdMediationEvents::Handler>> map;
    return map;
}

} // namespace

const std::vector<std::string>& AdMediationEvents::RewardedVideoMessages()
{
    static const std::vector<std::string> names{kAvailabilityChanged, kOpened,   kClosed,    kStarted,
                                                kEnded,               kRewarded, kShowFailed};
    return names;
}

void AdMediationEvents::Subscribe(const std::string& message, Handler handler)
{
    Handlers()[message].push_back(std::move(handler));
}

bool AdMediationEvents::Receive(const std::string& message, const std::string& argument)
{
    // A lookup with find leaves the map unchanged for an unknown message, where operator[] would
    // add an empty list.
    auto it = Handlers().find(message);
    if (it == Handlers().end() || it->second.empty())
        return false;
    // A handler may subscribe another: walk a copy.
    const std::vector<Handler> run = it->second;
    // A handler subscribed during this loop first runs at the next Receive, and a Clear from
    // inside a handler does not cut the loop short.
    for (const Handler& h : run)
        h(argument);
    return true;
}

size_t AdMediationEvents::HandlerCount(const std::string& message)
{
    auto it = Handlers().find(message);
    return it == Handlers().end() ? 0 : it->second.size();
}

// This also drops the handlers from OnStart, which must run again before events have effects.
void AdMediationEvents::Clear()
{
    Handlers().clear();
}

std::string AdHost::AccountId()
{
    return AppServices::GetAccountId();
}

void AdHost::PostRefresh()
{
    EventBus::get_Instance()->Post(kRefreshEvent, EventBus::EmptyArgs());
}

void AdEventForwarder::SetAgent(AdMediationAgent* agent)
{
    g_Agent = agent != nullptr ? agent : &g_DefaultAgent;
}

void AdEventForwarder::SetHost(AdHost* host)
{
    g_Host = host != nullptr ? host : &g_DefaultHost;
}

AdMediationAgent& AdEventForwarder::Agent()
{
    return *g_Agent;
}

AdHost& AdEventForwarder::Host()
{
    return *g_Host;
}

std::string AdEventForwarder::AppKey()
{
#ifdef ZZ_AD_APP_KEY
    return ZZ_AD_APP_KEY;
#else
    return {};
#endif
}

void AdEventForwarder::Init()
{
    AdMediationAgent& a = Agent();
    // The account is read once, so all three id calls below carry the same value.
    const std::string account = Host().AccountId();
    a.SetDynamicUserId(account);
    a.SetUserId(account);
    a.Init(AppKey());
    a.SetDynamicUserId(account);
    a.ShouldTrackNetworkState(true);
    a.SetAdaptersDebug(true);
    a.ValidateIntegration();
}

bool AdEventForwarder::AdsEnabled()
{
    // Only the exact text "1" counts; "true" does not. The variable can turn ads on but cannot
    // override a set flag.
    const char* on = std::getenv(kAdsSwitch);
    return adsEnabled || (on != nullptr && std::string(on) == "1");
}

void AdEventForwarder::AfterLogin()
{
    if (AdsEnabled())
        Init();
}

void AdEventForwarder::ShowRewardedVideo()
{
    AdMediationAgent& a = Agent();
    if (a.IsRewardedVideoAvailable())
        a.ShowRewardedVideo();
}

void AdEventForwarder::OnApplicationPause(bool paused)
{
    Agent().OnApplicationPause(paused);
}

// Call it once: a second call appends a second set, and each event would then run its effect
// twice.
void AdEventForwarder::OnStart()
{
    using E = AdMediationEvents;
    // The handlers hold no state: they do not keep this behaviour alive or
    // point at it once it is gone.
    auto bind = [](void (AdEventForwarder::*f)(const std::string&)) {
        return [f](const std::string& arg) { (AdEventForwarder{}.*f)(arg); };
    };
    E::Subscribe(E::kAvailabilityChanged, bind(&AdEventForwarder::OnAvailabilityChanged));
    E::Subscribe(E::kOpened, bind(&AdEventForwarder::OnAdOpened));
    E::Subscribe(E::kClosed, bind(&AdEventForwarder::OnAdClosed));
    E::Subscribe(E::kStarted, bind(&AdEventForwarder::OnAdStarted));
    E::Subscribe(E::kEnded, bind(&AdEventForwarder::OnAdEnded));
    E::Subscribe(E::kRewarded, bind(&AdEventForwarder::OnAdRewarded));
    E::Subscribe(E::kShowFailed, bind(&AdEventForwarder::OnAdShowFailed));
}

// The screens refresh whenever availability changes or a reward is granted.
void AdEventForwarder::OnAvailabilityChanged(const std::string&)
{
    Host().PostRefresh();
}

void AdEventForwarder::OnAdRewarded(const std::string&)
{
    Host().PostRefresh();
}

// The music stands still while the video plays.
void AdEventForwarder::OnAdOpened(const std::string&)
{
    // Without an audio manager the event is dropped.
    if (AudioManager* m = AudioManager::get_Instance())
        m->PauseMusic();
}

void AdEventForwarder::OnAdClosed(const std::string&)
{
    if (AudioManager* m = AudioManager::get_Instance())
        m->ResumeMusic();
}

// These three do nothing, but being subscribed they make Receive return true for their messages.
void AdEventForwarder::OnAdStarted(const std::string&) {}
void AdEventForwarder::OnAdEnded(const std::string&) {}
void AdEventForwarder::OnAdShowFailed(const std::string&) {}

} // namespace zz::game
