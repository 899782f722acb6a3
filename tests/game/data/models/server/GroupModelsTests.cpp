// The membership, the feed with its item kinds and a group's profile.
#include <stdexcept>

#include "tests/game/data/models/server/ModelsPeer.h"

namespace zz::game::models {
namespace {

using MembershipTest = ModelsTest;
using FeedTest = ModelsTest;
using FeedPeerTest = ModelsPeerTest;
using MembershipPeerTest = ModelsPeerTest;
using ProfileTest = ModelsTest;

// ---- Membership

TEST_F(MembershipTest, ParseKeepsMissingFieldsAndDefaultsTheOpenRequestToThePendingOne)
{
    ServerModel m;
    m.Parse(Json(R"({"id":"g1","text":"Group","number":3,"state":2,"pendingRequestId":"p1","openRequestId":"o1",
                     "cooldownStart":50,"threshold":7,"limit":9,"waiverTime":77,"serverFlag":true})").get());
    EXPECT_EQ(m.OpenRequestId, "o1");
    // Without an openRequestId the field falls back to the pending id just read, so o1 gives way
    // to p2 instead of being kept like the other fields checked here.
    m.Parse(Json(R"({"pendingRequestId":"p2"})").get());
    EXPECT_EQ(m.PendingRequestId, "p2");
    EXPECT_EQ(m.OpenRequestId, "p2");
    EXPECT_EQ(m.Id, "g1");
    EXPECT_EQ(m.Number, 3);
    EXPECT_EQ(m.Threshold, 7);
    EXPECT_EQ(m.WaiverTime, 77);
    EXPECT_TRUE(m.ServerFlag);
    // State was not in the second message, so it is still 2, which counts as member and as
    // elevated member.
    EXPECT_TRUE(m.IsMember());
    EXPECT_TRUE(m.IsElevatedMember());
}

TEST_F(MembershipTest, AWrongKindRejoinEntryIsSkippedWithOneWarningAndTheRestApplies)
{
    ServerModel m;
    m.RejoinTimes["old"] = 5;
    m.Parse(Json(R"({"state":1,"rejoinTimes":{"a":100,"bad":"soon","b":200}})").get());
    EXPECT_EQ(m.State, 1);
    // The parsed times are merged into the map: "old" was not in the message and stays, and "bad"
    // gets no entry at all.
    EXPECT_EQ(m.RejoinTimes, (std::map<std::string, int64_t>{{"a", 100}, {"b", 200}, {"old", 5}}));
    ASSERT_EQ(fake.warnings.size(), 1u);
    // The warning has to name both the key and the kind of value found there.
    EXPECT_NE(fake.warnings[0].find("bad"), std::string::npos);
    EXPECT_NE(fake.warnings[0].find("string"), std::string::npos);
}

TEST_F(MembershipTest, RejoinWaitIsThreeDaysToTheSecond)
{
    ServerModel m;
    m.RejoinTimes["g"] = 1000;
    // An odd starting value, so the 0 expected below can only come from CanRejoin writing the out
    // parameter, which it does even when it answers true.
    int64_t remaining = -7;
    // Three days are 3 * 86400 = 259200 seconds. The wait is over at exactly 1000 + 259200, and
    // one second earlier a single second remains.
    fake.now = 1000 + 259200;
    EXPECT_TRUE(m.CanRejoin("g", remaining));
    EXPECT_EQ(remaining, 0);
    fake.now -= 1;
    EXPECT_FALSE(m.CanRejoin("g", remaining));
    EXPECT_EQ(remaining, 1);
    // A group without a recorded time has no wait.
    EXPECT_TRUE(m.CanRejoin("other", remaining));
    EXPECT_EQ(remaining, 0);
}

TEST_F(MembershipTest, RequirementGateByKind)
{
    ServerModel m;
    // The gate holds level 10, second value 5 and time 2000. Before that time kind 1 passes from
    // level 11 and kind 2 from 14, kind 3 needs level 14 together with a second value of 6, and
    // kind 4 fails even with 99 and 99.
    m.SetGate(10, 5, 2000);
    fake.now = 1999;
    struct Case {
        int32_t level, second, kind;
        bool expected;
    };
    const Case cases[] = {
        {11, 0, 1, true}, {10, 0, 1, false}, {14, 0, 2, true}, {13, 0, 2, false},
        {14, 6, 3, true}, {14, 5, 3, false}, {13, 6, 3, false}, {99, 99, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.MeetsRequirement({c.level, c.second}, c.kind), c.expected) << c.level << " kind " << c.kind;
    // The constant raises the bar of kind 1: level 11 was enough before, now 12 is too low.
    fake.constants[ServerModel::kGateKind1Constant] = 3;
    EXPECT_FALSE(m.MeetsRequirement({12, 0}, 1));
    // At the gate's time, not one second later, the requirement is lifted for each kind tried,
    // even for level 0.
    fake.now = 2000;
    for (int32_t kind : {1, 2, 3, 4, 0})
        EXPECT_TRUE(m.MeetsRequirement({0, 0}, kind)) << kind;
}

TEST_F(MembershipTest, CooldownIsNeverNegative)
{
    ServerModel m;
    m.Id = "g";
    m.State = 2;
    m.CooldownStart = 1000;
    fake.constants[ServerModel::kCooldownConstant] = 100;
    // The cooldown ends at 1000 + 100 = 1100, so 60 seconds remain at 1040. At 5000 the difference
    // would be -3900, and the result stops at 0.
    fake.now = 1040;
    EXPECT_EQ(m.GetCooldownRemaining(), 60);
    EXPECT_FALSE(m.IsCooldownOver());
    fake.now = 5000;
    EXPECT_EQ(m.GetCooldownRemaining(), 0);
    EXPECT_TRUE(m.IsCooldownOver());
}

TEST_F(MembershipTest, ResetKeepsBothFlagsAndEmptiesRejoinTimes)
{
    ServerModel m;
    // The message has no openRequestId, so parsing also fills that field with "p" and Reset has
    // one more text to clear.
    m.Parse(Json(R"({"id":"g","text":"t","number":4,"emblem":3,"state":2,"pendingRequestId":"p","stampTime":9,
                     "waiverTime":8,"cooldownStart":7,"threshold":2,"limit":1,"serverFlag":true,"rejoinTimes":{"x":1}})")
                .get());
    m.LocalFlag = true;
    m.Reset();
    EXPECT_TRUE(m.ServerFlag);
    EXPECT_TRUE(m.LocalFlag);
    EXPECT_TRUE(m.RejoinTimes.empty());
    EXPECT_TRUE(m.HasNoGroup());
    // The joined text is empty only if all three parts are. The sums below work the same way,
    // since each number parsed above is positive and could not cancel another.
    EXPECT_EQ(m.Text + m.PendingRequestId + m.OpenRequestId, "");
    EXPECT_EQ(m.Emblem + m.Number + m.Threshold + m.Limit, 0);
    EXPECT_EQ(m.StampTime + m.WaiverTime + m.CooldownStart, 0);
}

TEST_F(MembershipPeerTest, CollectContributionsSettlesTheOpenRequest)
{
    // Player "a" appears twice, so the totals merge to 4 for "a" and 1 for "b", in the order of
    // first appearance. The amount 40 is passed on for character 12.
    Answer("group/contributions", R"({"code":0,"data":{"received":5,"amount":40,"unit":{"data":{"characterIndex":12,
        "requested":10,"contributions":[{"playerId":"a","name":"A","amount":2},{"playerId":"b","name":"B","amount":1},
        {"playerId":"a","name":"A","amount":2}]}}}})");
    ServerModel m;
    m.Id = "g";
    m.OpenRequestId = "r";
    bool called = false;
    ContributionSummary seen(0, 0, 0, nullptr);
    m.CollectContributions([&](const ContributionSummary* s) {
        // Set before the ASSERT, which on failure returns from this lambda alone; the wait below
        // then still ends.
        called = true;
        ASSERT_NE(s, nullptr);
        seen = *s;
    });
    // The lock is taken within the call itself and held until the reply has been handled, which
    // keeps a second collection from starting meanwhile.
    EXPECT_TRUE(fake.IsLocked(28));
    ASSERT_TRUE(PumpUntil([&] { return called; }));
    EXPECT_FALSE(fake.IsLocked(28));
    EXPECT_EQ(seen.CharacterIndex, 12);
    EXPECT_EQ(seen.Requested, 10);
    EXPECT_EQ(seen.Received, 5);
    ASSERT_EQ(seen.Totals.size(), 2u);
    EXPECT_EQ(seen.Totals[0].PlayerId, "a");
    EXPECT_EQ(seen.Totals[0].Amount, 4);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"amount 12 40"}));
    ASSERT_EQ(fake.tracked.size(), 1u);
    EXPECT_EQ(fake.tracked[0].category, 7);
    // With a callback the summary goes to it alone and no event is sent.
    EXPECT_TRUE(fake.events.empty());
    auto bodies = Requests("group/contributions");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(JsonDict::GetString(bodies[0], u"groupId", u""), u"g");
    EXPECT_EQ(JsonDict::GetString(bodies[0], u"requestId", u""), u"r");

    // Without a callback the summary goes out as event 611.
    m.CollectContributions(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !fake.events.empty(); }));
    EXPECT_EQ(fake.events[0].id, 611);
    EXPECT_EQ(std::get<int32_t>(fake.events[0].args.at(0)), 12);
}

TEST_F(MembershipPeerTest, EveryFailureEndsInNullAndARefusedLockSendsNothing)
{
    ServerModel m;
    int nulls = 0;
    // Counts only null results, so a summary that slips through leaves the counter short.
    auto count = [&](const ContributionSummary* s) { nulls += s == nullptr; };
    m.CollectContributions(count); // no group
    m.Id = "g";
    m.CollectContributions(count); // no open request
    // Both refusals reach the callback before the call returns, so no pumping is needed.
    EXPECT_EQ(nulls, 2);
    m.OpenRequestId = "r";
    fake.locks.insert(28); // a collection is running
    m.CollectContributions(count);
    EXPECT_EQ(nulls, 3);
    // The refused call must leave the lock with its holder; releasing it here would open the way
    // for a second collection beside the running one.
    EXPECT_TRUE(fake.IsLocked(28));
    EXPECT_TRUE(fake.releases.empty());
    EXPECT_TRUE(Requests("group/contributions").empty());
    fake.locks.clear();

    // An error code, a reply without data and one with nothing received and no unit each end in
    // null, but unlike the refusals above they come after a request and must release the lock.
    for (const char* answer : {R"({"code":5,"data":{"received":3}})", R"({"code":0,"data":{}})",
                               R"({"code":0,"data":{"received":0,"amount":1}})"}) {
        Answer("group/contributions", answer);
        int before = nulls;
        m.CollectContributions(count);
        ASSERT_TRUE(PumpUntil([&] { return nulls == before + 1; })) << answer;
        EXPECT_FALSE(fake.IsLocked(28));
    }
    EXPECT_TRUE(fake.events.empty());
    // The third reply carries an amount of 1, yet a failed collection must not pass it on.
    EXPECT_TRUE(fake.calls.empty());
}

// ---- Feed

std::string Item(const std::string& id, int kind, int active, int64_t time = 10, const std::string& data = "{}")
{
    // Pastes the parts together as raw JSON, so data must itself be valid JSON and id free of
    // quotes. Item("a", 0, 1) gives id "a", kind 0, active 1, time 10 and an empty data object.
    return R"({"id":")" + id + R"(","kind":)" + std::to_string(kind) + R"(,"active":)" + std::to_string(active) +
           R"(,"time":)" + std::to_string(time) + R"(,"data":)" + data + "}";
}

// Runs against the player's shared feed, set up as an elevated member of group "g". Tests change
// it through Apply or directly, and read the resulting events from the fake.
class FeedModelTest : public ModelsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, before the shared model is touched.
        ModelsTest::SetUp();
        feed = &ServerFeedModel::ForPlayer();
        feed->set_Id("g");
        feed->State = 2;
    }
    void Apply(const std::string& items, bool notify = true)
    {
        // Dropping earlier events means that what a test reads afterwards belongs to the latest
        // batch only.
        fake.events.clear();
        feed->ApplyItems(JsonList(items).get(), notify);
    }
    ServerFeedModel* feed = nullptr;
};

TEST_F(FeedModelTest, InactiveItemsAreStoredOnlyWhenKnown)
{
    // An inactive item whose id is not in the feed is dropped.
    Apply("[" + Item("a", 0, 0) + "]");
    EXPECT_TRUE(feed->Items.empty());
    Apply("[" + Item("a", 0, 1) + "," + Item("b", 0, 1) + "]");
    EXPECT_EQ(feed->GetActiveCount(), 2);
    // Now "a" is known, so the inactive version replaces it in place: same position, new time 20,
    // and only "b" still counts as active.
    Apply("[" + Item("a", 0, 0, 20) + "]");
    ASSERT_EQ(feed->Items.size(), 2u);
    EXPECT_EQ(feed->Items[0]->Id, "a");
    EXPECT_EQ(feed->Items[0]->Time, 20);
    EXPECT_EQ(feed->GetActiveCount(), 1);
    // An unknown kind is skipped.
    Apply("[" + Item("c", 4, 1) + "," + Item("d", 9, 1) + "," + Item("e", -1, 1) + "]");
    EXPECT_EQ(feed->Items.size(), 2u);
}

TEST_F(FeedModelTest, EventsOfABatch)
{
    struct Case {
        const char* name;
        std::string first, batch;
        std::vector<int32_t> events;
    };
    // The sender id matches the fake's player, which makes an item the player's own.
    const std::string mine = R"({"senderId":"me"})";
    const Case cases[] = {
        {"same active item twice", Item("a", 0, 1), "[" + Item("a", 0, 1) + "]", {610, 603}},
        {"secondary with another's unchanged", Item("a", 0, 1), "[" + Item("a", 0, 1) + "," + Item("b", 0, 1) + "]",
         {609, 603}},
        {"own secondary item", "", "[" + Item("a", 0, 1, 1, mine) + "]", {609, 614, 603}},
        {"own primary item", "", "[" + Item("a", 2, 1, 1, mine) + "]", {608, 613, 603}},
        {"another's primary item", "", "[" + Item("a", 2, 1) + "]", {608, 603}},
        {"an item turning inactive", Item("a", 0, 1), "[" + Item("a", 0, 0) + "]", {609, 603}},
    };
    // In these cases a change in a kind 0 item gives 609 and a new kind 2 item 608. An own item
    // adds 614 or 613 to that, a batch that only repeats what is stored gives 610, and 603 closes
    // each list.
    for (const Case& c : cases) {
        // Each case starts from a fresh feed, and the pointer is fetched again after the reset.
        ServerFeedModel::ResetForPlayer();
        feed = &ServerFeedModel::ForPlayer();
        if (!c.first.empty())
            Apply("[" + c.first + "]");
        // Apply clears the events of the first item, so the list compared covers this batch alone.
        Apply(c.batch);
        EXPECT_EQ(fake.EventIds(), c.events) << c.name;
    }
    // Without notify only 602; the feed-notice flag adds 514.
    fake.feedNotice = true;
    Apply("[" + Item("z", 0, 1) + "]", false);
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{602, 514}));
}

TEST_F(FeedModelTest, AnchorFollowsNewItemsWhileTheFeedIsEmpty)
{
    // The inactive item is not stored, but it still becomes the anchor.
    Apply("[" + Item("a", 0, 0) + "]");
    EXPECT_EQ(feed->AnchorId, "a");
    // The feed is still empty when "b" and "c" arrive, so the anchor moves on to "c". That item is
    // active and gets stored, so "d" no longer moves the anchor.
    Apply("[" + Item("b", 0, 0) + "," + Item("c", 0, 1) + "," + Item("d", 0, 1) + "]");
    EXPECT_EQ(feed->AnchorId, "c");
}

TEST_F(FeedModelTest, SeenMarker)
{
    // The preference key joins the player id, the group id and a fixed ending, so each group keeps
    // its own marker.
    const std::string key = "me_g_FeedSeen";
    EXPECT_EQ(feed->SeenKey(), key);
    for (const char* stored : {"", "soon", "0", "12x"}) {
        // Zero makes the getter go back to the stored text. Text that is not a whole positive
        // number gives 1; "12x" is refused as a whole, not read as 12.
        feed->LastSeenTime = 0;
        fake.prefStrings[key] = stored;
        EXPECT_EQ(feed->GetLastSeenTime(), 1) << stored;
    }
    feed->LastSeenTime = 0;
    // The value does not fit in 32 bits, so the parsing has to be 64 bits wide.
    fake.prefStrings[key] = "1234567890123";
    EXPECT_EQ(feed->GetLastSeenTime(), 1234567890123);
    // Item "a" is older than the marker and "b" is newer, so only "b" is unseen. Marking stores
    // the time of "b", the newest, as text.
    Apply("[" + Item("a", 0, 1, 5) + "," + Item("b", 0, 1, 1234567890999) + "]");
    EXPECT_TRUE(feed->HasUnseen());
    fake.events.clear();
    feed->MarkAllSeen();
    EXPECT_FALSE(feed->HasUnseen());
    EXPECT_EQ(fake.prefStrings[key], "1234567890999");
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{604}));
}

TEST_F(FeedModelTest, AResponseOnlyAppliesWithCodeZeroAndAList)
{
    // An error code with a good list, an object in place of the list, and no data at all: each
    // must leave the feed unloaded and silent.
    feed->OnFeedResponse(3, Json(R"({"data":[)" + Item("a", 0, 1) + "]}"));
    feed->OnFeedResponse(0, Json(R"({"data":{"a":1}})"));
    feed->OnFeedResponse(0, Json(R"({"other":[]})"));
    EXPECT_TRUE(feed->Items.empty());
    EXPECT_FALSE(feed->Loaded);
    EXPECT_TRUE(fake.events.empty());
    feed->OnFeedResponse(0, Json(R"({"data":[)" + Item("a", 0, 1) + "]}"));
    EXPECT_EQ(feed->Items.size(), 1u);
    EXPECT_TRUE(feed->Loaded);
    // The single 602 is what a batch applied without notify sends.
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{602}));
}

TEST_F(FeedModelTest, JoinAndLeaveClearTheFeed)
{
    feed->OpenRequestId = "o";
    feed->RejoinTimes["x"] = 3;
    Apply("[" + Item("a", 0, 1) + "]");
    feed->Loaded = feed->Requested = true;
    feed->LeaveGroup();
    EXPECT_TRUE(feed->HasNoGroup());
    EXPECT_TRUE(feed->Items.empty());
    EXPECT_FALSE(feed->Loaded || feed->Requested);
    // Leaving is narrower than Reset, which empties both of these: the open request and the rejoin
    // times outlive the group.
    EXPECT_EQ(feed->OpenRequestId, "o");
    EXPECT_EQ(feed->RejoinTimes.size(), 1u);
    // JoinGroup is given only a number, so the id is set beforehand. Joining then settles the
    // pending request by clearing its id.
    feed->Id = "h";
    feed->PendingRequestId = "p";
    feed->JoinGroup(4);
    EXPECT_TRUE(feed->IsElevatedMember());
    EXPECT_EQ(feed->PendingRequestId, "");
}

TEST_F(FeedPeerTest, RefreshSendsOnlyTheFeedRequest)
{
    // This fixture does not prepare the feed, so the test sets group, state and player id itself.
    // State 1 is not a member yet.
    ServerFeedModel& feed = ServerFeedModel::ForPlayer();
    feed.Id = "g";
    feed.State = 1;
    feed.AnchorId = "anchor";
    fake.playerId = "me";
    Answer("group/feed", R"({"code":0,"data":[)" + Item("n", 0, 1) + "]}");
    // The player's own join request accepted: join, 600 and 601, then refresh.
    feed.ApplyItems(JsonList("[" + Item("j", 5, 1, 1, R"({"memberId":"me","accepted":true,"role":1,"player":{"x":1}})") +
                             "]")
                        .get(),
                    true);
    EXPECT_TRUE(feed.IsMember());
    // These two events are sent during ApplyItems; 602 follows only once the reply has been
    // pumped.
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{600, 601}));
    EXPECT_EQ(fake.parsedPlayers.size(), 1u);
    EXPECT_TRUE(feed.Requested);
    ASSERT_TRUE(PumpUntil([&] { return feed.Loaded; }));
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{600, 601, 602}));
    auto bodies = Requests("group/feed");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(JsonDict::GetString(bodies[0], u"id", u""), u"g");
    // The anchor was "anchor" before the join, so joining must have cleared it before the request
    // was built.
    EXPECT_EQ(JsonDict::GetString(bodies[0], u"anchorId", u""), u"");
    // Only "n" from the reply is in the feed; the join item "j" is not kept.
    ASSERT_EQ(feed.Items.size(), 1u);

    // No request while the socket is closed or for a non-member.
    fake.socketOpen = false;
    feed.RequestFeed();
    fake.socketOpen = true;
    feed.State = 1;
    feed.RequestFeed();
    EXPECT_EQ(Requests("group/feed").size(), 1u);
}

// ---- Membership feed items

TEST_F(FeedModelTest, MembershipItemsAboutAnotherMember)
{
    // Two stored requests from the same member, to show that one leaving event removes only the
    // first match.
    Apply("[" + Item("req1", 1, 1, 1, R"({"memberId":"bob"})") + "," + Item("req2", 1, 1, 1, R"({"memberId":"bob"})") +
          "]");
    auto item = [](int type) {
        MembershipFeedItem m;
        m.Parse("m", Json(R"({"data":{"memberId":"bob","eventType":)" + std::to_string(type) + R"(,"role":4}})").get());
        return m;
    };
    MembershipFeedItem left = item(2);
    FeedChangeFlags f = left.GetChangeFlags();
    EXPECT_TRUE(f.ChangedSecondary && f.Flag5);
    EXPECT_FALSE(f.Flag4 || f.ChangedPrimary || f.CountUnchanged || f.Refresh || f.OwnItemAdded);
    ASSERT_EQ(feed->Items.size(), 1u);
    EXPECT_EQ(feed->Items[0]->Id, "req2");
    // A second call reports nothing.
    f = left.GetChangeFlags();
    EXPECT_FALSE(f.ChangedSecondary || f.Flag5);
    // With no request left to remove, Flag5 is still set but ChangedSecondary is not: that flag
    // reports the removal, not the event.
    feed->Items.clear();
    f = item(6).GetChangeFlags();
    EXPECT_TRUE(f.Flag5);
    EXPECT_FALSE(f.ChangedSecondary);

    MembershipFeedItem promoted = item(4);
    f = promoted.GetChangeFlags();
    EXPECT_TRUE(f.Flag5);
    EXPECT_FALSE(f.Flag4 || f.ChangedSecondary);
    // The role in this item belongs to bob, so the player's own number must not take the 4.
    EXPECT_EQ(feed->Number, 0);

    for (int type : {5, 0, 7}) {
        MembershipFeedItem other = item(type);
        f = other.GetChangeFlags();
        EXPECT_FALSE(f.Flag4 || f.Flag5 || f.ChangedSecondary) << type;
        // Event types without an effect on flags are marked as applied all the same.
        EXPECT_TRUE(other.Applied) << type;
    }
    // Tracking is for the player's own departure, not for that of others.
    EXPECT_TRUE(fake.tracked.empty());
}

TEST_F(FeedModelTest, MembershipItemsAboutThePlayer)
{
    auto own = [](int type) {
        MembershipFeedItem m;
        m.Parse("m", Json(R"({"data":{"memberId":"me","eventType":)" + std::to_string(type) + R"(,"role":3}})").get());
        return m;
    };
    MembershipFeedItem role = own(3);
    FeedChangeFlags f = role.GetChangeFlags();
    EXPECT_TRUE(f.Flag4 && f.Flag5);
    // For the player the item's role is taken over as Number, and Flag4 is set besides Flag5.
    EXPECT_EQ(feed->Number, 3);
    MembershipFeedItem left = own(2);
    f = left.GetChangeFlags();
    EXPECT_TRUE(f.Flag4 && f.Flag5);
    EXPECT_TRUE(feed->HasNoGroup());
    ASSERT_EQ(fake.tracked.size(), 1u);
    EXPECT_EQ(fake.tracked[0].category, 7);
}

TEST_F(FeedModelTest, ThePlayerLeavingThroughAStoredItemEndsTheBatchSafely)
{
    Apply("[" + Item("x", 0, 1) + "]");
    // The first item removes the player in the middle of the batch, which empties the feed, "x"
    // included. The loop must not hold on to stored items across that point; it goes on with "y",
    // which ends up as the only item.
    Apply("[" + Item("m", 3, 1, 2, R"({"memberId":"me","eventType":6})") + "," + Item("y", 0, 1) + "]");
    EXPECT_TRUE(feed->HasNoGroup());
    ASSERT_EQ(feed->Items.size(), 1u);
    EXPECT_EQ(feed->Items[0]->Id, "y");
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{608, 609, 600, 607, 603}));
}

struct FakeWidget : FeedRowWidget {
    void SetVisible(bool v) override { visible = v; }
    void SetText(const std::string& t) override { text = t; }
    void SetColour(const std::array<float, 4>& c) override { colour = c; }
    // Starts at -1, so a widget that was never touched differs from one that was hidden.
    int visible = -1;
    std::string text;
    std::array<float, 4> colour{};
};

// Stands in for a list row. The kept child sits between two others, so hiding has to skip it and
// carry on, and an unknown widget name gives null.
struct FakeRow : FeedRowView {
    void SetActive(bool a) override { active = a; }
    void Rename(const std::string& n) override { name = n; }
    int32_t ChildCount() const override { return static_cast<int32_t>(children.size()); }
    std::string ChildName(int32_t i) const override { return children[i].first; }
    void SetChildActive(int32_t i, bool a) override { children[i].second = a; }
    FeedRowWidget* FindWidget(const std::string& n) override
    {
        auto it = widgets.find(n);
        return it == widgets.end() ? nullptr : &it->second;
    }
    bool active = false;
    std::string name;
    std::vector<std::pair<std::string, bool>> children{{"A", true}, {FeedItem::kKeptChildName, true}, {"C", true}};
    std::map<std::string, FakeWidget> widgets{{"Icon", {}}, {"Label", {}}, {"Button", {}}, {"Frame", {}}, {"Time", {}}};
};

TEST_F(FeedModelTest, MembershipRowsShowOneSentenceInOneColour)
{
    const std::pair<int, std::string> cases[] = {
        {1, "L:TextFeedMemberJoined"},
        {3, "L:TextFeedMemberPromoted"},
        {6, "L:TextFeedMemberRemoved"},
        {0, ""},
    };
    // Type 0 has no sentence: the label is empty, but the row is still prepared and shown.
    for (const auto& [type, text] : cases) {
        MembershipFeedItem m;
        m.Parse("m", Json(R"({"data":{"memberName":"Bo","eventType":)" + std::to_string(type) + R"(,"role":5}})").get());
        FakeRow row;
        m.SetupView(&row);
        EXPECT_TRUE(m.ViewPrepared && m.ViewShown);
        EXPECT_TRUE(row.active);
        EXPECT_EQ(row.name, MembershipFeedItem::kRowName);
        EXPECT_EQ(row.children, (std::vector<std::pair<std::string, bool>>{
                                    {"A", false}, {FeedItem::kKeptChildName, true}, {"C", false}}));
        EXPECT_EQ(row.widgets["Label"].text, text) << type;
        EXPECT_EQ(row.widgets["Label"].colour, MembershipFeedItem::kTextColour);
        EXPECT_EQ(row.widgets["Icon"].visible, 0);
        EXPECT_EQ(row.widgets["Button"].visible, 0);
        // Each value is at most 1, so a sum of 3 means that all three widgets were made visible.
        EXPECT_EQ(row.widgets["Label"].visible + row.widgets["Frame"].visible + row.widgets["Time"].visible, 3);
        // Compares addresses: the item keeps a pointer to the row's own time widget, so the row
        // has to outlive that use.
        EXPECT_EQ(m.TimeWidget, &row.widgets["Time"]);
        m.HideView();
        EXPECT_FALSE(m.ViewShown);
    }
    MembershipFeedItem m;
    EXPECT_THROW(m.SetupView(nullptr), std::invalid_argument);
}

TEST(FeedRowText, NamedArgumentsAreReplaced)
{
    struct Texts : ServerModelServices {
        std::string Localize(const std::string&) override { return "{member} is now {role}; {member}!"; }
    } texts;
    // Replacement is a single pass over the original text. Both {member} marks are filled, but the
    // {member} brought in as the value of role stays as it is.
    EXPECT_EQ(texts.Format("k", {{"member", "Bo"}, {"role", "{member}"}}), "Bo is now {member}; Bo!");
    // Localize ignores its key here, so the empty result shows that Format returns early for an
    // empty key.
    EXPECT_EQ(texts.Format("", {{"member", "Bo"}}), "");
}

// ---- Group profile

TEST_F(ProfileTest, MembersSortByBonusAdjustedScoreAndKeepTheServersOrderOnTies)
{
    // A bonus counts only if its marker equals this id: "b" gets 40 + 20 = 60 and comes first,
    // while the marker 76 of "c" leaves it at 50.
    fake.contextId = 77;
    GroupProfile p;
    p.Parse(Json(R"({"id":"g","members":[
        {"memberId":"a","score":50},
        {"memberId":"b","score":40,"bonus":{"current":{"marker":77,"amount":20}}},
        {"memberId":"c","score":50,"bonus":{"current":{"marker":76,"amount":99}}},
        7,
        {"memberId":"d","score":50,"period":{"id":5,"amount":9}},
        {"memberId":"e","period":{"id":6,"amount":9}}]})")
                .get(),
            5);
    std::vector<std::string> order;
    for (const GroupMemberEntry& m : p.Members)
        order.push_back(m.MemberId);
    // The bare 7 becomes an entry with an empty id and score 0. It ties with "e", which has no
    // score, and stays ahead of it as in the input; "a", "c" and "d" tie at 50 in the same way.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c", "d", "", "e"}));
    EXPECT_EQ(p.Members[0].EffectiveScore, 60);
    // The second argument of Parse was 5, so "d" with period 5 keeps its 9, while "e" with period
    // 6 gets 0.
    EXPECT_EQ(p.Members[3].PeriodAmount, 9);
    EXPECT_EQ(p.Members[5].PeriodAmount, 0);
}

TEST_F(ProfileTest, MissingRatingKeepsItsValueAndOtherScalarsReset)
{
    GroupProfile p;
    p.Parse(Json(R"({"id":"g","name":"N","description":"D","emblem":3,"joinPolicy":2,"rating":70,"requirement":4,
                     "extraValue":5,"region":"EU","members":[{"memberId":"a"}]})")
                .get(),
            0);
    EXPECT_EQ(p.Rating, 70);
    // Unlike the membership model, a profile does not keep absent fields: apart from the rating
    // they go back to empty or 0. A members value that is not a list empties the list.
    p.Parse(Json(R"({"members":"none"})").get(), 0);
    EXPECT_EQ(p.Rating, 70);
    EXPECT_EQ(p.Id + p.Name + p.Description + p.Region, "");
    EXPECT_EQ(p.Emblem + p.JoinPolicy + p.Requirement + p.ExtraValue, 0);
    EXPECT_TRUE(p.Members.empty());
}

TEST_F(ProfileTest, RolesIconsAndTexts)
{
    GroupProfile p;
    p.Parse(Json(R"({"id":"g","members":[{"memberId":"a","role":4},{"memberId":"a","role":5}]})").get(), 0);
    // When an id appears twice, the first entry decides.
    EXPECT_EQ(p.GetMemberRole("a"), 4);
    EXPECT_EQ(p.GetMemberRole("z"), 0);
    // Without a group id the role is 0 even though "a" is still in the list.
    p.Id.clear();
    EXPECT_EQ(p.GetMemberRole("a"), 0);

    // Roles 0 to 2 share one icon, 3 has its own, and 4 and 5 share another. Values outside 0 to
    // 5, such as 6 and -1, use the fourth table entry. Wrapping in std::string compares the text
    // rather than the pointers.
    const std::string first = GroupProfile::RoleIconName(0);
    EXPECT_EQ(GroupProfile::RoleIconName(1), first);
    EXPECT_EQ(GroupProfile::RoleIconName(2), first);
    EXPECT_NE(std::string(GroupProfile::RoleIconName(3)), first);
    EXPECT_EQ(std::string(GroupProfile::RoleIconName(4)), GroupProfile::RoleIconName(5));
    EXPECT_EQ(std::string(GroupProfile::RoleIconName(6)), GroupProfile::kRoleIcons[3]);
    EXPECT_EQ(std::string(GroupProfile::RoleIconName(-1)), GroupProfile::kRoleIcons[3]);

    // Policy 3 falls back to the text of policy 0.
    EXPECT_EQ(std::string(GroupProfile::JoinPolicyText(3)), GroupProfile::JoinPolicyText(0));
    EXPECT_NE(std::string(GroupProfile::JoinPolicyText(1)), GroupProfile::JoinPolicyText(2));
    EXPECT_EQ(GroupProfile::RequirementText(0), "L:TextGroupNoRequirement");
    EXPECT_EQ(GroupProfile::RequirementText(3), "row 3");
    EXPECT_EQ(GroupProfile::RoleText(5), "L:TextGroupRoleLeader");

    // A non-zero emblem makes it visible that setting the placeholder id clears more than the id.
    p.Emblem = 4;
    p.set_Id(GroupProfile::kPlaceholderId);
    EXPECT_EQ(p.Id, "");
    EXPECT_EQ(p.Emblem, 0);
    p.set_Id("g2");
    EXPECT_EQ(p.Id, "g2");
}

} // namespace
} // namespace zz::game::models
