#pragma once
// ObjectPoolRegistry: one TypedPool of idle objects per pooled type; Get
// hands an object out (a new one when the pool is empty, with a non-fatal
// crash report), Release takes it back; every handed-out object sits in the
// active list. Idle objects are recorded by their 16-bit simulation ids in
// one shared slot table, which is what a snapshot stores; Load rebuilds the
// pools from those ids through the object table. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/shared/pool/SnapshotList.h"

namespace zz::game
{

class IPoolable;

// A pooled type: its name and its parameterless constructor.
struct PoolType
{
    const char* name;
    std::unique_ptr<IPoolable> (*create)();
};

class IPoolable
{
public:
    virtual ~IPoolable() = default;
    virtual void OnTake() = 0;
    virtual void OnRelease() = 0;
    // The object's run-time type as the registry keys it.
    virtual const PoolType& GetPoolType() const = 0;
};

// A pooled simulation object: its id is the table's get_SimId, read
// unsigned (0xFFFF, the table's -1, is no id).
class ISimPoolItem : public virtual ISimObject
{
public:
    static constexpr uint16_t kNoId = 0xFFFF;
    uint16_t PoolId() const { return static_cast<uint16_t>(get_SimId()); }
    virtual void Reset() = 0;
    virtual void ReleaseId() = 0;
};

class TypedPool
{
public:
    explicit TypedPool(int32_t capacity);

    IPoolable* Take();
    void Put(IPoolable* object);
    void SetRangeStart(int32_t start);
    void ResetIdle();
    void ReleaseIdleIds();
    void Relink();
    int32_t get_Capacity() const { return static_cast<int32_t>(items.size()); }
    int32_t CountIdle() const;
    bool Contains(const IPoolable* object) const;
    int32_t GetSlotId(int32_t index) const;
    void SetSlotId(int32_t index, int32_t value);
    void DumpState(std::string& text, int32_t depth) const;
    int32_t GetRangeStart() const { return rangeStart; }
    IPoolable* ItemAt(int32_t index) const { return items.at(static_cast<size_t>(index)); }

    static void EnsureSlotTable(int32_t total);
    static std::vector<int32_t>& SlotTable();

    std::vector<IPoolable*> items;
    int32_t rangeStart = 0;

private:
    static int32_t IdOf(const IPoolable* object);
};

class ObjectPoolRegistry
{
public:
    static ObjectPoolRegistry* get_Instance();
    static IPoolable* Get(const PoolType& type, bool forceNew);
    static void Release(IPoolable* object);
    static void Prewarm(const PoolType& type, int32_t count);
    // The slot table sized to PoolSize1 ... PoolSize6; the table-driven types
    // (SetTableTypes) prewarmed with counts 1, 2, 4, 5 and 6.
    static void PrewarmFromTables();
    static void SetTableTypes(const PoolType* first, const PoolType* second, const PoolType* third,
                              const PoolType* fifth, const PoolType* sixth);
    static void AssignSlotRanges();
    static void ClearAll();
    static void ReturnAll();
    static void Save(GameBinaryWriter& writer);
    static void Load(GameBinaryReader& reader);
    static void DumpState(std::string& text, int32_t depth);

    static TypedPool* PoolOf(const PoolType& type);
    static const SnapshotList<IPoolable*>& Active();
    // Drops every pool, the active list and the objects made (a new run, tests).
    static void Reset();
};

} // namespace zz::game
