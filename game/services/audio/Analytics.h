#pragma once
// The game's analytics layer: a static facade that hands out nine event
// trackers over the product-analytics service and an install-attribution
// tracker, built lazily on the first tracker request. Events collect their
// properties from their arguments and the player's session.
//
// The two outside services, the session's values and the host (launch
// context, preferences, clock, log) are small interfaces: no-op defaults in
// the running program, recording fakes in tests. The attribution developer
// key is a setting of the build (ZZ_ATTRIBUTION_DEV_KEY), never in the
// repository. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zz::game
{

using AnalyticsValue = std::variant<std::string, int32_t, int64_t, float, double, bool>;

// The values a match participant gives its event group.
struct AnalyticsParticipant
{
    std::string id;
    std::string secondText;
    int32_t valueA = 0;
    int32_t valueB = 0;
    int32_t extra = 0;
};

class AnalyticsEventProperties
{
public:
    static constexpr const char* kYes = "yes";
    static constexpr const char* kNo = "no";

    // Sets the entry: a second value under a key replaces the first in place.
    void Add(const std::string& key, AnalyticsValue value);
    const AnalyticsValue* Get(const std::string& key) const;
    const std::vector<std::pair<std::string, AnalyticsValue>>& Entries() const { return entries; }

    // Groups of session values.
    void AddValueA();
    void AddLevel();
    void AddEffectiveAmount();
    void AddFirstBalance();
    void AddSecondBalance();
    void AddAccount();
    void AddCounter(int32_t n);
    void AddHasCounter();
    void AddPair(int32_t a, int32_t b);
    void AddCurrency(int32_t typeCode, double amount);
    void AddParticipant(const std::string& prefix, const AnalyticsParticipant& p);

    // The currency name of a type code: 0, 1 and 3 have their own, the rest share one.
    static const char* CurrencyName(int32_t typeCode);

private:
    std::vector<std::pair<std::string, AnalyticsValue>> entries;
};

class ProductAnalyticsService
{
public:
    virtual ~ProductAnalyticsService() = default;
    virtual void SetTrackSessionEvents(bool) {}
    // Without a key the service keeps its events until it has one.
    virtual void Initialize(const std::optional<std::string>& /*apiKey*/) {}
    virtual void SetUserId(const std::string&) {}
    virtual void SetUserProperties(const AnalyticsEventProperties&) {}
    virtual void SetUserProperty(const std::string&, const AnalyticsValue&) {}
    virtual void LogEvent(const std::string&) {}
    virtual void LogEvent(const std::string&, const AnalyticsEventProperties&) {}
};

class AttributionService
{
public:
    using TextDictionary = std::vector<std::pair<std::string, std::string>>;
    virtual ~AttributionService() = default;
    virtual void SetDeveloperKey(const std::string&) {}
    virtual void SetAppId(const std::string&) {}
    virtual void TrackAppLaunch() {}
    virtual void TrackEvent(const std::string&, const TextDictionary&) {}
};

// The session values the events read, at the moment of the event.
class AnalyticsSession
{
public:
    virtual ~AnalyticsSession() = default;
    virtual std::string PlayerId() { return {}; }
    virtual int32_t Level() { return 0; }
    virtual int32_t ValueA() { return 0; }
    virtual int32_t ValueB() { return 0; }
    virtual int32_t EffectiveAmount() { return 0; }
    virtual std::string AccountKey() { return {}; }
    virtual std::string AccountId() { return {}; }
    virtual std::string AccountSecondText() { return {}; }
    virtual int32_t AccountKind() { return 0; }
    virtual std::string AccountKindName() { return {}; }
    virtual int64_t FirstBalance() { return 0; }
    virtual int64_t SecondBalance() { return 0; }
    // Progress counters 1 to 8.
    virtual int32_t Counter(int32_t) { return 0; }
};

class AnalyticsHost
{
public:
    virtual ~AnalyticsHost() = default;
    // The launch context's values; none before a launch context exists.
    virtual bool HasLaunchContext();
    virtual std::optional<std::string> AnalyticsApiKey();
    virtual std::string AppId();
    virtual std::optional<std::string> GetPref(const std::string& key);
    virtual void SetPref(const std::string& key, const std::string& value);
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t NowSeconds();
    virtual std::string ZoneInfoFolder() { return "/usr/share/zoneinfo"; }
    virtual void LogWarning(const std::string& message);
};

class EventTracker
{
public:
    EventTracker(int32_t index, ProductAnalyticsService* service) : index_(index), service_(service) {}
    int32_t Index() const { return index_; }
    ProductAnalyticsService* Service() const { return service_; }

    // Tracker 1: one text.
    void TrackText(const std::string& text);
    // Tracker 3: one value, sent by name.
    void TrackValueSeen();
    // Trackers 4 and 8: sent by name (tracker 4 refreshes first).
    void TrackOpened();
    // Tracker 6: a named step joined with its number.
    void TrackStep(int32_t step);
    // Tracker 5: a spend of an integer amount.
    void TrackSpend(int32_t amount);
    // Tracker 8: two texts.
    void TrackTexts(const std::string& a, const std::string& b);
    // Tracker 5: a purchase with a currency.
    void TrackPurchase(const std::string& item, int32_t currencyCode, bool flag, double amount);
    // Tracker 7: the account state.
    void TrackAccountState();
    // Tracker 8: a match result; b and c each pack two 16-bit halves.
    void TrackMatchResult(const std::string& text, const std::vector<AnalyticsParticipant>& participants, int32_t b,
                          int32_t c);

private:
    int32_t index_;
    ProductAnalyticsService* service_;
};

class AttributionTracker
{
public:
    static std::string DeveloperKey();
    static constexpr const char* kDailyOpenEvent = "daily_open";
    static constexpr const char* kLevelEvent = "level_report";
    // The fixed zone of the daily count, and the one tried when it fails.
    static constexpr const char* kZoneId = "Asia/Tokyo";
    static constexpr const char* kFallbackZoneId = "Japan";
    static constexpr const char* kDailyOpenPrefKey = "analytics_daily_open";

    // Once per calendar day of the fixed zone.
    static void TrackDailyOpen();
    static void TrackLevel();
    static void TrackInteger(int32_t value);
    static void TrackValues(const std::string& a, const std::string& b);
    static void TrackAccount();
    static void TrackProgress();
    static void TrackPlain();
    static constexpr const char* kIntegerEvent = "count_report";
    static constexpr const char* kValuesEvent = "values_report";
    static constexpr const char* kAccountEvent = "account_report";
    static constexpr const char* kProgressEvent = "progress_report";
    static constexpr const char* kPlainEvent = "plain_report";
    // The UTC offset of a zone at a moment, from its tzdata file; none when
    // the zone is missing or its file is not valid.
    static std::optional<int32_t> ZoneOffset(const std::string& folder, const std::string& zoneId, int64_t at);
};

class Analytics
{
public:
    static constexpr const char* kNoLaunchContextWarning =
        "Analytics: no launch context yet; the service starts without its key";
    static constexpr int32_t kTrackerCount = 9;

    static EventTracker* GetTracker();
    static EventTracker* GetTracker(int32_t n); // 1..9
    static EventTracker* GetTracker2() { return GetTracker(2); }
    static EventTracker* GetTracker3() { return GetTracker(3); }
    static EventTracker* GetTracker4() { return GetTracker(4); }
    static EventTracker* GetTracker5() { return GetTracker(5); }
    static EventTracker* GetTracker6() { return GetTracker(6); }
    static EventTracker* GetTracker7() { return GetTracker(7); }
    static EventTracker* GetTracker8() { return GetTracker(8); }
    // The server-data handlers' tracker.
    static EventTracker* GetTracker9() { return GetTracker(9); }
    static AttributionTracker* get_ExtraTracker();
    static void set_ExtraTracker(AttributionTracker* tracker);
    static void SetUserId(const std::string& id);
    static void UpdateUserProperties();
    static void SetUserProperty(const std::string& key, const std::string& text);
    static void SetUserProperty(const std::string& key, int32_t value);
    static bool IsBuilt();
    // Forgets the facade (tests).
    static void Reset();

    static void SetServices(ProductAnalyticsService* product, AttributionService* attribution);
    static void SetSession(AnalyticsSession* session);
    static void SetHost(AnalyticsHost* host);
    static ProductAnalyticsService& Product();
    static AttributionService& Attribution();
    static AnalyticsSession& Session();
    static AnalyticsHost& Host();

private:
    static void Init();
};

// True when every character is a decimal digit (so for "").
bool IsAllDigits(const std::string& text);

} // namespace zz::game
