#pragma once
// Two views of the battle on the scene camera stack, following the two
// active fighters (the active units of teams 0 and 1) through their engine
// transforms: the orbit view circles their midpoint at a radius that grows
// with their separation; the framing view keeps both in frame along the
// scene's horizontal axis inside the arena bounds. Presentation only:
// floats, never simulation state. What they read of the fighters, the
// roster and the arena comes through IFighterViewSource.
#include <optional>

#include "engine-api/Vector3.h"

namespace zz::game
{

// One fighter as the framing reads it.
struct FighterFrame
{
    ZazavEngine::Vector3 position{0, 0, 0};
    // The third vector of its fixed transform, as floats.
    ZazavEngine::Vector3 shape{0, 0, 0};
    // Its motor's scale times radius.
    float bodyRadius = 0.0f;
    // The child component the framing needs was found.
    bool hasChild = true;
};

class IFighterViewSource
{
public:
    virtual ~IFighterViewSource() = default;
    virtual bool HasRegistry() = 0;
    // The active unit of a team, or nullopt.
    virtual std::optional<FighterFrame> ActiveFighter(int team) = 0;
    virtual bool HasGameRoot() = 0;
    // A roster unit's world position (its body object's when linked).
    virtual std::optional<ZazavEngine::Vector3> RosterPosition(int slot) = 0;
    virtual ZazavEngine::Vector3 HorizontalAxis() = 0;
    virtual float ArenaLower() = 0;
    virtual float ArenaUpper() = 0;
};

// Where a view puts its camera this frame.
struct ViewPose
{
    ZazavEngine::Vector3 position{0, 0, 0};
    ZazavEngine::Vector3 lookAt{0, 0, 0};
};

class FighterOrbitCamera
{
public:
    // The orbit view's own settings.
    float height = 5.0f;
    float radius = 10.0f;
    float speed = 1.0f;
    float targetHeight = 2.0f;
    float angle = 0.0f;

    // Raises std::logic_error without the registry or a fighter.
    ZazavEngine::Vector3 GetTarget(IFighterViewSource& source) const;
    // frameTime: the game clock's.
    ViewPose Update(IFighterViewSource& source, float frameTime);
};

class FighterFramingCamera
{
public:
    static constexpr float kHeightAllowance = 8.0f;
    static constexpr float kHeadFactor = 7.0f;

    float minimumDistance = 20.0f;
    float maximumHorizontalDistance = 50.0f;
    float maximumVerticalDistance = 50.0f;
    float horizontalMargin = 0.0f;
    float verticalMargin = 0.0f;
    float horizontalSpreadFactor = 2.0f;
    float verticalFactor = 2.0f;
    float verticalExtentScale = 2.3f;
    float liftDivisor = 1.5f;
    // The tracking view's fields; they keep their ratio.
    float height = 14.0f;
    float distance = 34.0f;
    ZazavEngine::Vector3 defaultTarget{0, 0, 0};

    ZazavEngine::Vector3 GetTarget(IFighterViewSource& source) const;
    // The look-at point; updates height and distance. Raises
    // std::logic_error for a fighter without its child component.
    ZazavEngine::Vector3 ComputeFraming(IFighterViewSource& source);

private:
    struct Extents
    {
        float minH, maxH, minV, maxV;
    };
    static void AddFighterExtents(const FighterFrame& f, const ZazavEngine::Vector3& dir, Extents& e);
};

} // namespace zz::game
