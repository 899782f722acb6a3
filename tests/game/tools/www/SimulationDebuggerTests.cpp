// The simulation recorder: capture rules, comparisons, the reports End
// writes, and the archive it uploads, opened by Python's zipfile on our
// loopback server.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "game/data/TextUtf.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/TickDriver.h"
#include "game/simulation/kernel/SimRandom.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/network/web/WwwRequest.h"
#include "game/tools/SimulationDebugger.h"
#include "tests/support/http/LocalHttpServer.h"

namespace
{
using namespace zz::game;
using SD = SimulationDebugger;

// Lets the tests track plain strings as units: the recorder hands each tracked pointer back to
// Capture, which copies the string into the snapshot's name and fills the rest with fixed values.
class FakeProbe : public ISimUnitProbe
{
public:
    UnitSnapshot Capture(SimUnit unit) override
    {
        UnitSnapshot s;
        // The cast holds only because the tests pass AddUnit the address of a std::string; a
        // pointer to another type would be read as a string here.
        s.name = *static_cast<const std::string*>(unit);
        s.abilityText = "skills";
        s.position = FixedVector3::FromRaw(100, 200, 300);
        return s;
    }
};

// A file that can't be opened reads as empty text, so a search in a missing report fails its
// expectation instead of throwing.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The recorder's state is static and outlives each test, so SetUp points it at this fixture's
// folder, server, probe and warning list, and TearDown takes those pointers back before the
// members are destroyed.
class SimulationDebuggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart; tests in one process
        // share the name, which is why TearDown removes the folder.
        folder = std::filesystem::temp_directory_path() / ("zz-simdebug-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        SD::Reset();
        SD::reportFolder = folder.string();
        SD::uploadUrl = server.URL("/simreport");
        SD::SetProbe(&probe);
        SD::warningSink = [this](const std::string& w) { warnings.push_back(w); };
        SetWebLogSink([](const std::string&) {});
        GameTime::GetSimTime().tick = 0;
    }
    void TearDown() override
    {
        // Requests still under way are dropped first, while the server they talk to still exists.
        WwwRequest::AbortAll();
        SD::Reset();
        SD::SetProbe(nullptr);
        SD::warningSink = nullptr;
        SetWebLogSink(nullptr);
        GameTime::GetSimTime().tick = 0;
        std::filesystem::remove_all(folder);
    }
    // Sets the clock before recording because the recorder takes its tick from there; a test can
    // so repeat a tick, skip ahead or go back.
    void RecordAt(int32_t tick)
    {
        GameTime::GetSimTime().tick = tick;
        SD::RecordTick();
    }
    // Polls the server's list of received archives until it has at least this many lines. After 20
    // seconds it returns the last text it got, so the caller's expectation shows what did arrive.
    std::string Uploads(size_t lines)
    {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            // No game loop runs in a test, so the requests advance only when the coroutine host is
            // updated here.
            CoroutineHost::Instance().Update();
            // The list is asked for only when no request is active, so an upload that End started
            // is finished before its line is looked for.
            if (WwwRequest::ActiveCount() == 0)
            {
                auto request = WwwRequest::Create();
                request->url = server.URL("/uploads");
                bool got = false;
                // The callback writes to two locals by reference, so the loop below must not be
                // left before it has run.
                WwwRequest::Send<WwwTextResponse>(
                    request, [&](WwwStatus, WwwTextResponse& r) { text = ToUtf8(r.text), got = true; }, nullptr);
                while (!got)
                {
                    CoroutineHost::Instance().Update();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
                    return text;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return text;
    }

    // Static, so it can be called while the fixture's members are still being built. mkdtemp
    // replaces the X letters in place, hence a writable array rather than a pointer to a literal.
    static std::string Scratch()
    {
        char templ[] = "/tmp/zz-tools-sim-XXXXXX";
        const char* dir = mkdtemp(templ);
        return dir ? dir : "/tmp";
    }

    // Built with the fixture, before SetUp asks it for the upload URL.
    LocalHttpServer server{Scratch(), false, ZZ_TOOLS_TEST_SERVER, false};
    std::filesystem::path folder;
    FakeProbe probe;
    std::vector<std::string> warnings;
    std::string hero = "hero";
};

TEST_F(SimulationDebuggerTest, EachTickIsCapturedOnceInRisingOrder)
{
    if (!kSimulationDebugger)
        GTEST_SKIP() << "built without the recorder";
    SD::AddUnit(&hero);
    // Tracking does not drop duplicates: each frame then holds two states for the one unit, as
    // checked below.
    SD::AddUnit(&hero); // tracked twice
    SD::Begin("run", 1, 2);
    // Tick 0 gives no frame, even while recording.
    RecordAt(0);
    EXPECT_TRUE(SD::frames.empty());
    for (int i = 0; i < 10; ++i)
        RecordAt(5);
    // Of ten calls at tick 5 one frame stays, 6 is newer and adds a second, and 4 is behind the
    // last tick and is dropped: two frames, with the last tick at 6.
    RecordAt(6);
    RecordAt(4);
    ASSERT_EQ(SD::frames.size(), 2u);
    EXPECT_EQ(SD::frames.at(5).unitStates.size(), 2u);
    EXPECT_EQ(SD::lastTick, 6);

    SD::Begin("other", 7, 8); // while recording: nothing
    EXPECT_EQ(SD::label, "run");
    EXPECT_EQ(SD::frames.size(), 2u);

    // The map key keeps the whole tick, while the frame's own field keeps the low 16 bits: 70000 -
    // 65536 = 4464, and the report prints that field.
    RecordAt(70000);
    EXPECT_EQ(SD::frames.at(70000).tick, 70000 & 0xFFFF);
    const std::string report = SD::BuildReport(0, -1, -1, nullptr, nullptr, false);
    EXPECT_NE(report.find("tick " + std::to_string(70000 & 0xFFFF) + " "), std::string::npos);
    EXPECT_EQ(report.find("tick 5 "), std::string::npos); // ticks up to 480 are not dumped

    // A line for a tick never captured prints its lines, then its header alone.
    SD::LogAt(600, "marker");
    const std::string withLog = SD::BuildReport(0, -1, -1, nullptr, nullptr, false);
    EXPECT_NE(withLog.find("tick 600 rnd 0 paused 000 | marker\ntick 600 rnd 0 paused 000\n"), std::string::npos);
}

// Each driven tick advances the simulation clock by one.
class CountingSimulation : public ISimulation
{
public:
    void Init(const TickCallbacks&) override {}
    void Step(int32_t) override { GameTime::GetSimTime().tick += 1; }
    void ApplyInput(int32_t, int32_t) override {}
};

TEST_F(SimulationDebuggerTest, TheBattleLoopRecordsEachBattleOnlyWhenAsked)
{
    if (!kSimulationDebugger)
        GTEST_SKIP() << "built without the recorder";
    // Seeded before the driver starts, because the seed is part of the report's name, checked at
    // the end as 77.
    SimRandomSource::Seed(77);
    // The battle without recording goes first: the list of written files is static, and the check
    // in the loop wants it empty for that battle.
    for (bool asked : {false, true})
    {
        SCOPED_TRACE(asked);
        SD::recordBattles = asked;
        GameTime::GetSimTime().tick = 0;
        CountingSimulation simulation;
        TickDriver driver;
        driver.AddLocalHolder(1);
        driver.AttachSimulation(&simulation);
        driver.Start();
        EXPECT_EQ(SD::recording, asked);
        for (int32_t t = 0; t < 3; ++t)
            driver.ApplyAndStep(t, 0);
        // A frame after each tick, under the tick it leads into.
        EXPECT_EQ(SD::frames.size(), asked ? 3u : 0u);
        if (asked)
        {
            // Stepping ticks 0, 1 and 2 leaves the clock at 1, 2 and 3, so the newest frame has
            // key 3.
            EXPECT_EQ(SD::frames.rbegin()->first, 3);
        }
        driver.Dispose(); // stops the driver, which ends the recording
        EXPECT_FALSE(SD::recording);
        EXPECT_EQ(SD::writtenFiles.empty(), !asked);
    }
    ASSERT_FALSE(SD::writtenFiles.empty());
    const std::string name = std::filesystem::path(SD::writtenFiles.back()).filename().string();
    // A search backwards from position 0 can match only at the start, so this tests the prefix;
    // the rest of the name is left open.
    EXPECT_EQ(name.rfind("Battle_1_77_", 0), 0u) << name;
    SD::recordBattles = false;
}

TEST_F(SimulationDebuggerTest, AFailedCheckStopsTheCaptureAndNamesTheFiles)
{
    if (!kSimulationDebugger)
        GTEST_SKIP() << "built without the recorder";
    SD::AddUnit(&hero);
    SD::Begin("diverged", 3, 4);
    RecordAt(500);
    // Equal values leave the mismatch flag down.
    SD::Check(MismatchKind::Counter, 5, 5);
    EXPECT_FALSE(SD::mismatch);
    // One raw unit in the last component is enough to fail.
    SD::CheckVector(MismatchKind::Position, FixedVector3::FromRaw(1, 2, 3), FixedVector3::FromRaw(1, 2, 4));
    SD::Check(MismatchKind::Facing, int64_t{1}, int64_t{2});
    EXPECT_TRUE(SD::mismatch);
    // Each failed check adds its bit, so the later Facing failure does not replace Position.
    EXPECT_EQ(SD::mismatchMask, uint32_t(MismatchKind::Position) | uint32_t(MismatchKind::Facing));
    RecordAt(501);
    // Tick 501 is newer than 500 and would be captured but for the mismatch; the record stays at
    // the ticks up to it.
    EXPECT_EQ(SD::frames.count(501), 0u);

    // The mismatch and the last tick travel through the game's binary streams.
    MemoryStream stream(64);
    GameBinaryWriter writer(stream);
    SD::Write(writer);
    // Both values are overwritten and the stream is rewound, so what is checked below can only
    // come from Read.
    SD::mismatch = false;
    SD::lastTick = 0;
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    SD::Read(reader);
    EXPECT_TRUE(SD::mismatch);
    EXPECT_EQ(SD::lastTick, 500);
    // The clock still stands at 501 from the refused capture, so the trace line carries 501
    // although the last frame is 500.
    SD::Trace("trace line");

    SD::End();
    // The first file is the report and the second the trace; both names carry the failed checks.
    ASSERT_EQ(SD::writtenFiles.size(), 2u);
    EXPECT_NE(SD::writtenFiles[0], SD::writtenFiles[1]);
    for (const std::string& path : SD::writtenFiles)
    {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_NE(path.find("Position+Facing"), std::string::npos) << path;
    }
    // The report ends at the last captured tick, so the diverging frame is in it.
    const std::string report = Read(SD::writtenFiles[0]);
    EXPECT_NE(report.find("mismatch Position|Facing"), std::string::npos);
    EXPECT_NE(report.find("tick 500 rnd"), std::string::npos);
    EXPECT_NE(Read(SD::writtenFiles[1]).find("trace line @501"), std::string::npos);
    EXPECT_TRUE(SD::traceLines.empty());

    ASSERT_EQ(SD::packedArchives.size(), 1u);
    if (kSimulationReportUpload)
    {
        const std::string uploads = Uploads(1);
        const std::string& name = SD::packedArchives[0].first;
        // The server's line begins with the archive's name, its entry's name and the compression,
        // so the one entry is the archive's name with .txt added.
        EXPECT_EQ(uploads.rfind(name + " " + name + ".txt deflate ", 0), 0u) << uploads;
        EXPECT_NE(uploads.find(" label diverged\n"), std::string::npos) << uploads;
    }
}

TEST_F(SimulationDebuggerTest, TheSecondaryRecordAddsAReportAndAnArchive)
{
    if (!kSimulationDebugger)
        GTEST_SKIP() << "built without the recorder";
    SD::End(); // nothing runs: nothing written
    EXPECT_TRUE(SD::writtenFiles.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    SD::Begin("both", 1, 1);
    SD::useSecondary = true;
    RecordAt(10);
    // With the flag up a tick goes to the secondary frames instead of the main ones, not to both.
    EXPECT_EQ(SD::secondaryFrames.size(), 1u);
    EXPECT_TRUE(SD::frames.empty());
    SD::End();
    EXPECT_EQ(SD::writtenFiles.size(), 3u);
    // A set drops repeats, so a size of three proves that no report overwrote another.
    EXPECT_EQ(std::set<std::string>(SD::writtenFiles.begin(), SD::writtenFiles.end()).size(), 3u);
    ASSERT_EQ(SD::packedArchives.size(), 2u);
    EXPECT_NE(Read(SD::writtenFiles[0]).find("secondary frames\ntick 10 rnd"), std::string::npos);
    if (kSimulationReportUpload)
    {
        const std::string uploads = Uploads(2);
        // One line for each of the two archives.
        EXPECT_EQ(std::count(uploads.begin(), uploads.end(), '\n'), 2) << uploads;
        EXPECT_EQ(uploads.find("bad archive"), std::string::npos) << uploads;
        EXPECT_TRUE(static_cast<bool>(SD::uploadCallback)); // kept for later uploads
    }
}

TEST(SimulationDebuggerEntryId, LowBitsOfTheTableIdOrMinusOneForAnEmptySlot)
{
    struct Entry : ISimSlotEntry
    {
        int32_t id;
        explicit Entry(int32_t v) : id(v) {}
        int32_t GetTableId() const override { return id; }
    };
    const Entry a(7), b(0x12345), c(0xFFFF);
    const SimSlotHolder holder{{&a, nullptr, &b, &c}};
    const struct
    {
        int32_t index;
        // The id is cut to 16 bits and read as signed: 0x12345 gives 0x2345, and 0xFFFF gives -1,
        // the same answer as the empty slot at index 1.
        int16_t id;
    } cases[] = {{0, 7}, {1, -1}, {2, 0x2345}, {3, -1}};
    for (const auto& k : cases)
        EXPECT_EQ(SD::GetEntryId(holder, k.index), k.id) << k.index;
    // The slots are 0 to 3; an index outside them throws, unlike an empty slot, which answers -1.
    EXPECT_THROW(SD::GetEntryId(holder, 4), std::out_of_range);
    EXPECT_THROW(SD::GetEntryId(holder, -1), std::out_of_range);
}
} // namespace
