#include "game/flow/battle/SimulationGlobals.h"

#include <cinttypes>
#include <exception>

#include "game/flow/GameTime.h"
#include "game/scene/MoverPool.h"
#include "game/scene/SkillCooldown.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/effects/UnitStatusEffects.h"

namespace zz::game
{
namespace
{
struct ItemFns
{
    SimulationGlobals::WriteFn write = nullptr;
    SimulationGlobals::ReadFn read = nullptr;
};

ItemFns* Items()
{
    static ItemFns items[SimulationGlobals::ItemCount] = {
        {[](GameBinaryWriter& w) { w.WriteBoolean(SimulationGlobals::sharedBattleFlag); },
         [](GameBinaryReader& r) { SimulationGlobals::sharedBattleFlag = r.ReadBoolean(); }},
        {[](GameBinaryWriter& w) { w.WriteBoolean(GameTime::GetInputPause().IsPaused()); },
         [](GameBinaryReader& r) { GameTime::GetInputPause().SetPaused(r.ReadBoolean()); }},
        {[](GameBinaryWriter& w) { GameTime::GetSimTime().Write(w); },
         [](GameBinaryReader& r) { GameTime::GetSimTime().Read(r); }},
        {},
        {[](GameBinaryWriter& w) { MoverPool::WriteState(w); }, [](GameBinaryReader& r) { MoverPool::ReadState(r); }},
        // The pooled status effects in use, each fighter's three lists.
        {[](GameBinaryWriter& w) { UnitStatusEffects::WriteAllLists(w); },
         [](GameBinaryReader& r) { UnitStatusEffects::ReadAllLists(r); }},
        {[](GameBinaryWriter& w) { CollisionWorld::WriteState(w); },
         [](GameBinaryReader& r) { CollisionWorld::ReadState(r); }},
        {},
        {},
        // The skills' cooldown slots: one block in a fixed place of the order.
        {[](GameBinaryWriter& w) { SkillCooldown::WriteSlots(w); },
         [](GameBinaryReader& r) { SkillCooldown::ReadSlots(r); }},
    };
    return items;
}
} // namespace

SimulationGlobals* SimulationGlobals::Create()
{
    instance.reset();
    instance = std::make_unique<SimulationGlobals>();
    return instance.get();
}

void SimulationGlobals::SetItem(Item item, WriteFn write, ReadFn read)
{
    if (item < 0 || item >= ItemCount)
        return;
    Items()[item] = {write, read};
}

bool SimulationGlobals::HasItem(Item item)
{
    return item >= 0 && item < ItemCount && Items()[item].write != nullptr;
}

void SimulationGlobals::WriteState(GameBinaryWriter& writer)
{
    for (int32_t i = 0; i < ItemCount; ++i)
        if (Items()[i].write != nullptr)
            Items()[i].write(writer);
}

void SimulationGlobals::ReadState(GameBinaryReader& reader)
{
    for (int32_t i = 0; i < ItemCount; ++i)
        if (Items()[i].read != nullptr)
            Items()[i].read(reader);
}

uint64_t BattleStateHash::Fnv1a(const uint8_t* bytes, size_t count)
{
    uint64_t h = kOffsetBasis;
    for (size_t i = 0; i < count; ++i)
    {
        h ^= bytes[i];
        h *= kPrime;
    }
    return h;
}

uint64_t BattleStateHash::Compute()
{
    // The memory back end does not grow: a snapshot past the stream's end
    // is written again into a stream twice the size.
    for (;;)
    {
        try
        {
            SimObjectTable::WriteState(stream);
            break;
        }
        catch (const std::exception&)
        {
            if (stream.Length() >= kMaxBytes)
                throw;
            stream.SetLength(stream.Length() * 2);
        }
    }
    last = Fnv1a(stream.GetBuffer(), stream.Position());
    return last;
}

void BattleStateHash::OnStep(int32_t tick)
{
    Compute();
    if (file != nullptr)
        std::fprintf(file, "%" PRId32 " %016" PRIx64 "\n", tick, last);
}

bool BattleStateHash::StartRecording(const std::string& path)
{
    StopRecording();
    file = std::fopen(path.c_str(), "w");
    return file != nullptr;
}

void BattleStateHash::StopRecording()
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
}

} // namespace zz::game
