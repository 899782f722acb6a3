/*
 * Drives the table of simulation objects through its life, its ring of per-tick snapshots and the
 * step image that a save can take over. The table is one global: test objects register themselves
 * in their constructors, usually inside a StartServices hook that Init calls, and Teardown empties
 * it. The objects count their reads and writes, so a test can tell whether the table asked them or
 * reused stored bytes. Warnings and crash records land in recorders that the tests compare. Hooks
 * outlive a teardown, so a test that adds one takes it off before its context goes away.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"
#include "game/simulation/SimObjectTable.h"
#include "tests/support/game/RecordingCrashReporter.h"

using namespace zz::game;

namespace
{

// A global because the sink receives only the message and has no context to reach a test through.
// The fixture empties it before each test.
std::vector<std::string> g_Warnings;
void RecordWarning(TextView message)
{
    g_Warnings.emplace_back(message.begin(), message.end());
}

// An object whose state is a counted run of bytes, written in place.
class BlobObject : public ISimObject
{
public:
    explicit BlobObject(size_t size = 4, bool skip = false) : bytes(size), skip_(skip)
    {
        // Runs in the constructor body, after bytes and skip_ are set, so the table is handed an
        // object that is ready to be asked. The id is -1 when the table refuses it.
        id = SimObjectTable::Register(this);
    }
    // Also runs for an object that was refused, or whose table has since been torn down, so
    // Unregister has to accept an object it does not hold.
    ~BlobObject() override { SimObjectTable::Unregister(this); }
    int16_t get_SimId() const override { return id; }
    bool get_SkipSnapshot() const override { return skip_; }
    void WriteState(GameBinaryWriter& w) override
    {
        ++writes;
        // The length goes first as an int16, so the state can hold at most 32767 bytes; {7} is
        // written as 1, 0, 7.
        w.WriteInt16(static_cast<int16_t>(bytes.size()));
        for (uint8_t b : bytes)
            w.WriteRaw(b);
    }
    void ReadState(GameBinaryReader& r) override
    {
        ++reads;
        int16_t n = r.ReadInt16();
        // Resizes before any byte is read, so a read that fails later leaves this object already
        // changed. Undoing that is up to the table.
        bytes.resize(static_cast<size_t>(n));
        for (uint8_t& b : bytes)
            r.ReadRaw(b);
    }
    void OnWorldTeardown() override { ++teardowns; }

    int16_t id = -1;
    std::vector<uint8_t> bytes;
    // Let a test prove that a skipped object was left alone, or that a save did not ask the
    // objects.
    int writes = 0, reads = 0, teardowns = 0;

private:
    bool skip_;
};

class SimObjectTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        previousSink = SetWarningSink(&RecordWarning);
        g_Warnings.clear();
        // Objects, names or streams left by an earlier test would shift the ids and counts this
        // one expects.
        SimObjectTable::Teardown();
    }
    void TearDown() override
    {
        // Comes before the old sink is put back, so a warning raised by the teardown still goes to
        // the recorder.
        SimObjectTable::Teardown();
        SimObjectTable::SetRootFactory(nullptr);
        SetWarningSink(previousSink);
    }
    WarningSink previousSink = nullptr;
    game_test::RecordingCrashReporter crash;
};

// Objects created by a StartServices hook register in state 3.
std::vector<std::unique_ptr<BlobObject>>* g_Made = nullptr;
// MakeObjects reads these when Init runs its hook, so a test sets them, and points g_Made at a
// live vector, before it calls Init.
size_t g_MakeCount = 0;
size_t g_MakeSize = 4;
void MakeObjects(void*)
{
    for (size_t i = 0; i < g_MakeCount; ++i)
        g_Made->push_back(std::make_unique<BlobObject>(g_MakeSize));
}

struct HookLog
{
    std::vector<std::string> calls;
};
// Each N is a function with its own address, so hooks can be added and removed separately. Note<3>
// called in state 3 logs "3@3".
template <int N> void Note(void* context)
{
    static_cast<HookLog*>(context)->calls.push_back(std::to_string(N) + "@" +
                                                    std::to_string(static_cast<int>(SimObjectTable::GetState())));
}

} // namespace

TEST_F(SimObjectTableTest, InitRunsTheHooksInOrderThroughStatesTwoToFive)
{
    HookLog log;
    SimObjectTable::AddHook(SimHookStage::ResetServices, &Note<1>, &log);
    SimObjectTable::AddHook(SimHookStage::ResetServices, &Note<2>, &log);
    SimObjectTable::AddHook(SimHookStage::StartServices, &Note<3>, &log);
    SimObjectTable::AddHook(SimHookStage::StartStatics, &Note<4>, &log);
    SimObjectTable::AddHook(SimHookStage::StopServices, &Note<5>, &log);
    SimObjectTable::Init();
    EXPECT_EQ(SimObjectTable::GetState(), SimWorldState::Running);
    SimObjectTable::Teardown();
    EXPECT_EQ(SimObjectTable::GetState(), SimWorldState::Idle);
    // The two ResetServices hooks share state 2 and keep the order they were added in. The
    // StopServices hook does not run in Init but waits for Teardown, in state 7.
    std::vector<std::string> expected{"1@2", "2@2", "3@3", "4@4", "5@7"};
    EXPECT_EQ(log.calls, expected);
    // Tries each stage with each hook, pairs that were never added included, so that nothing still
    // points at log when it goes out of scope.
    for (SimHookStage s : {SimHookStage::ResetServices, SimHookStage::StartServices, SimHookStage::StartStatics,
                           SimHookStage::StopServices})
        for (auto h : {&Note<1>, &Note<2>, &Note<3>, &Note<4>, &Note<5>})
            SimObjectTable::RemoveHook(s, h, &log);
}

TEST_F(SimObjectTableTest, RegistersOnlyWhileRegisteringAndIdsRestartAfterTeardown)
{
    std::vector<std::unique_ptr<BlobObject>> made;
    g_Made = &made;
    g_MakeCount = 2;
    SimObjectTable::AddHook(SimHookStage::StartServices, &MakeObjects);
    SimObjectTable::Init();
    ASSERT_NE(SimObjectTable::GetRoot(), nullptr);
    // The root registers before the hook's objects and takes id 0, so they get 1 and 2 and the
    // count is 3.
    EXPECT_EQ(SimObjectTable::GetRoot()->get_SimId(), 0);
    EXPECT_EQ(made[0]->id, 1);
    EXPECT_EQ(made[1]->id, 2);
    // Running: refused, count unchanged.
    BlobObject late;
    EXPECT_EQ(late.id, -1);
    EXPECT_EQ(SimObjectTable::GetCount(), 3);
    EXPECT_TRUE(SimObjectTable::IsRunning());
    EXPECT_FALSE(SimObjectTable::CanRegister());

    SimObjectTable::Teardown();
    EXPECT_EQ(made[0]->teardowns, 1);
    // The streams go with the table: after a teardown there is no stream at all, not an empty one.
    EXPECT_EQ(SimObjectTable::SnapshotStream(0), nullptr);
    // The hook is still in place and appends, so the old objects have to go first; otherwise
    // made[0] would still be one from the first run.
    made.clear();
    SimObjectTable::Init();
    EXPECT_EQ(SimObjectTable::GetRoot()->get_SimId(), 0);
    EXPECT_EQ(made[0]->id, 1);
    SimObjectTable::Teardown();
    made.clear();
    SimObjectTable::RemoveHook(SimHookStage::StartServices, &MakeObjects);
    // Marking the table prepared opens registration without a call to Init.
    SimObjectTable::MarkPrepared();
    EXPECT_TRUE(SimObjectTable::CanRegister());
}

TEST_F(SimObjectTableTest, TheFullTableReportsOnceAndRefusesMore)
{
    std::vector<std::unique_ptr<BlobObject>> made;
    g_Made = &made;
    g_MakeCount = 180; // with the root: 181 registrations
    SimObjectTable::AddHook(SimHookStage::StartServices, &MakeObjects);
    SimObjectTable::Init();
    // Taken off right after its one use, because g_Made points at a local vector that dies with
    // this test.
    SimObjectTable::RemoveHook(SimHookStage::StartServices, &MakeObjects);
    // The root counts towards the 180 places, so ids run from 0 to 179 and made[178] takes the
    // last one.
    EXPECT_EQ(SimObjectTable::GetCount(), 180);
    EXPECT_EQ(made[178]->id, 179); // the 180th registration stands
    EXPECT_EQ(made[179]->id, -1);  // the 181st stores nothing
    // The first record names the limit, the second the refused registration.
    ASSERT_EQ(crash.records.size(), 2u);
    EXPECT_NE(crash.records[0].find("180"), std::string::npos);
    EXPECT_NE(crash.records[1].find("refused"), std::string::npos);
    SimObjectTable::LogCount();
    ASSERT_EQ(crash.keys.size(), 1u);
    EXPECT_EQ(crash.keys[0], "sim_object_count=180");
    SimObjectTable::Teardown();
}

TEST_F(SimObjectTableTest, RingSlotsAndRefusedTicks)
{
    // Ticks 1 and 601 share slot 1, so a save of tick 601 replaces what tick 1 left there.
    EXPECT_EQ(SimObjectTable::SlotOf(601), SimObjectTable::SlotOf(1));
    EXPECT_EQ(SimObjectTable::SlotOf(600), 0);
    EXPECT_FALSE(SimObjectTable::SaveSnapshot(5)); // no streams before Init
    SimObjectTable::Init();
    EXPECT_TRUE(SimObjectTable::SaveSnapshot(601));
    EXPECT_EQ(SimObjectTable::GetLastSlot(), 1);
    // Cleared so that the count below covers only the two negative ticks. -600 leaves a remainder
    // of 0 against 600, so the refusal has to come from the sign, not from the slot.
    g_Warnings.clear();
    EXPECT_FALSE(SimObjectTable::SaveSnapshot(-1));
    EXPECT_FALSE(SimObjectTable::LoadSnapshot(-600));
    EXPECT_EQ(g_Warnings.size(), 2u);
    EXPECT_EQ(SimObjectTable::SnapshotStream(0)->Length(), SimObjectTable::kSnapshotBytes);
    // Once marked as stopping, the table turns down a save even for a valid tick.
    SimObjectTable::MarkStopping();
    EXPECT_FALSE(SimObjectTable::TrySaveSnapshot(3));
    SimObjectTable::Teardown();
}

TEST_F(SimObjectTableTest, SkippedObjectsAreNeitherWrittenNorReadAndOthersKeepOrder)
{
    std::vector<std::unique_ptr<BlobObject>> made;
    struct Ctx
    {
        std::vector<std::unique_ptr<BlobObject>>* made;
    } ctx{&made};
    // A lambda without captures converts to the plain hook type, so the vector has to reach it
    // through the context pointer. The same make and &ctx are needed again to remove it.
    SimObjectTable::Hook make = [](void* c)
    {
        auto* m = static_cast<Ctx*>(c)->made;
        m->push_back(std::make_unique<BlobObject>(1));
        m->push_back(std::make_unique<BlobObject>(2, true));
        m->push_back(std::make_unique<BlobObject>(3));
    };
    SimObjectTable::AddHook(SimHookStage::StartServices, make, &ctx);
    SimObjectTable::Init();
    SimObjectTable::RemoveHook(SimHookStage::StartServices, make, &ctx);
    made[0]->bytes = {7};
    made[2]->bytes = {8, 9, 10};
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(10));
    const uint8_t* b = SimObjectTable::SnapshotStream(10)->GetBuffer();
    // count 4 (root, three), then 1:{7}, 3:{8,9,10}.
    std::vector<uint8_t> head(b, b + 11);
    // Numbers are stored low byte first. The count of 4 includes the skipped object, yet neither
    // it nor the root adds bytes, so object 3's length directly follows object 1's byte. The last
    // 0 lies past the ten bytes written.
    std::vector<uint8_t> expected{4, 0, 1, 0, 7, 3, 0, 8, 9, 10, 0};
    EXPECT_EQ(head, expected);
    // Emptied so that the load has to restore the lengths as well as the values.
    made[0]->bytes = {};
    made[2]->bytes = {};
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(10));
    EXPECT_EQ(made[0]->bytes, std::vector<uint8_t>{7});
    EXPECT_EQ(made[2]->bytes, (std::vector<uint8_t>{8, 9, 10}));
    EXPECT_EQ(made[1]->writes + made[1]->reads, 0);

    // An object gone since the save: its bytes are skipped, the later one reads its own.
    made[0].reset();
    // The stored bytes carry no ids, so the table must know from the save where each range lies.
    // With object 1 gone, bytes 2 to 4 are passed over and object 3 starts at byte 5.
    made[2]->bytes = {};
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(10));
    EXPECT_EQ(made[2]->bytes, (std::vector<uint8_t>{8, 9, 10}));
    SimObjectTable::Teardown();
}

TEST_F(SimObjectTableTest, RandomStatesRoundTripAndOversizeGrowsTheStream)
{
    std::vector<std::unique_ptr<BlobObject>> made;
    g_Made = &made;
    // With the root this fills all 180 places. Size 0 leaves the lengths to the loop below.
    g_MakeCount = 179;
    g_MakeSize = 0;
    SimObjectTable::AddHook(SimHookStage::StartServices, &MakeObjects);
    SimObjectTable::Init();
    SimObjectTable::RemoveHook(SimHookStage::StartServices, &MakeObjects);
    // A fixed seed gives the same sizes and bytes on each run.
    std::mt19937 rng(11);
    // 2 count bytes + 179 x 2 length bytes + states: 10,240 in all.
    size_t budget = 10240 - 2 - 179 * 2;
    std::vector<std::vector<uint8_t>> expected;
    for (size_t i = 0; i < made.size(); ++i)
    {
        // Sizes are 0 to 99 up to the last object, which takes whatever is left of the 9880 state
        // bytes, so the total comes to exactly 10240. If the budget ran out early, the remaining
        // objects would get 0.
        size_t n = i + 1 == made.size() ? budget : std::min<size_t>(budget, rng() % 100);
        budget -= n;
        made[i]->bytes.resize(n);
        for (auto& x : made[i]->bytes)
            x = static_cast<uint8_t>(rng());
        expected.push_back(made[i]->bytes);
    }
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(42));
    // A stream filled to exactly its length must neither grow nor warn; the extra byte further
    // down crosses this boundary.
    EXPECT_EQ(SimObjectTable::SnapshotStream(42)->Position(), 10240u);
    EXPECT_TRUE(g_Warnings.empty());
    for (auto& m : made)
        m->bytes.clear();
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(42));
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->bytes, expected[i]) << i;

    // One byte more: the stream doubles once, with a warning naming the size.
    made[0]->bytes.push_back(1);
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(43));
    EXPECT_EQ(SimObjectTable::SnapshotStream(43)->Length(), 20480u);
    ASSERT_EQ(g_Warnings.size(), 1u);
    EXPECT_NE(g_Warnings[0].find("10240"), std::string::npos);
    made[0]->bytes.clear();
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(43));
    EXPECT_EQ(made[0]->bytes.size(), expected[0].size() + 1);
    SimObjectTable::Teardown();
}

// An object that refuses a negative value, as a reader checking its bytes does.
class CheckedObject : public ISimObject
{
public:
    CheckedObject() { id = SimObjectTable::Register(this); }
    ~CheckedObject() override { SimObjectTable::Unregister(this); }
    int16_t get_SimId() const override { return id; }
    void WriteState(GameBinaryWriter& w) override { w.WriteInt32(value); }
    void ReadState(GameBinaryReader& r) override
    {
        // Read into a local and checked before the assignment, so a refused value leaves this
        // object as it was. Putting back the objects read before it is the table's part.
        const int32_t read = r.ReadInt32();
        if (read < 0)
            throw FormatError("CheckedObject: negative value");
        value = read;
    }
    int16_t id = -1;
    int32_t value = 0;
};

// A snapshot whose read fails part-way (an object refuses its bytes, or the
// stream ends inside an object) is refused whole: the objects read before
// the failure are put back too, and a load says so in one line.
TEST_F(SimObjectTableTest, ASnapshotThatFailsPartWayIsRefusedAndEveryObjectKeepsItsState)
{
    // The order first, checked, last gives ids 1, 2 and 3, and with them the byte layout that the
    // offsets below rely on.
    struct Made
    {
        std::unique_ptr<BlobObject> first;
        std::unique_ptr<CheckedObject> checked;
        std::unique_ptr<BlobObject> last;
    } made;
    SimObjectTable::Hook make = [](void* c)
    {
        auto& m = *static_cast<Made*>(c);
        m.first = std::make_unique<BlobObject>(1);
        m.checked = std::make_unique<CheckedObject>();
        m.last = std::make_unique<BlobObject>(2);
    };
    SimObjectTable::AddHook(SimHookStage::StartServices, make, &made);
    SimObjectTable::Init();
    SimObjectTable::RemoveHook(SimHookStage::StartServices, make, &made);

    // count, first {1} (2 + 1 bytes), checked (4 bytes), last {2, 3}.
    constexpr size_t kCheckedAt = 2 + 3;
    constexpr size_t kLastAt = kCheckedAt + 4;
    // Four 0xff bytes read as the int32 -1, which CheckedObject refuses. The bytes 0xff, 0x7f are
    // the length 32767, more than the stream holds, so the last object has already resized itself
    // when its read fails.
    const struct
    {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } corruptions[] = {
        {"an object refuses its bytes", kCheckedAt, {0xff, 0xff, 0xff, 0xff}},
        {"the stream ends inside the last object", kLastAt, {0xff, 0x7f}},
    };
    for (const auto& c : corruptions)
    {
        made.first->bytes = {1};
        made.checked->value = 5;
        made.last->bytes = {2, 3};
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(10));
        MemoryStream& saved = *SimObjectTable::SnapshotStream(10);
        const size_t end = saved.Position();
        // Writes through the buffer and leaves Position alone, so it still marks the end of the
        // save: 2 + 3 + 4 + 4 = 13 bytes.
        std::copy(c.bytes.begin(), c.bytes.end(), saved.GetBuffer() + c.at);
        // Cut to the saved bytes, to try the same corruption on ReadState without going through
        // the ring.
        MemoryStream copy(std::vector<uint8_t>(saved.GetBuffer(), saved.GetBuffer() + end));

        // The live values differ from the saved ones, so an object that was overwritten and not
        // put back would show.
        made.first->bytes = {9};
        made.checked->value = 6;
        made.last->bytes = {8};
        g_Warnings.clear();
        EXPECT_FALSE(SimObjectTable::LoadSnapshot(10)) << c.what;
        ASSERT_EQ(g_Warnings.size(), 1u) << c.what;
        EXPECT_NE(g_Warnings[0].find("snapshot of tick 10 was refused"), std::string::npos) << g_Warnings[0];
        EXPECT_EQ(made.first->bytes, std::vector<uint8_t>{9}) << c.what;
        EXPECT_EQ(made.checked->value, 6) << c.what;
        EXPECT_EQ(made.last->bytes, std::vector<uint8_t>{8}) << c.what;

        // Called directly, ReadState lets the exception out, where LoadSnapshot turned it into
        // false and one warning. Both have to undo the partial read.
        EXPECT_ANY_THROW(SimObjectTable::ReadState(copy)) << c.what;
        EXPECT_EQ(made.first->bytes, std::vector<uint8_t>{9}) << c.what;
        EXPECT_EQ(made.checked->value, 6) << c.what;
        EXPECT_EQ(made.last->bytes, std::vector<uint8_t>{8}) << c.what;
    }
    // A sound snapshot still loads.
    made.first->bytes = {4};
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(11));
    made.first->bytes = {};
    EXPECT_TRUE(SimObjectTable::LoadSnapshot(11));
    EXPECT_EQ(made.first->bytes, std::vector<uint8_t>{4});
    SimObjectTable::Teardown();
}

TEST_F(SimObjectTableTest, InternListsAndSharedData)
{
    Text a = u"alpha", b = u"beta", a2 = u"alpha";
    EXPECT_EQ(SimObjectTable::InternName(nullptr), -1);
    EXPECT_EQ(SimObjectTable::NameCount(), 0);
    EXPECT_EQ(SimObjectTable::InternName(&a), 0);
    EXPECT_EQ(SimObjectTable::InternName(&b), 1);
    // a2 is a different Text with the same letters: names are matched by content, so it gets a's
    // index and the count stays at 2.
    EXPECT_EQ(SimObjectTable::InternName(&a2), 0);
    EXPECT_EQ(SimObjectTable::NameCount(), 2);
    int x = 0, y = 0;
    // Both ints hold 0 yet get separate indexes: objects are matched by address, unlike names.
    EXPECT_EQ(SimObjectTable::InternObject(&x), 0);
    EXPECT_EQ(SimObjectTable::InternObject(&y), 1);
    EXPECT_EQ(SimObjectTable::InternObject(&x), 0);
    EXPECT_EQ(SimObjectTable::GetInternedObject(-1), nullptr);

    MemoryStream s(16);
    GameBinaryWriter w(s);
    SimObjectTable::WriteName(w, &b);
    SimObjectTable::WriteName(w, nullptr);
    // The reader starts at the stream's position, which the two writes have moved on.
    s.SetPosition(0);
    GameBinaryReader r(s);
    EXPECT_EQ(*SimObjectTable::ReadName(r), u"beta");
    EXPECT_EQ(SimObjectTable::ReadName(r), nullptr);

    // A table of its own that the fixture does not empty. Resetting it first lets d0 and d1 take
    // the ids 0 and 1.
    SharedDataTable::Reset();
    SharedDataObject d0, d1;
    EXPECT_EQ(d1.sharedId, 1);
    EXPECT_EQ(SharedDataTable::Get(1), &d1);
    // -1 gives null quietly, while 2, one past the last id, gives null with one crash record and
    // one warning.
    EXPECT_EQ(SharedDataTable::Get(-1), nullptr);
    EXPECT_EQ(SharedDataTable::Get(2), nullptr);
    ASSERT_EQ(crash.records.size(), 1u);
    EXPECT_NE(crash.records[0].find("2"), std::string::npos);
    EXPECT_EQ(g_Warnings.size(), 1u);
    std::string dump;
    SharedDataTable::Dump(dump, 1);
    EXPECT_NE(dump.find("2\n"), std::string::npos);
    // Done while d0 and d1 still exist, because the table hands out their addresses.
    SharedDataTable::Reset();
    EXPECT_EQ(SharedDataTable::get_Count(), 0);

    // Interned lists empty on teardown.
    SimObjectTable::Init();
    SimObjectTable::Teardown();
    EXPECT_EQ(SimObjectTable::NameCount(), 0);
    EXPECT_EQ(SimObjectTable::InternedObjectCount(), 0);
}

namespace
{
// Three objects (the middle one stateless) made while the table registers.
struct ThreeObjects
{
    std::vector<std::unique_ptr<BlobObject>> made;
    static void Make(void* self)
    {
        auto& m = static_cast<ThreeObjects*>(self)->made;
        m.push_back(std::make_unique<BlobObject>(1));
        m.push_back(std::make_unique<BlobObject>(2, true));
        m.push_back(std::make_unique<BlobObject>(3));
    }
    // The hook is gone again when the constructor returns, so the table calls Make with this
    // pointer only during Init.
    ThreeObjects()
    {
        SimObjectTable::AddHook(SimHookStage::StartServices, &Make, this);
        SimObjectTable::Init();
        SimObjectTable::RemoveHook(SimHookStage::StartServices, &Make, this);
    }
    // made[0] must still exist, while made[2] may have been reset. The middle object is left out
    // because it skips snapshots.
    int Writes() const { return made[0]->writes + (made[2] ? made[2]->writes : 0); }
};

std::vector<uint8_t> BytesOf(const MemoryStream& s)
{
    // Copies up to Position, the part that was written, and leaves out the unused tail of the
    // buffer.
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.Position());
}

// The live state, as the table writes it now.
std::vector<uint8_t> LiveState()
{
    // A separate stream, so neither the ring nor a step image is involved. That makes the result
    // the measure for what a save stored.
    MemoryStream s(SimObjectTable::kSnapshotBytes * 2);
    SimObjectTable::WriteState(s);
    return BytesOf(s);
}
} // namespace

// The save of the image's tick takes the image's slot into the ring without
// asking the objects, once; a load of it reads each object's own range back.
TEST_F(SimObjectTableTest, TheSaveOfTheStepImagesTickTakesTheImage)
{
    ThreeObjects objects;
    auto& made = objects.made;
    made[0]->bytes = {7};
    made[2]->bytes = {8, 9, 10};
    const MemoryStream& image = SimObjectTable::WriteStepImage(10);
    EXPECT_EQ(BytesOf(image), (std::vector<uint8_t>{4, 0, 1, 0, 7, 3, 0, 8, 9, 10}));
    EXPECT_TRUE(SimObjectTable::HasStepImage(10));
    EXPECT_FALSE(SimObjectTable::HasStepImage(11));
    const int writes = objects.Writes();
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(10));
    EXPECT_EQ(objects.Writes(), writes);
    // The same stream, not a copy: the image's slot itself moves into the ring, so the reference
    // from WriteStepImage still refers to it.
    EXPECT_EQ(SimObjectTable::SnapshotStream(10), &image);
    EXPECT_FALSE(SimObjectTable::HasStepImage(10));

    made[0]->bytes = {};
    made[2]->bytes = {};
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(10));
    EXPECT_EQ(made[0]->bytes, std::vector<uint8_t>{7});
    EXPECT_EQ(made[2]->bytes, (std::vector<uint8_t>{8, 9, 10}));
    // An object gone since the save: its bytes are skipped.
    made[0].reset();
    made[2]->bytes = {};
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(10));
    EXPECT_EQ(made[2]->bytes, (std::vector<uint8_t>{8, 9, 10}));
    EXPECT_EQ(made[1]->writes + made[1]->reads, 0);
}

namespace
{
std::vector<std::vector<uint8_t>> g_Released;
void Released(const MemoryStream& bytes)
{
    g_Released.push_back(BytesOf(bytes));
}
} // namespace

// The image's user gets its bytes before the table overwrites or frees the
// slot that holds them, and only then; an image above the slot's size grows
// its slot without a warning.
TEST_F(SimObjectTableTest, TheImagesBytesAreReleasedBeforeTheirSlotIsOverwrittenOrFreed)
{
    g_Released.clear();
    SimObjectTable::SetStepImageRelease(&Released);
    {
        ThreeObjects objects;
        objects.made[0]->bytes.assign(SimObjectTable::kSnapshotBytes, 5);
        const std::vector<uint8_t> first = BytesOf(SimObjectTable::WriteStepImage(3));
        // 2 count bytes, 2 + kSnapshotBytes for the first object and 2 + 3 for the third: 9 more
        // than the slot's size.
        EXPECT_EQ(first.size(), SimObjectTable::kSnapshotBytes + 9);
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(3));
        EXPECT_TRUE(g_Warnings.empty());
        EXPECT_EQ(BytesOf(*SimObjectTable::SnapshotStream(3)), first);
        // Another tick, a load, the next image: the taken bytes stay.
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(4));
        ASSERT_TRUE(SimObjectTable::LoadSnapshot(3));
        EXPECT_TRUE(g_Released.empty());
        // The tick saved again overwrites them.
        objects.made[0]->bytes = {1};
        // No image is waiting for tick 3 now, so this save writes into the slot that holds the
        // taken bytes. The callback must see them before they change, and copies them.
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(3));
        ASSERT_EQ(g_Released.size(), 1u);
        EXPECT_EQ(g_Released[0], first);

        // The next image replaces the last without a release; teardown frees it.
        SimObjectTable::WriteStepImage(5);
        const std::vector<uint8_t> last = BytesOf(SimObjectTable::WriteStepImage(6));
        EXPECT_EQ(g_Released.size(), 1u);
        SimObjectTable::Teardown();
        ASSERT_EQ(g_Released.size(), 2u);
        EXPECT_EQ(g_Released[1], last);
    }
    // The callback is a setting of the global table that the fixture does not reset.
    SimObjectTable::SetStepImageRelease(nullptr);
}

// Whatever may have changed the objects since the image was written makes
// the save ask the objects again: the slot holds the live state.
TEST_F(SimObjectTableTest, AnythingThatMayChangeTheStateSinceTheImageDropsIt)
{
    struct Case
    {
        const char* what;
        std::function<int32_t(ThreeObjects&)> act; // the tick then saved
    };
    // In the short cases the comma operator runs the action first and then yields the tick to
    // save.
    const std::vector<Case> cases{
        {"another tick's save", [](ThreeObjects&) { return 21; }},
        {"a drop", [](ThreeObjects&) { return SimObjectTable::DropStepImage(), 20; }},
        {"a load", [](ThreeObjects&) { return SimObjectTable::LoadSnapshot(10), 20; }},
        {"a read",
         [](ThreeObjects&)
         {
             SimObjectTable::ReadState(*SimObjectTable::SnapshotStream(10));
             return 20;
         }},
        {"an unregistration", [](ThreeObjects& o) { return o.made[2].reset(), 20; }},
        {"a new table",
         [](ThreeObjects& o)
         {
             SimObjectTable::Teardown();
             // Dropped after the teardown and before Init, so that the new objects take places 0
             // to 2 in made.
             o.made.clear();
             SimObjectTable::AddHook(SimHookStage::StartServices, &ThreeObjects::Make, &o);
             SimObjectTable::Init();
             SimObjectTable::RemoveHook(SimHookStage::StartServices, &ThreeObjects::Make, &o);
             return 20;
         }},
    };
    for (const Case& c : cases)
    {
        ThreeObjects objects;
        objects.made[0]->bytes = {1};
        // Gives the load and read cases a snapshot to work from, whose {1} differs from the
        // image's {2}.
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(10));
        objects.made[0]->bytes = {2};
        const std::vector<uint8_t> imaged = BytesOf(SimObjectTable::WriteStepImage(20));
        const int32_t tick = c.act(objects);
        if (!objects.made.empty() && objects.made[0])
            objects.made[0]->bytes.push_back(9);
        // The object was just changed directly, which the table cannot notice, so a save that
        // still took the image would store bytes other than the live state.
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick)) << c.what;
        const std::vector<uint8_t> saved = BytesOf(*SimObjectTable::SnapshotStream(tick));
        EXPECT_EQ(saved, LiveState()) << c.what;
        // Without this a case would prove nothing if the image happened to equal the live state.
        EXPECT_NE(saved, imaged) << c.what;
        SimObjectTable::Teardown();
    }
}

// The check (the round-trip switch) writes the state at a save that would
// take the image and reports, once, a state changed without a drop.
TEST_F(SimObjectTableTest, TheCheckWritesTheStateAndReportsAStaleImageOnce)
{
    ThreeObjects objects;
    SimObjectTable::checkStepImages = true;
    SimObjectTable::WriteStepImage(30);
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(30));
    EXPECT_TRUE(g_Warnings.empty());
    for (int32_t tick : {31, 32})
    {
        SimObjectTable::WriteStepImage(tick);
        // At tick 31 the zeros become 6, 6, 31; at tick 32 only the last byte changes, from 31 to
        // 32. Both images are stale, but only the first is reported, and the slot gets the live
        // state both times.
        objects.made[2]->bytes = {6, 6, static_cast<uint8_t>(tick)};
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick));
        EXPECT_EQ(BytesOf(*SimObjectTable::SnapshotStream(tick)), LiveState());
    }
    SimObjectTable::checkStepImages = false;
    ASSERT_EQ(g_Warnings.size(), 1u);
    // The count (2 bytes), the first object (3), the third's count (2): its
    // first byte is the first that differs.
    EXPECT_NE(g_Warnings[0].find("tick 31 differs"), std::string::npos) << g_Warnings[0];
    EXPECT_NE(g_Warnings[0].find("byte 7)"), std::string::npos) << g_Warnings[0];
}
