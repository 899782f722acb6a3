/*
 * Checks how battle replays are recorded, stored and read back. Replays hold rounds, rounds hold
 * input tracks, and a track stores only the ticks at which an input changed. One shared sample
 * goes through the binary form, a Python peer and the text form, and its encoded bytes serve as
 * the measure of equality. Further tests cover shared and owned lists, appending reads, the input
 * lookup and a recorder driven past the 16-bit tick range.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/data/DataNodeSerializer.h"
#include "game/data/sim/ReplayRecords.h"
#include "game/network/encoding/MemoryStream.h"

extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_REPLAY_PEER;

namespace zz::game {
namespace {

// A refused write fails the calling test but does not stop it; the bytes written so far are still
// returned.
template <class R> std::vector<uint8_t> Bytes(const R& record) {
    MemoryStream stream;
    GameBinaryWriter writer(stream, false);
    EXPECT_TRUE(record.Write(writer));
    return stream.Bytes();
}

// Turns an exception into false, so callers see one kind of failure for damaged data. The record
// keeps whatever was read before that.
template <class R> bool ReadBytes(R& record, const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    GameBinaryReader reader(stream, false);
    try {
        return record.Read(reader);
    } catch (const std::exception&) {
        return false;
    }
}

// Adds the changes in the order given and does not sort them, so callers list them by rising tick.
ReplayInputTrack Track(std::initializer_list<std::pair<int, int>> changes, uint16_t endTick = 0) {
    ReplayInputTrack t;
    t.set_endTick(endTick);
    for (auto [tick, input] : changes) ReplayInputTrack::AddChange(t, tick, input);
    return t;
}

// Mixes filled and default elements at each level, including a track without changes and a round
// without tracks. The id needs more than 32 bits, and tick 65535 is the largest a 16-bit field can
// hold.
BattleReplayNode Sample() {
    BattleReplayNode r;
    r.set_replayId(-0x123456789A);
    r.set_replayKind(2);
    r.set_versionValue(7);
    ReplayPlayerEntry p;
    p.set_player(1);
    p.set_character1(11);
    p.set_character2(-12);
    p.set_character3(13);
    r.get_players().push_back(p);
    r.get_players().push_back(ReplayPlayerEntry());
    ReplayRound round;
    round.set_roundNumber(3);
    round.set_seed(-99);
    round.set_endTick(600);
    round.get_tracks().push_back(Track({{0, 5}, {10, -1}, {65535, 0}}, 65535));
    round.get_tracks().push_back(Track({}));
    r.get_rounds().push_back(round);
    r.get_rounds().push_back(ReplayRound());
    return r;
}

TEST(ReplayRecords, SizesMatchTheirEncodings) {
    BattleReplay empty;
    EXPECT_EQ(empty.GetSize(), 20);
    EXPECT_EQ(Bytes(empty).size(), 20u);
    ReplayInputTrack three = Track({{1, 1}, {2, 2}, {3, 3}});
    // A change takes 2 + 4 = 6 bytes, and the track adds 4 for its end tick and count: 4 + 3 * 6 =
    // 22. Two such tracks and 14 bytes of the round's own make 58.
    EXPECT_EQ(three.GetSize(), 22);
    EXPECT_EQ(Bytes(three).size(), 22u);
    ReplayRound round;
    round.get_tracks().push_back(three);
    round.get_tracks().push_back(three);
    EXPECT_EQ(round.GetSize(), 58);
    EXPECT_EQ(Bytes(round).size(), 58u);
    BattleReplayNode sample = Sample();
    EXPECT_EQ(static_cast<size_t>(sample.GetSize()), Bytes(sample).size());
}

// Python reads each record, encodes it again and prints it; both encodings
// agree byte for byte and the game reads Python's bytes back.
TEST(ReplayRecords, PythonPeerRoundTripsAllFive) {
    BattleReplayNode sample = Sample();
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value has
    // no direct literal.
    ReplayInputChange change(65535, -2147483647 - 1);
    struct Case {
        const char* kind;
        std::vector<uint8_t> bytes;
        std::string dump;
    };
    std::vector<Case> cases = {
        {"change", Bytes(change), "[65535,-2147483648]"},
        {"player", Bytes(sample.get_players()[0]), "[1,11,-12,13]"},
        {"track", Bytes(sample.get_rounds()[0].get_tracks()[0]), "[65535,[[0,5],[10,-1],[65535,0]]]"},
        {"round", Bytes(sample.get_rounds()[0]), "[3,-99,600,[[65535,[[0,5],[10,-1],[65535,0]]],[0,[]]]]"},
        {"replay", Bytes(sample),
         "[-78187493530,2,7,[[1,11,-12,13],[0,0,0,0]],[[3,-99,600,[[65535,[[0,5],[10,-1],[65535,0]]],[0,[]]]],[0,0,0,[]]]]"},
    };
    const auto dir = std::filesystem::temp_directory_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The process id keeps test processes that run at the same time apart. Cases share the
        // names, which works because both files are removed after each one.
        const auto in = dir / ("zz_replay_in_" + std::to_string(::getpid())), out = dir / ("zz_replay_out_" + std::to_string(::getpid()));
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the peer opens it.
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        std::string command = std::string(ZZ_PYTHON3) + " " + ZZ_REPLAY_PEER + " " + c.kind + " " + in.string() + " " + out.string();
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string dump;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) dump.append(buffer, n);
        // Waits for the peer to exit, so its output file is finished before it is read below.
        ASSERT_EQ(::pclose(pipe), 0) << dump;
        EXPECT_EQ(dump, c.dump + "\n");
        std::ifstream back(out, std::ios::binary);
        std::vector<uint8_t> python((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
        EXPECT_EQ(python, c.bytes);
        std::filesystem::remove(in);
        std::filesystem::remove(out);
    }
    BattleReplay read;
    // The last case must stay the whole replay. Its bytes came from the node form and are read
    // here into the plain form, so both share one encoding.
    ASSERT_TRUE(ReadBytes(read, cases.back().bytes));
    EXPECT_EQ(Bytes(read), cases.back().bytes);
}

// A plain copy and CopyFrom share the list of changes, while the node form gets its own elements.
// After the edits to source, own still has one change with input 1.
TEST(ReplayRecords, CopiesShareListsAndNodeTracksOwnTheirs) {
    ReplayInputTrack source = Track({{1, 1}});
    ReplayInputTrack copy(source);
    ReplayInputTrackNode own(source);
    ReplayInputTrack::AddChange(source, 2, 2);
    source.get_changes()[0].set_input(9);
    EXPECT_EQ(copy.get_changes().size(), 2u); // the same list
    EXPECT_EQ(own.get_changes().size(), 1u);
    EXPECT_EQ(own.get_changes()[0].get_input(), 1);
    ReplayInputTrack other;
    other.CopyFrom(source);
    EXPECT_EQ(&other.get_changes()[0], &source.get_changes()[0]);
}

// The count in the data is compared with the number of changes already held: 3 against 2 is
// accepted, 1 against 5 is refused. To replace a track, read into a fresh one. Plain fields such
// as the end tick are overwritten.
TEST(ReplayRecords, ListReadsAppendAndRefuseASmallerCount) {
    ReplayInputTrack held = Track({{1, 1}, {2, 2}});
    ASSERT_TRUE(ReadBytes(held, Bytes(Track({{5, 5}, {6, 6}, {7, 7}}, 9))));
    ASSERT_EQ(held.get_changes().size(), 5u); // appended after the two held
    EXPECT_EQ(held.get_changes()[2].get_tick(), 5);
    EXPECT_EQ(held.get_endTick(), 9);
    // A count below the held number: false, the list unchanged.
    EXPECT_FALSE(ReadBytes(held, Bytes(Track({{8, 8}}))));
    EXPECT_EQ(held.get_changes().size(), 5u);
    // A cut read stops; what was read before stays.
    std::vector<uint8_t> cut = Bytes(Track({{1, 1}, {2, 2}}));
    // Removes the last byte of the second change, so the data ends in the middle of its input.
    cut.resize(cut.size() - 1);
    ReplayInputTrack fresh;
    EXPECT_FALSE(ReadBytes(fresh, cut));
}

TEST(ReplayRecords, NodeFormsRoundTripThroughTheTextForm) {
    BattleReplayNode sample = Sample();
    JsonDataNodeSerializer writer;
    Text text = writer.ToText(sample, u"replay", false);
    BattleReplayNode back;
    JsonDataNodeSerializer reader;
    reader.FromText(text, back, u"replay");
    EXPECT_EQ(Bytes(back), Bytes(sample));

    DataNode bare;
    // Only the kind is present in this node. FromNode empties lists that the node lacks, so the
    // player added beforehand is gone, unlike the binary read of a track, which appends.
    DataNode::SetValue(bare, replaykeys::replayKindKey, int32_t{4});
    BattleReplayNode partial;
    partial.get_players().push_back(ReplayPlayerEntry());
    partial.FromNode(&bare);
    EXPECT_EQ(partial.get_replayKind(), 4);
    EXPECT_TRUE(partial.get_players().empty());
    EXPECT_TRUE(partial.get_rounds().empty());
    EXPECT_THROW(partial.FromNode(nullptr), NullReferenceError);
}

// Before the first change the input is 0. Of two changes at tick 20 the later one wins, giving 3,
// and the last change holds for ticks beyond it, such as 70000.
TEST(ReplayRecords, InputAtTakesTheLastChangeAtOrBefore) {
    ReplayInputTrack t = Track({{10, 1}, {20, 2}, {20, 3}, {65535, 0}});
    struct Case { int32_t tick, input; };
    for (Case c : std::vector<Case>{{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 3}, {65534, 3}, {65535, 0}, {70000, 0}})
        EXPECT_EQ(ReplayInputTrack::InputAt(t, c.tick), c.input) << c.tick;
    EXPECT_EQ(ReplayInputTrack::InputAt(ReplayInputTrack(), 5), 0);
}

TEST(ReplayRecords, TheRecorderEndsARoundThatOutgrowsSixteenBitTicks) {
    // Static because the lambda captures nothing, and set to 0 separately so that a repeated run
    // in the same process starts afresh.
    static int warnings = 0;
    warnings = 0;
    ReplayRecorder::s_Warn = [](const char*) { ++warnings; };
    ReplayRecorder r;
    // An entry has room for three characters: the fourth, 13, is dropped, and the second player's
    // unfilled places stay 0.
    r.BeginBattle({{1, {10, 11, 12, 13}}, {2, {20}}}, 5);
    r.BeginRound(1, 77, 2);
    r.RecordTick(0, {3, -1});
    // Each call gives one input per track, and only a difference is stored: the first track's
    // repeated 3 adds nothing, while the second goes from -1 to 4.
    r.RecordTick(1, {3, 4});
    r.RecordTick(65535, {6, 4});
    // 65536 does not fit in 16 bits, so the round ends at 65535 with one warning. The later tick
    // and EndRound(80000) change nothing more.
    r.RecordTick(65536, {7, 7});
    r.RecordTick(70000, {8, 8});
    r.EndRound(80000);
    // The hook is static and would otherwise stay in place for later tests.
    ReplayRecorder::s_Warn = nullptr;
    EXPECT_EQ(warnings, 1);
    const BattleReplay& replay = r.get_Replay();
    EXPECT_EQ(replay.get_players()[0].get_character3(), 12);
    EXPECT_EQ(replay.get_players()[1].get_character2(), 0);
    ASSERT_EQ(replay.get_rounds().size(), 1u);
    const ReplayRound& round = replay.get_rounds()[0];
    EXPECT_EQ(round.get_seed(), 77);
    EXPECT_EQ(round.get_endTick(), 65535);
    const ReplayInputTrack& first = round.get_tracks()[0];
    EXPECT_EQ(first.get_changes().size(), 3u); // 3 at 0, 6 at 65535, the closing 0
    EXPECT_EQ(ReplayInputTrack::InputAt(first, 65534), 3);
    // The 6 and the closing 0 share tick 65535, and the later entry wins.
    EXPECT_EQ(ReplayInputTrack::InputAt(first, 65535), 0);
    EXPECT_EQ(ReplayInputTrack::InputAt(round.get_tracks()[1], 2), 4);
    // Ticks may repeat but must never go back.
    for (const ReplayInputTrack& t : round.get_tracks())
        for (size_t i = 1; i < t.get_changes().size(); ++i) EXPECT_LE(t.get_changes()[i - 1].get_tick(), t.get_changes()[i].get_tick());
}

} // namespace
} // namespace zz::game
