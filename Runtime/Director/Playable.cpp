/*
 * Runs the nodes of a playable graph: their ports, their script callbacks and their deferred
 * destruction. A node borrows a connection record from a lock-free pool and, once a handle is
 * asked for, a versioned handle record; both return to their lists when the node is destructed.
 * Script calls go through a bridge of function pointers and a method table with one row per class,
 * which nodes refer to by number. Walk carries a frame from a root down through the input ports,
 * multiplying weights on the way. DestroyPlayable only marks and queues a subtree; a later drain
 * runs the destroy callbacks and then frees the nodes.
 */
#include "Runtime/Director/Playable.h"

#include <cstring>
#include <map>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

// Indexed by PlayableScriptSlot, so the order here must follow that enum: the lookup stores the
// method found under name i in slot i of the row.
const char* const kPlayableScriptMethodNames[kPlayableScriptSlotCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime",
                                                                          "OnSetPlayState", "OnDestroy"};

namespace
{
PlayableConnectionPool g_Pool;
// An entry may be null, so calls through the bridge test the pointer first.
PlayableScriptBridge g_Bridge;
// Records keep their version while they lie here; resetting it would let an old script value match
// the next node that takes the record.
AtomicStack g_HandleFreeList;
AtomicStack g_PendingDestroy;
// Spent queue entries: an entry may be read by a stale popper after it left
// the stack, so entries are recycled, never freed while the process runs.
AtomicStack g_DestroyEntryFreeList;

// The class cache and the method table; main thread only.
std::map<PlayableScriptClass, int16_t>* g_ClassMap = nullptr;
dynamic_array<PlayableScriptMethodRow>* g_MethodTable = nullptr;

// Created on first use, so a lookup after ClearPlayableScriptMethods starts again with an empty
// map.
std::map<PlayableScriptClass, int16_t>& ClassMap()
{
    if (g_ClassMap == nullptr)
        g_ClassMap = NewWithLabel<std::map<PlayableScriptClass, int16_t>>(kMemDirector);
    return *g_ClassMap;
}

dynamic_array<PlayableScriptMethodRow>& MethodTable()
{
    if (g_MethodTable == nullptr)
        g_MethodTable = NewWithLabel<dynamic_array<PlayableScriptMethodRow>>(kMemDirector, kMemDirector);
    return *g_MethodTable;
}

// Ports reserved per list at each level: 4, 8, 16, 32 and 64 for levels 0 to 4.
int32_t ListCapacity(int level)
{
    return 4 << level;
}

inline uint64_t RotateLeft(uint64_t value, unsigned bits)
{
    // The mask and the zero case keep both shifts below 64, since shifting a 64-bit value by 64 is
    // undefined. A rotation by 64 becomes 0 and returns the value unchanged.
    bits &= 63;
    return bits == 0 ? value : (value << bits) | (value >> (64 - bits));
}

inline bool IsPositiveWeight(float weight)
{
    int32_t bits;
    std::memcpy(&bits, &weight, sizeof bits);
    return bits > 0;
}
} // namespace

// ---- connection pool ----

PlayableConnectionPool& GetPlayableConnectionPool()
{
    return g_Pool;
}

PlayableConnections* PlayableConnectionPool::Make(int level)
{
    PlayableConnections* record = NewWithLabel<PlayableConnections>(kMemDirector);
    record->level = level;
    // Pop yields only the link, so the link carries a pointer back to its record. It is set once
    // here and relied on for every later trip through the pool.
    record->link.SetData(0, record);
    record->inputs.reserve(size_t(ListCapacity(level)));
    record->outputs.reserve(size_t(ListCapacity(level)));
    __atomic_add_fetch(&m_Created[level], 1, __ATOMIC_RELAXED);
    return record;
}

// Hands out a record with empty lists, from the free stack if possible and newly made otherwise. A
// miss also raises m_Grown, which tells Replenish that there is work to do.
PlayableConnections* PlayableConnectionPool::Take(int level)
{
    PlayableConnections* record = nullptr;
    if (AtomicNode* node = m_Free[level].Pop())
        record = static_cast<PlayableConnections*>(node->GetData(0));
    else
    {
        record = Make(level);
        int32_t expected = 0;
        __atomic_compare_exchange_n(&m_Grown, &expected, 1, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    }
    __atomic_add_fetch(&m_InUse[level], 1, __ATOMIC_RELAXED);
    // A returned record still holds the ports of its last node; they are dropped here, not in
    // Return.
    record->inputs.clear();
    record->outputs.clear();
    return record;
}

void PlayableConnectionPool::Return(PlayableConnections* record)
{
    if (record == nullptr)
        return;
    // The level is read before the push, because once the record is on the stack another thread
    // may take it.
    __atomic_sub_fetch(&m_InUse[record->level], 1, __ATOMIC_RELAXED);
    m_Free[record->level].Push(&record->link);
}

void PlayableConnectionPool::Replenish()
{
    if (__atomic_load_n(&m_Grown, __ATOMIC_RELAXED) == 0)
        return;
    for (int level = 0; level < kPlayableConnectionLevels; ++level)
    {
        // Read before the loop below, since Make raises the counter. With 8 records created, none
        // free and a factor of 1.0, 8 more are made and the level then counts 16. Levels never
        // used, or with a record still free, are skipped.
        const int32_t created = GetCreated(level);
        if (created <= 0 || !m_Free[level].IsEmpty())
            continue;
        const int32_t count = int32_t(float(created) * m_GrowthFactor);
        for (int32_t i = 0; i < count; ++i)
            m_Free[level].Push(&Make(level)->link);
    }
    __atomic_store_n(&m_Grown, 0, __ATOMIC_RELAXED);
}

// Deletes only records lying in the pool; one still held by a node is not reached, so nodes must
// go first. No other thread may be popping, as the links are freed with their records.
void PlayableConnectionPool::Shutdown()
{
    for (int level = 0; level < kPlayableConnectionLevels; ++level)
        while (AtomicNode* node = m_Free[level].Pop())
        {
            PlayableConnections* record = static_cast<PlayableConnections*>(node->GetData(0));
            __atomic_sub_fetch(&m_Created[level], 1, __ATOMIC_RELAXED);
            DeleteObjectWithLabel(record, kMemDirector);
        }
    __atomic_store_n(&m_Grown, 0, __ATOMIC_RELAXED);
}

// ---- handle records ----

bool IsValid(const PlayableHandle& value)
{
    return value.handle != nullptr && value.handle->version == value.version;
}

namespace
{
PlayableHandleRecord* MakeHandleRecord(int32_t version)
{
    PlayableHandleRecord* record = NewWithLabel<PlayableHandleRecord>(kMemDirector);
    record->link.SetData(0, record);
    record->version = version;
    record->target = nullptr;
    return record;
}
} // namespace

void FillPlayableHandleRecords()
{
    for (int i = 0; i < kPlayableHandlePrefill; ++i)
        g_HandleFreeList.Push(&MakeHandleRecord(kPlayablePrefilledVersion)->link);
}

// A recycled record keeps the version its last node left, so a first handle does not necessarily
// carry version 10 or 11.
PlayableHandleRecord* TakePlayableHandleRecord()
{
    if (AtomicNode* node = g_HandleFreeList.Pop())
        return static_cast<PlayableHandleRecord*>(node->GetData(0));
    return MakeHandleRecord(kPlayableNullVersion);
}

// Reaches only records in the free list. Script values still pointing at them must not be checked
// afterwards, since IsValid reads the record.
void FreePlayableHandleRecords()
{
    while (AtomicNode* node = g_HandleFreeList.Pop())
        DeleteObjectWithLabel(static_cast<PlayableHandleRecord*>(node->GetData(0)), kMemDirector);
}

// ---- script methods ----

PlayableScriptBridge& GetPlayableScriptBridge()
{
    return g_Bridge;
}

// Finds or builds the method row for a class. The result is cached under the top of the generic
// chain, so instances that climb to the same class share one row. A class without any of the
// methods is cached as -1 and not searched again.
int16_t LookupPlayableScriptMethods(PlayableScriptClass klass)
{
    if (klass == nullptr)
        return -1;
    auto& map = ClassMap();
    auto found = map.find(klass);
    if (found != map.end())
        return found->second;

    // Climbs while the class is a generic instance and has a parent; the first class that is not
    // an instance becomes the cache key and the start of the search.
    PlayableScriptClass top = klass;
    if (g_Bridge.isGenericInstance != nullptr && g_Bridge.getParent != nullptr)
        while (g_Bridge.isGenericInstance(top))
        {
            PlayableScriptClass parent = g_Bridge.getParent(top);
            if (parent == nullptr)
                break;
            top = parent;
        }
    found = map.find(top);
    if (found != map.end())
        return found->second;

    auto& table = MethodTable();
    PlayableScriptMethodRow row = {};
    bool any = false;
    // The search stops below the root of the chain (the runtime's object class).
    for (int slot = 0; slot < kPlayableScriptSlotCount && g_Bridge.findDeclaredMethod != nullptr; ++slot)
        for (PlayableScriptClass c = top; c != nullptr; c = g_Bridge.getParent ? g_Bridge.getParent(c) : nullptr)
        {
            if (g_Bridge.getParent != nullptr && g_Bridge.getParent(c) == nullptr)
                break;
            if (PlayableScriptMethod method = g_Bridge.findDeclaredMethod(c, kPlayableScriptMethodNames[slot]))
            {
                row.slots[slot].method = method;
                any = true;
                break;
            }
        }
    if (!any)
    {
        map[top] = -1;
        return -1;
    }
    table.push_back(row);
    // The size after the push is the row index plus one: the first row gives 1. That leaves 0 for
    // a node not looked up yet and -1 for a class without methods.
    const int16_t value = int16_t(table.size());
    map[top] = value;
    return value;
}

// Uses the table pointer directly, so asking for a row never creates a table. The result points
// into a growing array and must not be kept across a lookup, which may add a row and move it.
const PlayableScriptMethodRow* GetPlayableScriptMethodRow(int16_t callbacks)
{
    if (callbacks < 1 || g_MethodTable == nullptr || size_t(callbacks) > g_MethodTable->size())
        return nullptr;
    return &(*g_MethodTable)[size_t(callbacks - 1)];
}

void ClearPlayableScriptMethods()
{
    if (g_ClassMap != nullptr)
        DeleteObjectWithLabel(g_ClassMap, kMemDirector);
    if (g_MethodTable != nullptr)
        DeleteObjectWithLabel(g_MethodTable, kMemDirector);
    g_ClassMap = nullptr;
    g_MethodTable = nullptr;
}

// ---- the node ----

Playable::Playable(int32_t kind)
{
    Construct(kind);
}

Playable::Playable(PlayableScriptClass klass, int32_t kind)
{
    Construct(kind);
    if (klass != nullptr && g_Bridge.createObject != nullptr)
        Adopt(g_Bridge.createObject(klass));
}

Playable::Playable(PlayableFromObject managed, int32_t kind)
{
    Construct(kind);
    Adopt(managed.object);
}

// Common start of the constructors: playing, no inputs, and one unconnected output, so that output
// 0 exists for Connect.
void Playable::Construct(int32_t kind)
{
    m_PlayState = 1;
    m_Kind = kind;
    m_Connections = g_Pool.Take(0);
    m_Connections->outputs.push_back({0.0f, nullptr});
}

// Ties a managed object to the node: pins it, then resolves its callbacks. With null the node
// stays without script, and m_ScriptCallbacks keeps its 0.
void Playable::Adopt(PlayableScriptObject managed)
{
    if (managed == nullptr)
        return;
    m_ManagedObject = managed;
    if (g_Bridge.pin != nullptr)
        m_GCHandle = g_Bridge.pin(managed);
    if (g_Bridge.getObjectClass != nullptr)
        m_ScriptCallbacks = LookupPlayableScriptMethods(g_Bridge.getObjectClass(managed));
}

Playable::~Playable()
{
    // OnDestroyNode zeroes the pin after releasing it, so this acts only on a node deleted without
    // that call.
    if (m_GCHandle != 0 && g_Bridge.unpin != nullptr)
        g_Bridge.unpin(m_GCHandle);
    m_GCHandle = 0;
    // The record goes back for reuse with a new version, so no value handed
    // out for this node matches it again (whoever freed the node).
    if (m_Handle != nullptr)
    {
        ++m_Handle->version;
        m_Handle->target = nullptr;
        g_HandleFreeList.Push(&m_Handle->link);
        m_Handle = nullptr;
    }
    g_Pool.Return(m_Connections);
    m_Connections = nullptr;
}

// Answers null both for a node without callbacks and for a class lacking this one method; callers
// that must tell the two apart test m_ScriptCallbacks themselves.
const PlayableScriptMethodSlot* Playable::ScriptSlot(int slot) const
{
    if (m_ScriptCallbacks < 1)
        return nullptr;
    const PlayableScriptMethodRow* row = GetPlayableScriptMethodRow(m_ScriptCallbacks);
    if (row == nullptr)
        return nullptr;
    const PlayableScriptMethodSlot& entry = row->slots[slot];
    return entry.method != nullptr ? &entry : nullptr;
}

void Playable::PrepareFrame(const FrameInfo& info)
{
    if (const PlayableScriptMethodSlot* slot = ScriptSlot(kPlayablePrepareFrame))
        if (g_Bridge.invokeFrame != nullptr)
            g_Bridge.invokeFrame(slot->method, m_ManagedObject, info);
}

void Playable::ProcessFrame(int32_t, const FrameInfo& info, void*, PlayableScriptObject extra)
{
    // Makes up for a lookup that did not happen in Adopt, when the bridge had no getObjectClass
    // yet. A result of -1 is not 0, so a class without methods is not looked up again each frame.
    if (m_ManagedObject != nullptr && m_ScriptCallbacks == 0 && g_Bridge.getObjectClass != nullptr)
        m_ScriptCallbacks = LookupPlayableScriptMethods(g_Bridge.getObjectClass(m_ManagedObject));
    if (const PlayableScriptMethodSlot* slot = ScriptSlot(kPlayableProcessFrame))
        if (g_Bridge.invokeProcessFrame != nullptr)
            g_Bridge.invokeProcessFrame(slot->method, m_ManagedObject, info, extra);
}

void Playable::SetTime(double time)
{
    // A scripted node decides for its inputs: without an OnSetTime method the call ends here and
    // the inputs keep their time. With one, the script is called first and the time then passes
    // down. Nodes without callbacks simply pass it on.
    if (m_ScriptCallbacks >= 1)
    {
        const PlayableScriptMethodSlot* slot = ScriptSlot(kPlayableOnSetTime);
        if (slot == nullptr)
            return;
        if (g_Bridge.invokeFloat != nullptr)
            g_Bridge.invokeFloat(slot->method, m_ManagedObject, float(time));
    }
    for (int i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetTime(time);
}

void Playable::SetPlayState(int32_t state)
{
    // Stored before the script runs, so GetPlayState already gives the new state inside the
    // callback. The inputs follow the same rule as in SetTime.
    m_PlayState = state;
    if (m_ScriptCallbacks >= 1)
    {
        const PlayableScriptMethodSlot* slot = ScriptSlot(kPlayableOnSetPlayState);
        if (slot == nullptr)
            return;
        if (g_Bridge.invokeInt != nullptr)
            g_Bridge.invokeInt(slot->method, m_ManagedObject, state);
    }
    for (int i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetPlayState(state);
}

void Playable::Propagate(void* a, void* b)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->Propagate(a, b);
}

PlayableScriptClass Playable::GetScriptClass() const
{
    if (m_ManagedObject != nullptr && g_Bridge.getObjectClass != nullptr)
        return g_Bridge.getObjectClass(m_ManagedObject);
    return g_Bridge.getPlayableClass != nullptr ? g_Bridge.getPlayableClass() : nullptr;
}

// Calls the script while its object is still pinned, then releases the pin. The zeroed handle
// keeps the destructor from releasing it a second time.
void Playable::OnDestroyNode()
{
    if (const PlayableScriptMethodSlot* slot = ScriptSlot(kPlayableOnDestroy))
        if (g_Bridge.invokeVoid != nullptr)
            g_Bridge.invokeVoid(slot->method, m_ManagedObject);
    if (m_GCHandle != 0 && g_Bridge.unpin != nullptr)
        g_Bridge.unpin(m_GCHandle);
    m_GCHandle = 0;
}

void Playable::GrowConnections()
{
    PlayableConnections* old = m_Connections;
    // The top level has no larger record to move to, so its lists grow in place. Below it, the
    // ports are copied into a record of the next level and the old one goes back to the pool, so
    // references from GetConnections do not survive a growth.
    if (old->level >= kPlayableConnectionLevels - 1)
    {
        old->inputs.reserve(old->inputs.capacity() * 2);
        old->outputs.reserve(old->outputs.capacity() * 2);
        return;
    }
    PlayableConnections* grown = g_Pool.Take(old->level + 1);
    grown->inputs.assign(old->inputs.begin(), old->inputs.end());
    grown->outputs.assign(old->outputs.begin(), old->outputs.end());
    m_Connections = grown;
    g_Pool.Return(old);
}

// Index -1 appends a port with weight 1; any other index must exist and swaps only the node,
// keeping the port's weight.
bool Playable::SetInput(Playable* node, int index)
{
    if (index == -1)
    {
        // Grows one port early: with a capacity of 4, the record is exchanged when 3 inputs exist
        // and the fourth is about to be added.
        if (m_Connections->inputs.size() + 1 >= m_Connections->inputs.capacity())
            GrowConnections();
        m_Connections->inputs.push_back({1.0f, node});
        return true;
    }
    if (index < 0 || index >= GetInputCount())
        return false;
    m_Connections->inputs[size_t(index)].node = node;
    return true;
}

bool Playable::SetOutput(Playable* node, int index)
{
    // Here -1 means the first output; unlike SetInput, it never adds a port.
    if (index == -1)
        index = 0;
    if (index < 0 || index >= GetOutputCount())
    {
        LogErrorF("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PlayablePort& port = m_Connections->outputs[size_t(index)];
    if (port.node == nullptr)
    {
        port.node = node;
        return true;
    }
    LogErrorF("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first",
              index);
    return false;
}

// The record is taken on the first request and kept for the node's life, so repeated calls return
// equal values until destruction raises the version.
PlayableHandle Playable::GetHandle()
{
    if (m_Handle == nullptr)
    {
        m_Handle = TakePlayableHandleRecord();
        m_Handle->target = this;
    }
    return {m_Handle, m_Handle->version};
}

void Playable::SetInputWeight(int index, float weight)
{
    if (weight < 0.0f || index < 0 || index >= GetInputCount())
        return;
    m_Connections->inputs[size_t(index)].weight = weight;
}

float Playable::GetInputWeight(int index) const
{
    // -1 marks a missing port and cannot be a stored weight, because SetInputWeight ignores
    // negative values.
    if (index < 0 || index >= GetInputCount())
        return -1.0f;
    return m_Connections->inputs[size_t(index)].weight;
}

void Playable::SetDestroyOnDisconnect(bool on)
{
    if (on)
        m_InternalFlags |= kPlayableDestroyOnDisconnect;
    else
        m_InternalFlags &= uint16_t(~kPlayableDestroyOnDisconnect);
}

// Links both ends or neither. A null source is allowed and leaves the target's port empty; with
// targetInput -1 this adds an unconnected input of weight 1.
bool Playable::Connect(Playable* source, Playable* target, int sourceOutput, int targetInput)
{
    if (target == nullptr)
        return false;
    // Ports below -1 never address the lists.
    if (sourceOutput < -1 || targetInput < -1)
        return false;
    int outputSet = -1;
    if (source != nullptr)
    {
        if (!source->SetOutput(target, sourceOutput))
            return false;
        outputSet = sourceOutput == -1 ? 0 : sourceOutput;
    }
    if (!target->SetInput(source, targetInput))
    {
        // The output was set first, so it is cleared again when the input is refused, for example
        // input 3 on a target with 2 inputs. Otherwise the source would count as connected and
        // refuse later attempts.
        if (source != nullptr)
            source->m_Connections->outputs[size_t(outputSet)].node = nullptr;
        return false;
    }
    return true;
}

void Playable::Disconnect(Playable* node, int index)
{
    if (node == nullptr)
        return;
    // The unsigned comparison also catches negative indices: -1 becomes the largest unsigned value
    // and fails the range test.
    if (unsigned(index) >= unsigned(node->GetInputCount()))
    {
        LogErrorF("Attempt to disconnect invalid input (%d)", index);
        return;
    }
    if (Playable* child = node->GetInput(index))
    {
        // SetOutput refuses an occupied port, so the child can be connected elsewhere only after
        // this is cleared.
        if (child->GetOutputCount() > 0)
            child->m_Connections->outputs[0].node = nullptr;
        if (child->m_InternalFlags & kPlayableDestroyOnDisconnect)
            DestroyPlayable(child);
    }
    if (unsigned(index) < unsigned(node->GetInputCount()))
        node->m_Connections->inputs[size_t(index)].node = nullptr;
}

void Playable::DestroyPlayable(Playable* node)
{
    // The flag lets a node be queued only once. It also ends the recursion if the same node is
    // reached again, through a shared input or a cycle.
    if (node == nullptr || (node->m_InternalFlags & kPlayableDestroyRequested))
        return;
    node->m_InternalFlags |= kPlayableDestroyRequested;
    // Native destruction invalidates handles too: a script value of any node
    // of the subtree must not reach the node once it is freed.
    if (node->m_Handle != nullptr)
        ++node->m_Handle->version;
    for (int i = 0; i < node->GetInputCount(); ++i)
    {
        Playable* input = node->GetInput(i);
        if (input == nullptr)
            continue;
        // Disconnect may already destroy the input if it has the destroy-on-disconnect flag; the
        // call after it then returns at once. The port itself stays, only emptied, so the count
        // and the loop index remain right.
        Disconnect(node, i);
        DestroyPlayable(input);
    }
    // Queued after its inputs, and the queue is a stack, so the drain meets the node before them:
    // inputs A and B of P are pushed as A, B, P and popped as P, B, A.
    QueuePlayableForDestroy(node);
}

// Builds a new managed object on each call and gives it the node's handle, creating the handle
// record if needed. A value type gets the fields written directly, a class gets them through its
// SetHandle method. Null if the class does not match the node or no object can be made.
PlayableScriptObject Playable::CastTo(Playable* node, PlayableScriptClass klass)
{
    if (node == nullptr || !node->IsCompatibleClass(klass) || g_Bridge.createObject == nullptr)
        return nullptr;
    PlayableScriptObject object = g_Bridge.createObject(klass);
    if (object == nullptr)
        return nullptr;
    const PlayableHandle handle = node->GetHandle();
    if (g_Bridge.isValueType != nullptr && g_Bridge.isValueType(klass))
    {
        if (g_Bridge.writeHandleFields != nullptr)
            g_Bridge.writeHandleFields(object, handle);
    }
    else if (g_Bridge.findSetHandle != nullptr && g_Bridge.invokeSetHandle != nullptr)
    {
        if (PlayableScriptMethod setHandle = g_Bridge.findSetHandle(klass))
            g_Bridge.invokeSetHandle(setHandle, object, handle);
    }
    if (g_Bridge.runDefaultConstructor != nullptr)
        g_Bridge.runDefaultConstructor(object);
    return object;
}

// ---- deferred destruction ----

void QueuePlayableForDestroy(Playable* node)
{
    // Reuses a spent entry when there is one, so the number of entries follows the largest
    // backlog, not the number of nodes destroyed.
    AtomicNode* entry = g_DestroyEntryFreeList.Pop();
    if (entry == nullptr)
        entry = NewWithLabel<AtomicNode>(kMemDirector);
    entry->SetData(0, node);
    g_PendingDestroy.Push(entry);
}

// The destructor and the free; its destroy callback has run.
void DestroyQueuedPlayable(Playable* node)
{
    // Copied out first, because the label is needed for the free, after the destructor has ended
    // the node's life.
    const MemLabelIdentifier label = node->m_AllocationLabel;
    DeleteObjectWithLabel(node, label);
}

int DrainPendingPlayableDestroys(void (*beforeFree)(void*), void* userData)
{
    // Nodes queued by an OnDestroy callback are taken in the same drain. A
    // callback may destroy any node (a graph's root too), so nothing is
    // freed until every callback ran and the caller forgot the set.
    dynamic_array<Playable*> destroyed(kMemTempAlloc);
    while (AtomicNode* entry = g_PendingDestroy.Pop())
    {
        // The node is read before the entry is recycled; once pushed, the entry may be taken and
        // overwritten for another node.
        Playable* node = static_cast<Playable*>(entry->GetData(0));
        g_DestroyEntryFreeList.Push(entry);
        node->OnDestroyNode();
        destroyed.push_back(node);
    }
    // Not called for an empty set. The nodes are still allocated at this point, so the caller can
    // compare pointers and read flags while dropping its references.
    if (beforeFree != nullptr && !destroyed.empty())
        beforeFree(userData);
    for (Playable* node : destroyed)
        DestroyQueuedPlayable(node);
    return int(destroyed.size());
}

void FreePlayableDestroyQueue()
{
    // Drains first, since that moves the pending entries to the free list, where the loop below
    // finds them.
    DrainPendingPlayableDestroys();
    while (AtomicNode* entry = g_DestroyEntryFreeList.Pop())
        DeleteObjectWithLabel(entry, kMemDirector);
}

// ---- walk ----

namespace PlayableTraversal
{
void Walk(PlayableVisitor& visitor, const FrameInfo& info, Playable* node, Playable* parent, void* a, void* b, void* c,
          float weight)
{
    if (node == nullptr)
        return;
    // A null parent marks the root and resets the results, so one visitor can serve several walks.
    // Further down, job safety can only be lost: one node that cannot run in a job clears it for
    // the whole walk.
    if (parent == nullptr)
    {
        visitor.topologyHash = 0;
        visitor.allJobSafe = 1;
        visitor.allJobSafe = node->CanRunInJob() ? 1 : 0;
    }
    else if (visitor.allJobSafe)
        visitor.allJobSafe = node->CanRunInJob() ? 1 : 0;

    // The weight is the product along the path: 0.5 under 0.5 gives 0.25. A node reached at weight
    // 0 gets no callback, but still counts for job safety and has its inputs hashed.
    if (weight > 0.0f)
        visitor.callback(info, node, parent, a, b, c);

    // Fetched after the callback, so inputs the node changes in its own callback are walked in
    // this pass. The reference is held during the recursion, so callbacks further down must not
    // grow this node's input list.
    const PlayableConnections& connections = node->GetConnections();
    for (size_t i = 0; i < connections.inputs.size(); ++i)
    {
        const PlayablePort port = connections.inputs[i];
        // Every port of a visited node is mixed in, even one that is not followed. An empty port
        // gives 0 and leaves the hash alone. The rotation by index + 1 makes the position count,
        // so exchanging two different inputs normally changes the hash.
        const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(port.node)) * 0x106689d45497fdb5ull;
        visitor.topologyHash ^= RotateLeft(h, unsigned(i + 1));
        // With visitPlaying set, a playing input is followed whatever its weight; otherwise the
        // port's own weight must be positive.
        if (port.node != nullptr && visitor.visitPlaying && port.node->GetPlayState() == 1)
            Walk(visitor, info, port.node, node, a, b, c, port.weight * weight);
        else if (IsPositiveWeight(port.weight))
            Walk(visitor, info, port.node, node, a, b, c, port.weight * weight);
    }
}
} // namespace PlayableTraversal

void PlayablePrepareVisit(const FrameInfo& info, Playable* node, Playable*, void*, void*, void*)
{
    node->PrepareFrame(info);
}

void PlayableProcessVisit(const FrameInfo& info, Playable* node, Playable*, void* a, void* b, void* c)
{
    // The port number travels inside the pointer value of b, which is converted back and never
    // dereferenced.
    node->ProcessFrame(int32_t(reinterpret_cast<intptr_t>(b)), info, a, c);
}

// ---- validity checks ----

PlayableCheckResult CheckPlayable(const PlayableHandle& value)
{
    // Version 0 is tested before the pointer, so a zeroed value {null, 0} reports as never
    // created, while NullPlayableHandle, {null, 10}, reports as null. A value with version 11
    // whose record has moved on to 12 reports as deleted.
    if (value.version == 0)
        return {kPlayableCheckInvalidOperation,
                "This playable is invalid. To create a valid playable, please use the Create method for your playable type"};
    if (value.handle == nullptr)
        return {kPlayableCheckNullReference, "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them."};
    if (value.handle->version != value.version)
        return {kPlayableCheckInvalidOperation, "This playable is invalid. It may have been deleted."};
    return {kPlayableCheckPassed, nullptr};
}

PlayableCheckResult CheckPlayableArgument(const PlayableHandle& value, bool allowNull)
{
    if (value.version == 0)
        return {kPlayableCheckArgument, "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method"};
    if (value.handle != nullptr && value.handle->version != value.version)
        return {kPlayableCheckInvalidOperation, "The playable passed as an argument is invalid. It may have been deleted."};
    // Comes last so that allowNull excuses only a true null value, not a zeroed or deleted one.
    // With allowNull set, a passing value may still have no record, and the caller must handle
    // that.
    if (value.handle == nullptr && !allowNull)
        return {kPlayableCheckArgumentNull, "The playable passed as an argument is null. Call IsValid() on playables to verify that they are valid before you use them."};
    return {kPlayableCheckPassed, nullptr};
}
