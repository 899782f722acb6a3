// The characters' schedule: windows, the end of an offer, display statuses,
// ended offers announced once; and the letter-or-digit text rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "game/combat/contents/ContentsAvailability.h"
#include "game/data/JsonDict.h"
#include "game/data/json/JsonText.h"
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/flow/FlowWorld.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_UNICODE_PEER;

namespace
{
using namespace zz::game;

// Scripted services with a settable time. An id of -1 in `owned` or `scheduledWithoutEntry`
// matches none of the ids used here, and announcements are remembered so that the registry can ask
// whether one was made.
class Clock : public ContentsServices
{
public:
    int64_t Now() override { return now; }
    bool IsOwned(int32_t id) override { return id == owned; }
    bool IsScheduled(int32_t id) override { return id == scheduledWithoutEntry; }
    bool WasAnnounced(int32_t id) override { return std::count(announced.begin(), announced.end(), id) != 0; }
    void MarkAnnounced(int32_t id) override { announced.push_back(id); }
    int64_t now = 0;
    int32_t owned = -1;
    int32_t scheduledWithoutEntry = -1;
    std::vector<int32_t> announced;
};

class ContentsTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        ContentsAvailabilityRegistry::SetServices(&clock);
    }
    void TearDown() override
    {
        // The registry is static: it is emptied here, and the services are detached before the
        // fixture's clock goes away.
        ContentsAvailabilityRegistry::Load(nullptr);
        ContentsAvailabilityRegistry::SetServices(nullptr);
        FlowWorld::TearDown();
    }
    static void Load(std::u16string_view text)
    {
        JsonValue v = JsonParser::Parse(text);
        // The parsed value stays alive in `v` for the whole call, as Load is given only a bare
        // pointer into it.
        ContentsAvailabilityRegistry::Load(v.AsArray().get());
    }
    Clock clock;
};

TEST_F(ContentsTest, AWindowHoldsFromItsStartToBeforeItsEndAndTheOfferEndsAtUntil)
{
    // The two windows overlap from 150 to 200, and the offer as a whole ends at 300.
    ContentsAvailability a(true, 300, {{2, 100, 200}, {3, 150, 250}});
    struct Case
    {
        int64_t now;
        int32_t state;
    };
    // At 170 both windows are open and the first listed wins with 2; at 200 it has closed, which
    // leaves 3. 250 lies past both windows but before the end, hence 0. At exactly 300 the offer
    // already counts as ended.
    for (Case c : {Case{99, 0}, Case{100, 2}, Case{170, 2}, Case{200, 3}, Case{250, 0}, Case{300, 5}, Case{301, 5}})
        EXPECT_EQ(a.GetState(c.now), c.state) << c.now;
    // An unscheduled entry has no end either, so it stays at 0 however late it is.
    EXPECT_EQ(ContentsAvailability(false).GetState(1000), 0);
    EXPECT_FALSE(ContentsAvailability(true).stateInfos);
    EXPECT_THROW(ContentsAvailability::MarshalToNative(), ArgumentError);
}

TEST_F(ContentsTest, TheRegistryAnswersStatusesAndAnnouncesEachEndedOfferOnce)
{
    Load(u"[{\"id\":1,\"scheduled\":true,\"until\":300,\"states\":[{\"state\":2,\"start\":100,\"end\":200}]},"
         u"{\"id\":2,\"scheduled\":true,\"until\":150,\"states\":[{\"state\":4,\"start\":0,\"end\":150}]},"
         u"{\"id\":3,\"scheduled\":true,\"until\":50},{\"id\":1,\"scheduled\":false}]");
    // Four objects are loaded but id 1 occurs twice, and the repeat makes no further entry.
    EXPECT_EQ(ContentsAvailabilityRegistry::Entries().size(), 3u);
    clock.now = 100;
    AvailabilityAnswer a = ContentsAvailabilityRegistry::GetAvailability(1);
    // The window state 2 is shown as status 3, and no time is counted down for it.
    EXPECT_EQ((std::array<int64_t, 2>{a.status, a.remaining}), (std::array<int64_t, 2>{3, 0}));
    EXPECT_TRUE(a.notEnded);
    // State 4 counts down to `until`, never below zero.
    a = ContentsAvailabilityRegistry::GetAvailability(2);
    // State 4 is shown as status 1, with 150 - 100 = 50 remaining.
    EXPECT_EQ((std::array<int64_t, 2>{a.status, a.remaining}), (std::array<int64_t, 2>{1, 50}));
    EXPECT_TRUE(ContentsAvailabilityRegistry::HasEnded(3));
    // Owned: 0 whatever the schedule; no entry and no schedule flag: 4.
    clock.owned = 1;
    EXPECT_EQ(ContentsAvailabilityRegistry::GetAvailability(1).status, 0);
    EXPECT_EQ(ContentsAvailabilityRegistry::GetAvailability(9).status, 4);
    // No entry with the schedule flag: until 0, so it counts as ended.
    clock.scheduledWithoutEntry = 9;
    EXPECT_TRUE(ContentsAvailabilityRegistry::HasEnded(9));

    // At 100 only offer 3, which ran until 50, is over. Each call returns one id and marks it as
    // announced.
    EXPECT_EQ(ContentsAvailabilityRegistry::TakeNewlyEnded(), 3);
    // Exactly at its end, 150, offer 2 joins the ended ones.
    clock.now = 150;
    EXPECT_EQ(ContentsAvailabilityRegistry::TakeNewlyEnded(), 2);
    // Offer 1 runs until 300, and id 9 counts as ended but has no entry to be found by, so nothing
    // is left and the answer is -1.
    EXPECT_EQ(ContentsAvailabilityRegistry::TakeNewlyEnded(), -1);
    EXPECT_EQ(clock.announced, (std::vector<int32_t>{3, 2}));
    // A later load replaces the whole registry.
    Load(u"[]");
    EXPECT_TRUE(ContentsAvailabilityRegistry::Entries().empty());
}

TEST_F(ContentsTest, TheTextRuleAcceptsLettersAndDecimalDigitsOnly)
{
    LetterOrDigitTextRule rule;
    struct Case
    {
        std::string text;
        bool ok;
    };
    // One character that is neither a letter nor a decimal digit, such as a space, an underscore
    // or a full stop, rejects the whole text.
    for (const Case& c : {Case{"", true}, Case{"A7", true}, Case{"a b", false}, Case{"a_b", false},
                          Case{"\xd0\x96\xe3\x81\x82\xd9\xa3", true}, Case{"x\xe2\x85\xa0", false},
                          Case{"\xf0\x9d\x90\x80", true}, Case{"1.5", false}})
        EXPECT_EQ(rule.Accepts(c.text), c.ok) << c.text;
    // A lone surrogate is no letter.
    EXPECT_FALSE(rule.Accepts(Text(1, char16_t(0xD800))));
}

TEST_F(ContentsTest, TheTextRuleAgreesWithPythonsUnicodeTablesOnTheWholeBasicPlane)
{
    std::string command = std::string("python3 ") + ZZ_UNICODE_PEER;
    // The deleter closes the pipe on each way out, including the early return of a failed ASSERT.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string digits;
    char buffer[4096];
    size_t n;
    // A pipe may deliver its data in pieces, so reading goes on until nothing more comes.
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        digits.append(buffer, n);
    // The loop below uses the code point as an index into this text, so one character for each of
    // the 65536 values must be there.
    ASSERT_GE(digits.size(), 65536u);
    LetterOrDigitTextRule rule;
    int differ = 0;
    std::string firstDiffer;
    for (int32_t c = 0; c < 0x10000; ++c) {
        // Surrogates are not characters by themselves and are left out of the comparison.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // The peer's answer is '1' for accepted and '2' for unassigned; anything else counts as
        // rejected.
        char theirs = digits[static_cast<size_t>(c)];
        if (theirs == '2')
            continue;
        bool ours = rule.Accepts(Text(1, static_cast<char16_t>(c)));
        if (ours != (theirs == '1')) {
            // Differences are all counted, but only the first code point is kept, for a short
            // failure message.
            if (differ++ == 0)
                firstDiffer = std::to_string(c);
        }
    }
    // Code points Python's tables leave unassigned are skipped: ICU may
    // stand on a later Unicode version.
    EXPECT_EQ(differ, 0) << "first at " << firstDiffer;
}

} // namespace
