/*
 * Takes one mover from spawn to despawn. Spawn, step, present and despawn go to the installed
 * logic when the mover has a definition; otherwise a plain path counts its age, ends it when it is
 * too old and presents it. Ending only queues the mover, and the pool despawns it once the step is
 * over. Snapshots hold ids in place of the owner and row pointers, so reading looks both up again.
 */
#include "game/scene/Mover.h"

#include <string>

#include "game/data/tables/DataTables.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/MoverEngine.h"
#include "game/scene/MoverPool.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{
namespace
{
const ProjectileRecord* RowById(int32_t id)
{
    ResettableRowTable* table = ResettableRowTable::InstanceIfExists();
    if (table == nullptr)
        return nullptr;
    for (const auto& row : table->Rows<0>())
        if (row.get_Id() == id)
            return &row;
    return nullptr;
}
} // namespace

Mover::Mover() = default;

void Mover::RegisterInSimulation()
{
    // The first mover after ResetPoolIds gets 0. The pool uses this number as the slot index, so
    // only 0 to 15 can be registered there.
    poolId = nextPoolId++;
    Register();
    collider = MoverEngine::Get().FindCollider(this);
    if (collider != nullptr)
        collider->Register();
}

void Mover::Start()
{
    if (logic != nullptr && hasData)
        logic->Start(*this);
}

void Mover::ReleaseResourceEntry()
{
    if (resourceEntry == nullptr)
        return;
    // The logic runs first because the mover still holds the entry then; the reset afterwards
    // makes a second call do nothing.
    if (logic != nullptr)
        logic->ReleaseResourceEntry(*this);
    resourceEntry.reset();
}

void Mover::SetMoverOwner(FixedTransform* unit)
{
    moverOwner = unit;
    // Only this id goes into snapshots, and ReadState finds the pointer from it, so the two must
    // change together.
    state.ownerId = unit != nullptr ? unit->get_SimId() : int16_t{-1};
}

void Mover::WriteState(GameBinaryWriter& writer)
{
    FixedTransform::WriteState(writer);
    writer.WriteRaw(state);
    writer.WriteInt32(static_cast<int32_t>(references.size()));
    for (const ISimObject* reference : references)
        SimObjectTable::WriteRef(writer, reference);
}

void Mover::ReadState(GameBinaryReader& reader)
{
    FixedTransform::ReadState(reader);
    reader.ReadRaw(state);
    int32_t count = reader.ReadInt32();
    references.clear();
    for (int32_t i = 0; i < count; ++i)
        references.push_back(SimObjectTable::ReadRef(reader));
    // Both pointers are rebuilt from the ids just read; an object that is no FixedTransform leaves
    // the owner null.
    moverOwner = dynamic_cast<FixedTransform*>(SimObjectTable::Get(state.ownerId));
    dataRow = RowById(state.rowId);
    if (logic != nullptr)
        logic->AfterRead(*this);
}

std::string Mover::AppendId(std::string& text) const
{
    text += std::to_string(trackId);
    text += kIdSeparator;
    return text;
}

ZazavEngine::Component* Mover::GetCachedComponent()
{
    if (cachedComponent == nullptr)
        cachedComponent = MoverEngine::Get().FindCachedComponent(this);
    return cachedComponent;
}

bool Mover::IsRowFlagSet() const
{
    return dataRow != nullptr && dataRow->get_FlagA();
}

bool Mover::IsLive() const
{
    return MoverEngine::Get().IsLive(this);
}

void Mover::OnSpawn()
{
    MoverEngine::Get().SetActive(this, true);
    if (poolId != -1)
        MoverPool::SetSlotActive(this, true);
    state.age = 0;
    state.auxFlag2 = 0;
    state.pendingPlacement = 1;
    state.rowFlag = dataRow != nullptr && dataRow->get_FlagA() ? 1 : 0;
    if (dataRow != nullptr)
    {
        data = ProjectileDefinition::FromRecord(*dataRow);
        hasData = true;
    }
    // With logic and a definition, joining the active list is left to the logic; only the plain
    // path does it here.
    if (logic != nullptr && hasData)
    {
        logic->OnSpawn(*this);
        return;
    }
    MoverPool::AddActive(this);
}

void Mover::OnDespawn()
{
    if (logic != nullptr && hasData)
    {
        logic->OnDespawn(*this);
        hasData = false;
        return;
    }
    MoverEngine::Get().SetActive(this, false);
    if (poolId != -1)
        MoverPool::SetSlotActive(this, false);
}

void Mover::Step(int32_t ticks)
{
    if (logic != nullptr && hasData)
    {
        logic->Step(*this, ticks);
        return;
    }
    if (state.frozen != 0)
        return;
    state.age += ticks;
    // The limit itself is still allowed: with lifetime 60 and steps of 1, age 60 lives on and 61
    // ends it. A lifetime of 0 skips this test, but maxAgeTicks still applies, by default at age
    // 3601.
    if (state.lifetime != 0 && state.age > state.lifetime)
        End();
    else if (state.age > maxAgeTicks)
    {
        std::string text = std::string(kMaxAgeWarning) + std::to_string(state.age);
        GameDebug::LogWarning(text.c_str());
        End();
    }
}

void Mover::End()
{
    MoverPool::MarkForRelease(this);
}

void Mover::Present(float alpha)
{
    if (logic != nullptr && hasData)
    {
        logic->Present(*this, alpha);
        return;
    }
    if (state.frozen != 0)
        return;
    UpdatePresentation(alpha);
}

void Mover::SetFrozen(bool flag)
{
    state.frozen = flag ? 1 : 0;
    if (collider != nullptr)
        collider->set_enabled(!flag);
}

} // namespace zz::game
