#include "game/flow/battle/SimulationGlobals.h"

#include <cinttypes>
#include <cstring>
#include <exception>

#include "game/flow/GameTime.h"
#include "game/scene/ButtonTracker.h"
#include "game/scene/Gauge.h"
#include "game/scene/MoverPool.h"
#include "game/scene/SkillCooldown.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/CollisionBody.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FrameState.h"

namespace zz::game
{
namespace
{
struct ItemFns
{
    SimulationGlobals::WriteFn write = nullptr;
    SimulationGlobals::ReadFn read = nullptr;
};

// The pool's slots of the gauges this battle laid out; the others keep
// what an earlier battle left and are written as 0, so a battle's bytes do
// not depend on the battles before it in the process.
void WriteGauges(GameBinaryWriter& writer)
{
    Gauge::PoolArray pool = Gauge::Pool();
    for (int32_t h = Gauge::GetNextHandle() < 0 ? 0 : Gauge::GetNextHandle(); h < Gauge::MaxGauges; ++h)
        pool[static_cast<size_t>(h)] = pool[static_cast<size_t>(h + Gauge::MaxGauges)] = 0;
    writer.WriteRaw(pool);
}

ItemFns* Items()
{
    static ItemFns items[SimulationGlobals::ItemCount] = {
        {[](GameBinaryWriter& w) { w.WriteBoolean(SimulationGlobals::sharedBattleFlag); },
         [](GameBinaryReader& r) { SimulationGlobals::sharedBattleFlag = r.ReadBoolean(); }},
        // The gate's own flag: IsPaused includes the simulation time's pause,
        // which belongs to the loop (a restore made while it is paused would
        // leave the gate shut after it).
        {[](GameBinaryWriter& w) { w.WriteBoolean(GameTime::GetInputPause().paused); },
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
        // The simulation random source: without it a rollback would draw
        // other numbers on the ticks it simulates again.
        {[](GameBinaryWriter& w) { Fixed::WriteShared(w); }, [](GameBinaryReader& r) { Fixed::ReadShared(r); }},
        {[](GameBinaryWriter& w) { FrameStateBlock::WriteAll(w); },
         [](GameBinaryReader& r) { FrameStateBlock::ReadAll(r); }},
        // The collision bodies' slots: which are enabled, their sides and
        // their boxes.
        {[](GameBinaryWriter& w) { CollisionBody::WriteSlots(w); },
         [](GameBinaryReader& r) { CollisionBody::ReadSlots(r); }},
        // The skills' cooldown slots: one block in a fixed place of the order.
        {[](GameBinaryWriter& w) { SkillCooldown::WriteSlots(w); },
         [](GameBinaryReader& r) { SkillCooldown::ReadSlots(r); }},
        // The players' button trackers: their previous words decide the
        // pressed and released phases of the next tick. They hold no track
        // id, so their states stand where the controllers' ids would.
        {[](GameBinaryWriter& w) { ButtonTracker::WriteAll(w); },
         [](GameBinaryReader& r) { ButtonTracker::ReadAll(r); }},
        // The gauges' values and maxima (the teams' health, energy and
        // special): without them a restored tick lands its hits on the
        // health the straight step left.
        {[](GameBinaryWriter& w) { WriteGauges(w); }, [](GameBinaryReader& r) { Gauge::ReadPool(r); }},
        // The hits each side landed: installed by the projectile world.
        {},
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
    // Positions only over a memory stream (every snapshot's).
    MemoryStream* memory = writer.BaseStream().AsMemoryStream();
    auto at = [&] { return memory != nullptr ? memory->Position() : 0; };
    const size_t base = at();
    for (int32_t i = 0; i < ItemCount; ++i)
    {
        itemStarts[i] = static_cast<int32_t>(at() - base);
        if (Items()[i].write != nullptr)
            Items()[i].write(writer);
    }
    itemStarts[ItemCount] = static_cast<int32_t>(at() - base);
}

const char* SimulationGlobals::ItemName(Item item)
{
    static const char* const kNames[ItemCount] = {
        "battle flag", "input pause flag", "simulation tick", "nearest search", "movers",
        "status effects", "collision world", "simulation random source", "frame-state buffer",
        "collision tables", "skill cooldown slots", "button trackers", "battle values", "hits landed"};
    return item >= 0 && item < ItemCount ? kNames[item] : "";
}

std::string SimulationGlobals::DescribeStateObject() const
{
    return "SimulationGlobals (id " + std::to_string(GetTrackId()) + ")";
}

std::string SimulationGlobals::DescribeStateField(int32_t offset) const
{
    for (int32_t i = ItemCount - 1; i >= 0; --i)
        if (offset >= itemStarts[i] && itemStarts[i] < itemStarts[i + 1])
            return std::string(ItemName(static_cast<Item>(i))) + ", byte " + std::to_string(offset - itemStarts[i]);
    return {};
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

void BattleStateHash::WriteStream()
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
}

void BattleStateHash::KeepReleasedBytes(const MemoryStream& released)
{
    if (bytes != &released)
        return;
    const size_t count = released.Position();
    if (stream.Length() < count)
        stream.SetLength(count);
    if (count > 0)
        std::memcpy(stream.GetBuffer(), released.GetBuffer(), count);
    stream.SetPosition(count);
    bytes = &stream;
}

uint64_t BattleStateHash::Compute()
{
    lastPending = false;
    WriteStream();
    bytes = &stream;
    last = Fnv1a(stream.GetBuffer(), stream.Position());
    return last;
}

void BattleStateHash::OnStep(int32_t tick)
{
    // The step's bytes are the table's image of the tick: the tick's save
    // takes them into the ring, and they are kept here before the table
    // overwrites them.
    lastPending = false;
    SimObjectTable::SetStepImageRelease(&KeepReleasedBytes);
    bytes = &SimObjectTable::WriteStepImage(tick);
    lastPending = true;
    if (file != nullptr)
        std::fprintf(file, "%" PRId32 " %016" PRIx64 "\n", tick, GetLast());
}

uint64_t BattleStateHash::GetLast()
{
    if (lastPending)
    {
        last = Fnv1a(bytes->GetBuffer(), bytes->Position());
        lastPending = false;
    }
    return last;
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
