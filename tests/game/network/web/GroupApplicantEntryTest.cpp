/*
 * Drives one group application through its outcome, its row in the list and the accept request,
 * with fakes in place of the group, the view and the network. FakeGroup writes the side effects
 * into one ordered list, so a test can compare both what happened and in which order. FakeRow
 * keeps the callbacks it is handed, which lets a test press a button by calling them. Entries are
 * built from JSON text, so a test sets only the player, the state and the value.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/network/web/GroupApplicantEntry.h"
#include "tests/game/network/web/WebTestSupport.h"
#include "tests/support/game/RecordingApiServices.h"

namespace zz::game {
namespace {

struct FakeGroup : GroupServices {
    std::string LocalPlayerId() override { return "P1"; }
    std::string AccountId() override { return "U1"; }
    std::string AccountKey() override { return "G7"; }
    int32_t RoleLevel() override { return role; }
    bool InGroup() override { return true; }
    void ClearGroup() override { calls.push_back("clear group"); }
    void ParseServerData(const JsonObjectRef& d) override { calls.push_back("parse " + std::to_string(d->Count())); }
    void JoinGroup(int32_t r) override { calls.push_back("join " + std::to_string(r)); }
    void LogGroupJoin() override { calls.push_back("log join"); }
    void LogGroupJoinExtra() override { calls.push_back("log join extra"); }
    void PostEvent(int32_t id) override { calls.push_back("post " + std::to_string(id)); }
    // Inserting into the set fails when the kind is already held, so a second acquire returns
    // false until ReleaseLock erases it.
    bool AcquireLock(int32_t kind, const char*) override { return locks.insert(kind).second; }
    void ReleaseLock(int32_t kind, const char*) override { locks.erase(kind); }
    // Returning the key itself lets the tests compare row texts with keys, free of any language
    // data.
    std::string Localize(const char* key) override { return key; }
    int32_t role = 3;
    std::set<int32_t> locks;
    std::vector<std::string> calls;
};

struct FakeRow : ApplicantRowView {
    void SetName(const std::string&) override {}
    void SetContentActive(bool) override {}
    void SetTitle(const std::string&) override {}
    void SetText(const std::string&) override {}
    void SetStatus(bool s, const std::string* t) override
    {
        statusShown = s;
        // A null text leaves the earlier status as it was, so the flag and the text have to be
        // checked separately.
        if (t)
            status = *t;
    }
    void SetButtons(bool s, std::function<void()> a, std::function<void()> r) override
    {
        buttonsShown = s;
        accept = a;
        reject = r;
    }
    bool statusShown = false, buttonsShown = false;
    std::string status;
    std::function<void()> accept, reject;
};

// Entry("P1", 2, 4) gives member P1, an application with state 2 and value 4, and a group object
// with two members. That fixed group is why the fake records "parse 2".
JsonObjectRef Entry(const char* playerRef, int state, int value)
{
    std::string text = std::string(R"({"member":{"playerRef":")") + playerRef + R"(","name":"Ann"},"application":{"state":)" +
                       std::to_string(state) + R"(,"value":)" + std::to_string(value) + R"(},"group":{"id":1,"n":2}})";
    return JsonParser::Parse(FromUtf8(text)).AsObject();
}

TEST(GroupApplicantEntry, OwnAcceptedApplicationAppliesOnce)
{
    FakeGroup g;
    GroupApplicantEntry e(g);
    // P1 matches LocalPlayerId, which makes this the player's own application and fills ownData.
    e.Init("U1", Entry("P1", 2, 4));
    ASSERT_NE(e.ownData, nullptr);
    auto first = e.ApplyOutcome();
    EXPECT_TRUE(first.concerned);
    EXPECT_TRUE(first.joined);
    // The order matters here: the server data is parsed before the join, and the events go out
    // last. The 4 is the application's value, passed on as the role.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"parse 2", "join 4", "log join", "log join extra", "post 600", "post 601"}));
    // Applying again must do nothing, so the list stays at its six calls.
    auto second = e.ApplyOutcome();
    EXPECT_FALSE(second.concerned);
    EXPECT_EQ(g.calls.size(), 6u);
}

TEST(GroupApplicantEntry, OthersOutcomeOnlyMarksProcessed)
{
    FakeGroup g;
    GroupApplicantEntry e(g);
    e.Init("U2", Entry("P2", 3, 0));
    EXPECT_EQ(e.ownData, nullptr);
    auto o = e.ApplyOutcome();
    EXPECT_FALSE(o.concerned);
    EXPECT_TRUE(e.processed);
    EXPECT_TRUE(g.calls.empty());
    // The same rejected state on the player's own entry does have an effect: it clears the group.
    GroupApplicantEntry own(g);
    own.Init("U1", Entry("P1", 3, 0));
    EXPECT_TRUE(own.ApplyOutcome().concerned);
    EXPECT_EQ(g.calls, std::vector<std::string>{"clear group"});
}

TEST(GroupApplicantEntry, RowByRoleAndState)
{
    struct Case {
        int state, role;
        bool buttons, status;
        std::string text;
    };
    // Only state 1 seen with role 3 offers buttons. Role 2 sees the pending text instead, and a
    // decided application shows its result even to role 3.
    for (Case c : {Case{1, 3, true, false, ""}, Case{1, 2, false, true, "TextApplicantPending"},
                   Case{2, 3, false, true, "TextApplicantAccepted"}, Case{3, 3, false, true, "TextApplicantRejected"}}) {
        FakeGroup g;
        g.role = c.role;
        GroupApplicantEntry e(g);
        e.Init("U2", Entry("P2", c.state, 0));
        FakeRow row;
        e.BindView(row);
        EXPECT_EQ(row.buttonsShown, c.buttons) << c.state << " " << c.role;
        EXPECT_EQ(row.statusShown, c.status);
        EXPECT_EQ(row.status, c.text);
        EXPECT_TRUE(e.viewBound);
    }
}

TEST(GroupApplicantEntry, TwoAcceptsSendOneRequest)
{
    test::WebFixture f;
    RecordingApiServices api;
    ApiCall::SetServices(&api);
    ApiCall::SetBaseUrl("127.0.0.1:9");
    FakeGroup g;
    GroupApplicantEntry e(g);
    e.Init("U2", Entry("P2", 1, 0));
    FakeRow row;
    e.BindView(row);
    // The answer is held back until done is set below, so all three presses fall while the first
    // request is open.
    auto answer = f.Add(R"({"code":0})", "", false);
    row.accept();
    row.accept();
    row.reject();
    ASSERT_EQ(f.urls.size(), 1u);
    EXPECT_EQ(f.urls[0], "http://127.0.0.1:9/group/accept");
    // The group id comes from AccountKey, and the player key is the first argument of Init.
    EXPECT_NE(f.bodies[0].find(R"("groupId":"G7","playerRef":"P2","playerKey":"U2")"), std::string::npos);
    EXPECT_EQ(g.locks.count(21), 1u);
    answer->done = true;
    f.Frame();
    // The lock is held for as long as the request is open and is freed by the frame that delivers
    // the answer.
    EXPECT_EQ(g.locks.count(21), 0u);
}

} // namespace
} // namespace zz::game
