// The notice board: the filter, the texts by language, attachments, the
// seen marker, its timer, and claim and delete under lock 32.
#include <limits>

#include "tests/game/data/models/server/ModelsPeer.h"

namespace zz::game::models {
namespace {

using NoticeTest = ModelsTest;
using NoticePeerTest = ModelsPeerTest;

TEST_F(NoticeTest, WhoSeesANotice)
{
    fake.region = "Eu";
    fake.launchKind = "Store";
    struct Case {
        const char* notice;
        bool shown;
    };
    // A missing or empty list lets everyone through, and both lists must pass: the last case
    // matches on client but fails on region. Case is ignored. The lists are not read alike: a
    // region match in second place is enough ("us","eU"), while a client match in second place
    // ("beta","Store") is not.
    const Case cases[] = {
        {R"({})", true},
        {R"({"clients":[],"regions":[]})", true},
        {R"({"clients":["store"]})", true},
        {R"({"clients":["beta","Store"]})", false},
        {R"({"clients":["beta"]})", false},
        {R"({"regions":["us","eU"]})", true},
        {R"({"regions":["ALL"]})", true},
        {R"({"regions":["us"]})", false},
        {R"({"clients":["store"],"regions":["kr"]})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Notice::IsApplicable(Json(c.notice).get()), c.shown) << c.notice;
    EXPECT_TRUE(fake.warnings.empty());
}

TEST_F(NoticeTest, AWrongKindRegionIsSkippedWithOneWarning)
{
    fake.region = "eu";
    // The 7 is passed over and the "eu" after it still matches. The warning names the key and the
    // kind that was found.
    EXPECT_TRUE(Notice::IsApplicable(Json(R"({"regions":[7,"eu"]})").get()));
    ASSERT_EQ(fake.warnings.size(), 1u);
    EXPECT_NE(fake.warnings[0].find("regions"), std::string::npos);
    EXPECT_NE(fake.warnings[0].find("int64"), std::string::npos);
    // A list whose one entry has the wrong kind does not count as empty, so the notice stays
    // hidden.
    EXPECT_FALSE(Notice::IsApplicable(Json(R"({"regions":[{"a":1}]})").get()));
}

TEST_F(NoticeTest, TextsAttachmentsAndState)
{
    fake.language = "English";
    fake.fallbackLanguage = "Korean";
    // Texts are looked up in the player's language first and then in the fallback: the title has
    // English, while the body has only Korean and uses that.
    Notice n(Json(R"({"id":"n1","name":"N","startTime":5,"endTime":9,"order":2,"link":"L",
        "texts":{"title":{"English":"Hello","Korean":"K-title"},"body":{"Korean":"K-body"},
                 "attachments":{"English":""  ,"Korean":"K-caption"},"extra":{}},
        "attachments":[{"kind":1,"amount":3,"ref":"42"},{"kind":7,"amount":1,"ref":"box"},
                       {"kind":2,"ref":5},{"kind":1,"ref":2.9}],
        "display":{"style":4}})")
                 .get());
    EXPECT_EQ(n.Title, "Hello");
    EXPECT_EQ(n.Body, "K-body");
    EXPECT_EQ(n.AttachmentCaption, "K-caption");
    EXPECT_EQ(n.ExtraText, "");
    EXPECT_EQ(n.EndTime, 9);
    EXPECT_EQ(n.Order, 2);
    EXPECT_EQ(n.DisplayStyle, 4);
    // State follows the attachments: 0 without any, 1 with some still to claim, 2 once claimed.
    EXPECT_EQ(n.State, 1);
    ASSERT_EQ(n.Attachments.size(), 4u);
    // For kind 1 the ref is a number: "42" becomes 42 and 2.9 is cut to 2. For the others it is
    // kept as text, so the number 5 becomes "5" and RefNumber stays -1. The unknown kind 7 turns
    // into 0 but keeps its ref.
    EXPECT_EQ(n.Attachments[0].RefNumber, 42);
    EXPECT_EQ(n.Attachments[0].RefText, "");
    EXPECT_EQ(n.Attachments[1].Kind, 0);
    EXPECT_EQ(n.Attachments[1].RefText, "box");
    EXPECT_EQ(n.Attachments[1].RefNumber, -1);
    EXPECT_EQ(n.Attachments[1].Caption, "K-caption");
    EXPECT_EQ(n.Attachments[2].RefText, "5");
    EXPECT_EQ(n.Attachments[3].RefNumber, 2);

    EXPECT_EQ(Notice(Json(R"({"attachments":[{}],"claimed":true})").get()).State, 2);
    Notice bare(Json(R"({})").get());
    EXPECT_EQ(bare.State, 0);
    EXPECT_EQ(bare.DisplayStyle, 1);
}

TEST_F(NoticeTest, LoadSchedulesAtTheEarliestEndAndTracksSeen)
{
    NoticeBoard* board = NoticeBoard::get_Instance();
    // Has to be set before Load, which reads the marker to fill in Seen.
    fake.prefInts[NoticeBoard::SeenKey("b")] = 1;
    board->Load(Json(R"({"notices":[{"id":"a","endTime":500},{"id":"b","endTime":300},
                                    {"id":"c","endTime":100,"regions":["kr"]}]})")
                    .get());
    ASSERT_EQ(board->Notices.size(), 2u);
    EXPECT_FALSE(board->Notices[0]->Seen);
    EXPECT_TRUE(board->Notices[1]->Seen);
    EXPECT_TRUE(board->HasUnseen);
    // The region filter runs before the timer is chosen: "c" ends first, at 100, but is for "kr"
    // while the fake's region is "EU", so the earliest end left is 300.
    EXPECT_EQ(fake.timers.at(3).due, 300);
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{3401}));

    fake.events.clear();
    board->MarkSeen(board->Find("a"));
    EXPECT_EQ(fake.prefInts[NoticeBoard::SeenKey("a")], 1);
    EXPECT_EQ(fake.prefSaves, 1);
    EXPECT_FALSE(board->HasUnseen);
    ASSERT_EQ(fake.EventIds(), (std::vector<int32_t>{3405, 3401}));
    EXPECT_EQ(std::get<std::string>(fake.events[0].args.at(0)), "a");
    // Marking a notice that is already seen, or null, posts nothing, so the count stays at the two
    // events from the first call.
    board->MarkSeen(board->Find("a"));
    board->MarkSeen(nullptr);
    EXPECT_EQ(fake.events.size(), 2u);

    board->Load(Json(R"({"notices":[{"id":"c","regions":["kr"]}]})").get());
    EXPECT_TRUE(board->Notices.empty());
    // With no notices left the slot is still scheduled, at the largest time there is, which
    // replaces the earlier 300.
    EXPECT_EQ(fake.timers.at(3).due, std::numeric_limits<int64_t>::max());
}

TEST_F(NoticeTest, ClaimAndDeleteRefusals)
{
    NoticeBoard* board = NoticeBoard::get_Instance();
    board->Load(Json(R"({"notices":[{"id":"none"},{"id":"open","attachments":[{}]},
                                    {"id":"done","attachments":[{}],"claimed":true}]})")
                    .get());
    // Result 1 means no notice was given, 4 nothing to claim, 3 a delete with attachments still
    // unclaimed, and 2 that the lock is held.
    EXPECT_EQ(board->Claim(nullptr), 1);
    EXPECT_EQ(board->Claim(board->Find("done")), 4);
    EXPECT_EQ(board->Claim(board->Find("none")), 4);
    EXPECT_EQ(board->Delete(nullptr), 1);
    EXPECT_EQ(board->Delete(board->Find("open")), 3);
    // Holds the lock as a running action would. "open" could otherwise be claimed and "done"
    // deleted, so the lock is the one reason left to refuse.
    fake.locks.insert(32);
    EXPECT_EQ(board->Claim(board->Find("open")), 2);
    EXPECT_EQ(board->Delete(board->Find("done")), 2);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(NoticePeerTest, ClaimAndDeleteThroughTheServer)
{
    NoticeBoard* board = NoticeBoard::get_Instance();
    // The answer is stored before the request goes out, so the server has it when the request
    // arrives.
    Answer("notice/list", R"({"code":0,"data":{"notices":[{"id":"open","attachments":[{"kind":0}],
        "display":{"style":3}},{"id":"old"}]}})");
    board->Request();
    ASSERT_TRUE(PumpUntil([&] { return board->Notices.size() == 2; }));
    // 3401 comes from the load itself, as in the test without a server; 3402 is added when the
    // list came by request.
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{3401, 3402}));

    Answer("notice/claim", R"({"code":0,"serverTime":4242,"data":{"id":"open","player":{"level":3},
        "rewards":{"gold":5}}})");
    // Cleared so that the wait below ends on the claim's own event.
    fake.events.clear();
    // 0 means the request was sent, not that the server agreed. The coroutines have not been
    // pumped yet, so the claim still holds lock 32 and the delete after it gets 2.
    EXPECT_EQ(board->Claim(board->Find("open")), 0);
    EXPECT_EQ(board->Delete(board->Find("old")), 2);
    ASSERT_TRUE(PumpUntil([&] { return !fake.events.empty(); }));
    EXPECT_FALSE(fake.IsLocked(32));
    EXPECT_EQ(board->Find("open")->State, 2);
    // The 3 is the notice's display style from the list answer, handed on to the reward screen.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"reward screen 3", "show rewards", "counters"}));
    ASSERT_EQ(fake.parsedPlayers.size(), 1u);
    EXPECT_EQ(JsonDict::GetInt(fake.parsedPlayers[0], u"level", 0), 3);
    EXPECT_EQ(fake.appliedPlayers.size(), 1u);
    // The answer's top-level serverTime is passed on to the clock.
    EXPECT_EQ(fake.clockSets, (std::vector<int64_t>{4242}));
    ASSERT_EQ(fake.events[0].id, 3403);
    EXPECT_EQ(std::get<std::string>(fake.events[0].args.at(0)), "open");
    EXPECT_EQ(JsonDict::GetString(Requests("notice/claim").at(0), u"noticeId", u""), u"open");

    // The delete answer carries the id at the top level, not inside data as the claim answer does.
    Answer("notice/delete", R"({"code":0,"id":"old"})");
    fake.events.clear();
    EXPECT_EQ(board->Delete(board->Find("old")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !fake.events.empty(); }));
    EXPECT_EQ(board->Notices.size(), 1u);
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{3404}));

    // A failed answer changes nothing but frees the lock; no menu is fine.
    fake.menuUp = false;
    Answer("notice/delete", R"({"code":7,"id":"open"})");
    board->Find("open")->State = 2;
    EXPECT_EQ(board->Delete(board->Find("open")), 0);
    // A failed delete posts no event to wait for, so a marker request shows that its answer has
    // been handled.
    Drain();
    EXPECT_FALSE(fake.IsLocked(32));
    EXPECT_EQ(board->Notices.size(), 1u);
    // The one event is still the 3404 from the delete that succeeded.
    EXPECT_EQ(fake.events.size(), 1u);
}

} // namespace
} // namespace zz::game::models
