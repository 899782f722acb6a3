#pragma once
// SimulationGlobals: the tracked object that carries, in one snapshot entry,
// the state no single tracked object owns. Its items are written and read in
// a fixed order; an item whose owner has not installed it yet is absent and
// writes nothing. Installed here: the shared battle flag, the input pause
// flag, the simulation tick, the movers, the status effects, the collision
// world, the simulation random source (the fixed-point class's shared
// value), the whole frame-state buffer, the skills' cooldown slots, the
// players' button trackers and the gauges. The projectile world installs
// the hit counts.
//
// BattleStateHash: the 64-bit FNV-1a of the snapshot bytes of the tracked
// objects (count, then each one's state in id order), taken after each local
// step; a switch records the sequence to a file. A step keeps its bytes and
// hashes them when its hash is first asked for (at once while recording):
// the hash is the same, and a battle nobody asks costs no hash per tick.
// A step's bytes are the object table's image of the tick
// (SimObjectTable::WriteStepImage), which the tick's snapshot save takes
// into the ring without writing the state again.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/network/encoding/MemoryStream.h"
#include "game/scene/Tracked.h"

namespace zz::game
{

class SimulationGlobals : public TrackedObject
{
public:
    // The fixed order of the items.
    enum Item : int32_t
    {
        BattleFlag = 0,
        InputPauseFlag,
        SimulationTick,
        NearestSearch,
        MoversShared,
        PoolCounters,
        CollisionWorldState,
        FixedShared,
        // The 16-bit frame-state buffer, read back before the tables that
        // resolve through it.
        FrameStateBuffer,
        CollisionTables,
        CombatSupport,
        ControllerIds,
        BattleValues,
        HitCounts,
        ItemCount
    };
    using WriteFn = void (*)(GameBinaryWriter& writer);
    using ReadFn = void (*)(GameBinaryReader& reader);

    static SimulationGlobals* get_Instance() { return instance.get(); }
    // A new instance (it registers when the table registers).
    static SimulationGlobals* Create();
    static void Destroy() { instance.reset(); }
    // An owner's item; null functions leave it absent.
    static void SetItem(Item item, WriteFn write, ReadFn read);
    static bool HasItem(Item item);

    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
    // The item at a byte of the last state written, and the byte inside it.
    std::string DescribeStateObject() const override;
    std::string DescribeStateField(int32_t offset) const override;
    static const char* ItemName(Item item);

    // The network record classes' shared battle flag.
    static inline bool sharedBattleFlag = false;

private:
    static inline std::unique_ptr<SimulationGlobals> instance;
    // Where each item began in the last WriteState (relative to its start).
    int32_t itemStarts[ItemCount + 1] = {};
};

class BattleStateHash
{
public:
    static constexpr uint64_t kOffsetBasis = 14695981039346656037ull;
    static constexpr uint64_t kPrime = 1099511628211ull;
    static constexpr size_t kMaxBytes = 1u << 20;

    static uint64_t Fnv1a(const uint8_t* bytes, size_t count);
    // The hash of the tracked objects' snapshot now.
    static uint64_t Compute();
    // Called by the loop after each local step: keeps the step's bytes and,
    // while recording, appends "tick hash" lines to the file.
    static void OnStep(int32_t tick);
    // The hash of the last step's (or Compute's) bytes.
    static uint64_t GetLast();
    // False when the file cannot be opened.
    static bool StartRecording(const std::string& path);
    static void StopRecording();
    static bool IsRecording() { return file != nullptr; }
    // The switch: when set, every Begin records the battle's sequence to
    // this file (truncated) until the session is disposed.
    static inline std::string recordPath;
    // The loop hashes every local step while the object table runs.
    static inline bool enabled = true;
    // The bytes the last step or Compute hashed (or keeps to hash).
    static const MemoryStream& Bytes() { return *bytes; }

private:
    // The snapshot into `stream`, grown as far as kMaxBytes.
    static void WriteStream();
    // The table's release of a step's image: its bytes move into `stream`.
    static void KeepReleasedBytes(const MemoryStream& released);

    static inline MemoryStream stream{4096};
    static inline const MemoryStream* bytes = &stream;
    static inline uint64_t last = 0;
    // `stream` holds a step's bytes whose hash is not taken yet.
    static inline bool lastPending = false;
    static inline std::FILE* file = nullptr;
};

} // namespace zz::game
