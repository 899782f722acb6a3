/*
 * Checks the analytics facade, its numbered event trackers and the attribution tracker against
 * recording services. The fixture hands the static Analytics class a product service, an
 * attribution service, a session that supplies player values and a host that supplies clock,
 * preferences and zone folder. The first request for a tracker builds the facade and starts both
 * services; events then pass from a tracker to a service, where the fakes store them for
 * comparison. Because this state is static, the fixture resets it on both sides of a test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "game/services/audio/Analytics.h"
#include "game/services/audio/MatchAnalytics.h"

namespace zz::game::test
{
namespace
{

// Both LogEvent overloads feed the same list, the plain one with empty properties, so a test can
// count events without knowing which overload was used. User properties have their own list, which
// lets refreshes be counted apart from events.
class RecordingProduct final : public ProductAnalyticsService
{
public:
    void SetTrackSessionEvents(bool on) override { calls.push_back(on ? "track:1" : "track:0"); }
    void Initialize(const std::optional<std::string>& key) override
    {
        // A missing key gets its own marker, so it can be told from a key that is present but
        // empty.
        calls.push_back("init:" + key.value_or("<none>"));
    }
    void SetUserId(const std::string& id) override { calls.push_back("user:" + id); }
    void SetUserProperties(const AnalyticsEventProperties& p) override { userProperties.push_back(p); }
    void LogEvent(const std::string& name) override { events.emplace_back(name, AnalyticsEventProperties{}); }
    void LogEvent(const std::string& name, const AnalyticsEventProperties& p) override
    {
        events.emplace_back(name, p);
    }
    std::vector<std::string> calls;
    std::vector<AnalyticsEventProperties> userProperties;
    std::vector<std::pair<std::string, AnalyticsEventProperties>> events;
};

class RecordingAttribution final : public AttributionService
{
public:
    void SetDeveloperKey(const std::string& k) override { calls.push_back("dev:" + k); }
    void SetAppId(const std::string& id) override { calls.push_back("app:" + id); }
    void TrackAppLaunch() override { calls.push_back("launch"); }
    void TrackEvent(const std::string& name, const TextDictionary& d) override { events.emplace_back(name, d); }
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, TextDictionary>> events;
};

// The values differ from one another so that two swapped fields show up in a comparison. The first
// balance does not fit in 32 bits, which would expose a narrowing on the way. Counter(n) gives 100
// + n, so 107 can be traced back to counter 7.
class FakeSession final : public AnalyticsSession
{
public:
    std::string PlayerId() override { return "p1"; }
    int32_t Level() override { return 12; }
    int32_t ValueA() override { return 3; }
    int32_t ValueB() override { return 4; }
    int32_t EffectiveAmount() override { return 50; }
    std::string AccountKey() override { return "key9"; }
    int32_t AccountKind() override { return 2; }
    int64_t FirstBalance() override { return 1000000000000; }
    int64_t SecondBalance() override { return 7; }
    int32_t Counter(int32_t n) override { return 100 + n; }
};

class FakeHost final : public AnalyticsHost
{
public:
    bool HasLaunchContext() override { return hasContext; }
    std::optional<std::string> AnalyticsApiKey() override { return std::string("api-placeholder"); }
    std::string AppId() override { return "app-1"; }
    std::optional<std::string> GetPref(const std::string& k) override
    {
        auto it = prefs.find(k);
        // Looks the key up with find, because operator[] would add an empty entry and make an
        // unset preference look set.
        return it == prefs.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void SetPref(const std::string& k, const std::string& v) override { prefs[k] = v; }
    int64_t NowSeconds() override { return now; }
    std::string ZoneInfoFolder() override { return folder; }
    void LogWarning(const std::string& m) override { warnings.push_back(m); }
    bool hasContext = true;
    std::map<std::string, std::string> prefs;
    // A clock the tests move by hand, in seconds since 1970 UTC.
    int64_t now = 0;
    std::string folder = "/usr/share/zoneinfo";
    std::vector<std::string> warnings;
};

class AnalyticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops a facade left from an earlier test before the new services go in, since its
        // trackers hold a pointer to the service they were built with.
        Analytics::Reset();
        Analytics::SetServices(&product, &attribution);
        Analytics::SetSession(&session);
        Analytics::SetHost(&host);
    }
    void TearDown() override
    {
        Analytics::Reset();
        Analytics::SetServices(nullptr, nullptr);
        Analytics::SetSession(nullptr);
        Analytics::SetHost(nullptr);
    }
    RecordingProduct product;
    RecordingAttribution attribution;
    FakeSession session;
    FakeHost host;
};

// A missing key fails the test here but still returns T{}, so the test goes on without reading a
// null pointer. A value stored under another type also comes back as T{} and shows up in the
// caller's comparison.
template <class T>
T As(const AnalyticsEventProperties& p, const std::string& k)
{
    const AnalyticsValue* v = p.Get(k);
    EXPECT_NE(v, nullptr) << k;
    return v != nullptr && std::holds_alternative<T>(*v) ? std::get<T>(*v) : T{};
}

TEST_F(AnalyticsTest, FirstTrackerRequestBuildsTheFacadeOnce)
{
    // Asking for the extra tracker does not build the facade: it stays null until a GetTracker
    // call has done so.
    EXPECT_EQ(Analytics::get_ExtraTracker(), nullptr);
    EXPECT_FALSE(Analytics::IsBuilt());
    EventTracker* first = Analytics::GetTracker();
    ASSERT_NE(first, nullptr);
    // Session tracking has to be switched on before Initialize, and the list order checks that.
    EXPECT_EQ(product.calls, (std::vector<std::string>{"track:1", "init:api-placeholder"}));
    EXPECT_EQ(attribution.calls,
              (std::vector<std::string>{"dev:" + AttributionTracker::DeveloperKey(), "app:app-1", "launch"}));
    for (int32_t n = 1; n <= 9; ++n)
    {
        EXPECT_EQ(Analytics::GetTracker(n)->Index(), n);
        EXPECT_EQ(Analytics::GetTracker(n)->Service(), &product);
    }
    // Numbers start at 1, so 0 gives null instead of a tracker.
    EXPECT_EQ(Analytics::GetTracker(0), nullptr);
    EXPECT_EQ(Analytics::GetTracker(), first);
    // Still the two calls from the first request: the many requests since then reused the facade
    // and did not start the service again.
    EXPECT_EQ(product.calls.size(), 2u);
    EXPECT_NE(Analytics::get_ExtraTracker(), nullptr);
}

TEST_F(AnalyticsTest, WithoutLaunchContextTheServiceStartsKeylessAndKeepsEvents)
{
    host.hasContext = false;
    Analytics::GetTracker()->TrackText("hello");
    Analytics::GetTracker(7)->TrackAccountState();
    // Two trackers were requested but there is a single warning, because it belongs to the build
    // and not to the request.
    EXPECT_EQ(host.warnings, std::vector<std::string>{Analytics::kNoLaunchContextWarning});
    EXPECT_EQ(product.calls[1], "init:<none>");
    ASSERT_EQ(product.events.size(), 2u);
    EXPECT_EQ(As<std::string>(product.events[0].second, "text"), "hello");
}

TEST_F(AnalyticsTest, UserPropertiesCarryFourteenValuesInOrder)
{
    Analytics::UpdateUserProperties();
    ASSERT_EQ(product.userProperties.size(), 1u);
    const auto& e = product.userProperties[0].Entries();
    // In order: Counter(8), the second balance, the first balance, player id, account key, account
    // kind, ValueA, effective amount, level, ValueB and counters 1 to 4. Variant equality compares
    // the held type too, so a balance sent as a 32-bit number would fail even with the right
    // value.
    const std::vector<AnalyticsValue> expected{108, int64_t(7), int64_t(1000000000000), std::string("p1"),
                                               std::string("key9"), 2, 3, 50, 12, 4, 101, 102, 103, 104};
    ASSERT_EQ(e.size(), expected.size());
    for (size_t i = 0; i < e.size(); ++i)
        EXPECT_EQ(e[i].second, expected[i]) << e[i].first;
}

TEST_F(AnalyticsTest, AddReplacesInPlaceAndCurrencyNamesByCode)
{
    AnalyticsEventProperties p;
    p.Add("a", 1);
    p.Add("b", 2);
    // The new value may have another type than the old one. The key keeps position 0 and the count
    // stays at 2, so the order of the properties does not depend on later changes.
    p.Add("a", std::string("x"));
    ASSERT_EQ(p.Entries().size(), 2u);
    EXPECT_EQ(p.Entries()[0].first, "a");
    EXPECT_EQ(std::get<std::string>(p.Entries()[0].second), "x");

    std::vector<std::string> names;
    for (int32_t code : {0, 1, 3, 2, 7, -1})
        names.push_back(AnalyticsEventProperties::CurrencyName(code));
    // Codes 2, 7 and -1 share one fallback name, while 0, 1 and 3 have names of their own. That
    // makes four different names out of six codes.
    EXPECT_EQ(names[3], names[4]);
    EXPECT_EQ(names[4], names[5]);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 4u);
}

TEST_F(AnalyticsTest, MatchResultGivesTheOwnPrefixToThePackedLowHalf)
{
    const std::vector<AnalyticsParticipant> three{{"x"}, {"p1"}, {"z"}};
    // b packs two 16-bit halves: the low one selects the own participant, the high one is the
    // match value. (5 << 16) | 1 gives index 1 and value 5. A low half of 0xFFFF selects no index,
    // so participant 0 is used and the event is marked unassigned. Plain 2 gives index 2 and value
    // 0.
    struct Case
    {
        int32_t b;
        size_t own;
    } cases[] = {{(5 << 16) | 1, 1}, {int32_t(0xFFFFu) | (5 << 16), 0}, {2, 2}};
    for (const Case& c : cases)
    {
        product.events.clear();
        // The scores are packed the same way, with 10 in the low half and 20 in the high half.
        Analytics::GetTracker(8)->TrackMatchResult("m", three, c.b, (20 << 16) | 10);
        ASSERT_EQ(product.events.size(), 1u);
        const AnalyticsEventProperties& p = product.events[0].second;
        // The own entry follows the packed index and not the session's player id: the third case
        // expects "z" although the player is p1.
        EXPECT_EQ(As<std::string>(p, "own_id"), three[c.own].id) << c.b;
        EXPECT_EQ(As<int32_t>(p, "match_value"), 5 * (c.b >> 16 != 0)) << c.b;
        EXPECT_EQ(As<std::string>(p, "unassigned"), c.own == 0 && c.b != 2 ? "yes" : "no");
        // Own score is the low half only for participant 0.
        EXPECT_EQ(As<int32_t>(p, "own_score"), c.own == 0 ? 10 : 20);
    }
    // The player's own entry carries its counters.
    EXPECT_EQ(As<int32_t>(product.events[0].second, "other_counter_7"), 107);
}

TEST_F(AnalyticsTest, DailyOpenOncePerDayInTheFixedZone)
{
    // 2026-01-01 16:00 UTC is already 2 January in the fixed zone.
    host.now = 1767283200;
    AttributionTracker::TrackDailyOpen();
    ASSERT_EQ(attribution.events.size(), 1u);
    EXPECT_EQ(attribution.events[0].first, AttributionTracker::kDailyOpenEvent);
    EXPECT_EQ(attribution.events[0].second.front(), (std::pair<std::string, std::string>{"player_id", "p1"}));
    // The stored date is what stops a second event on the same day. It is the date in the zone,
    // not the UTC date, which is still 1 January.
    EXPECT_EQ(host.prefs[AttributionTracker::kDailyOpenPrefKey], "2026-01-02");
    host.now += 3600 * 10; // 11:00 there: same day
    AttributionTracker::TrackDailyOpen();
    EXPECT_EQ(attribution.events.size(), 1u);
    host.now += 3600 * 14; // past midnight there
    AttributionTracker::TrackDailyOpen();
    EXPECT_EQ(attribution.events.size(), 2u);

    // Without zone data the day cannot be worked out, so no event is sent even though a day has
    // passed. It does not fall back to UTC.
    host.folder = "/nonexistent-zoneinfo";
    host.now += 86400;
    AttributionTracker::TrackDailyOpen();
    EXPECT_EQ(attribution.events.size(), 2u);
}

TEST_F(AnalyticsTest, ZoneOffsetsFromSystemTzdata)
{
    // Offsets are in seconds east of UTC, here 9 * 3600 = 32400.
    EXPECT_EQ(AttributionTracker::ZoneOffset("/usr/share/zoneinfo", "Asia/Tokyo", 1767283200), 9 * 3600);
    EXPECT_EQ(AttributionTracker::ZoneOffset("/usr/share/zoneinfo", "Japan", 1767283200), 9 * 3600);
    // Summer and winter in a zone with daylight saving.
    EXPECT_EQ(AttributionTracker::ZoneOffset("/usr/share/zoneinfo", "Europe/Berlin", 1782000000), 7200);
    EXPECT_EQ(AttributionTracker::ZoneOffset("/usr/share/zoneinfo", "Europe/Berlin", 1767283200), 3600);
    // Names that climb out of the folder, are absolute, do not exist or are empty give no value,
    // which callers must tell apart from an offset of 0.
    for (const char* bad : {"../../etc/passwd", "/etc/passwd", "No/Such_Zone", ""})
        EXPECT_FALSE(AttributionTracker::ZoneOffset("/usr/share/zoneinfo", bad, 0).has_value()) << bad;
}

TEST(AnalyticsDigits, EveryCharacterADigit)
{
    struct Case
    {
        // The empty string counts as all digits because no character breaks the rule. A caller
        // that needs a number has to test for empty text itself. Signs, spaces and non-ASCII bytes
        // are not digits.
        const char* text;
        bool digits;
    } cases[] = {{"", true}, {"0123456789", true}, {"12a", false}, {"-1", false}, {" 1", false}, {"\xd9\xa3", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsAllDigits(c.text), c.digits) << c.text;
}

} // namespace
} // namespace zz::game::test

namespace zz::game::test
{
namespace
{

class AnalyticsEventsTest : public AnalyticsTest
{
};

TEST_F(AnalyticsEventsTest, RefreshingEventsSendUserPropertiesFirst)
{
    // refreshes is the number of user property updates one send must cause. TrackOpened exists on
    // trackers 4 and 8 but differs in both event name and refresh, and TrackStep puts its number
    // into the event name.
    struct Case
    {
        const char* what;
        std::function<void()> send;
        size_t refreshes;
        std::string name;
    } cases[] = {
        {"value", [] { Analytics::GetTracker3()->TrackValueSeen(); }, 1, "value_seen"},
        {"opened4", [] { Analytics::GetTracker4()->TrackOpened(); }, 1, "menu_opened"},
        {"opened8", [] { Analytics::GetTracker8()->TrackOpened(); }, 0, "result_opened"},
        {"step", [] { Analytics::GetTracker6()->TrackStep(12); }, 1, "step_12"},
        {"spend", [] { Analytics::GetTracker5()->TrackSpend(30); }, 1, "spend"},
        {"texts", [] { Analytics::GetTracker8()->TrackTexts("a", "b"); }, 0, "texts"},
    };
    for (const Case& c : cases)
    {
        // Cleared for every case so that the counts belong to one send. The first case also builds
        // the facade, which adds neither an event nor a refresh.
        product.userProperties.clear();
        product.events.clear();
        c.send();
        EXPECT_EQ(product.userProperties.size(), c.refreshes) << c.what;
        ASSERT_EQ(product.events.size(), 1u) << c.what;
        EXPECT_EQ(product.events[0].first, c.name) << c.what;
    }
    // The spend's properties, in order.
    Analytics::GetTracker5()->TrackSpend(30);
    std::vector<std::string> keys;
    for (const auto& e : product.events.back().second.Entries())
        keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"value_a", "level", "amount", "balance_1", "balance_2", "has_counter"}));
    EXPECT_EQ(As<std::string>(product.events.back().second, "has_counter"), "yes");
}

TEST_F(AnalyticsEventsTest, AttributionEventsLeadWithThePlayerId)
{
    AttributionTracker::TrackInteger(5);
    AttributionTracker::TrackValues("x", "y");
    AttributionTracker::TrackProgress();
    AttributionTracker::TrackPlain();
    AttributionTracker::TrackLevel();
    ASSERT_EQ(attribution.events.size(), 5u);
    for (const auto& [name, d] : attribution.events)
        EXPECT_EQ(d.front(), (std::pair<std::string, std::string>{"player_id", "p1"})) << name;
    // Entry 0 is the player id, so an event's own values start at index 1. They are sent as text,
    // hence "5" and not 5.
    EXPECT_EQ(attribution.events[0].second[1].second, "5");
    EXPECT_EQ(attribution.events[2].second.size(), 3u);
    // The plain event carries nothing besides the player id.
    EXPECT_EQ(attribution.events[3].second.size(), 1u);
    EXPECT_EQ(attribution.events[4].second[1].second, "12");
}

TEST_F(AnalyticsTest, TheMatchFlowsEventsAreTrackerEightsTwoTextEvent)
{
    InstallMatchAnalytics();
    MatchContext::Services().Analytics("battle_result", "42");
    // Puts the default services back before the checks, so that a failing ASSERT cannot leave the
    // analytics road installed for later tests.
    MatchContext::SetServices(nullptr);
    // The match road's other services keep their defaults; the event built the facade.
    EXPECT_TRUE(Analytics::IsBuilt());
    ASSERT_EQ(product.events.size(), 1u);
    std::vector<std::string> texts;
    // Only the values are compared, in their order. std::get throws if one of them is not text.
    for (const auto& [key, value] : product.events[0].second.Entries())
        texts.push_back(std::get<std::string>(value));
    EXPECT_EQ(texts, (std::vector<std::string>{"battle_result", "42"}));
    // Back on the default road, an event reaches nothing.
    MatchContext::Services().Analytics("battle_result", "43");
    EXPECT_EQ(product.events.size(), 1u);
}

} // namespace
} // namespace zz::game::test
