#pragma once
// What the battle's scene Parts read of teams and units, before the teams
// land: a team's units and their actors' action kinds, and the two slots
// a team keeps for its automatic input and its button tracker. The teams
// implement these; tests use fakes.
#include <cstdint>
#include <memory>

namespace ZazavEngine
{
class Component;
}

namespace zz::game
{
class InputState;
class ButtonTracker;
class ITeam;
class Unit;

class IUnit
{
public:
    // False for a destroyed engine object.
    virtual bool IsLive() const = 0;
    // The unit's team, or null.
    virtual ITeam* GetTeam() = 0;
    // The current action kind of its combat actor; -1 without an actor.
    virtual int32_t GetActionKind() const = 0;
    // The automatic-input behaviours' companion component on the unit, or null.
    virtual ZazavEngine::Component* GetInputComponent() = 0;
    // The simulation's unit behind this view, or null (fakes): saves a
    // dynamic cast on every hit.
    virtual Unit* AsUnit() { return nullptr; }

protected:
    ~IUnit() = default;
};

class ITeam
{
public:
    virtual int32_t GetUnitCount() const = 0;
    virtual IUnit* GetUnit(int32_t index) = 0;
    // Team.SetAutoInput: read by its units to tell whether automatic input drives them.
    virtual void SetAutoInput(InputState* input) = 0;
    // The automatic input last set, or null.
    virtual InputState* GetAutoInput() const = 0;
    // Team.SetButtonTracker: read by its per-tick input handling and its active unit.
    virtual void SetButtonTracker(std::shared_ptr<ButtonTracker> tracker) = 0;

protected:
    ~ITeam() = default;
};

} // namespace zz::game
