/*
 * Hands out and takes back idle movers from the end of a list, and mirrors the list as ids by
 * position for the snapshot. A new pool points at an id array shared by all pools; SetUp registers
 * the movers and gives the pool its own array, after which Pop and Push keep that array up to
 * date. ReadState rebuilds the list from the ids.
 */
#include "game/scene/PrefabPool.h"

#include "game/network/encoding/GameBinary.h"
#include "game/scene/Mover.h"
#include "game/scene/MoverPool.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{

std::vector<int16_t>& PrefabPool::SharedDefaultIds()
{
    static std::vector<int16_t> ids(static_cast<size_t>(MoverPool::Capacity), 0);
    return ids;
}

PrefabPool::PrefabPool() : freeIds(&SharedDefaultIds()) {}

Mover* PrefabPool::Pop()
{
    if (Count() < 1)
        return nullptr;
    Mover* item = items.back();
    size_t last = items.size() - 1;
    // Marks the position as empty before the item leaves the list; with three items that is index
    // 2.
    if (last < freeIds->size() && !UsesSharedIds())
        (*freeIds)[last] = -1;
    items.pop_back();
    return item;
}

void PrefabPool::Push(Mover* item)
{
    size_t at = items.size();
    // The shared default array belongs to no pool: only an own array records.
    if (!UsesSharedIds() && at < freeIds->size())
        (*freeIds)[at] = item != nullptr ? item->get_SimId() : int16_t{-1};
    items.push_back(item);
}

void PrefabPool::SetUp()
{
    Register();
    for (Mover* item : items)
    {
        item->RegisterInSimulation();
        MoverPool::RegisterSlot(item);
    }
    if (UsesSharedIds() || static_cast<int32_t>(freeIds->size()) != Count())
    {
        ownIds.assign(items.size(), -1);
        freeIds = &ownIds;
    }
    // Ids are read only after the loop above has registered the movers.
    for (size_t i = 0; i < items.size(); ++i)
        (*freeIds)[i] = items[i]->get_SimId();
}

void PrefabPool::TearDown()
{
    Unregister();
    for (Mover* item : items)
    {
        item->Unregister();
        if (item->collider != nullptr)
            item->collider->Unregister();
    }
}

void PrefabPool::WriteState(GameBinaryWriter& writer)
{
    // Writes the whole array, with -1 for empty positions and no count, so ReadState needs an
    // array of the same length.
    for (int16_t id : *freeIds)
        writer.WriteInt16(id);
}

void PrefabPool::ReadState(GameBinaryReader& reader)
{
    items.clear();
    for (int16_t& id : *freeIds)
        id = reader.ReadInt16();
    // Keeping the order matters: the last id read becomes the next mover popped.
    for (int16_t id : *freeIds)
        if (id != -1)
            items.push_back(dynamic_cast<Mover*>(SimObjectTable::Get(id)));
}

void PrefabPool::Dump(std::string& text, int32_t depth) const
{
    if (SimObjectTable::GetState() == SimWorldState::Running)
    {
        text.append(static_cast<size_t>(depth + 1) * 2, ' ');
        for (const Mover* item : items)
        {
            text += std::to_string(item->get_SimId());
            text += kDumpSeparator;
        }
    }
    text += kDumpEnd;
}

} // namespace zz::game
