#pragma once
// The objects of one battle simulation and the battle's life cycle.
//
// SimObjectTable (alias TrackedRegistry) hands each simulated object a 16-bit
// id (registration only while the world is registering), keeps the world's
// state (SimWorldState) and a ring of 600 snapshot streams: a snapshot is the
// 16-bit object count, then every object's state in id order, so a battle can
// be put back to an earlier tick. Names and other objects that saved state
// refers to are interned into 16-bit indexes. SharedDataTable gives 16-bit ids
// to shared data objects.
//
// The per-battle services that Init and Teardown reset, start and stop add
// hooks (AddHook); the root tracked object comes from a factory that the scene
// layer installs (SetRootFactory). Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/network/encoding/GameBinary.h"

namespace zz::game
{
class Unit;

// A registered object. Keeps the id Register returned and sets it back to -1
// when it unregisters.
class ISimObject
{
public:
    virtual ~ISimObject() = default;
    virtual void OnWorldTeardown() {}
    virtual int16_t get_SimId() const = 0;
    virtual bool get_SkipSnapshot() const { return false; }
    virtual void WriteState(GameBinaryWriter& writer) = 0;
    virtual void ReadState(GameBinaryReader& reader) = 0;

    bool IsStateless() const { return get_SkipSnapshot(); }
    // The fighter this object is, without a type search: the snapshot asks
    // every object of the table on every tick.
    virtual Unit* AsUnit() { return nullptr; }

    // For the snapshot check's report: what the object is, and the name of
    // the field at a byte offset of its WriteState output (empty: unknown).
    virtual std::string DescribeStateObject() const;
    virtual std::string DescribeStateField(int32_t offset) const;
};
using ITrackedState = ISimObject;

enum class SimWorldState : int32_t
{
    Idle = 0,
    Prepared = 1,
    Initialising = 2,
    Registering = 3,
    Started = 4,
    Running = 5,
    Stopping = 6,
    TearingDown = 7,
};

// Where a service's hook runs: ResetServices in Init's step 2 (state 2),
// StartServices in step 5 (state 3, after the root object), StartStatics in
// step 6 (state 4), StopServices in Teardown's step 3 (state 7). Hooks of a
// stage run in the order they were added.
enum class SimHookStage : int32_t
{
    ResetServices = 0,
    StartServices = 1,
    StartStatics = 2,
    StopServices = 3
};

class SimObjectTable
{
public:
    static constexpr int32_t capacity = 180;
    static constexpr int32_t ringSize = 600;
    static constexpr size_t kSnapshotBytes = 10240;

    using Hook = void (*)(void* context);
    using RootFactory = std::unique_ptr<ISimObject> (*)();

    // Life cycle.
    static void Init();
    static void Shutdown();
    static void Teardown();
    static bool CanRegister();
    static bool IsRunning();
    static void MarkPrepared();
    static void MarkStopping();
    static void LogCount();
    static SimWorldState GetState();
    static int16_t GetCount();

    static void AddHook(SimHookStage stage, Hook hook, void* context = nullptr);
    static void RemoveHook(SimHookStage stage, Hook hook, void* context = nullptr);
    // Runs after StartStatics' hooks in LogCount (the statics' step).
    static void SetStaticsStep(Hook hook, void* context = nullptr);
    // nullptr: the plain root object without state.
    static void SetRootFactory(RootFactory factory);
    static ISimObject* GetRoot();

    // Registry.
    static int16_t Register(ISimObject* object);
    static void Unregister(ISimObject* object);
    static ISimObject* Get(int32_t id);
    static void WriteRef(GameBinaryWriter& writer, const ISimObject* object);
    static ISimObject* ReadRef(GameBinaryReader& reader);

    // Intern lists; none is nullptr.
    static int16_t InternName(NullableText name);
    static void WriteName(GameBinaryWriter& writer, NullableText name);
    static NullableText ReadName(GameBinaryReader& reader);
    static int32_t NameCount();
    static int16_t InternObject(const void* object);
    static void WriteObjectIndex(GameBinaryWriter& writer, const void* object);
    static const void* GetInternedObject(int32_t index);
    static const void* ReadObjectIndex(GameBinaryReader& reader);
    static int32_t InternedObjectCount();

    // Snapshots. A negative tick or a ring without streams is refused with a
    // warning (false); so is a snapshot whose read fails (one line), and the
    // objects keep the state they had.
    static bool SaveSnapshot(int32_t tick);
    static bool TrySaveSnapshot(int32_t tick);
    static bool LoadSnapshot(int32_t tick);
    static int32_t SlotOf(int32_t tick);
    // The slot's stream, or null before Init.
    static MemoryStream* SnapshotStream(int32_t slot);
    static int32_t GetLastSlot();

    static void WriteState(MemoryStream& stream);
    // The same bytes; starts[id] and ends[id] (capacity entries each) get
    // where each object's state lies, -1 for an object that wrote none.
    static void WriteState(MemoryStream& stream, int32_t* starts, int32_t* ends);

    // The step's image: the state written once after a step (the bytes the
    // state hash reads), kept in a slot of the table's own. While it stands
    // for the state at `tick`, the first save of that tick takes the slot
    // into the ring in place of writing the state again (no copy). It stops
    // standing for the state at anything that may change or renumber the
    // objects: a read, a load, a registration or unregistration, Init,
    // Teardown, DropStepImage (the loop's code that ran after the write),
    // and the save that took it. The returned bytes stay valid until the
    // next WriteStepImage or until the release hook is called with them:
    // before the table overwrites or frees the slot that holds them.
    using ImageRelease = void (*)(const MemoryStream& bytes);
    static const MemoryStream& WriteStepImage(int32_t tick);
    static void DropStepImage();
    static bool HasStepImage(int32_t tick);
    static void SetStepImageRelease(ImageRelease release);
    // The check: a save that would take the image writes the state instead
    // and warns once when the two differ (the round-trip switch sets it).
    static inline bool checkStepImages = false;
    // All or nothing: when an object's read fails, every object is put back
    // to the state it had and the error goes on to the caller.
    static void ReadState(MemoryStream& stream);
};
using TrackedRegistry = SimObjectTable;

// A data object that saved state refers to by a 16-bit id: it takes the
// table's count as its id when built.
class SharedDataObject
{
public:
    SharedDataObject();
    virtual ~SharedDataObject() = default;
    int16_t GetSharedId() const { return sharedId; }

    int16_t sharedId;
};

class SharedDataTable
{
public:
    static SharedDataObject* Get(int32_t id);
    static void WriteRef(GameBinaryWriter& writer, const SharedDataObject* object);
    static SharedDataObject* ReadRef(GameBinaryReader& reader);
    static void Reset();
    static int32_t get_Count();
    static void Dump(std::string& text, int32_t depth);
    static int16_t Add(SharedDataObject* object);
};

} // namespace zz::game
