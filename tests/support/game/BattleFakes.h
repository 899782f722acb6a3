#pragma once
// Fakes of what the battle's scene Parts read before the teams and the
// match land: units with an action kind, teams that keep what they are
// handed, and battle services answering from fields (rows, constants,
// battle kind, settings).
#include <array>
#include <memory>
#include <vector>

#include "game/scene/BattleServices.h"
#include "game/scene/TeamLink.h"

namespace game_test
{

class FakeUnit : public zz::game::IUnit
{
public:
    bool IsLive() const override { return live; }
    zz::game::ITeam* GetTeam() override { return team; }
    int32_t GetActionKind() const override { return actionKind; }
    ZazavEngine::Component* GetInputComponent() override { return component; }

    bool live = true;
    zz::game::ITeam* team = nullptr;
    int32_t actionKind = -1;
    ZazavEngine::Component* component = nullptr;
};

class FakeTeam : public zz::game::ITeam
{
public:
    int32_t GetUnitCount() const override { return static_cast<int32_t>(units.size()); }
    zz::game::IUnit* GetUnit(int32_t index) override { return units.at(static_cast<size_t>(index)); }
    void SetAutoInput(zz::game::InputState* input) override { autoInput = input; }
    zz::game::InputState* GetAutoInput() const override { return autoInput; }
    void SetButtonTracker(std::shared_ptr<zz::game::ButtonTracker> t) override { tracker = std::move(t); }

    std::vector<zz::game::IUnit*> units;
    zz::game::InputState* autoInput = nullptr;
    std::shared_ptr<zz::game::ButtonTracker> tracker;
};

// Installed for its lifetime in place of the one installed before (the
// installer keeps the first, so that one is taken out and put back).
class FakeBattleServices : public zz::game::IBattleServices
{
public:
    FakeBattleServices()
    {
        for (int32_t i = 0; i < 3; ++i)
            SetRow(i, i, 0, 0, 0, 0, 1000);
        if (zz::game::BattleServices::IsInstalled())
            previous = &zz::game::BattleServices::Get();
        zz::game::BattleServices::Install(nullptr);
        zz::game::BattleServices::Install(this);
    }
    ~FakeBattleServices() override
    {
        zz::game::BattleServices::Install(nullptr);
        zz::game::BattleServices::Install(previous);
    }
    zz::game::IBattleServices* previous = nullptr;

    // Durations in hundredths of a second, as the table holds them.
    void SetRow(int32_t index, int32_t id, int32_t priority, int32_t curve, int32_t delay, int32_t ramp, int32_t fill)
    {
        zz::game::MeterPhaseRow& r = rows[static_cast<size_t>(index)];
        r.set_Slot(id);
        r.set_Value1(priority);
        r.set_Value2(curve);
        r.set_Duration1(delay);
        r.set_Duration2(ramp);
        r.set_Duration3(fill);
    }

    int32_t GetBattleKind() override { return battleKind; }
    int32_t GetAutoInputLevel() override { return level; }
    bool GetMeterCostsEnabled() override { return costsEnabled; }
    int32_t GetMeterCapacity() override { return capacity; }
    zz::game::AutoInputTuning GetAutoInputTuning(int32_t lvl) override { return tunings[static_cast<size_t>(lvl)]; }
    const zz::game::MeterPhaseRow* GetMeterPhaseRow(int32_t index) override
    {
        if (index == 3)
            return nullptr;
        return &rows.at(static_cast<size_t>(index));
    }

    int32_t battleKind = 99;
    int32_t level = 0;
    bool costsEnabled = true;
    int32_t capacity = 10;
    std::array<zz::game::AutoInputTuning, 4> tunings{};
    std::array<zz::game::MeterPhaseRow, 3> rows{};
};

} // namespace game_test
