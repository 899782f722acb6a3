/*
 * Keeps idle objects for reuse and mirrors their ids in one shared slot table, so that a snapshot
 * can store the pools as plain numbers. Get moves an object from its pool, or a newly made one, to
 * the active list, and Release moves it back. Take and Put change an item and its slot together,
 * at rangeStart plus the index. Setup order matters: the table is sized before a pool is built,
 * and AssignSlotRanges follows prewarming, because until then the pools write to the same first
 * slots. Load relies on those ranges being in place.
 */
#include "game/shared/pool/ObjectPoolRegistry.h"

#include <unordered_map>

#include "game/flow/TableAccess.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/CrashReporting.h"

namespace zz::game
{
namespace
{

std::vector<int32_t> g_SlotTable;

struct Registry
{
    // Keyed by the descriptor's address, not its name, so a PoolType must stay at one address for
    // as long as it is registered.
    std::unordered_map<const PoolType*, std::unique_ptr<TypedPool>> pools;
    // Registration order. It decides the slot ranges, which the map's unspecified order could not
    // do repeatably.
    std::vector<const PoolType*> types;
    SnapshotList<IPoolable*> active{32};
    std::vector<std::unique_ptr<IPoolable>> made; // the registry owns what it creates
    const PoolType* tableTypes[5] = {};
};
Registry& R()
{
    static Registry registry;
    return registry;
}
ObjectPoolRegistry g_Instance;

} // namespace

// --- TypedPool

std::vector<int32_t>& TypedPool::SlotTable()
{
    return g_SlotTable;
}

// A table of the right size keeps its contents. Otherwise the slots restart at 0, which Relink
// would take for id 0, so a slot counts as empty once a pool has written -1 to it.
void TypedPool::EnsureSlotTable(int32_t total)
{
    if (static_cast<int32_t>(g_SlotTable.size()) == total)
        return;
    g_SlotTable.assign(static_cast<size_t>(total < 0 ? 0 : total), 0);
}

// Writes -1 through rangeStart 0, so the slot table must already hold at least capacity entries or
// SetSlotId throws. A negative capacity gives a pool without slots.
TypedPool::TypedPool(int32_t capacity) : items(static_cast<size_t>(capacity < 0 ? 0 : capacity), nullptr)
{
    for (int32_t i = 0; i < get_Capacity(); ++i)
        SetSlotId(i, -1);
}

// An object that is no ISimPoolItem yields 65535, which differs from the -1 of an empty slot.
int32_t TypedPool::IdOf(const IPoolable* object)
{
    const auto* item = dynamic_cast<const ISimPoolItem*>(object);
    return item != nullptr ? item->PoolId() : ISimPoolItem::kNoId;
}

int32_t TypedPool::GetSlotId(int32_t index) const
{
    int32_t at = rangeStart + index;
    if (at < 0 || at >= static_cast<int32_t>(g_SlotTable.size()))
        throw IndexOutOfRangeError("TypedPool: slot outside the slot table");
    return g_SlotTable[static_cast<size_t>(at)];
}

void TypedPool::SetSlotId(int32_t index, int32_t value)
{
    int32_t at = rangeStart + index;
    if (at < 0 || at >= static_cast<int32_t>(g_SlotTable.size()))
        throw IndexOutOfRangeError("TypedPool: slot outside the slot table");
    g_SlotTable[static_cast<size_t>(at)] = value;
}

// Returns the idle object with the lowest index, or null when none is idle. The slot is set to -1
// with the item, so a snapshot taken now does not list the object as idle.
IPoolable* TypedPool::Take()
{
    for (int32_t i = 0; i < get_Capacity(); ++i)
    {
        IPoolable* o = items[static_cast<size_t>(i)];
        if (o == nullptr)
            continue;
        items[static_cast<size_t>(i)] = nullptr;
        SetSlotId(i, -1);
        return o;
    }
    return nullptr;
}

// Uses the first free slot. With no slot free the object is not stored; the registry's made list
// still owns it.
void TypedPool::Put(IPoolable* object)
{
    for (int32_t i = 0; i < get_Capacity(); ++i)
    {
        if (items[static_cast<size_t>(i)] != nullptr)
            continue;
        items[static_cast<size_t>(i)] = object;
        SetSlotId(i, IdOf(object));
        return;
    }
}

// Rewrites the new range from the items, which repairs slots that pools sharing the old range had
// overwritten. The old range is not cleared.
void TypedPool::SetRangeStart(int32_t start)
{
    rangeStart = start;
    for (int32_t i = 0; i < get_Capacity(); ++i)
    {
        IPoolable* o = items[static_cast<size_t>(i)];
        SetSlotId(i, o != nullptr ? IdOf(o) : -1);
    }
}

void TypedPool::ResetIdle()
{
    for (int32_t i = 0; i < get_Capacity(); ++i)
    {
        IPoolable* o = items[static_cast<size_t>(i)];
        if (o == nullptr)
            continue;
        if (auto* item = dynamic_cast<ISimPoolItem*>(o))
            item->Reset();
        // The id is read again after Reset, so the slot stays right even if Reset changed it.
        SetSlotId(i, IdOf(o));
    }
}

void TypedPool::ReleaseIdleIds()
{
    for (int32_t i = 0; i < get_Capacity(); ++i)
    {
        IPoolable* o = items[static_cast<size_t>(i)];
        // The cast of a null pointer is null, so the test below also covers empty places.
        auto* item = dynamic_cast<ISimPoolItem*>(o);
        if (item == nullptr || item->PoolId() == ISimPoolItem::kNoId)
            continue;
        item->ReleaseId();
        // The object stays in items and can still be taken; just its recorded id is gone.
        SetSlotId(i, -1);
    }
}

// Rebuilds items from the slot ids, so the object table must be filled first. An id whose object
// is missing or not poolable leaves the place empty.
void TypedPool::Relink()
{
    for (int32_t i = 0; i < get_Capacity(); ++i)
    {
        int32_t id = GetSlotId(i);
        // Slots hold ids unsigned, while the object table takes them signed: 40000 becomes -25536
        // again.
        ISimObject* o = id == -1 ? nullptr : SimObjectTable::Get(static_cast<int16_t>(id));
        items[static_cast<size_t>(i)] = dynamic_cast<IPoolable*>(o);
    }
}

int32_t TypedPool::CountIdle() const
{
    int32_t n = 0;
    for (IPoolable* o : items)
        n += o != nullptr ? 1 : 0;
    return n;
}

bool TypedPool::Contains(const IPoolable* object) const
{
    // Without this test a null argument would match an empty place.
    if (object == nullptr)
        return false;
    for (IPoolable* o : items)
        if (o == object)
            return true;
    return false;
}

void TypedPool::DumpState(std::string& text, int32_t depth) const
{
    text += StringUtil::Indent(depth + 1);
    text += "ids:";
    for (int32_t i = 0; i < get_Capacity(); ++i)
        if (items[static_cast<size_t>(i)] != nullptr)
            text.append(" ").append(std::to_string(GetSlotId(i)));
    text += "\n";
}

// --- ObjectPoolRegistry

ObjectPoolRegistry* ObjectPoolRegistry::get_Instance()
{
    return &g_Instance;
}

TypedPool* ObjectPoolRegistry::PoolOf(const PoolType& type)
{
    auto it = R().pools.find(&type);
    return it != R().pools.end() ? it->second.get() : nullptr;
}

const SnapshotList<IPoolable*>& ObjectPoolRegistry::Active()
{
    return R().active;
}

IPoolable* ObjectPoolRegistry::Get(const PoolType& type, bool forceNew)
{
    Registry& r = R();
    IPoolable* object = nullptr;
    if (!forceNew)
    {
        // The report is made for a pool that exists but has run dry; a type without a pool goes
        // straight to creation.
        if (TypedPool* pool = PoolOf(type))
        {
            object = pool->Take();
            if (object == nullptr)
                CrashReporting::Get().LogNonFatal(std::string("ObjectPoolRegistry: the pool of ") + type.name +
                                                      " is empty",
                                                  "ObjectPoolRegistry::Get");
        }
    }
    if (object == nullptr)
    {
        if (type.create == nullptr)
            throw InvalidOperationError(std::string("ObjectPoolRegistry: ") + type.name + " cannot be made");
        std::unique_ptr<IPoolable> made = type.create();
        if (made == nullptr)
            throw InvalidOperationError(std::string("ObjectPoolRegistry: ") + type.name + " made nothing");
        object = made.get();
        // Ownership is stored before OnTake runs, so the object is not lost if that call throws.
        r.made.push_back(std::move(made));
    }
    object->OnTake();
    r.active.Add(object);
    return object;
}

// OnRelease runs while the object is still in the active list. A missing pool is found after the
// removal, so in that case the object has already left the list when the error is thrown.
void ObjectPoolRegistry::Release(IPoolable* object)
{
    if (object == nullptr)
        throw NullReferenceError("ObjectPoolRegistry.Release: no object");
    object->OnRelease();
    R().active.Remove(object);
    TypedPool* pool = PoolOf(object->GetPoolType());
    if (pool == nullptr)
        throw KeyNotFoundError(std::string("ObjectPoolRegistry: no pool for ") + object->GetPoolType().name);
    pool->Put(object);
}

// A type that already has a pool is left as it is, whatever the count. The pool is registered
// first because Release looks it up.
void ObjectPoolRegistry::Prewarm(const PoolType& type, int32_t count)
{
    Registry& r = R();
    if (PoolOf(type) != nullptr)
        return;
    r.pools.emplace(&type, std::make_unique<TypedPool>(count));
    r.types.push_back(&type);
    std::vector<IPoolable*> taken;
    taken.reserve(static_cast<size_t>(count < 0 ? 0 : count));
    // Objects are forced new, since the pool is still empty and an ordinary Get would report that.
    // Releasing them afterwards fills the slots in creation order.
    for (int32_t i = 0; i < count; ++i)
        taken.push_back(Get(type, true));
    for (IPoolable* o : taken)
        Release(o);
}

// The order must match countOf in PrewarmFromTables; a null entry is skipped there.
void ObjectPoolRegistry::SetTableTypes(const PoolType* first, const PoolType* second, const PoolType* third,
                                       const PoolType* fifth, const PoolType* sixth)
{
    const PoolType* t[5] = {first, second, third, fifth, sixth};
    std::copy(t, t + 5, R().tableTypes);
}

void ObjectPoolRegistry::PrewarmFromTables()
{
    DataTableManager* tables = DataTableManager::get_Instance();
    int32_t c[6] = {tables->GetIntConstant("PoolSize1", 20), tables->GetIntConstant("PoolSize2", 4),
                    tables->GetIntConstant("PoolSize3", 4),  tables->GetIntConstant("PoolSize4", 12),
                    tables->GetIntConstant("PoolSize5", 12), tables->GetIntConstant("PoolSize6", 8)};
    // With the default sizes this is 20 + 4 + 4 + 12 + 12 + 8 = 60 slots, of which the five pools
    // use 56. It must come before Prewarm, whose pools write to the table at once.
    TypedPool::EnsureSlotTable(c[0] + c[1] + c[2] + c[3] + c[4] + c[5]);
    const int32_t countOf[5] = {c[0], c[1], c[3], c[4], c[5]}; // the third count only enlarges the table
    for (int i = 0; i < 5; ++i)
        if (const PoolType* type = R().tableTypes[i])
            Prewarm(*type, countOf[i]);
}

// Lays the pools end to end in registration order. With the five default sizes the ranges start at
// 0, 20, 24, 36 and 48.
void ObjectPoolRegistry::AssignSlotRanges()
{
    int32_t start = 0;
    for (const PoolType* type : R().types)
    {
        TypedPool* pool = PoolOf(*type);
        pool->SetRangeStart(start);
        start += pool->get_Capacity();
    }
}

// Active objects are taken off the list without OnRelease and without going back to a pool; the
// idle ones are reset.
void ObjectPoolRegistry::ClearAll()
{
    R().active.Clear();
    for (const PoolType* type : R().types)
        PoolOf(*type)->ResetIdle();
}

void ObjectPoolRegistry::ReturnAll()
{
    // Release removes the front element, so the list shrinks on each pass; an index loop would
    // skip objects.
    while (R().active.Count() > 0)
        Release(R().active.ElementAt(0));
    for (const PoolType* type : R().types)
        PoolOf(*type)->ReleaseIdleIds();
}

void ObjectPoolRegistry::Save(GameBinaryWriter& writer)
{
    // Load reads in this same order: slot count, slots, active list. Range starts are not written,
    // so the loading side must have registered the same pools in the same order.
    writer.WriteUInt16(static_cast<uint16_t>(g_SlotTable.size()));
    for (int32_t v : g_SlotTable)
        writer.WriteInt32(v);
    R().active.Save(writer);
}

void ObjectPoolRegistry::Load(GameBinaryReader& reader)
{
    int32_t n = reader.ReadUInt16();
    std::vector<int32_t> table(static_cast<size_t>(n));
    for (int32_t& v : table)
        v = reader.ReadInt32();
    // The table is swapped in after the reads, so a read that throws leaves the old one in place.
    g_SlotTable.swap(table);
    for (const PoolType* type : R().types)
        PoolOf(*type)->Relink();
    R().active.Load(reader);
}

void ObjectPoolRegistry::DumpState(std::string& text, int32_t depth)
{
    Registry& r = R();
    text += StringUtil::Indent(depth) + "pools: " + std::to_string(r.types.size()) + "\n";
    for (const PoolType* type : r.types)
        text +=
            StringUtil::Indent(depth + 1) + type->name + " idle " + std::to_string(PoolOf(*type)->CountIdle()) + "\n";
    text += StringUtil::Indent(depth + 1) + "active: " + std::to_string(r.active.Count()) + "\n";
    for (int32_t i = 0; i < r.active.Count(); ++i)
    {
        IPoolable* o = r.active.ElementAt(i);
        const auto* item = dynamic_cast<const ISimPoolItem*>(o);
        text += StringUtil::Indent(depth + 1) + o->GetPoolType().name + " " +
                std::to_string(item != nullptr ? item->PoolId() : ISimPoolItem::kNoId) + "\n";
    }
}

void ObjectPoolRegistry::Reset()
{
    Registry& r = R();
    // Pools and the active list hold plain pointers into made, so they are emptied before the
    // objects are destroyed. The slot table and the table types are kept.
    r.pools.clear();
    r.types.clear();
    r.active.Clear();
    r.made.clear();
}

} // namespace zz::game
