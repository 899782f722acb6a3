// Rejoin of a running match: the input log text against Python's struct
// and base64 (both ways), unreadable logs, the replay's feed rules on a bare
// tick driver, the change-only log writer, and a whole local match replayed
// from its log with the live per-tick state hashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/match/Rejoin.h"
#include "game/flow/session/SessionManager.h"
#include "game/tools/PlayerInput.h"
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/RecordingMatchServices.h"
#include "tests/support/game/RunningMainHooks.h"

// Checks that a recorded match can be written as text, read back and played again with the same
// outcome. A log is built as an InputLogRecord, turned into base64 here or by a Python script,
// wrapped in a JSON answer and parsed into a RunningMatchLog, which RejoinSimulation and
// MatchContext::StartRejoin take. The driver tests step a simulation by hand and read the input
// holders; the match test runs whole sessions and compares hash and word lines tick by tick.
// Context, services, presentation and clock are process-wide, so the fixtures install them before
// a session starts and take them back after it is deleted.
extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_INPUT_LOG_PEER;

namespace
{
using namespace zz::game;

// Returns what the script prints on standard output. The exit status is dropped and a failed popen
// gives an empty string, so a script that does not run shows up as a text mismatch in the calling
// test.
std::string RunPeer(const std::string& args)
{
    // The line goes through the shell: callers put their own values in single quotes, which
    // neither base64 text nor the temporary path contains.
    std::string command = std::string(ZZ_PYTHON3) + " '" + ZZ_INPUT_LOG_PEER + "' " + args;
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        // buf is not null-terminated, so each chunk is appended by the count fread returned.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    // The script's output ends in a line break that the texts built in this process lack; the
    // comparisons are exact.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The peer's JSON form of a log.
std::string ModelOf(const InputLogRecord& log)
{
    // Built by hand without spaces and in a fixed order, because the result is compared character
    // by character with the script's decode output. A round is [matchNumber,seed,endTick,[sides]]
    // and a side is [lastTick,[[tick,word],...]]: a side with last tick 25 and the word 9 at tick
    // 3 becomes [25,[[3,9]]].
    std::string s = "{\"participants\":[";
    // Puts a comma before every element but the first, so an empty list stays [].
    auto sep = [&s](size_t i) { s += i != 0 ? "," : ""; };
    auto num = [&s](int32_t v) { s += std::to_string(v); };
    for (size_t i = 0; i < log.participants.size(); ++i)
    {
        const InputLogParticipant& p = log.participants[i];
        sep(i);
        s += "[";
        num(p.index);
        // The comma operator makes both calls the loop body: the separator first, then the number.
        // The index is already written, so each progress value needs a leading comma.
        for (int32_t v : p.progress)
            s += ",", num(v);
        s += "]";
    }
    s += "],\"rounds\":[";
    for (size_t r = 0; r < log.rounds.size(); ++r)
    {
        const InputLogRound& round = log.rounds[r];
        sep(r);
        s += "[";
        num(round.matchNumber);
        s += ",";
        num(round.seed);
        s += ",";
        num(round.endTick);
        s += ",[";
        for (size_t i = 0; i < round.sides.size(); ++i)
        {
            sep(i);
            s += "[";
            num(round.sides[i].lastTick);
            s += ",[";
            for (size_t c = 0; c < round.sides[i].changes.size(); ++c)
            {
                sep(c);
                s += "[";
                num(round.sides[i].changes[c].tick);
                s += ",";
                num(round.sides[i].changes[c].word);
                s += "]";
            }
            s += "]]";
        }
        s += "]]";
    }
    return s + "]}";
}

// The peer's base64 text of a log, made from the model alone.
std::string PeerEncode(const InputLogRecord& log)
{
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    std::string path = "/tmp/zz-input-log-" + std::to_string(getpid()) + ".json";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before the script opens it.
    std::ofstream(path) << ModelOf(log);
    std::string text = RunPeer("encode '" + path + "'");
    std::remove(path.c_str());
    return text;
}

JsonObjectRef Answer(const std::string& json)
{
    return JsonParser::Parse(FromUtf8(json)).AsObject();
}

// Wraps a log text in the kind of JSON answer a rejoin starts from. side is pasted in as a bare
// JSON number, so a test can tell 1.0 from 1 or 0.999; the default 0 makes "me" the local player.
std::shared_ptr<RunningMatchLog> LogFromAnswer(const std::string& logText, const std::string& side = "0")
{
    JsonObjectRef answer = Answer(R"({"matchId":"m-9","level":1,"side":)" + side +
                                  R"(,"participants":[{"id":"me","name":"Me"},{"id":"them","name":"Them"}],"log":")" +
                                  logText + "\"}");
    return std::make_shared<RunningMatchLog>(RunningMatchInfo(answer.get(), false), answer.get());
}

// Values chosen for the edges of the format: negative numbers, 70000 which needs more than 16
// bits, sides of unequal length, a zero word on the last tick and a second round with no changes
// at all.
InputLogRecord SampleLog()
{
    InputLogRecord log;
    log.participants = {{0, {3, 4, 5}}, {1, {-1, 0, 70000}}};
    // -2147483647 - 1 is the lowest int32_t; it is written as a subtraction because 2147483648
    // does not fit an int before the minus applies.
    InputLogRound r0{0, 123456789, 40, {InputLogSide{40, {{0, 1}, {7, -2147483647 - 1}, {40, 0}}}, InputLogSide{25, {{3, 9}}}}};
    InputLogRound r1{1, -5, 0, {InputLogSide{}, InputLogSide{}}};
    log.rounds = {r0, r1};
    return log;
}

class RunningMatchLogTest : public game_test::GameTestWorld
{
};

TEST_F(RunningMatchLogTest, TheLogTextMatchesPythonsStructAndBase64BothWays)
{
    InputLogRecord log = SampleLog();
    std::string ours = log.ToBase64();
    // The peer writes the same text from the model, and reads ours back to it.
    EXPECT_EQ(PeerEncode(log), ours);
    // Decoding our text in the script as well shows that both sides agree on the meaning of the
    // fields, not just on the bytes.
    EXPECT_EQ(RunPeer("decode '" + ours + "'"), ModelOf(log));

    std::shared_ptr<RunningMatchLog> read = LogFromAnswer(PeerEncode(log));
    ASSERT_TRUE(read->IsValid()) << read->GetError();
    EXPECT_EQ(read->GetLog(), log);
    EXPECT_EQ(read->GetMatchId(), "m-9");
    EXPECT_EQ(read->GetValueA(), 1);
    ASSERT_EQ(read->GetParticipants().size(), 2u);
    // The answer's participant objects hold only id and name; the index is expected to match the
    // place in the list.
    EXPECT_EQ(read->GetParticipants()[1].index, 1);
    EXPECT_EQ(read->GetParticipants()[1].playerName, "Them");
}

TEST_F(RunningMatchLogTest, DefaultsOfAMissingKeyAndTheLocalSideFlag)
{
    JsonObjectRef empty = Answer("{}");
    RunningMatchInfo info(empty.get(), false);
    EXPECT_EQ(info.GetMatchId(), "");
    EXPECT_EQ(info.GetValueB(), -1);
    EXPECT_EQ(info.GetValueD(), -1);
    EXPECT_EQ(info.GetValueC(), 0);
    // No log text decodes to no bytes: no record to read.
    RunningMatchLog none(info, empty.get());
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(none.GetRounds().empty());

    // Only exactly 1.0 makes the second participant the local one.
    for (auto [side, name] : std::vector<std::pair<std::string, std::string>>{
             {"1.0", "them"}, {"1", "them"}, {"0.999", "me"}, {"2", "me"}, {"-1", "me"}, {"0", "me"}})
        EXPECT_EQ(LogFromAnswer("", side)->GetLocalName(), name) << side;
}

TEST_F(RunningMatchLogTest, AnUnreadableLogEndsTheRejoinWithTheSessionError)
{
    std::string good = SampleLog().ToBase64();
    // Valid base64 of a record three bytes short: the text decodes, and the failure has to come
    // from reading the record.
    std::string cut = EncodeBase64([&] {
        std::vector<uint8_t> b = SampleLog().ToBytes();
        b.resize(b.size() - 3);
        return b;
    }());
    // One byte too many must fail too: a record has to use up its bytes exactly.
    std::string trailing = EncodeBase64([&] {
        std::vector<uint8_t> b = SampleLog().ToBytes();
        b.push_back(0);
        return b;
    }());
    // The first two texts break the base64 itself, one with a character outside the alphabet and
    // one with a length that is no longer a multiple of four; the last two break the bytes inside
    // it.
    for (const std::string& text : {std::string("not*base64"), good.substr(0, good.size() - 1), cut, trailing})
    {
        std::shared_ptr<RunningMatchLog> log = LogFromAnswer(text);
        EXPECT_FALSE(log->IsValid()) << text;
        EXPECT_FALSE(log->GetError().empty());
        EXPECT_TRUE(log->GetRounds().empty());

        game_test::RecordingMatchServices services;
        MatchContext::Create();
        MatchContext::SetServices(&services);
        // Starting with an invalid log must report one session error and leave the context as if
        // no match had been started.
        GetMatchContext()->StartRejoin(log);
        EXPECT_EQ(services.sessionErrors.size(), 1u);
        EXPECT_EQ(GetMatchContext()->GetRejoinSource(), nullptr);
        EXPECT_EQ(GetMatchContext()->GetKind(), kMatchNone);
        // services lives only for this pass of the loop, so the context has to let go of it before
        // the closing brace.
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
    }
}

// The replay on a bare driver: two holders, a step that counts.
class RejoinFeedTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        TickCallbacks callbacks;
        // The callbacks are plain lambdas without captures; the fixture reaches them only through
        // this pointer, which the step callback casts back.
        callbacks.context = this;
        callbacks.stepCallback = [](void* self) { ++static_cast<RejoinFeedTest*>(self)->steps; };
        callbacks.presentCallback = [](void*, float) {};
        driver.Bind(callbacks);
        // The local holder is added first and so is holder 0, the one that ApplyInput's words
        // reach once the log is used up.
        driver.AddLocalHolder(0);
        driver.AddRemoteHolder(1);
        // Starts both holders empty; the tests read a tick that nobody wrote as -1, which differs
        // from a recorded 0.
        for (int32_t i = 0; i < 2; ++i)
            driver.GetHolder(i)->ClearBuffer();
    }
    // Sends the log through its text form and back, so the feed tests run on a parsed log just as
    // a real rejoin does.
    void Attach(const InputLogRecord& log)
    {
        source = LogFromAnswer(log.ToBase64());
        ASSERT_TRUE(source->IsValid());
        simulation = std::make_unique<RejoinSimulation>(&driver, source);
        // With the driver's own callbacks handed over, each simulation Step also raises steps.
        simulation->Init(driver.GetCallbacks());
    }
    // Declared before simulation and so destroyed after it: the simulation is given a pointer to
    // this driver.
    TickDriver driver;
    std::shared_ptr<RunningMatchLog> source;
    std::unique_ptr<RejoinSimulation> simulation;
    int steps = 0;
};

// Side 0 has words up to tick 600 and side 1 only up to tick 3, so one list ends long before the
// other. That shows each holder is fed by its own list, while catching up waits for both.
TEST_F(RejoinFeedTest, RecordedWordsTheirGapsExhaustionAndTheRingWrap)
{
    InputLogRecord log;
    log.rounds = {InputLogRound{0, 77, 0,
                                {InputLogSide{600, {{2, 5}, {3, 5}, {512, 9}, {600, 4}}},
                                 InputLogSide{3, {{1, 6}, {2, 8}, {2, 99}}}}}};
    Attach(log);
    EXPECT_EQ(simulation->GetCurrentSeed(), 77);
    InputHolder& a = *driver.GetHolder(0);
    InputHolder& b = *driver.GetHolder(1);
    for (int32_t t = 0; t <= 4; ++t)
        simulation->Step(t);
    EXPECT_EQ(steps, 5);
    // Recorded ticks, and 0 where no change is recorded; the first change of a tick wins.
    EXPECT_EQ(a.GetInput(2), 5);
    // A tick without an entry is fed as 0, not as a repeat of the word before: the 5 of tick 3
    // does not carry over to tick 4.
    EXPECT_EQ(a.GetInput(4), 0);
    EXPECT_EQ(b.GetInput(1), 6);
    EXPECT_EQ(b.GetInput(2), 8);
    EXPECT_EQ(b.GetInput(3), 0);
    // Holder 1's list ended at tick 3: tick 4 is not written for it.
    EXPECT_EQ(b.GetInput(4), -1);
    EXPECT_FALSE(simulation->IsCaughtUp());

    for (int32_t t = 5; t <= 512; ++t)
        simulation->Step(t);
    // 2 x 512 mod 1024: tick 512 took index 0.
    EXPECT_EQ(a.buffer[0], 512);
    EXPECT_EQ(a.buffer[1], 9);
    // Ticks 0 and 512 share a slot, which is now tagged 512. Asking for tick 0 must give "no
    // word", not the 9 of tick 512.
    EXPECT_EQ(a.GetInput(0), -1);

    // Goes one tick beyond the last recorded one, 600, before asking whether the replay has caught
    // up.
    for (int32_t t = 513; t <= 601; ++t)
        simulation->Step(t);
    EXPECT_TRUE(simulation->IsCaughtUp());
    EXPECT_EQ(a.GetInput(600), 4);
    // Live from here: the local word reaches the local holder and stays caught up.
    simulation->ApplyInput(602, 3);
    simulation->Step(602);
    EXPECT_EQ(a.GetInput(602), 3);
    EXPECT_TRUE(simulation->IsCaughtUp());
    // Ticks 0 to 601 are 602 steps and tick 602 is one more: the step callback runs once per tick,
    // both during the replay and after it.
    EXPECT_EQ(steps, 603);
}

TEST_F(RejoinFeedTest, RoundsPastTheLastGiveSeedZeroAndFeedNothing)
{
    InputLogRecord log;
    log.rounds = {InputLogRound{0, 11, 0, {InputLogSide{10, {{0, 1}}}, InputLogSide{10, {}}}}};
    Attach(log);
    simulation->ApplyInput(0, 7);
    simulation->Step(0);
    // Before the log is exhausted the local word does not override it.
    EXPECT_EQ(driver.GetHolder(0)->GetInput(0), 1);
    simulation->AdvanceRound();
    EXPECT_EQ(simulation->GetRoundCount(), 1);
    // The log holds one round, so advancing leaves no current one: the seed falls back to 0 and
    // the inputs to null, while the round count stays that of the log.
    EXPECT_EQ(simulation->GetCurrentSeed(), 0);
    EXPECT_EQ(simulation->GetCurrentInputs(), nullptr);
    simulation->Step(1);
    EXPECT_EQ(driver.GetHolder(0)->GetInput(1), -1);
    // With no round to feed there is no list to use up, so the replay does not count as caught up,
    // though its steps still run.
    EXPECT_FALSE(simulation->IsCaughtUp());
    EXPECT_EQ(steps, 2);
}

TEST_F(RejoinFeedTest, TheWriterRecordsChangesOnlyAndClosesEachRound)
{
    InputLogRecord log;
    InputLogWriter writer(&driver, &log);
    MatchParticipant p0;
    p0.index = 0;
    MatchParticipant p1;
    p1.index = 1;
    writer.Begin({p0, p1});
    // Seeded before StartRound, because the round record takes the seed that is current when the
    // round starts.
    SimRandomSource::Seed(4242);
    writer.StartRound(3);
    // Words per tick for holders 0 and 1; -1 is a tick without a word.
    std::vector<std::pair<int32_t, int32_t>> words = {{-1, 0}, {5, 0}, {5, 2}, {0, -1}, {0, 2}, {7, 0}};
    for (int32_t t = 0; t < static_cast<int32_t>(words.size()); ++t)
    {
        if (words[t].first != -1)
            driver.GetHolder(0)->SetInput(t, words[t].first);
        if (words[t].second != -1)
            driver.GetHolder(1)->SetInput(t, words[t].second);
        writer.OnInput(t);
    }
    writer.EndRound(6);
    ASSERT_EQ(log.participants.size(), 2u);
    EXPECT_EQ(log.participants[1].index, 1);
    ASSERT_EQ(log.rounds.size(), 1u);
    const InputLogRound& r = log.rounds[0];
    EXPECT_EQ(r.matchNumber, 3);
    EXPECT_EQ(r.seed, 4242);
    EXPECT_EQ(r.endTick, 6);
    // Tick 0 has no word and leaves no entry; 5 is noted at tick 1 but not again at tick 2. The
    // final {6, 0} comes from EndRound, not from a word.
    EXPECT_EQ(r.sides[0].changes, (std::vector<InputLogChange>{{1, 5}, {3, 0}, {5, 7}, {6, 0}}));
    // The first word is noted even when it is 0. Tick 3 has no word and does not count as a
    // change, so the 2 at tick 4 equals the last one and is left out. The closing {6, 0} is added
    // although the word is already 0.
    EXPECT_EQ(r.sides[1].changes, (std::vector<InputLogChange>{{0, 0}, {2, 2}, {5, 0}, {6, 0}}));
    EXPECT_EQ(r.sides[0].lastTick, 6);
    // A second round starts from nothing recorded.
    writer.StartRound(4);
    writer.OnInput(5);
    // The 7 is still in the holder from the first round. It is noted again because the new round
    // does not compare with the old one.
    EXPECT_EQ(writer.GetRoundRecord().sides[0].changes, (std::vector<InputLogChange>{{5, 7}}));
}

// Keeps each camera call in order, so the match test can tell how often presets are made and which
// one a round start pushes.
class CameraRecorder : public IMatchPresentation
{
public:
    void CreateCameraPresets(int32_t count) override { created.push_back(count); }
    void PushCameraPreset(int32_t index, bool transition) override { pushed.push_back({index, transition}); }
    void SetViewScaleInverse(float value) override { scales.push_back(value); }
    std::vector<int32_t> created;
    std::vector<std::pair<int32_t, bool>> pushed;
    std::vector<float> scales;
};

// A local match on the 2x3 test battle, then its log replayed as a rejoin.
class RejoinMatchTest : public battle_test::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        BattleFlowHooks::SetMain(&runner);
        MatchContext::Create();
        MatchContext::SetServices(&services);
        SessionManager* m = GetSessionManager();
        m->SetPlayerId("me");
        m->SetProgressStep(20);
        // A two-second round lets a match reach its end well within the 8 s that Run allows.
        DataTableManager::get_Instance()->overrides = DataTableManager::IntMap{{MatchSession::kRoundSecondsKey, 2}};
        // A clock that stands still keeps real time out of both the live and the replayed match.
        LiveMatchSession::realClock = [] { return 5.0f; };
        MatchSession::SetPresentation(nullptr); // the installer keeps the first
        MatchSession::SetPresentation(&cameras);
        InstallMatchSessions();
    }
    void TearDown() override
    {
        // The session goes first, while the services, context and presentation it was started with
        // are still in place. The pointers to fixture members are cleared afterwards, before those
        // members are destroyed.
        Drop();
        SetBattleSessionFactory(nullptr);
        LiveMatchSession::realClock = nullptr;
        LiveMatchSession::onEndSequenceDone = nullptr;
        DataTableManager::get_Instance()->overrides.reset();
        MatchSession::SetPresentation(nullptr);
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
        SessionManager::ResetInstance();
        BattleWorld::TearDown();
    }
    // Fills the session that starting a match left in BattleSession::current, so a match must be
    // started first. Each call builds the same two teams of three, named R0 to R2 and R10 to R12,
    // so a replay starts from the units the live match had.
    MatchSession& Populate()
    {
        session = dynamic_cast<MatchSession*>(BattleSession::current);
        EXPECT_NE(session, nullptr);
        std::vector<Unit*> primaries;
        for (int32_t side = 0; side < 2; ++side)
        {
            Team& team = *session->ownedTeams[side];
            for (int32_t j = 0; j < 3; ++j)
            {
                std::string name = "R";
                name += std::to_string(side * 10 + j);
                Unit* u = MakeMember(name, j == 0 ? 1 : 0);
                team.AddUnit(u);
                UnitRegistry::get_Instance()->Register(u);
            }
            team.SetUp(0);
            team.ResetGauges();
            primaries.push_back(team.GetPrimaryUnit());
        }
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        return *session;
    }
    void Drop()
    {
        // The hook may refer to the session, so it is taken off before the session is deleted.
        runner.perTick = nullptr;
        runner.Clear();
        // Tests drop a session themselves and TearDown does it again; the null check makes the
        // second call harmless.
        if (session != nullptr)
        {
            session->Dispose();
            delete session;
            session = nullptr;
        }
        SimObjectTable::Teardown();
        SimulationGlobals::Destroy();
        delete UnitRegistry::InstanceIfExists();
    }
    // Runs the started session until it reaches mode 4 (or 8 s), the hash
    // per tick; words gets the words the two controllers played per tick.
    std::vector<std::string> Run(std::vector<std::string>& words)
    {
        // The caller's hook is copied, because perTick is replaced next and the new hook still has
        // to call it.
        std::function<void()> inner = runner.perTick;
        runner.perTick = [&, inner]
        {
            if (inner)
                inner();
            // The tick counter has already moved on when the hook runs, so the tick just played is
            // one less. Line i therefore belongs to tick i, which the comparisons by index rely
            // on.
            std::string line = std::to_string(GameTime::GetSimTime().GetTick() - 1);
            TickDriver* d = session->GetTickDriver();
            for (int32_t i = 0; d != nullptr && i < d->GetHolderCount(); ++i)
                if (PlayerController* c = d->GetHolder(i)->GetTarget(); c != nullptr)
                {
                    line += ' ';
                    line += std::to_string(c->GetWord());
                }
            words.push_back(line);
        };
        std::string path = "/tmp/zz-rejoin-hash-" + std::to_string(getpid()) + ".txt";
        EXPECT_TRUE(BattleStateHash::StartRecording(path));
        // At most 480 frames: a match that never ends fails the caller's mode check instead of
        // hanging the test.
        for (int i = 0; i < 60 * 8 && session->GetMode() != 4; ++i)
        {
            Frame(1.0 / 60.0 + 1e-6);
            session->Update();
            runner.Frame(1.0f / 60.0f);
        }
        // Recording is stopped before the file is read back, so that every line is in it.
        BattleStateHash::StopRecording();
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::remove(path.c_str());
        // The wrapping hook writes into the caller's words, so it must not outlive this call.
        runner.perTick = inner;
        return lines;
    }

    game_test::RunningMainHooks runner;
    game_test::RecordingMatchServices services;
    CameraRecorder cameras;
    MatchSession* session = nullptr;
};

TEST_F(RejoinMatchTest, AReplayedLogReproducesTheLiveHashesThenGoesOnLive)
{
    services.randoms = {98765};
    StartBattle(GetMatchContext()->StartLocalMatch());
    MatchSession& live = Populate();
    // The words the server would log: every tick's non-zero word of each slot.
    InputLogRound round;
    round.sides.resize(2);
    // Both slots walk and act: a direction held for a while, a button now and then.
    runner.perTick = [&]
    {
        int32_t t = GameTime::GetSimTime().GetTick() - 1;
        TickDriver* d = live.GetTickDriver();
        for (int32_t i = 0; i < 2; ++i)
            if (int32_t w = d->GetHolder(i)->GetInput(t); w > 0)
                round.sides[i].changes.push_back({t, w});
        if (live.GetMode() != 2)
            return;
        int32_t n = runner.ticks;
        // Slot 0 switches direction every 17 ticks: n = 16 gives bit 3, n = 17 gives bit 2 and n =
        // 34 bit 3 again.
        PlayerInputList::Get(0).AddInput((n / 17) % 2 == 0 ? 1u << 3 : 1u << 2);
        // Slot 1 switches every 23 ticks and adds bit 4 on every ninth. At n = 27, 27 / 23 is 1
        // and gives bit 0, and 27 % 9 is 0, so the word is 1 + 16 = 17.
        PlayerInputList::Get(1).AddInput(((n / 23) % 2 == 0 ? 1u << 2 : 1u << 0) | (n % 9 == 0 ? 1u << 4 : 0u));
    };
    live.Start();
    round.seed = SimRandomSource::GetSeed();
    std::vector<std::string> liveWords;
    std::vector<std::string> liveHashes = Run(liveWords);
    ASSERT_EQ(live.GetMode(), 4);
    int32_t endTick = GameTime::GetSimTime().GetEndTick();
    // The shorter log below is cut at tick 100, which has to fall before the end of the match.
    ASSERT_GT(endTick, 100);
    ASSERT_GE(static_cast<int32_t>(liveHashes.size()), endTick);
    int32_t pressed = static_cast<int32_t>(round.sides[0].changes.size() + round.sides[1].changes.size());
    // Guards against a hollow pass: two matches without input would agree whatever the replay fed.
    ASSERT_GT(pressed, 5);
    runner.perTick = nullptr;
    // The change-only writer saw the same match.
    const InputLogRecord& written = dynamic_cast<LiveMatchSession&>(live).GetInputLog();
    ASSERT_EQ(written.rounds.size(), 1u);
    EXPECT_EQ(written.rounds[0].seed, round.seed);
    // written refers to a log inside the live session, so its checks have to come before this.
    Drop();
    EXPECT_TRUE(cameras.pushed.empty());

    // The first pass replays the whole match; the second stops the log at tick 100 and must carry
    // on as a live match to the end.
    for (int32_t cut : {endTick, 100})
    {
        InputLogRecord log;
        InputLogRound r = round;
        for (InputLogSide& side : r.sides)
        {
            std::erase_if(side.changes, [&](const InputLogChange& c) { return c.tick > cut; });
            // The last tick is set to the cut even if the last non-zero word came earlier; the
            // quiet ticks in between are then part of the log and are fed as 0.
            side.lastTick = cut;
        }
        log.rounds = {r};
        // The script encodes the log, so the replay runs from a text that our own writer had no
        // part in.
        std::shared_ptr<RunningMatchLog> source = LogFromAnswer(PeerEncode(log));
        ASSERT_TRUE(source->IsValid()) << source->GetError();
        GetMatchContext()->StartRejoin(source);
        EXPECT_EQ(GetMatchContext()->GetKind(), kMatchRejoin);
        EXPECT_EQ(GetMatchContext()->GetLocalSide(), 0);
        MatchSession& rejoin = Populate();
        auto* rejoinSession = dynamic_cast<RejoinMatchSession*>(&rejoin);
        ASSERT_NE(rejoinSession, nullptr);
        rejoin.Start();
        std::vector<std::string> words;
        std::vector<std::string> replayed = Run(words);
        EXPECT_EQ(rejoin.GetMode(), 4) << "cut " << cut;
        // Both lists are read up to index cut below, so they need at least cut + 1 lines.
        ASSERT_GT(static_cast<int32_t>(replayed.size()), cut);
        ASSERT_GT(static_cast<int32_t>(words.size()), cut);
        // The cut tick itself is still recorded and must match. For the full log, i < endTick ends
        // the comparison at the last tick the live match is sure to have a line for.
        for (int32_t i = 0; i <= cut && i < endTick; ++i)
        {
            ASSERT_EQ(replayed[i], liveHashes[i]) << "cut " << cut << " tick line " << i;
            // Comparing the words as well as the hashes tells a wrongly fed input from a
            // simulation that drifts on the right input.
            ASSERT_EQ(words[i], liveWords[i]) << "cut " << cut << " tick line " << i;
        }
        if (cut < endTick)
        {
            EXPECT_TRUE(rejoinSession->GetSimulation()->IsCaughtUp());
            // Past the log the controllers play the live (here: no) input.
            EXPECT_NE(words[cut + 5], liveWords[cut + 5]);
            EXPECT_EQ(words[cut + 5], std::to_string(cut + 5) + " 0 0");
        }
        // Every round start restarts the camera rotation at its second preset.
        EXPECT_EQ(cameras.scales.back(), 2.0f);
        EXPECT_EQ(cameras.pushed.back(), (std::pair<int32_t, bool>{1, true}));
        Drop();
    }
    // The presets are made once for the process.
    EXPECT_EQ(cameras.created, (std::vector<int32_t>{CameraPresets::kCount}));
    // One push for each of the two rejoins; the live match made none.
    EXPECT_EQ(cameras.pushed.size(), 2u);
}

} // namespace
