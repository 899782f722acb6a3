#pragma once

// Playable nodes: numbered input ports (weight and node) and output ports,
// pooled connection records in five size levels, handle records that script
// values point at, the per-class table of script methods, the graph walk with
// its topology hash, and connecting, disconnecting and destroying nodes.
// Main thread, except the prepare walk of job-safe graphs and connection
// changes inside a controller step (one graph per worker).

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threads/AtomicContainers.h"

class Playable;

// The director's lock-free stacks.
typedef AtomicStack LockFreeStack;

// Opaque script-runtime values; the scripting bridge knows what they are.
typedef void* PlayableScriptObject;
typedef void* PlayableScriptClass;
typedef void* PlayableScriptMethod;

struct PlayablePort
{
    float weight;
    Playable* node;
};

struct PlayableConnections
{
    AtomicNode link; // while in the pool; data[0] holds the record
    dynamic_array<PlayablePort> inputs{kMemDirector};
    dynamic_array<PlayablePort> outputs{kMemDirector};
    int32_t level = 0;
};

enum
{
    kPlayableConnectionLevels = 5,
    kPlayableHandlePrefill = 128,
    kPlayableNullVersion = 10,
    kPlayablePrefilledVersion = 11,
};

class PlayableConnectionPool
{
public:
    PlayableConnectionPool() = default;
    PlayableConnectionPool(const PlayableConnectionPool&) = delete;
    PlayableConnectionPool& operator=(const PlayableConnectionPool&) = delete;

    PlayableConnections* Take(int level);
    void Return(PlayableConnections* record);
    // Once per frame: after a miss, stocks each level that ran dry with
    // (created x growth factor) more records.
    void Replenish();
    void Shutdown();

    int32_t GetCreated(int level) const { return __atomic_load_n(&m_Created[level], __ATOMIC_RELAXED); }
    int32_t GetInUse(int level) const { return __atomic_load_n(&m_InUse[level], __ATOMIC_RELAXED); }
    bool HasGrown() const { return __atomic_load_n(&m_Grown, __ATOMIC_RELAXED) != 0; }

private:
    PlayableConnections* Make(int level);

    float m_GrowthFactor = 1.0f;
    int32_t m_Grown = 0;
    int32_t m_Created[kPlayableConnectionLevels] = {};
    int32_t m_InUse[kPlayableConnectionLevels] = {};
    AtomicStack m_Free[kPlayableConnectionLevels];
};

PlayableConnectionPool& GetPlayableConnectionPool();

struct PlayableHandleRecord
{
    AtomicNode link; // while in the free list; data[0] holds the record
    int32_t version;
    Playable* target;
};

// The script value: {record, version}; live while the record's version equals
// the value's. Version 0: never created.
struct PlayableHandle
{
    PlayableHandleRecord* handle;
    int32_t version;
};

inline PlayableHandle NullPlayableHandle()
{
    return {nullptr, kPlayableNullVersion};
}
bool IsValid(const PlayableHandle& value);

// Handle records: 128 pre-made (version 11); a new one starts at version 10.
// A freed node gives its record back with the version raised.
void FillPlayableHandleRecords();
PlayableHandleRecord* TakePlayableHandleRecord();
void FreePlayableHandleRecords();

// The script's frame info, by address: the layout managed callbacks read.
struct FrameInfo
{
    int32_t updateId = 0;
    int32_t padding0 = 0;
    double time = 0.0;
    double lastTime = 0.0;
    float timeScale = 0.0f;
    int32_t padding1 = 0;
};
static_assert(sizeof(FrameInfo) == 32, "frame info is a 32-byte record");

// What the scripting bridge gives the director: managed objects, classes,
// method lookup and the five callbacks. Empty entries make scripts inert
// (builds without the script runtime, native tests).
struct PlayableScriptBridge
{
    PlayableScriptClass (*getObjectClass)(PlayableScriptObject object) = nullptr;
    // The engine's managed Playable class.
    PlayableScriptClass (*getPlayableClass)() = nullptr;
    // A new object of the class, its constructor not run.
    PlayableScriptObject (*createObject)(PlayableScriptClass klass) = nullptr;
    void (*runDefaultConstructor)(PlayableScriptObject object) = nullptr;
    uint32_t (*pin)(PlayableScriptObject object) = nullptr;
    void (*unpin)(uint32_t gcHandle) = nullptr;
    PlayableScriptObject (*getPinned)(uint32_t gcHandle) = nullptr;
    PlayableScriptClass (*getParent)(PlayableScriptClass klass) = nullptr;
    bool (*isGenericInstance)(PlayableScriptClass klass) = nullptr;
    bool (*isValueType)(PlayableScriptClass klass) = nullptr;
    // A method of that name declared in the class itself (any parameter count).
    PlayableScriptMethod (*findDeclaredMethod)(PlayableScriptClass klass, const char* name) = nullptr;
    // "SetHandle" with one argument, in the class or a base class.
    PlayableScriptMethod (*findSetHandle)(PlayableScriptClass klass) = nullptr;
    // Writes the record pointer and version into a value type's first two fields.
    void (*writeHandleFields)(PlayableScriptObject object, const PlayableHandle& handle) = nullptr;
    void (*invokeSetHandle)(PlayableScriptMethod method, PlayableScriptObject object, const PlayableHandle& handle) = nullptr;
    // The callbacks; exceptions are logged by the bridge and swallowed.
    void (*invokeFrame)(PlayableScriptMethod method, PlayableScriptObject object, const FrameInfo& info) = nullptr;
    void (*invokeProcessFrame)(PlayableScriptMethod method, PlayableScriptObject object, const FrameInfo& info,
                               PlayableScriptObject playerData) = nullptr;
    void (*invokeFloat)(PlayableScriptMethod method, PlayableScriptObject object, float value) = nullptr;
    void (*invokeInt)(PlayableScriptMethod method, PlayableScriptObject object, int32_t value) = nullptr;
    void (*invokeVoid)(PlayableScriptMethod method, PlayableScriptObject object) = nullptr;
};

PlayableScriptBridge& GetPlayableScriptBridge();

enum PlayableScriptSlot
{
    kPlayablePrepareFrame,
    kPlayableProcessFrame,
    kPlayableOnSetTime,
    kPlayableOnSetPlayState,
    kPlayableOnDestroy,
    kPlayableScriptSlotCount
};

extern const char* const kPlayableScriptMethodNames[kPlayableScriptSlotCount];

struct PlayableScriptMethodSlot
{
    PlayableScriptMethod method;
    void* callInfo;
};

struct PlayableScriptMethodRow
{
    PlayableScriptMethodSlot slots[kPlayableScriptSlotCount];
};

// A row number plus one, or -1 when the class (or the top of its generic
// chain) declares none of the five methods. Cached per class.
int16_t LookupPlayableScriptMethods(PlayableScriptClass klass);
// Null when the table no longer holds the row (cleared on leaving play mode).
const PlayableScriptMethodRow* GetPlayableScriptMethodRow(int16_t callbacks);
// Empties the class map and frees the table (leaving play mode).
void ClearPlayableScriptMethods();

enum PlayableAccessFlags : uint8_t
{
    kPlayableInputsLocked = 1,
    kPlayableWeightsLocked = 2,
    kPlayableDestroyLocked = 4,
};

enum PlayableInternalFlags : uint16_t
{
    kPlayableDestroyRequested = 1,
    kPlayableDestroyOnDisconnect = 2,
};

enum PlayableKind
{
    kPlayableKindAnimation = 0,
    kPlayableKindGenericMixer = 3,
};

// Tags the constructor that adopts an existing managed object.
struct PlayableFromObject
{
    PlayableScriptObject object;
};

class Playable
{
public:
    explicit Playable(int32_t kind);
    Playable(PlayableScriptClass klass, int32_t kind);
    Playable(PlayableFromObject managed, int32_t kind);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;
    virtual ~Playable();

    virtual bool CanRunInJob() const { return m_ScriptCallbacks == 0; }
    virtual void PrepareFrame(const FrameInfo& info);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    virtual void SetPlayState(int32_t state);
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void Propagate(void* a, void* b);
    virtual void ProcessFrame(int32_t port, const FrameInfo& info, void* player, PlayableScriptObject extra);
    virtual PlayableScriptClass GetScriptClass() const;
    virtual bool IsCompatibleClass(PlayableScriptClass klass) const { return klass == GetScriptClass(); }
    virtual void OnDestroyNode();
    virtual bool SetInput(Playable* node, int index);
    virtual bool SetOutput(Playable* node, int index);

    PlayableHandle GetHandle();
    void SetInputWeight(int index, float weight);
    float GetInputWeight(int index) const;

    int GetInputCount() const { return int(m_Connections->inputs.size()); }
    int GetOutputCount() const { return int(m_Connections->outputs.size()); }
    Playable* GetInput(int index) const { return m_Connections->inputs[index].node; }
    Playable* GetOutput(int index) const { return m_Connections->outputs[index].node; }
    const PlayableConnections& GetConnections() const { return *m_Connections; }

    int32_t GetKind() const { return m_Kind; }
    PlayableScriptObject GetManagedObject() const { return m_ManagedObject; }
    int16_t GetScriptCallbacks() const { return m_ScriptCallbacks; }
    uint8_t GetAccessFlags() const { return m_AccessFlags; }
    void SetAccessFlags(uint8_t flags) { m_AccessFlags = flags; }
    uint16_t GetInternalFlags() const { return m_InternalFlags; }
    void SetDestroyOnDisconnect(bool on);
    bool HasHandleRecord() const { return m_Handle != nullptr; }

    // Which allocator made the node (the director frees queued nodes with it).
    MemLabelIdentifier GetAllocationLabel() const { return m_AllocationLabel; }
    void SetAllocationLabel(MemLabelIdentifier label) { m_AllocationLabel = label; }

    static bool Connect(Playable* source, Playable* target, int sourceOutput, int targetInput);
    static void Disconnect(Playable* node, int index);
    static void DestroyPlayable(Playable* node);
    static PlayableScriptObject CastTo(Playable* node, PlayableScriptClass klass);
    static PlayableScriptObject CastToManaged(Playable* node, PlayableScriptClass klass) { return CastTo(node, klass); }

private:
    friend void DestroyQueuedPlayable(Playable* node);
    void Construct(int32_t kind);
    void Adopt(PlayableScriptObject managed);
    void GrowConnections();
    const PlayableScriptMethodSlot* ScriptSlot(int slot) const;

    PlayableScriptObject m_ManagedObject = nullptr;
    PlayableConnections* m_Connections = nullptr;
    int32_t m_PlayState = 1;
    int32_t m_Kind = 0;
    PlayableHandleRecord* m_Handle = nullptr;
    int16_t m_ScriptCallbacks = 0;
    uint32_t m_GCHandle = 0;
    double m_Duration = 0.0;
    uint8_t m_AccessFlags = 0;
    uint16_t m_InternalFlags = 0;
    MemLabelIdentifier m_AllocationLabel = kMemDirector;
};

// Nodes queued by DestroyPlayable, waiting for the director's next pass.
void QueuePlayableForDestroy(Playable* node);
// Each queued node: OnDestroyNode, destructor, free. Answers the count.
// Nodes queued by a destroy callback join the same drain; every callback
// runs, then `beforeFree` (may be null) sees the whole set flagged as
// destroy-requested, and only then is any node freed.
int DrainPendingPlayableDestroys(void (*beforeFree)(void*) = nullptr, void* userData = nullptr);
// Frees the queue's entries (shutdown).
void FreePlayableDestroyQueue();

// The graph walk. The topology hash mixes every node reached along visited
// ports with its input index.
typedef void (*PlayableVisitCallback)(const FrameInfo& info, Playable* node, Playable* parent, void* a, void* b,
                                      void* c);

struct PlayableVisitor
{
    PlayableVisitCallback callback;
    uint8_t allJobSafe;
    uint64_t topologyHash;
    uint8_t visitPlaying;
};

namespace PlayableTraversal
{
void Walk(PlayableVisitor& visitor, const FrameInfo& info, Playable* node, Playable* parent, void* a, void* b, void* c,
          float weight);
} // namespace PlayableTraversal

// The two callbacks of the director's passes: the prepare walk calls
// PrepareFrame; the process walk calls ProcessFrame (b = port, a = player,
// c = player data).
void PlayablePrepareVisit(const FrameInfo& info, Playable* node, Playable* parent, void* a, void* b, void* c);
void PlayableProcessVisit(const FrameInfo& info, Playable* node, Playable* parent, void* a, void* b, void* c);

// Validity checks of the script interface. The bindings raise the exception;
// kNone means the value passes.
enum PlayableCheckException
{
    kPlayableCheckPassed,
    kPlayableCheckInvalidOperation,
    kPlayableCheckNullReference,
    kPlayableCheckArgument,
    kPlayableCheckArgumentNull,
};

struct PlayableCheckResult
{
    PlayableCheckException exception;
    const char* message;
};

PlayableCheckResult CheckPlayable(const PlayableHandle& value);
PlayableCheckResult CheckPlayableArgument(const PlayableHandle& value, bool allowNull);
// The names the script bindings know them by.
inline PlayableCheckResult CheckValid(const PlayableHandle& value)
{
    return CheckPlayable(value);
}
inline PlayableCheckResult CheckArgumentValid(const PlayableHandle& value, bool allowNull)
{
    return CheckPlayableArgument(value, allowNull);
}
