/*
 * Lends movers out by template, steps them and takes them back. A spawn reuses a mover from the
 * template's free list or, outside a battle, makes a new one; a plain mover then joins the active
 * list through its OnSpawn. Movers that end during a step wait in the released list until the walk
 * is over, then go back to their free list. The slots, indexed by pool id, let a snapshot name
 * movers by number, so a mover has to be registered in its slot before it can be saved or
 * restored.
 */
#include "game/scene/MoverPool.h"

#include <algorithm>
#include <string>

#include "game/data/tables/DataTables.h"
#include "game/flow/GameDebug.h"
#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/Mover.h"
#include "game/scene/MoverEngine.h"
#include "game/scene/PrefabPool.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{
namespace
{
int32_t NameHash(const std::string& name)
{
    Text wide;
    wide.reserve(name.size());
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, where a signed char would give 0xFFE9.
    for (char c : name)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return StableHash(TextView(wide));
}

Mover& Need(Mover* mover, const char* what)
{
    if (mover == nullptr)
        throw NullReferenceError(what);
    return *mover;
}
} // namespace

size_t MoverPool::CheckedSlot(int32_t id)
{
    if (id < 0 || id >= Capacity)
        throw IndexOutOfRangeError("MoverPool: pool id " + std::to_string(id) + " outside 0..15");
    return static_cast<size_t>(id);
}

bool MoverPool::InBattle()
{
    SimWorldState s = SimObjectTable::GetState();
    return s == SimWorldState::Started || s == SimWorldState::Running;
}

PrefabPool* MoverPool::FindPool(ZazavEngine::GameObject* templateObject)
{
    for (PoolEntry& entry : pools)
        if (entry.key == templateObject)
            return entry.pool;
    return nullptr;
}

PrefabPool* MoverPool::AddPool(ZazavEngine::GameObject* templateObject)
{
    auto* pool = new PrefabPool();
    // The entry owns the pool, which TearDown or Reset deletes. Callers check FindPool first,
    // since a second entry for the same template would never be found.
    pools.push_back({templateObject, pool, MoverEngine::Get().NameOf(templateObject)});
    return pool;
}

ZazavEngine::GameObject* MoverPool::GetTemplate()
{
    for (const PoolEntry& entry : pools)
        if (entry.name == templateName)
            return entry.key;
    // The new template has no entry in pools yet; until one is added, as PrewarmDefault does, the
    // next call makes another.
    return MoverEngine::Get().MakeTemplate(templateName);
}

Mover* MoverPool::NewInstance(ZazavEngine::GameObject* templateObject)
{
    Mover* mover = MoverEngine::Get().Instantiate(templateObject);
    if (mover != nullptr)
        mover->sourceTemplate = templateObject;
    return mover;
}

Mover* MoverPool::Spawn(ZazavEngine::GameObject* templateObject)
{
    PrefabPool* pool = FindPool(templateObject);
    if (pool != nullptr)
    {
        if (Mover* reused = pool->Pop())
            return reused;
    }
    else
        AddPool(templateObject);
    // Reached when the free list is empty or has just been added. Adding it even for a refused
    // spawn does no more than leave an empty pool.
    if (InBattle())
    {
        GameDebug::LogWarning(kExhaustedWarning);
        return nullptr;
    }
    return NewInstance(templateObject);
}

Mover* MoverPool::SpawnWithRow(ZazavEngine::GameObject* templateObject, TextView rowKey)
{
    Mover* mover = Spawn(templateObject);
    if (mover == nullptr)
        return nullptr;
    ResettableRowTable* table = ResettableRowTable::InstanceIfExists();
    // Row, hash and id are set before OnSpawn, which builds the definition from dataRow. An
    // unknown key clears the row a reused mover had and stores id 0.
    mover->dataRow = table != nullptr ? table->FindByKey(rowKey) : nullptr;
    mover->state.keyHash = StableHash(rowKey);
    mover->state.rowId = mover->dataRow != nullptr ? mover->dataRow->get_Id() : 0;
    mover->OnSpawn();
    return mover;
}

Mover* MoverPool::SpawnMover(ZazavEngine::GameObject* templateObject, TextView rowKey)
{
    return SpawnWithRow(templateObject, rowKey);
}

void MoverPool::Prewarm(ZazavEngine::GameObject* templateObject, int32_t count)
{
    if (!MoverEngine::Get().IsLive(templateObject) || FindPool(templateObject) != nullptr)
        return;
    // The pool must exist before the loop below, because Despawn throws for a template without
    // one. A template that already has a pool is skipped above, so a later call with a larger
    // count adds nothing.
    AddPool(templateObject);
    std::vector<Mover*> made;
    made.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        if (Mover* mover = NewInstance(templateObject))
            made.push_back(mover);
    for (Mover* mover : made)
    {
        Despawn(mover);
        RemoveActive(mover);
    }
}

void MoverPool::PrewarmDefault()
{
    Prewarm(GetTemplate(), Capacity);
}

void MoverPool::Despawn(Mover* mover)
{
    // The mover stays in the active list: callers take it out themselves, as StepAll and
    // ReleaseAllActive do.
    Need(mover, "MoverPool.Despawn: no mover").OnDespawn();
    PrefabPool* pool = FindPool(mover->sourceTemplate);
    if (pool == nullptr)
        throw KeyNotFoundError("MoverPool.Despawn: the mover's template has no pool");
    pool->Push(mover);
}

void MoverPool::AddActive(Mover* mover)
{
    active.push_back(mover);
}

void MoverPool::RemoveActive(Mover* mover)
{
    auto it = std::find(active.begin(), active.end(), mover);
    if (it != active.end())
        active.erase(it);
}

void MoverPool::MarkForRelease(Mover* mover)
{
    // A mover may be ended twice in one step. Queued twice, it would enter the free list twice and
    // be lent to two spawns at once.
    if (std::find(released.begin(), released.end(), mover) == released.end())
        released.push_back(mover);
}

void MoverPool::StepAll(int32_t ticks)
{
    // The size is read again on each pass because a step may spawn: movers appended meanwhile are
    // stepped in this same walk, and an iterator could be left dangling.
    for (size_t i = 0; i < active.size();)
    {
        Mover& mover = Need(active[i], "MoverPool.StepAll: a null mover");
        if (!mover.IsLive())
        {
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        mover.Step(ticks);
        ++i;
    }
    if (released.empty())
        return;
    // Despawn may not add releases, but walk by index all the same.
    for (size_t i = 0; i < released.size(); ++i)
    {
        RemoveActive(released[i]);
        Despawn(released[i]);
    }
    released.clear();
}

void MoverPool::PresentAll(float alpha)
{
    for (size_t i = 0; i < active.size(); ++i)
    {
        Mover* mover = active[i];
        if (mover != nullptr && mover->IsLive())
            mover->Present(alpha);
        else
        {
            // Presenting only reports the entry and leaves the list as it is; taking destroyed
            // movers out is StepAll's work.
            std::string text = std::string(kDestroyedWarning) + std::to_string(i);
            GameDebug::LogWarning(text.c_str());
        }
    }
}

void MoverPool::SetFrozenAll(bool flag)
{
    for (Mover* mover : active)
        if (mover != nullptr && mover->IsLive())
            mover->SetFrozen(flag);
}

void MoverPool::ReleaseAllActive()
{
    for (size_t i = 0; i < active.size(); ++i)
        Despawn(active[i]);
    active.clear();
}

void MoverPool::RegisterSlot(Mover* mover)
{
    Need(mover, "MoverPool.RegisterSlot: no mover");
    // The pool id must already be set by RegisterInSimulation; the initial -1 throws here.
    slots[CheckedSlot(mover->poolId)] = mover;
    SetSlotActive(mover, false);
}

void MoverPool::SetSlotActive(Mover* mover, bool flag)
{
    slotActive[CheckedSlot(Need(mover, "MoverPool.SetSlotActive: no mover").poolId)] = flag;
}

void MoverPool::SetUpForBattle()
{
    std::fill(std::begin(slotActive), std::end(slotActive), false);
    for (PoolEntry& entry : pools)
        entry.pool->SetUp();
}

void MoverPool::TearDown()
{
    // Despawning comes first because it pushes movers into the pools deleted below.
    ReleaseAllActive();
    for (PoolEntry& entry : pools)
    {
        entry.pool->TearDown();
        delete entry.pool;
    }
    pools.clear();
}

void MoverPool::Reset()
{
    for (PoolEntry& entry : pools)
        delete entry.pool;
    pools.clear();
    active.clear();
    released.clear();
    std::fill(std::begin(slotActive), std::end(slotActive), false);
    std::fill(std::begin(slots), std::end(slots), nullptr);
}

void MoverPool::WriteState(GameBinaryWriter& writer)
{
    // All 16 flags come first so that the reader knows whose state follows. With slots 2 and 5
    // active, the state of mover 2 comes next, then that of mover 5, then the two lists.
    for (bool flag : slotActive)
        writer.WriteBoolean(flag);
    for (int32_t id = 0; id < Capacity; ++id)
        if (slotActive[id])
            Need(slots[id], "MoverPool.WriteState: an active slot without a mover").WriteState(writer);
    writer.WriteInt32(static_cast<int32_t>(active.size()));
    for (const Mover* mover : active)
        writer.WriteInt16(mover->poolId);
    writer.WriteInt32(static_cast<int32_t>(released.size()));
    for (const Mover* mover : released)
        writer.WriteInt16(mover->poolId);
}

void MoverPool::ReadState(GameBinaryReader& reader)
{
    for (bool& flag : slotActive)
        flag = reader.ReadBoolean();
    IMoverEngine& engine = MoverEngine::Get();
    for (int32_t id = 0; id < Capacity; ++id)
    {
        Mover* mover = slots[id];
        if (mover == nullptr || !mover->IsLive())
            continue;
        // The flag just read decides whether the engine object is on, before any state is read
        // into the mover.
        engine.SetActive(mover, slotActive[id]);
        if (slotActive[id])
            mover->ReadState(reader);
    }
    active.clear();
    int32_t count = reader.ReadInt32();
    // Ids are resolved through the slots in written order, which restores the stepping order; an
    // id outside 0 to 15 throws.
    for (int32_t i = 0; i < count; ++i)
        active.push_back(slots[CheckedSlot(reader.ReadInt16())]);
    released.clear();
    count = reader.ReadInt32();
    for (int32_t i = 0; i < count; ++i)
        released.push_back(slots[CheckedSlot(reader.ReadInt16())]);
}

void MoverPool::DumpState(std::string& text, int32_t depth)
{
    // Two spaces per level: at depth 1 this line is indented by 2 and the pool lines by 4.
    text.append(static_cast<size_t>(depth) * 2, ' ');
    text += kDumpActive + std::to_string(active.size()) + kDumpReleased + std::to_string(released.size()) + "\n";
    for (const PoolEntry& entry : pools)
    {
        text.append(static_cast<size_t>(depth + 1) * 2, ' ');
        text += entry.name + " " + std::to_string(entry.pool->Count()) + "\n";
        entry.pool->Dump(text, depth + 1);
    }
}

int32_t MoverPool::CountFreeByName(const std::string& name)
{
    int32_t hash = NameHash(name);
    // Names are compared by hash and the first match wins; 0 means either an empty pool or an
    // unknown name.
    for (const PoolEntry& entry : pools)
        if (NameHash(entry.name) == hash)
            return entry.pool->Count();
    return 0;
}

} // namespace zz::game
