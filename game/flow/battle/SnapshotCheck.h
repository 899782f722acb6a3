#pragma once
// What the battle keeps beside its objects in every snapshot, and the
// round-trip check of the snapshot.
//
// SessionTrackedState: the session's mode and round timer as a tracked
// object, so a rollback across the countdown's end or the round's deadline
// takes the same turn again.
//
// UnitListBlock: the unit registry's fighters as 16-bit track ids in the
// frame-state buffer; after a read it resolves them, and its compare counts
// the entries that do not name the registry's fighter of that place.
//
// SnapshotRoundTrip (the debug switch, ZZ_SNAPSHOT_ROUNDTRIP=1 or
// `enabled`): every local step is taken from the live state, its snapshot
// kept, the state put back to the snapshot of the tick before and the step
// taken again; both snapshots must be equal to the byte, and the second,
// read back and written again, must give its own bytes. The first object
// and field that differ (and the frame-state buffer when its compare pass
// counts a mismatch) are reported once per battle as a warning and kept.
// Main thread only.
#include <array>
#include <cstdint>
#include <string>

#include "game/network/encoding/MemoryStream.h"
#include "game/scene/ObjectSlotBlock.h"
#include "game/scene/Tracked.h"

namespace zz::game
{
class BattleSession;

class SessionTrackedState final : public TrackedObject
{
public:
    explicit SessionTrackedState(BattleSession& owner) : session(owner) {}
    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
    std::string DescribeStateObject() const override;
    std::string DescribeStateField(int32_t offset) const override;

private:
    BattleSession& session;
};

class UnitListBlock final : public ObjectSlotBlock
{
public:
    // Sized to the registry's fighters while the table registers.
    void Prepare();
    // Brings the entries up to the registry's list (changed places only).
    void Refresh();
    void Compare() override;
};

class SnapshotRoundTrip
{
public:
    using StepFn = void (*)(void* context);
    static constexpr const char* kEnvironmentSwitch = "ZZ_SNAPSHOT_ROUNDTRIP";
    static constexpr const char* kReportHead = "Snapshot round trip: tick ";

    static inline bool enabled = false;
    // Sets `enabled` when the environment switch is "1".
    static void ReadEnvironment();
    // One tick through the check; the state after it is the re-taken step's.
    static void Run(StepFn step, void* context);
    // A new battle: counts and the report start again.
    static void Reset();
    static int32_t GetChecked() { return checked; }
    static int32_t GetFailures() { return failures; }
    static const std::string& GetFirstReport() { return firstReport; }
    // The run's closing line when a check failed ("the snapshot round trip
    // failed on N of M ticks, first at tick T: <what differs>"), empty
    // otherwise; the run ends with status 1 after it.
    static std::string FailureLine();
    // The first difference between two snapshots the table wrote with their
    // objects' ranges; empty when they are equal.
    static std::string Describe(const MemoryStream& straight, const int32_t* straightStarts,
                                const int32_t* straightEnds, const MemoryStream& restored,
                                const int32_t* restoredStarts, const int32_t* restoredEnds);

private:
    static inline int32_t checked = 0;
    static inline int32_t failures = 0;
    static inline std::string firstReport;
};

// The table's snapshot into a stream that grows when it is too short.
void WriteSnapshotGrowing(MemoryStream& stream, int32_t* starts = nullptr, int32_t* ends = nullptr);

} // namespace zz::game
