/*
 * Collects game state into named properties and sends it to two services, one for product
 * analytics and one for attribution. Product events go through numbered trackers that Init builds
 * on first need; they read the current session, often refresh the user properties first, and then
 * log to the service they were built with. Attribution events skip the trackers and go straight to
 * the service set at that moment, with the player id first. Services, session and host are
 * replaceable pointers with do-nothing or default objects behind them. The daily open event also
 * works out a local date from a time zone file, so that it is sent once per day.
 */
#include "game/services/audio/Analytics.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "engine-api/PlayerPrefs.h"
#include "game/flow/GameDebug.h"
#include "game/flow/TableAccess.h"
#include "game/services/LaunchContext.h"

namespace zz::game
{
namespace
{

// Property keys; one key per meaning, shared by every event that sends it.
namespace key
{
constexpr const char* kCounter = "counter_"; // + n
constexpr const char* kFirstBalance = "balance_1";
constexpr const char* kSecondBalance = "balance_2";
constexpr const char* kPlayerId = "player_id";
constexpr const char* kAccountKey = "account_key";
constexpr const char* kAccountKind = "account_kind";
constexpr const char* kAccountId = "account_id";
constexpr const char* kAccountText = "account_text";
constexpr const char* kValueA = "value_a";
constexpr const char* kValueB = "value_b";
constexpr const char* kEffectiveAmount = "effective_amount";
constexpr const char* kLevel = "level";
constexpr const char* kHasCounter = "has_counter";
constexpr const char* kPairA = "pair_a";
constexpr const char* kPairB = "pair_b";
constexpr const char* kCurrency = "currency";
constexpr const char* kAmount = "amount";
constexpr const char* kText = "text";
constexpr const char* kItem = "item";
constexpr const char* kFlag = "flag";
constexpr const char* kId = "id";
constexpr const char* kScore = "score";
constexpr const char* kMatchHigh = "match_value";
constexpr const char* kUnassigned = "unassigned";
} // namespace key

namespace event
{
constexpr const char* kText = "text_event";
constexpr const char* kPurchase = "purchase";
constexpr const char* kAccountState = "account_state";
constexpr const char* kMatchResult = "match_result";
constexpr const char* kValueSeen = "value_seen";
constexpr const char* kOpened4 = "menu_opened";
constexpr const char* kOpened8 = "result_opened";
constexpr const char* kStepPrefix = "step_";
constexpr const char* kSpend = "spend";
constexpr const char* kTexts = "texts";
} // namespace event

// Put before a participant's keys, so "score" becomes "own_score" or "other_score" in the same
// event.
constexpr const char* kOwnPrefix = "own_";
constexpr const char* kOtherPrefix = "other_";

ProductAnalyticsService g_NoProduct;
AttributionService g_NoAttribution;
AnalyticsSession g_NoSession;
AnalyticsHost g_DefaultHost;
// Never null: the setters swap null for the objects above, so the getters can hand out references
// unchecked. The pointers do not own what they point at.
ProductAnalyticsService* g_Product = &g_NoProduct;
AttributionService* g_Attribution = &g_NoAttribution;
AnalyticsSession* g_Session = &g_NoSession;
AnalyticsHost* g_Host = &g_DefaultHost;

struct Facade
{
    // Non-null means built; IsBuilt tests nothing else.
    ProductAnalyticsService* service = nullptr;
    // Tracker n sits at index n - 1, and each holds the service pointer it was given in Init.
    std::vector<std::unique_ptr<EventTracker>> trackers;
    // Not owned: it points at ownExtra after Init, or at whatever set_ExtraTracker was given.
    AttributionTracker* extraTracker = nullptr;
    AttributionTracker ownExtra;
};

Facade& State()
{
    static Facade f;
    return f;
}

std::string CounterKey(int32_t n)
{
    return key::kCounter + std::to_string(n);
}

// Signed low half of a packed pair: 0x00050001 gives 1, and 0x0005FFFF gives -1 because the cast
// to int16_t keeps the sign.
int32_t Low(int32_t packed)
{
    return int16_t(uint32_t(packed) & 0xFFFFu);
}

// Signed high half: 0x0005FFFF gives 5 and 0xFFFE0000 gives -2. The shift is done unsigned so no
// sign bits move in before the cast.
int32_t High(int32_t packed)
{
    return int16_t(uint32_t(packed) >> 16);
}

// Big-endian read; the bytes 00 00 0E 10 give 3600. The caller must make sure that four bytes
// exist from this position. The uint8_t casts stop bytes above 0x7F from spreading their sign into
// the higher bits.
uint32_t Be32(const std::string& d, size_t at)
{
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
           (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
}

bool ZoneIdIsSafe(const std::string& id)
{
    // A zone id names a file below the zone folder and nothing else.
    if (id.empty() || id.front() == '/' || id.find("..") != std::string::npos)
        return false;
    // Names such as "Etc/GMT+5" pass, while a single dot, a space or a backslash fails. The cast
    // is needed because isalnum is undefined for negative char values.
    for (char ch : id)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '/' || ch == '_' || ch == '-' || ch == '+'))
            return false;
    return true;
}

} // namespace

// ---- properties

void AnalyticsEventProperties::Add(const std::string& k, AnalyticsValue value)
{
    // A key occurs once: adding "amount" twice keeps its first place in the order and the second
    // value.
    for (auto& e : entries)
        if (e.first == k)
        {
            e.second = std::move(value);
            return;
        }
    entries.emplace_back(k, std::move(value));
}

// Null when the key is absent. The pointer reaches into the entries, so use it before the next Add
// changes them.
const AnalyticsValue* AnalyticsEventProperties::Get(const std::string& k) const
{
    for (const auto& e : entries)
        if (e.first == k)
            return &e.second;
    return nullptr;
}

// This and the five below read the session at the moment of the call, so a later change in the
// session does not reach an event already filled.
void AnalyticsEventProperties::AddValueA() { Add(key::kValueA, Analytics::Session().ValueA()); }
void AnalyticsEventProperties::AddLevel() { Add(key::kLevel, Analytics::Session().Level()); }
void AnalyticsEventProperties::AddEffectiveAmount() { Add(key::kEffectiveAmount, Analytics::Session().EffectiveAmount()); }
void AnalyticsEventProperties::AddFirstBalance() { Add(key::kFirstBalance, Analytics::Session().FirstBalance()); }
void AnalyticsEventProperties::AddSecondBalance() { Add(key::kSecondBalance, Analytics::Session().SecondBalance()); }
void AnalyticsEventProperties::AddCounter(int32_t n) { Add(CounterKey(n), Analytics::Session().Counter(n)); }

void AnalyticsEventProperties::AddAccount()
{
    AnalyticsSession& s = Analytics::Session();
    Add(key::kAccountId, s.AccountId());
    Add(key::kAccountText, s.AccountSecondText());
    Add(key::kAccountKind, s.AccountKindName());
}

void AnalyticsEventProperties::AddHasCounter()
{
    // Counter 8 decides this: 0 gives the no text, 1 or more the yes text.
    Add(key::kHasCounter, std::string(Analytics::Session().Counter(8) >= 1 ? kYes : kNo));
}

void AnalyticsEventProperties::AddPair(int32_t a, int32_t b)
{
    Add(key::kPairA, a);
    Add(key::kPairB, b);
}

// Codes without a name of their own, 2 and negative ones among them, become "other".
const char* AnalyticsEventProperties::CurrencyName(int32_t typeCode)
{
    switch (typeCode)
    {
    case 0: return "coin";
    case 1: return "gem";
    case 3: return "ticket";
    default: return "other";
    }
}

void AnalyticsEventProperties::AddCurrency(int32_t typeCode, double amount)
{
    Add(key::kCurrency, std::string(CurrencyName(typeCode)));
    Add(key::kAmount, amount);
}

void AnalyticsEventProperties::AddParticipant(const std::string& prefix, const AnalyticsParticipant& p)
{
    Add(prefix + key::kId, p.id);
    Add(prefix + key::kText, p.secondText);
    Add(prefix + key::kPairA, p.valueA);
    Add(prefix + key::kPairB, p.valueB);
    Add(prefix + key::kValueB, p.extra);
}

// ---- services and host

bool AnalyticsHost::HasLaunchContext()
{
    return AppServices::GetLaunchContext() != nullptr;
}

// Empty both when there is no launch context and when the context has no key.
std::optional<std::string> AnalyticsHost::AnalyticsApiKey()
{
    LaunchContext* c = AppServices::GetLaunchContext();
    return c != nullptr ? c->get_analyticsApiKey() : std::nullopt;
}

std::string AnalyticsHost::AppId()
{
    LaunchContext* c = AppServices::GetLaunchContext();
    return c != nullptr && c->get_appStoreId() ? *c->get_appStoreId() : std::string();
}

std::optional<std::string> AnalyticsHost::GetPref(const std::string& k)
{
    // HasKey is asked first so that a key never stored gives nullopt, while a stored empty text
    // gives an empty string.
    script::String* managedKey = script::StringNew(k.c_str());
    if (!ZazavEngine::PlayerPrefs::HasKey(managedKey))
        return std::nullopt;
    char* c = script::StringToCString(ZazavEngine::PlayerPrefs::GetString(managedKey));
    std::string out = c ? c : "";
    // The C string belongs to this method and must be freed, which can only happen after its text
    // has been copied into out.
    std::free(c);
    return out;
}

void AnalyticsHost::SetPref(const std::string& k, const std::string& value)
{
    ZazavEngine::PlayerPrefs::SetString(script::StringNew(k.c_str()), script::StringNew(value.c_str()));
}

int64_t AnalyticsHost::NowSeconds()
{
    return int64_t(std::time(nullptr));
}

void AnalyticsHost::LogWarning(const std::string& message)
{
    GameDebug::LogWarning(message.c_str());
}

// ---- facade

void Analytics::SetServices(ProductAnalyticsService* product, AttributionService* attribution)
{
    // Each null resets its own service. A product service set after Init reaches the trackers and
    // the user-property calls only when Init runs again, whereas attribution calls use the new one
    // at once.
    g_Product = product != nullptr ? product : &g_NoProduct;
    g_Attribution = attribution != nullptr ? attribution : &g_NoAttribution;
}
void Analytics::SetSession(AnalyticsSession* session) { g_Session = session != nullptr ? session : &g_NoSession; }
void Analytics::SetHost(AnalyticsHost* host) { g_Host = host != nullptr ? host : &g_DefaultHost; }
ProductAnalyticsService& Analytics::Product() { return *g_Product; }
AttributionService& Analytics::Attribution() { return *g_Attribution; }
AnalyticsSession& Analytics::Session() { return *g_Session; }
AnalyticsHost& Analytics::Host() { return *g_Host; }

bool Analytics::IsBuilt()
{
    return State().service != nullptr;
}

// Destroys the trackers, so pointers from GetTracker must not be used afterwards. The next
// GetTracker or user-property call builds everything anew.
void Analytics::Reset()
{
    Facade& f = State();
    f.service = nullptr;
    f.trackers.clear();
    f.extraTracker = nullptr;
}

void Analytics::Init()
{
    Facade& f = State();
    f.service = &Product();
    f.service->SetTrackSessionEvents(true);
    AnalyticsHost& host = Host();
    // Before any launch context the service starts without its key, and keeps its events.
    if (!host.HasLaunchContext())
    {
        host.LogWarning(kNoLaunchContextWarning);
        f.service->Initialize(std::nullopt);
    }
    else
        f.service->Initialize(host.AnalyticsApiKey());
    // Running Init again replaces the trackers and invalidates pointers handed out earlier.
    // Numbers start at 1, matching GetTracker.
    f.trackers.clear();
    for (int32_t i = 1; i <= kTrackerCount; ++i)
        f.trackers.push_back(std::make_unique<EventTracker>(i, f.service));
    // This also replaces a tracker set through set_ExtraTracker before Init.
    f.extraTracker = &f.ownExtra;
    AttributionService& a = Attribution();
    a.SetDeveloperKey(AttributionTracker::DeveloperKey());
    a.SetAppId(host.HasLaunchContext() ? host.AppId() : std::string());
    // Comes last, so the launch is reported with the key and app id already in place.
    a.TrackAppLaunch();
}

EventTracker* Analytics::GetTracker()
{
    return GetTracker(1);
}

EventTracker* Analytics::GetTracker(int32_t n)
{
    // The range is tested before anything is built, so a bad number returns null without starting
    // the services.
    if (n < 1 || n > kTrackerCount)
        return nullptr;
    if (!IsBuilt())
        Init();
    return State().trackers[size_t(n - 1)].get();
}

// Null until Init has run or one has been set; unlike GetTracker it does not build anything.
AttributionTracker* Analytics::get_ExtraTracker()
{
    return State().extraTracker;
}

void Analytics::set_ExtraTracker(AttributionTracker* tracker)
{
    State().extraTracker = tracker;
}

void Analytics::SetUserId(const std::string& id)
{
    if (!IsBuilt())
        Init();
    State().service->SetUserId(id);
}

// Sends a snapshot of the session as user properties. Most trackers call it before logging, so the
// service has the current values when the event arrives.
void Analytics::UpdateUserProperties()
{
    if (!IsBuilt())
        Init();
    AnalyticsSession& s = Session();
    AnalyticsEventProperties p;
    p.Add(CounterKey(8), s.Counter(8));
    p.Add(key::kSecondBalance, s.SecondBalance());
    p.Add(key::kFirstBalance, s.FirstBalance());
    p.Add(key::kPlayerId, s.PlayerId());
    p.Add(key::kAccountKey, s.AccountKey());
    p.Add(key::kAccountKind, s.AccountKind());
    p.Add(key::kValueA, s.ValueA());
    p.Add(key::kEffectiveAmount, s.EffectiveAmount());
    p.Add(key::kLevel, s.Level());
    p.Add(key::kValueB, s.ValueB());
    // Counters 1 to 4 join counter 8 above; 5, 6 and 7 are not sent here.
    for (int32_t n = 1; n <= 4; ++n)
        p.Add(CounterKey(n), s.Counter(n));
    State().service->SetUserProperties(p);
}

void Analytics::SetUserProperty(const std::string& k, const std::string& text)
{
    if (!IsBuilt())
        Init();
    State().service->SetUserProperty(k, text);
}

void Analytics::SetUserProperty(const std::string& k, int32_t value)
{
    if (!IsBuilt())
        Init();
    State().service->SetUserProperty(k, value);
}

// ---- trackers

void EventTracker::TrackText(const std::string& text)
{
    AnalyticsEventProperties p;
    p.Add(key::kText, text);
    service_->LogEvent(event::kText, p);
}

void EventTracker::TrackValueSeen()
{
    Analytics::UpdateUserProperties();
    service_->LogEvent(event::kValueSeen);
}

void EventTracker::TrackOpened()
{
    // Tracker 8 logs its own event and leaves the user properties as they are; every other tracker
    // refreshes them first.
    if (index_ == 8)
    {
        service_->LogEvent(event::kOpened8);
        return;
    }
    Analytics::UpdateUserProperties();
    service_->LogEvent(event::kOpened4);
}

void EventTracker::TrackStep(int32_t step)
{
    Analytics::UpdateUserProperties();
    // Step 3 is logged as "step_3", so each step is an event name of its own.
    service_->LogEvent(event::kStepPrefix + std::to_string(step));
}

// The balances come from the session as it stands now, so whether they include this spend depends
// on when the caller changes them.
void EventTracker::TrackSpend(int32_t amount)
{
    Analytics::UpdateUserProperties();
    AnalyticsEventProperties p;
    p.AddValueA();
    p.AddLevel();
    p.Add(key::kAmount, amount);
    p.AddFirstBalance();
    p.AddSecondBalance();
    p.AddHasCounter();
    service_->LogEvent(event::kSpend, p);
}

void EventTracker::TrackTexts(const std::string& a, const std::string& b)
{
    AnalyticsEventProperties p;
    p.Add(key::kText, a);
    p.Add(key::kItem, b);
    service_->LogEvent(event::kTexts, p);
}

void EventTracker::TrackPurchase(const std::string& item, int32_t currencyCode, bool flag, double amount)
{
    Analytics::UpdateUserProperties();
    AnalyticsEventProperties p;
    p.Add(key::kItem, item);
    p.Add(key::kFlag, flag);
    // The code goes out as a name: code 1 with amount 4.99 sends currency "gem" and amount 4.99.
    p.AddCurrency(currencyCode, amount);
    p.AddValueA();
    p.AddLevel();
    p.AddHasCounter();
    service_->LogEvent(event::kPurchase, p);
}

void EventTracker::TrackAccountState()
{
    Analytics::UpdateUserProperties();
    AnalyticsEventProperties p;
    p.AddAccount();
    p.AddEffectiveAmount();
    p.AddValueA();
    p.AddCounter(1);
    p.AddHasCounter();
    service_->LogEvent(event::kAccountState, p);
}

// Packs a match into one flat event, telling the participants apart by key prefix. Both b and c
// hold two signed 16-bit values: b has the own index low and a match value high, c the scores of
// the first and second participant.
void EventTracker::TrackMatchResult(const std::string& text, const std::vector<AnalyticsParticipant>& participants,
                                    int32_t b, int32_t c)
{
    AnalyticsEventProperties p;
    p.Add(key::kText, text);
    const int32_t own = Low(b);
    const std::string playerId = Analytics::Session().PlayerId();
    for (size_t i = 0; i < participants.size(); ++i)
    {
        // With own 1, participant 0 gets "other_" and participant 1 "own_". An own of -1 means no
        // index was assigned, and participant 0 then counts as own.
        const bool isOwn = int32_t(i) == own || (own == -1 && i == 0);
        const std::string prefix = isOwn ? kOwnPrefix : kOtherPrefix;
        const AnalyticsParticipant& part = participants[i];
        p.AddParticipant(prefix, part);
        // The score goes by position, not by prefix: with c = 0x00020003 participant 0 has 3 and
        // participant 1 has 2.
        p.Add(prefix + key::kScore, i == 0 ? Low(c) : High(c));
        // The session holds only this player's counters, so they are added just where the id
        // matches, under whichever prefix that participant has.
        if (part.id == playerId)
            for (int32_t n : {7, 1, 2, 3, 8})
                p.Add(prefix + CounterKey(n), Analytics::Session().Counter(n));
    }
    p.Add(key::kMatchHigh, High(b));
    p.Add(key::kUnassigned, std::string(own == -1 ? AnalyticsEventProperties::kYes : AnalyticsEventProperties::kNo));
    service_->LogEvent(event::kMatchResult, p);
}

// ---- attribution

std::string AttributionTracker::DeveloperKey()
{
#ifdef ZZ_ATTRIBUTION_DEV_KEY
    return ZZ_ATTRIBUTION_DEV_KEY;
#else
    return {};
#endif
}

// Returns the zone's offset from UTC in seconds, as it applies at the given time, or nullopt when
// the id, the file or its contents cannot be used.
std::optional<int32_t> AttributionTracker::ZoneOffset(const std::string& folder, const std::string& zoneId, int64_t at)
{
    if (!ZoneIdIsSafe(zoneId))
        return std::nullopt;
    std::ifstream in(folder + "/" + zoneId, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // TZif version-1 block: a 44-byte header, then the transitions and types.
    if (d.size() < 44 || d.compare(0, 4, "TZif") != 0)
        return std::nullopt;
    const uint64_t timecnt = Be32(d, 32), typecnt = Be32(d, 36);
    // Each transition takes 5 bytes, a 4-byte time and a 1-byte type index, and each type takes 6.
    // Two transitions and three types need 44 + 10 + 18 = 72 bytes. The 64-bit counts keep this
    // sum from wrapping on huge header values.
    const uint64_t need = 44 + timecnt * 5 + typecnt * 6;
    // Must come before the reads below, which do no bounds checks of their own. A type index is
    // one byte, so more than 256 types could not be addressed.
    if (typecnt == 0 || typecnt > 256 || timecnt > 100000 || d.size() < need)
        return std::nullopt;
    // Type 0 applies when the time lies before the first transition or there are none.
    size_t type = 0;
    // The three tables follow each other: with two transitions the times start at 44, the indices
    // at 52 and the types at 54.
    const size_t times = 44, indices = times + size_t(timecnt) * 4, types = indices + size_t(timecnt);
    for (size_t i = 0; i < timecnt; ++i)
    {
        // Transition times are signed and ascending, so the loop can stop at the first one later
        // than the given time, keeping the type of the one before.
        if (int64_t(int32_t(Be32(d, times + i * 4))) > at)
            break;
        type = uint8_t(d[indices + i]);
    }
    // The index comes from the file and may point past the type table.
    if (type >= typecnt)
        return std::nullopt;
    // A type record starts with its 4-byte signed offset; the daylight flag and abbreviation index
    // after it are not needed.
    return int32_t(Be32(d, types + type * 6));
}

void AttributionTracker::TrackDailyOpen()
{
    AnalyticsHost& host = Analytics::Host();
    const int64_t now = host.NowSeconds();
    std::optional<int32_t> offset = ZoneOffset(host.ZoneInfoFolder(), kZoneId, now);
    if (!offset)
        offset = ZoneOffset(host.ZoneInfoFolder(), kFallbackZoneId, now);
    // With neither zone readable nothing is sent or stored, so a later call tries again.
    if (!offset)
        return;
    // Adding the offset first makes gmtime_r return local calendar fields: 23:30 UTC with an
    // offset of 3600 becomes 00:30 on the next day.
    const std::time_t local = std::time_t(now + *offset);
    std::tm t{};
    if (gmtime_r(&local, &t) == nullptr)
        return; // a clock past any calendar: no day to count
    char date[40]; // room for any three ints, so the date is never cut
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    // A missing preference is nullopt and never equals a date, so the first call ever goes on to
    // send.
    if (host.GetPref(kDailyOpenPrefKey) == std::optional<std::string>(date))
        return;
    // The time sent is the unshifted clock value; the offset serves only to pick the day.
    Analytics::Attribution().TrackEvent(kDailyOpenEvent,
                                        {{key::kPlayerId, Analytics::Session().PlayerId()}, {"time", std::to_string(now)}});
    host.SetPref(kDailyOpenPrefKey, date);
}

void AttributionTracker::TrackLevel()
{
    AnalyticsSession& s = Analytics::Session();
    Analytics::Attribution().TrackEvent(kLevelEvent,
                                        {{key::kPlayerId, s.PlayerId()}, {key::kLevel, std::to_string(s.Level())}});
}

namespace
{
// Puts the player id in front of the event's own entries. Repeated keys are not merged here,
// unlike in AnalyticsEventProperties::Add.
void SendAttribution(const char* name, AttributionService::TextDictionary further)
{
    AttributionService::TextDictionary d{{key::kPlayerId, Analytics::Session().PlayerId()}};
    for (auto& e : further)
        d.push_back(std::move(e));
    Analytics::Attribution().TrackEvent(name, d);
}
} // namespace

void AttributionTracker::TrackInteger(int32_t value)
{
    SendAttribution(kIntegerEvent, {{key::kAmount, std::to_string(value)}});
}

void AttributionTracker::TrackValues(const std::string& a, const std::string& b)
{
    SendAttribution(kValuesEvent, {{key::kText, a}, {key::kItem, b}});
}

void AttributionTracker::TrackAccount()
{
    AnalyticsSession& s = Analytics::Session();
    SendAttribution(kAccountEvent,
                    {{key::kAccountId, s.AccountId()}, {key::kAccountText, s.AccountSecondText()},
                     {key::kAccountKind, s.AccountKindName()}});
}

void AttributionTracker::TrackProgress()
{
    AnalyticsSession& s = Analytics::Session();
    // The dictionary holds only text, so numbers are converted first.
    SendAttribution(kProgressEvent, {{key::kValueA, std::to_string(s.ValueA())},
                                     {key::kEffectiveAmount, std::to_string(s.EffectiveAmount())}});
}

void AttributionTracker::TrackPlain()
{
    SendAttribution(kPlainEvent, {});
}

// Empty text returns true, so a caller that needs a number must test for that itself. A sign,
// space or decimal point gives false.
bool IsAllDigits(const std::string& text)
{
    for (char ch : text)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

} // namespace zz::game
