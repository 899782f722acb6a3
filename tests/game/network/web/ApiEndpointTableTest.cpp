// Every endpoint against the loopback game server: its path, its keys in
// order, its flags, its lock and the form its answer reaches the caller in.
#include <gtest/gtest.h>

#include <functional>

#include "game/data/TextUtf.h"
#include "game/network/web/ApiEndpoints.h"
#include "tests/game/network/web/PeerFixture.h"
#include "tests/game/network/web/WebTestSupport.h"
#include "tests/support/game/RecordingAnswerServices.h"
#include "tests/support/game/RecordingStartupServices.h"

namespace zz::game {
namespace {

using Callback = ApiCall::ResponseCallback;
using namespace ApiKeys;

// How the caller sees a success and an error answer (code 7).
enum class Form {
    Forward,      // the whole answer, any code
    Data,         // the data object; null on errors
    Whole,        // the whole answer on success; null on errors
    SuccessOnly,  // the whole answer on success; nothing on errors
    DataNoError,  // the data object on success; nothing on errors
    DataAlways,   // the data object, or the shared empty one, for every code
    None,         // the caller gives no callback
};

// One endpoint and what is expected of it. The call function gets a ready ApiCall and the callback
// to pass on; rows of Form::None ignore the callback.
struct Row {
    const char* path;
    std::function<void(ApiCall&, Callback)> call;
    std::vector<Text> keys;  // in order, before the common ones
    Form form;
    // The three flags default to the common case, so a row spells them out only where it differs.
    // They are positional: "true, false" at the end of a row keeps the common parameters and turns
    // the wait indicator off, while "true, true, true" makes the call quiet.
    bool common = true;
    bool indicator = true;
    bool quiet = false;
};

// Appended to a row's own keys and compared as a sequence, so this order must be the order in
// which the calls write them.
const std::vector<Text> kCommon = {KeyUserId, KeyToken, KeyDeviceId, KeyLaunchKind};

std::vector<Row> Rows()
{
    // The row's lambda captures entry by copy, since the returned rows outlive this local. Kind 3
    // is used here; kind 1, which opens a reward screen first, has its own test in
    // TimedEntryHandlers.
    TimedEntryInfo entry;
    entry.kind = 3;
    entry.idText = "e-1";
    // The keys are those found in the body, which need not match the arguments one to one.
    // FetchTimedEntries takes no value but sends KeyListKind, StartPlay sends KeyDataVersion
    // besides its three values, and OpenBox takes three values but sends two keys. A new endpoint
    // needs a row here to be covered by the table test.
    return {
        {ApiPaths::ExternalAccountA, [](ApiCall& c, Callback cb) { c.ExternalAccountA("v", "a", "t", cb); },
         {KeyExternalValue, KeyExternalAccount, KeyExternalExtra}, Form::Whole},
        {ApiPaths::ExternalAccountB, [](ApiCall& c, Callback cb) { c.ExternalAccountB("v", "a", "t", cb); },
         {KeyExternalValue, KeyExternalAccount, KeyExternalExtra}, Form::Whole},
        {ApiPaths::ExternalAccountC, [](ApiCall& c, Callback cb) { c.ExternalAccountC("v", "a", "t", cb); },
         {KeyExternalValue, KeyExternalAccount, KeyExternalExtra}, Form::Data},
        {ApiPaths::QuietFetchA, [](ApiCall& c, Callback cb) { c.QuietFetchA(cb); }, {}, Form::Data, true, true, true},
        {ApiPaths::QuietFetchB, [](ApiCall& c, Callback cb) { c.QuietFetchB(cb); }, {}, Form::Data, true, true, true},
        {ApiPaths::QuietFetchC, [](ApiCall& c, Callback cb) { c.QuietFetchC(cb); }, {}, Form::Data, true, true, true},
        {ApiPaths::SubmitCodeQuietly, [](ApiCall& c, Callback cb) { c.SubmitCodeQuietly("x", cb); }, {KeyCodeText},
         Form::Data, true, true, true},
        {ApiPaths::GroupCreate, [](ApiCall& c, Callback cb) { c.GroupCreate("n", "t", 1, 2, 3, "t2", cb); },
         {KeyName, KeyGroupText, KeyGroupValueA, KeyGroupValueB, KeyOption, KeyGroupTextB}, Form::Forward},
        {ApiPaths::GroupGet, [](ApiCall& c, Callback cb) { c.GroupGet("g", cb); }, {KeyGroupId}, Form::Forward},
        {ApiPaths::GroupUpdate, [](ApiCall& c, Callback cb) { c.GroupUpdate("g", 4, "t", 1, 2, 3, true, cb); },
         {KeyGroupId, KeyGroupText, KeyGroupValueA, KeyGroupValueB, KeyOption, KeyVersion, KeyGroupFlag},
         Form::Forward},
        {ApiPaths::GroupSearch, [](ApiCall& c, Callback cb) { c.GroupSearch("n", 0, 999, 0, cb); },
         {KeyName, KeyLowerBound, KeyUpperBound, KeyOption}, Form::Forward},
        {ApiPaths::GroupRecommend, [](ApiCall& c, Callback cb) { c.GroupRecommend("s", 5, cb); },
         {KeySessionText, KeyAmount}, Form::Forward},
        {ApiPaths::GroupJoin, [](ApiCall& c, Callback cb) { c.GroupJoin("g", cb); }, {KeyGroupId}, Form::Forward},
        {ApiPaths::GroupApply, [](ApiCall& c, Callback cb) { c.GroupApply("g", "hi", cb); },
         {KeyGroupId, KeyMessageText}, Form::Forward},
        {ApiPaths::GroupLeave, [](ApiCall& c, Callback cb) { c.GroupLeave("g", "k", cb); },
         {KeyGroupId, KeyPlayerKey}, Form::Forward},
        {ApiPaths::GroupAcceptApplicant, [](ApiCall& c, Callback cb) { c.GroupAcceptApplicant("g", "r", "k", cb); },
         {KeyGroupId, KeyPlayerRef, KeyPlayerKey}, Form::Forward},
        {ApiPaths::GroupRejectApplicant, [](ApiCall& c, Callback cb) { c.GroupRejectApplicant("g", "r", "k", cb); },
         {KeyGroupId, KeyPlayerRef, KeyPlayerKey}, Form::Forward},
        {ApiPaths::GroupSendOwnId, [](ApiCall& c, Callback cb) { c.GroupSendOwnId("g", cb); }, {KeyGroupId},
         Form::Forward},
        {ApiPaths::GroupMemberActionA, [](ApiCall& c, Callback cb) { c.GroupMemberActionA("r", "g", cb); },
         {KeyPlayerRef, KeyGroupId}, Form::Forward},
        {ApiPaths::GroupMemberValueA, [](ApiCall& c, Callback cb) { c.GroupMemberValueA("r", 2, "g", cb); },
         {KeyPlayerRef, KeyMemberValue, KeyGroupId}, Form::Forward},
        {ApiPaths::GroupMemberValueB, [](ApiCall& c, Callback cb) { c.GroupMemberValueB("r", 2, "g", cb); },
         {KeyPlayerRef, KeyMemberValue, KeyGroupId}, Form::Forward},
        {ApiPaths::GroupPostText, [](ApiCall& c, Callback cb) { c.GroupPostText("t", cb); }, {KeyMessageText},
         Form::Forward},
        {ApiPaths::GroupPlayerActionA, [](ApiCall& c, Callback cb) { c.GroupPlayerActionA("g", "k", cb); },
         {KeyGroupId, KeyPlayerKey}, Form::Forward, true, false},
        {ApiPaths::GroupStartPlay,
         [](ApiCall& c, Callback cb) { c.GroupStartPlay("g", JsonValue(JsonObject::Make()), 1, 2, 3, cb); },
         {KeyGroupId, KeyMessageText, KeyDataVersion, KeyPlayA, KeyPlayB, KeyOption}, Form::Forward},
        {ApiPaths::GroupJoinPlay, [](ApiCall& c, Callback cb) { c.GroupJoinPlay("g", "k", cb); },
         {KeyGroupId, KeyPlayerKey, KeyDataVersion}, Form::Forward},
        {ApiPaths::GroupPlayerActionB, [](ApiCall& c, Callback cb) { c.GroupPlayerActionB("g", "k", cb); },
         {KeyGroupId, KeyPlayerKey}, Form::Forward},
        {ApiPaths::GroupSetSlot, [](ApiCall& c, Callback cb) { c.GroupSetSlot("g", 2, cb); }, {KeyGroupId, KeyId},
         Form::Forward},
        {ApiPaths::GroupSetSlotForPlayer, [](ApiCall& c, Callback cb) { c.GroupSetSlotForPlayer("g", "k", 1, 2, cb); },
         {KeyGroupId, KeyId, KeySlotValue, KeyPlayerKey}, Form::Forward},
        {ApiPaths::GroupPlayerActionC, [](ApiCall& c, Callback cb) { c.GroupPlayerActionC("g", "k", cb); },
         {KeyGroupId, KeyPlayerKey}, Form::Forward},
        {ApiPaths::GroupSendMatchText, [](ApiCall& c, Callback cb) { c.GroupSendMatchText("g", "m", "t", cb); },
         {KeyGroupId, KeyMatchRef, KeyMessageText}, Form::Forward},
        {ApiPaths::BuyTableItem, [](ApiCall& c, Callback cb) { c.BuyTableItem(3, cb); }, {KeyTableItemId}, Form::Data},
        {ApiPaths::FetchTimedEntries, [](ApiCall& c, Callback cb) { c.FetchTimedEntries(cb); }, {KeyListKind},
         Form::Data, true, false},
        {ApiPaths::FetchTimedEntriesB, [](ApiCall& c, Callback cb) { c.FetchTimedEntriesB(cb); }, {},
         Form::DataNoError},
        {ApiPaths::BuyTimedEntry, [entry](ApiCall& c, Callback cb) { c.BuyTimedEntry(entry, cb); },
         {KeyEntryKind, KeyEntryText}, Form::DataNoError},
        {ApiPaths::RefreshTimedEntries, [](ApiCall& c, Callback cb) { c.RefreshTimedEntries(cb); }, {},
         Form::DataAlways, true, false},
        {ApiPaths::SetPlayerName, [](ApiCall& c, Callback cb) { c.SetPlayerName("n", cb); }, {KeyName}, Form::Data},
        {ApiPaths::FetchSessionData, [](ApiCall& c, Callback cb) { c.FetchSessionData(cb); }, {}, Form::Data},
        {ApiPaths::TargetAction, [](ApiCall& c, Callback cb) { c.TargetAction(5, 2, cb); }, {KeyTargetId, KeyCount},
         Form::Data},
        {ApiPaths::TargetPairAction, [](ApiCall& c, Callback cb) { c.TargetPairAction(5, 2, cb); },
         {KeyTargetId, KeySecondValue}, Form::Data},
        {ApiPaths::FetchServerEntries, [](ApiCall& c, Callback cb) { c.FetchServerEntries(cb); }, {}, Form::Forward},
        {ApiPaths::ClaimServerEntry, [](ApiCall& c, Callback cb) { c.ClaimServerEntry(1, cb); }, {KeyEntryId},
         Form::Forward},
        {ApiPaths::ActivateServerEntry, [](ApiCall& c, Callback cb) { c.ActivateServerEntry(1, cb); }, {KeyEntryId},
         Form::Forward},
        {ApiPaths::BuyServerEntryA, [](ApiCall& c, Callback cb) { c.BuyServerEntryA(1, cb); }, {KeyEntryId},
         Form::Forward},
        {ApiPaths::BuyServerEntryB, [](ApiCall& c, Callback cb) { c.BuyServerEntryB(1, cb); }, {KeyEntryId},
         Form::Forward},
        {ApiPaths::FetchListA, [](ApiCall& c, Callback cb) { c.FetchListA(cb); }, {}, Form::Forward},
        {ApiPaths::ClaimListEntry, [](ApiCall& c, Callback cb) { c.ClaimListEntry("x", cb); }, {KeyListText},
         Form::Forward},
        {ApiPaths::CheckListEntry, [](ApiCall& c, Callback cb) { c.CheckListEntry("x", cb); }, {KeyListText},
         Form::Forward},
        {ApiPaths::FetchRange, [](ApiCall& c, Callback cb) { c.FetchRange(1, 10, 19, "t", cb); },
         {KeyRangeKind, KeyFirst, KeyLast, KeyRangeText}, Form::Forward, true, false},
        {ApiPaths::FetchRangeKindTwo, [](ApiCall& c, Callback cb) { c.FetchRangeKindTwo(10, 19, cb); },
         {KeyFirst, KeyLast}, Form::Forward, true, false},
        {ApiPaths::SetTeam, [](ApiCall& c, Callback cb) { c.SetTeam(1, 2, 3, 4, cb); },
         {KeyTeamIndex, KeyUnitA, KeyUnitB, KeyUnitC}, Form::Data},
        {ApiPaths::SelectTeam, [](ApiCall& c, Callback cb) { c.SelectTeam(1, cb); }, {KeyTeamIndex},
         Form::SuccessOnly},
        {ApiPaths::UnitActionA, [](ApiCall& c, Callback cb) { c.UnitActionA(int64_t(1) << 40, 2, cb); },
         {KeyId, KeyUnitValue}, Form::Data},
        {ApiPaths::UnitActionB, [](ApiCall& c, Callback cb) { c.UnitActionB(7, cb); }, {KeyId}, Form::Data},
        {ApiPaths::StartPlayDefault, [](ApiCall& c, Callback cb) { c.StartPlayDefault(cb); }, {KeyDataVersion},
         Form::Forward, true, false},
        {ApiPaths::FetchPlayA, [](ApiCall& c, Callback cb) { c.FetchPlayA(cb); }, {}, Form::Forward},
        {ApiPaths::FetchPlayB, [](ApiCall& c, Callback cb) { c.FetchPlayB(cb); }, {}, Form::Forward, true, false},
        {ApiPaths::ReportPlay, [](ApiCall& c, Callback cb) { c.ReportPlay("m", 3, cb); }, {KeyMatchRef, KeyReportCount},
         Form::Forward},
        {ApiPaths::StartPlay, [](ApiCall& c, Callback cb) { c.StartPlay(1, true, 3, cb); },
         {KeyDataVersion, KeyPlayA, KeyPlayB, KeyOption}, Form::Forward},
        {ApiPaths::StartPlayWithCode, [](ApiCall& c, Callback cb) { c.StartPlayWithCode("c", cb); },
         {KeyCodeText, KeyDataVersion}, Form::Forward, true, true, true},
        {ApiPaths::SubmitCode, [](ApiCall& c, Callback cb) { c.SubmitCode("c", cb); }, {KeyCodeText}, Form::Forward},
        {ApiPaths::SendMatchRef, [](ApiCall& c, Callback cb) { c.SendMatchRef("m", cb); }, {KeyMatchRef},
         Form::Forward},
        {ApiPaths::JoinMatch, [](ApiCall& c, Callback cb) { c.JoinMatch("m", cb); }, {KeyMatchRef}, Form::Data},
        {ApiPaths::SendValue, [](ApiCall& c, Callback cb) { c.SendValue(99, cb); }, {KeySendValue}, Form::Data},
        {ApiPaths::SendPlayerRef, [](ApiCall& c, Callback cb) { c.SendPlayerRef("r", cb); }, {KeyPlayerRef},
         Form::Data},
        {ApiPaths::LookupPlayer, [](ApiCall& c, Callback cb) { c.LookupPlayer("r", cb); }, {KeyPlayerRef}, Form::Data},
        {ApiPaths::StartData, [](ApiCall& c, Callback cb) { c.FetchStartupData(cb); }, {}, Form::Whole},
        // The answer handler does the work: no caller callback.
        {ApiPaths::StartBoxUnlock, [](ApiCall& c, Callback) { c.StartBoxUnlock(4); }, {KeyItemId}, Form::None},
        {ApiPaths::ClaimFreeBoxA, [](ApiCall& c, Callback) { c.ClaimFreeBoxA(); }, {}, Form::None},
        {ApiPaths::ClaimFreeBoxB, [](ApiCall& c, Callback) { c.ClaimFreeBoxB(); }, {}, Form::None},
        {ApiPaths::OpenBox, [](ApiCall& c, Callback) { c.OpenBox(4, true, 2); }, {KeyItemId, KeyInstant}, Form::None},
        {ApiPaths::RedeemCode, [](ApiCall& c, Callback) { c.RedeemCode("abc"); }, {KeyCodeText}, Form::None},
        {ApiPaths::ClaimTimedEntry, [](ApiCall& c, Callback) { c.ClaimTimedEntry(1, 2, nullptr); },
         {KeyTargetId, KeyHighWord, KeyCount}, Form::None},
    };
}

// What the callback was given. The called flag is needed because code 0 with a null answer would
// otherwise look the same as no callback at all.
struct Seen {
    bool called = false;
    int32_t code = 0;
    JsonObjectRef answer;
};

// Sends real requests to the loopback server of PeerFixture and records what the answer handlers
// ask of the game. One instance serves the whole table, so its log and its set of held locks carry
// over from row to row.
struct TableFixture : PeerFixture {
    TableFixture()
    {
        SetApiAnswerServices(&answers);
        SetEndpointServices(&endpoints);
    }
    ~TableFixture()
    {
        // The destructor body runs before the members are destroyed, so both pointers are cleared
        // while the recorders they point to still exist.
        SetApiAnswerServices(nullptr);
        SetEndpointServices(nullptr);
    }
    // Runs one endpoint against `base`; false when the server saw nothing.
    bool Run(const Row& row, const std::string& base, Seen& seen, std::shared_ptr<ApiCall>& call)
    {
        // The base decides the outcome: "/api/" makes the server answer with success,
        // "/api/code/7/" with error code 7. The endpoint's path is appended in both cases.
        ApiCall::SetBaseUrl(server.URL(base));
        // The log keeps growing, so the count before the call is needed to tell whether this call
        // added a request.
        size_t before = JsonDict::GetList(Log(), u"requests")->Count();
        call = ApiCall::Create();
        // The callback writes to seen by reference, which holds because Run pumps until the queue
        // is empty before it returns.
        row.call(*call, [&seen](int32_t code, const JsonObjectRef& a) {
            seen.called = true;
            seen.code = code;
            seen.answer = a;
        });
        // Both conditions are needed: a call can be under way with nothing pending behind it, and
        // a handler may queue a further call.
        bool idle = PumpUntil([&] { return !ApiCall::IsBusy() && ApiCall::PendingCount() == 0; });
        // The count must rise by exactly one, so an endpoint that sends two requests fails just
        // like one that sends none.
        return idle && JsonDict::GetList(Log(), u"requests")->Count() == before + 1;
    }

    RecordingAnswerServices answers;
    RecordingEndpointServices endpoints;
};

// The two predicates tell the answer forms apart: the whole answer has the code at its top level,
// the data object has the key "n" there. Both give false for a null answer, so no separate null
// check is needed.
bool IsWhole(const Seen& s) { return s.answer && s.answer->Contains(KeyCode); }
bool IsData(const Seen& s) { return s.answer && s.answer->Contains(u"n"); }

TEST(ApiEndpointTable, EveryEndpointsPathKeysFlagsAndAnswerForm)
{
    TableFixture f;
    ASSERT_TRUE(f.server.IsRunning());
    // Gives the common parameters their values; the table test compares only their keys.
    ApiCall::SetIdentity("uid-1", "tok-1", "pw", "dev-1");
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.path);
        Seen ok;
        std::shared_ptr<ApiCall> call;
        // An ASSERT rather than an EXPECT, because the checks below read the newest log entry,
        // which would belong to an earlier row if this call had sent nothing.
        ASSERT_TRUE(f.Run(row, "/api/", ok, call));
        // The flags are read from the call after it has run, which is why Run hands the call back
        // through a parameter.
        EXPECT_EQ(call->addCommonParams, row.common);
        EXPECT_EQ(call->showWaitIndicator, row.indicator);
        EXPECT_EQ(call->quiet, row.quiet);

        // The log is kept in a local so that the list and the request taken from it below stay
        // alive during the checks.
        JsonObjectRef log = f.Log();
        const JsonArrayRef& requests = JsonDict::GetList(log, u"requests");
        // The list holds the requests of all rows so far; the newest is at Count() - 1.
        const JsonObjectRef& last = JsonDict::GetDictAt(requests.get(), int32_t(requests->Count()) - 1);
        EXPECT_EQ(ToUtf8(JsonDict::GetString(last, u"path", u"")), std::string("/api/") + row.path);
        std::vector<Text> keys;
        // The keys are collected in the order of the body and compared as vectors, so a missing,
        // extra or misplaced key fails alike.
        for (const auto& [k, v] : JsonDict::GetDict(last, u"body")->Entries())
            keys.push_back(k);
        std::vector<Text> expected = row.keys;
        if (row.common)
            expected.insert(expected.end(), kCommon.begin(), kCommon.end());
        EXPECT_EQ(keys, expected);

        Seen err;
        // The second run repeats the same call against the error base and is checked only for what
        // reaches the caller.
        ASSERT_TRUE(f.Run(row, "/api/code/7/", err, call));
        switch (row.form) {
        case Form::Forward:
            // Forwarded answers pass through unchanged, so the caller has to look at the code
            // itself; even an error brings the whole answer.
            EXPECT_TRUE(ok.called && ok.code == 0 && IsWhole(ok));
            EXPECT_TRUE(err.called && err.code == 7 && IsWhole(err));
            break;
        case Form::Data:
            EXPECT_TRUE(ok.called && ok.code == 0 && IsData(ok));
            // The callback still runs and gets the code, but no object, so a caller must check the
            // answer for null before reading it.
            EXPECT_TRUE(err.called && err.code == 7 && !err.answer);
            break;
        case Form::Whole:
            // On success the caller sees the top level, code included, and not just the data; on
            // an error it gets null, as with Form::Data.
            EXPECT_TRUE(ok.called && ok.code == 0 && IsWhole(ok));
            EXPECT_TRUE(err.called && err.code == 7 && !err.answer);
            break;
        case Form::SuccessOnly:
            EXPECT_TRUE(ok.called && ok.code == 0 && IsWhole(ok));
            // Run has already waited for an empty queue, so a callback still missing here is not
            // merely late: the error ends the call without telling the caller.
            EXPECT_FALSE(err.called);
            break;
        case Form::DataNoError:
            EXPECT_TRUE(ok.called && ok.code == 0 && IsData(ok));
            EXPECT_FALSE(err.called);
            break;
        case Form::DataAlways:
            EXPECT_TRUE(ok.called && ok.code == 0 && IsData(ok));
            // An error gives the shared empty object instead of null, so a caller can read from it
            // with defaults and need not check.
            EXPECT_TRUE(err.called && err.code == 7 && err.answer == JsonDict::EmptyDict());
            break;
        case Form::None:
            // The lambdas of these rows never pass the callback on, so both records keep their
            // initial values; path, keys, flags and locks are what the row checks.
            EXPECT_FALSE(ok.called || err.called);
            break;
        }
        // Checked per row because the fixture is shared: a lock left behind would make a later
        // endpoint guarded by it send nothing and fail in the wrong row.
        EXPECT_TRUE(f.answers.held.empty()) << "a lock stays held";
    }
}

// The data forms differ only where the answer's data is missing or not an object.
TEST(ApiEndpointTable, DataFormsOnMissingOrOddData)
{
    struct Case {
        const char* body;
        std::function<void(ApiCall&, Callback)> call;
        int32_t code;
        bool null;  // else the shared empty object
    };
    // Form::Data in the table covers three ways of reading the data, which only these odd bodies
    // tell apart. SetTeam stands for the first, SendValue and UnitActionB for the second and
    // LookupPlayer for the third.
    const Case cases[] = {
        // Data: a missing data ends the wait with -3 (strict read), a non-object gives null.
        {R"({"code":0})", [](ApiCall& c, Callback cb) { c.SetTeam(0, 0, 0, 0, cb); }, -3, true},
        {R"({"code":0,"data":5})", [](ApiCall& c, Callback cb) { c.SetTeam(0, 0, 0, 0, cb); }, 0, true},
        // DataOrEmpty: the shared empty object either way.
        {R"({"code":0})", [](ApiCall& c, Callback cb) { c.SendValue(99, cb); }, 0, false},
        {R"({"code":0,"data":[1]})", [](ApiCall& c, Callback cb) { c.UnitActionB(1, cb); }, 0, false},
        // DataChecked: null either way.
        {R"({"code":0})", [](ApiCall& c, Callback cb) { c.LookupPlayer("r", cb); }, 0, true},
        {R"({"code":0,"data":"x"})", [](ApiCall& c, Callback cb) { c.LookupPlayer("r", cb); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        test::WebFixture f;
        RecordingApiServices api;
        ApiCall::SetServices(&api);
        f.Add(c.body);
        int calls = 0;
        Seen seen;
        // The shared_ptr from Create is a temporary, so from the end of this statement the call
        // lives only because the queue holds on to it.
        c.call(*ApiCall::Create(), [&](int32_t code, const JsonObjectRef& a) {
            ++calls;
            seen.code = code;
            seen.answer = a;
        });
        f.Frame();
        // The second frame would reveal a second callback. That matters most for the missing data
        // of SetTeam, where the read fails after the answer itself has arrived with code 0.
        f.Frame();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen.code, c.code);
        if (c.null)
            EXPECT_FALSE(seen.answer);
        else
            EXPECT_EQ(seen.answer, JsonDict::EmptyDict());
    }
}

// Joins the scripted answers with recorders for all three service interfaces, so the tests below
// can compare the full order of what a handler does without a server.
struct HandlerFixture : test::WebFixture {
    HandlerFixture()
    {
        ApiCall::SetServices(&api);
        SetApiAnswerServices(&answers);
        SetEndpointServices(&endpoints);
    }
    ~HandlerFixture()
    {
        SetApiAnswerServices(nullptr);
        SetEndpointServices(nullptr);
    }
    void Pump()
    {
        // A finished answer is delivered in one frame; the further two let follow-up work show up
        // in the events, so an exact comparison also catches steps that come too late.
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    RecordingApiServices api;
    RecordingAnswerServices answers;
    RecordingEndpointServices endpoints;
};

TEST(ApiEndpointTable, GuardedEndpointsSendNothingWhileTheirLockIsHeld)
{
    // Pairs each guarded call with its lock. ClaimFreeBoxA and OpenBox share lock 2, so while one
    // of them waits for its answer the other is refused.
    const std::pair<int32_t, std::function<void()>> guarded[] = {
        {34, [] { ApiCall::Create()->RedeemCode("x"); }},
        {3, [] { ApiCall::Create()->StartBoxUnlock(1); }},
        {2, [] { ApiCall::Create()->ClaimFreeBoxA(); }},
        {2, [] { ApiCall::Create()->OpenBox(1, false, 0); }},
        {13, [] { ApiCall::Create()->ClaimTimedEntry(1, 0, nullptr); }},
    };
    for (const auto& [kind, call] : guarded) {
        HandlerFixture f;
        // With the lock already in the held set, the endpoint's own attempt to acquire it fails.
        f.answers.held.insert(kind);
        call();
        f.Pump();
        EXPECT_TRUE(f.urls.empty()) << "lock " << kind;
        // The failed attempt must be the only event. A release here would free a lock that belongs
        // to another call, and an opened reward screen would have no answer to fill or close it.
        EXPECT_EQ(f.answers.events, (std::vector<std::string>{"acquire " + std::to_string(kind)}));
    }
}

TEST(ApiEndpointTable, BoxAndCodeHandlers)
{
    {
        // Redeem: upper case, the constant's reward kind, reason of a 99 shown.
        HandlerFixture f;
        // Code 99 with the reason "used" selects the text TextRedeemUsed. The reward screen is
        // opened before the request is answered, so the error path has to close it again before
        // the popup appears.
        f.Add(R"({"code":99,"reason":"used"})");
        ApiCall::Create()->RedeemCode("abc-9");
        f.Pump();
        // The code is sent in upper case: "abc-9" becomes "ABC-9". Using at(0) makes the test
        // throw if no request went out, where an index would read past the end.
        EXPECT_NE(f.bodies.at(0).find("\"ABC-9\""), std::string::npos);
        EXPECT_EQ(f.answers.events,
                  (std::vector<std::string>{"acquire 34", "constant RedeemRewardKind", "open rewards 6", "release 34",
                                            "close rewards", "error popup L:TextRedeemUsed"}));
    }
    {
        // Redeem success reads rewards and state from the top level.
        HandlerFixture f;
        // The recorder writes the number of keys: the state has a and b and gives 2, the rewards
        // have only x and give 1. There is no data object here, unlike in the box answers below.
        f.Add(R"({"code":0,"state":{"a":1,"b":2},"rewards":{"x":1}})");
        ApiCall::Create()->RedeemCode("q");
        f.Pump();
        // The first three events, acquire, constant and open rewards, are the same as in the case
        // above and are skipped.
        EXPECT_EQ(std::vector<std::string>(f.answers.events.begin() + 3, f.answers.events.end()),
                  (std::vector<std::string>{"release 34", "parse state 2", "apply state 2", "show rewards 1",
                                            "counters"}));
    }
    {
        // Free box A: the reminder is due at the next free time.
        HandlerFixture f;
        // The reminder's delay is the next free time less the server's time: 1600 - 1000 = 600,
        // the last number in "remind 10 600".
        f.answers.serverNow = 1000;
        f.Add(R"({"code":0,"data":{"state":{"nextFreeA":1600},"rewards":{}}})");
        ApiCall::Create()->ClaimFreeBoxA();
        f.Pump();
        // Empty rewards are still shown, as "show rewards 0", since the screen was opened when the
        // claim was made and waits for them. The lock is released before the state is parsed.
        EXPECT_EQ(f.answers.events,
                  (std::vector<std::string>{"acquire 2", "open rewards 1", "release 2", "parse state 1",
                                            "apply state 1", "free a 1600", "remind 10 600 TextReminderFreeA",
                                            "analytics free_box_a ", "show rewards 0", "counters"}));
    }
    {
        // Open box: reminder cancelled, table display kind, removed, event 3051.
        HandlerFixture f;
        // Lets the handler find box 8; the box is then removed between parsing the new state and
        // applying it.
        f.answers.boxOwned = true;
        f.Add(R"({"code":0,"data":{"state":{},"rewards":{"g":5}}})");
        // The second argument, true, appears as "instant" in the analytics event. The screen opens
        // with 103 rather than the 3 passed in, and the reminder is cancelled before that, without
        // waiting for the answer.
        ApiCall::Create()->OpenBox(8, true, 3);
        f.Pump();
        EXPECT_EQ(f.answers.events,
                  (std::vector<std::string>{"acquire 2", "cancel reminder 8", "open rewards 103", "release 2",
                                            "find box 8", "parse state 0", "remove box 8", "apply state 0",
                                            "analytics box_open 8 instant", "show rewards 1", "post 3051",
                                            "counters"}));
    }
    {
        // Box unlock at the highest rank schedules the box's reminder.
        HandlerFixture f;
        f.answers.boxOwned = true;
        f.answers.maxRank = true;
        // The remaining time is used as the delay of the reminder, giving "remind 4 90" for box 4.
        f.answers.boxRemaining = 90;
        // The state has one key, so "parse state 1", and that key lists two boxes, so "boxes 2".
        // Only the boxes are taken over here: no "apply state" and no reward screen follow, unlike
        // in the claim and open cases.
        f.Add(R"({"code":0,"data":{"state":{"boxes":[1,2]}}})");
        ApiCall::Create()->StartBoxUnlock(4);
        f.Pump();
        EXPECT_EQ(f.answers.events,
                  (std::vector<std::string>{"acquire 3", "release 3", "parse state 1", "boxes 2", "find box 4",
                                            "analytics box_unlock 4", "remind 4 90 TextReminderBox", "post 3052"}));
    }
}

TEST(ApiEndpointTable, TimedEntryHandlers)
{
    {
        // Claim: state, entry updates of the listed objects, done once, rewards, entries, clock.
        HandlerFixture f;
        // The entry "b" is a number, not an object, and is skipped, so only the ids 5 and 6 are
        // updated. The server time is read from the top level of the answer, not from data, and
        // sets the clock as the last step.
        f.Add(R"({"code":0,"serverTime":77,"data":{"state":{"entryUpdates":{"entryFlag":true,)"
              R"("entries":{"a":{"id":5},"b":3,"c":{"id":6}}}},"rewards":{"r":1}}})");
        int done = 0;
        ApiCall::Create()->ClaimTimedEntry(9, 0, [&] { ++done; });
        f.Pump();
        // The completion function runs once for the whole claim, not once for each of the two
        // updated entries.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(f.answers.events,
                  (std::vector<std::string>{"acquire 13", "release 13", "parse state 1", "apply state 1",
                                            "entry flag on", "update entry 5", "update entry 6", "post 504",
                                            "post 506", "analytics entry_claim 9 1", "show rewards 1", "post 702",
                                            "counters", "entries 2", "clock 77"}));
    }
    {
        // A claim answered 99 refreshes the entries and calls nothing back.
        HandlerFixture f;
        // The answer carries a data object, but with code 99 no state is parsed and no rewards are
        // shown.
        f.Add(R"({"code":99,"data":{"x":1}})");
        int done = 0;
        ApiCall::Create()->ClaimTimedEntry(9, 0, [&] { ++done; });
        f.Pump();
        EXPECT_EQ(done, 0);
        // The lock is released before the refresh, as on success, so the player can claim again
        // afterwards.
        EXPECT_EQ(f.answers.events, (std::vector<std::string>{"acquire 13", "release 13", "refresh entries 1"}));
    }
    {
        // Buy kind 1 opens the item's reward screen; 99 closes it, calls back and frees the caller's lock.
        HandlerFixture f;
        TimedEntryInfo e;
        // Kind 1 is the branch that opens the reward screen before the answer arrives, here with
        // the item's display kind, 4.
        e.kind = 1;
        e.itemDisplayKind = 4;
        f.Add(R"({"code":99})");
        Seen seen;
        // The answer is deliberately stored as null: only the call and its code are checked, not
        // the form of the object.
        ApiCall::Create()->BuyTimedEntry(e, [&](int32_t c, const JsonObjectRef&) { seen = {true, c, nullptr}; });
        f.Pump();
        EXPECT_TRUE(seen.called);
        EXPECT_EQ(seen.code, 99);
        // There is a "release 12" but no "acquire 12", because BuyTimedEntry expects its caller to
        // have taken that lock already. Calling it without the lock would release one that nobody
        // took.
        EXPECT_EQ(f.answers.events, (std::vector<std::string>{"open rewards 4", "release 12", "close rewards"}));
    }
}

TEST(ApiEndpointTable, SelectTeamErrorNeverCallsBackAndRefreshGivesTheEmptyObject)
{
    HandlerFixture f;
    // One error answer for each of the two calls, used up in the order in which they are sent.
    f.Add(R"({"code":5})");
    f.Add(R"({"code":5})");
    int select = 0;
    ApiCall::Create()->SelectTeam(2, [&](int32_t, const JsonObjectRef&) { ++select; });
    Seen refresh;
    ApiCall::Create()->RefreshTimedEntries([&](int32_t c, const JsonObjectRef& a) { refresh = {true, c, a}; });
    // Six frames leave time for both calls to finish one after the other, so a late callback from
    // SelectTeam would still be counted.
    for (int i = 0; i < 6; ++i)
        f.Frame();
    EXPECT_EQ(select, 0);
    EXPECT_TRUE(refresh.called);
    EXPECT_EQ(refresh.code, 5);
    EXPECT_EQ(refresh.answer, JsonDict::EmptyDict());
    // Two requests show that SelectTeam was really sent and that its silent error did not block
    // the refresh queued behind it.
    EXPECT_EQ(f.urls.size(), 2u);
}

TEST(ApiEndpointTable, MissingCallbackIsRecordedAndTheQueueGoesOn)
{
    HandlerFixture f;
    f.Add(R"({"code":0,"data":{}})");
    f.Add(R"({"code":0,"data":{}})");
    // SetTeam requires a callback. Passing nullptr must not throw into this test or stall the
    // queue; it is reported through the services' exception record, with a text that names the
    // endpoint.
    ApiCall::Create()->SetTeam(1, 2, 3, 4, nullptr);
    int after = 0;
    ApiCall::Create()->GroupGet("g", [&](int32_t, const JsonObjectRef&) { ++after; });
    for (int i = 0; i < 6; ++i)
        f.Frame();
    // The call behind the faulty one still gets its answer, which shows that the queue was freed.
    EXPECT_EQ(after, 1);
    ASSERT_EQ(f.api.exceptions.size(), 1u);
    EXPECT_NE(f.api.exceptions[0].find("SetTeam needs a callback"), std::string::npos);
}

} // namespace
} // namespace zz::game
