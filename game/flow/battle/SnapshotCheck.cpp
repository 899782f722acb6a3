/*
 * Checks that the simulation survives being saved and restored. Run saves the state, steps, saves
 * the result, restores the first save, steps again and compares the two results byte by byte, so
 * the step must be repeatable from the tracked state alone. Describe turns a difference into text
 * naming the objects and fields, using the offsets recorded while writing. The session's mode and
 * timer join the snapshot through SessionTrackedState, and UnitListBlock mirrors the registry's
 * units in the frame-state buffer. The streams are shared statics, so Run must not be entered from
 * within its own step.
 */
#include "game/flow/battle/SnapshotCheck.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/BattleSession.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelText.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
namespace
{
// 64 MiB, the largest size WriteSnapshotGrowing will let a stream reach.
constexpr size_t kMaxSnapshotBytes = size_t(1) << 26;

// The session block: mode, then the round timer's three fields.
struct SessionBlock
{
    int32_t mode;
    int32_t startTick;
    int32_t deadlineTick;
    int32_t durationSeconds;
    int32_t eventHookArmed;
};
// Five int32 fields without padding. The block is written as raw bytes and DescribeStateField
// divides offsets by 4, so a new field also needs its place in WriteState, ReadState and the name
// list.
static_assert(sizeof(SessionBlock) == 20);

// The arrays are indexed by object id and hold where that object's state begins and ends in the
// stream; a negative start marks an id that wrote nothing.
struct Scratch
{
    MemoryStream before{SimObjectTable::kSnapshotBytes};
    MemoryStream straight{SimObjectTable::kSnapshotBytes};
    MemoryStream restored{SimObjectTable::kSnapshotBytes};
    std::array<int32_t, SimObjectTable::capacity> straightStarts{}, straightEnds{};
    std::array<int32_t, SimObjectTable::capacity> restoredStarts{}, restoredEnds{};
};

Scratch& S()
{
    // Built on first use, so a process that never runs the check does not pay for the streams.
    // Streams that have grown keep their size for later ticks.
    static Scratch scratch;
    return scratch;
}

std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    // Two hex digits and the terminating zero need three of these.
    char two[4];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}
} // namespace

void SessionTrackedState::WriteState(GameBinaryWriter& writer)
{
    SessionBlock block{session.mode, session.roundTimer.startTick, session.roundTimer.deadlineTick,
                       session.roundTimer.durationSeconds, session.eventHookArmed};
    writer.WriteRaw(block);
}

// Must take the fields back just as WriteState laid them down; the timer resumes from its stored
// ticks and is not restarted.
void SessionTrackedState::ReadState(GameBinaryReader& reader)
{
    SessionBlock block{};
    reader.ReadRaw(block);
    session.mode = block.mode;
    session.roundTimer.startTick = block.startTick;
    session.roundTimer.deadlineTick = block.deadlineTick;
    session.roundTimer.durationSeconds = block.durationSeconds;
    session.eventHookArmed = block.eventHookArmed;
}

std::string SessionTrackedState::DescribeStateObject() const
{
    return "BattleSession (id " + std::to_string(GetTrackId()) + ")";
}

// Any byte inside a field leads to its name: offset 9 gives 9 / 4 = 2, the deadline tick. Offsets
// outside the block give an empty string, which Describe leaves out of its report.
std::string SessionTrackedState::DescribeStateField(int32_t offset) const
{
    static const char* const kNames[] = {"mode", "roundTimer.startTick", "roundTimer.deadlineTick",
                                         "roundTimer.durationSeconds", "eventHookArmed"};
    if (offset < 0 || offset >= static_cast<int32_t>(sizeof(SessionBlock)))
        return {};
    return kNames[offset / 4];
}

// Fixes the capacity at the number of units present now, or 0 without a registry. Refresh never
// adds beyond it, so the units have to exist before this call.
void UnitListBlock::Prepare()
{
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    Allocate(registry != nullptr ? static_cast<int32_t>(registry->get_Units().size()) : 0);
}

// Scans for the first entry that no longer fits the registry and then rebuilds the whole list, so
// an unchanged list costs only the scan. With units 4, 5 and 6, losing 5 shows at entry 1, and the
// list is cleared and filled with 4 and 6.
void UnitListBlock::Refresh()
{
    if (!IsPlaced())
        return;
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    const int32_t n = registry != nullptr ? static_cast<int32_t>(registry->get_Units().size()) : 0;
    for (int32_t i = 0; i < capacity; ++i)
    {
        ISimObject* want = i < n ? registry->get_Units()[static_cast<size_t>(i)] : nullptr;
        // A unit without an id cannot be stored by id, so its place is expected to be empty.
        if (want != nullptr && want->get_SimId() < 0)
            want = nullptr;
        // Both the object and the stored id have to match; an empty place is expected to hold -1.
        if (Get(i) == want && EntryAt(i) == (want != nullptr ? want->get_SimId() : int16_t(-1)))
            continue;
        // The list changed (a fighter left): laid out again.
        Clear();
        for (int32_t k = 0; k < n && GetUsed() < capacity; ++k)
        {
            ISimObject* o = registry->get_Units()[static_cast<size_t>(k)];
            if (o != nullptr && o->get_SimId() >= 0)
                Add(o);
        }
        return;
    }
}

// Walks the units as Refresh packs them: k moves on only for units that have an id, so a skipped
// unit does not shift the later comparisons.
void UnitListBlock::Compare()
{
    CountMismatches();
    if (!IsPlaced())
        return;
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    const int32_t n = registry != nullptr ? static_cast<int32_t>(registry->get_Units().size()) : 0;
    int32_t wrong = 0;
    for (int32_t i = 0, k = 0; i < n && k < capacity; ++i)
    {
        const Unit* unit = registry->get_Units()[static_cast<size_t>(i)];
        if (unit == nullptr || unit->get_SimId() < 0)
            continue;
        if (EntryAt(k) != unit->get_SimId())
            ++wrong;
        ++k;
    }
    AddMismatchA(wrong);
}

// Each retry writes the complete state again into a stream twice as long. Only an out-of-range
// write counts as lack of room; other exceptions go straight to the caller. At 32 MiB one more
// doubling is allowed, at 64 MiB the error is passed on.
void WriteSnapshotGrowing(MemoryStream& stream, int32_t* starts, int32_t* ends)
{
    for (;;)
    {
        try
        {
            SimObjectTable::WriteState(stream, starts, ends);
            return;
        }
        catch (const IndexOutOfRangeError&)
        {
            if (stream.Length() * 2 > kMaxSnapshotBytes)
                throw;
            stream.SetLength(stream.Length() * 2);
        }
    }
}

// Only the exact value "1" has an effect. Nothing here switches the check off again, so once set
// it stays on for later battles in the process.
void SnapshotRoundTrip::ReadEnvironment()
{
    const char* value = std::getenv(kEnvironmentSwitch);
    if (value != nullptr && std::strcmp(value, "1") == 0)
    {
        enabled = true;
        // The saves that copy a step's image check it against the state.
        SimObjectTable::checkStepImages = true;
    }
}

// Called when a battle registers its objects, so the counts and the first report cover one battle.
void SnapshotRoundTrip::Reset()
{
    checked = 0;
    failures = 0;
    firstReport.clear();
}

// The stored report goes on with the tick number right after its head, so cutting the head lets
// the text read "first at tick 41: ...".
std::string SnapshotRoundTrip::FailureLine()
{
    if (failures == 0)
        return {};
    // The first report without its head ("Snapshot round trip: tick ").
    const size_t head = firstReport.rfind(kReportHead, 0) == 0 ? std::strlen(kReportHead) : 0;
    return "the snapshot round trip failed on " + std::to_string(failures) + " of " + std::to_string(checked) +
           " ticks, first at tick " + firstReport.substr(head);
}

// An empty result means the snapshots are equal. Each stream's Position serves as its length, so
// it must still stand at the end of the data when this is called.
std::string SnapshotRoundTrip::Describe(const MemoryStream& straight, const int32_t* straightStarts,
                                        const int32_t* straightEnds, const MemoryStream& restored,
                                        const int32_t* restoredStarts, const int32_t* restoredEnds)
{
    const uint8_t* a = straight.GetBuffer();
    const uint8_t* b = restored.GetBuffer();
    if (straight.Position() == restored.Position() && std::memcmp(a, b, straight.Position()) == 0)
        return {};
    // The snapshots open with a two-byte object count; when that differs, comparing object by
    // object is skipped.
    if (std::memcmp(a, b, 2) != 0)
        return "the object count differs";
    // The first few objects that differ, in id order: the first is often
    // only where a difference left elsewhere shows.
    constexpr int32_t kShown = 4;
    std::string report;
    int32_t shown = 0, differing = 0;
    // Counts every difference but keeps the text of the first four: with six differing objects,
    // the report ends with "2 more objects differ".
    auto add = [&](const std::string& line)
    {
        ++differing;
        if (shown >= kShown)
            return;
        report += (shown++ == 0 ? "" : "; also ") + line;
    };
    for (int32_t id = 0; id < SimObjectTable::capacity; ++id)
    {
        const int32_t sa = straightStarts[id], sb = restoredStarts[id];
        if (sa < 0 && sb < 0)
            continue;
        ISimObject* o = SimObjectTable::Get(id);
        const std::string what = o != nullptr ? o->DescribeStateObject() : "object " + std::to_string(id);
        if (sa < 0 || sb < 0)
        {
            add(what + " wrote its state in one snapshot only");
            continue;
        }
        // States of unequal length are compared over the shorter one. With 12 and 8 bytes and the
        // first 8 equal, the difference is placed at byte 8, no hex is shown, and the lengths are
        // given instead.
        const int32_t na = straightEnds[id] - sa, nb = restoredEnds[id] - sb;
        const int32_t common = na < nb ? na : nb;
        int32_t at = 0;
        while (at < common && a[sa + at] == b[sb + at])
            ++at;
        if (at == common && na == nb)
            continue;
        std::string text = what + " differs at byte " + std::to_string(at) + " of its state";
        const std::string field = o != nullptr ? o->DescribeStateField(at) : std::string();
        if (!field.empty())
            text += " (" + field + ")";
        if (at < common)
        {
            // The four bytes from the first difference, as each run wrote them.
            const size_t bytes = static_cast<size_t>(common - at < 4 ? common - at : 4);
            text += ": straight " + Hex(a + sa + at, bytes) + ", restored " + Hex(b + sb + at, bytes);
        }
        if (na != nb)
            text += "; its state is " + std::to_string(na) + " bytes straight, " + std::to_string(nb) + " restored";
        add(text);
    }
    if (!report.empty())
    {
        if (shown < differing)
            report += "; " + std::to_string(differing - shown) + " more objects differ";
        return report;
    }
    // Reached when the counts and all the recorded object ranges agree, so the difference lies
    // outside them.
    return "the bytes after the objects differ";
}

// The caller's step runs twice, and the battle goes on from the restored run, not the straight
// one. The first save and step stand outside the try, so their exceptions reach the caller.
void SnapshotRoundTrip::Run(StepFn step, void* context)
{
    Scratch& s = S();
    WriteSnapshotGrowing(s.before);
    step(context);
    WriteSnapshotGrowing(s.straight, s.straightStarts.data(), s.straightEnds.data());
    int32_t mismatchA = 0, mismatchB = 0;
    std::string difference;
    try
    {
        // Writing left the position at the end of the data, and the read has to start at the first
        // byte.
        s.before.SetPosition(0);
        SimObjectTable::ReadState(s.before);
        // Compares directly after the read, before the second step can change the units or the
        // buffer. The two counts are copied at once for the same reason.
        FrameStateBlock::CompareAll();
        mismatchA = FrameStateBlock::MismatchA();
        mismatchB = FrameStateBlock::MismatchB();
        step(context);
        WriteSnapshotGrowing(s.restored, s.restoredStarts.data(), s.restoredEnds.data());
        difference = Describe(s.straight, s.straightStarts.data(), s.straightEnds.data(), s.restored,
                              s.restoredStarts.data(), s.restoredEnds.data());
        if (difference.empty())
        {
            // The image read back and written again: a read that does not
            // take back exactly what its write gave shows here, even where
            // the step after it would cover the difference.
            const size_t written = s.restored.Position();
            SimObjectTable::ReadState(s.restored);
            const size_t read = s.restored.Position();
            s.restored.SetPosition(written);
            WriteSnapshotGrowing(s.straight, s.straightStarts.data(), s.straightEnds.data());
            difference = Describe(s.restored, s.restoredStarts.data(), s.restoredEnds.data(), s.straight,
                                  s.straightStarts.data(), s.straightEnds.data());
            if (!difference.empty())
                difference = "written again after its read: " + difference;
            else if (read != written)
                difference = "the read took " + std::to_string(read) + " of the snapshot's " +
                             std::to_string(written) + " bytes";
        }
    }
    catch (const std::exception& e)
    {
        // A snapshot that does not read back is the check's failure, not the
        // battle's: the straight step's state is put back and the run goes on.
        difference = std::string("the restore or the step after it failed: ") + e.what();
        s.straight.SetPosition(0);
        SimObjectTable::ReadState(s.straight);
    }
    ++checked;
    // A tick also fails when the bytes agree but the frame-state compare found mismatches.
    if (difference.empty() && mismatchA == 0 && mismatchB == 0)
        return;
    // Later failures are only counted; the text and the log warning belong to the first one.
    if (++failures > 1)
        return;
    // The head must stay in front, because FailureLine looks for it there and removes it.
    std::string report = kReportHead + std::to_string(GameTime::GetSimTime().GetTick()) + ": ";
    report += difference.empty() ? "the snapshots agree" : difference;
    if (mismatchA != 0 || mismatchB != 0)
    {
        report += "; the frame-state compare counts " + std::to_string(mismatchA) + " and " +
                  std::to_string(mismatchB) + " mismatches after the read:\n";
        Text dump;
        FrameStateBlock::DumpAll(dump, 1);
        for (const auto& block : FrameStateBlock::Blocks())
            block->Dump(dump, 2);
        // The dump is 16-bit text and the report is plain char, so characters from 0x80 up become
        // a question mark.
        for (char16_t c : dump)
            report += c < 0x80 ? static_cast<char>(c) : '?';
    }
    firstReport = report;
    GameDebug::LogWarning(report.c_str());
}

} // namespace zz::game
