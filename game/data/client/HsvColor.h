#pragma once
// Conversions of HsvColor (the value type sits with the scene components)
// from and to the engine's RGBA colour, and the particle hue change of the
// meta screens. HsvColors is HsvColor's static side: FromColor, ToColor.
#include <vector>

#include "engine-api/Color.h"
#include "game/shared/SceneComponents.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

struct HsvColors
{
    static HsvColor Make(float h, float s, float v, float a = 1.0f) { return HsvColor{h, s, v, a}; }
    // h in [0, 1), s = d / max, v = max; black gives 0, 0, 0 with its alpha.
    static HsvColor FromColor(const ZazavEngine::Color& c);
    // s = 0 gives grey v; h = 1 red; h > 1 black. RGB clamped to [0, 1],
    // alpha passed through.
    static ZazavEngine::Color ToColor(const HsvColor& hsv);
};

// What the hue change needs of the particle systems: the start colours of
// the active ones under an object, in the engine's order. The running
// program installs the engine's particle systems; a test a recording fake.
class ParticleStartColors
{
public:
    virtual ~ParticleStartColors() = default;
    // Systems of the object and its active children; empty for none.
    virtual std::vector<int> FindActive(ZazavEngine::GameObject* object) = 0;
    virtual ZazavEngine::Color GetStartColor(ZazavEngine::GameObject* object, int system) = 0;
    virtual void SetStartColor(ZazavEngine::GameObject* object, int system, const ZazavEngine::Color& colour) = 0;

    static inline ParticleStartColors* instance = nullptr;
};

struct ParticleHue
{
    // Each active system's start hue = degrees / 360. A null object raises
    // the null-reference error.
    static void SetHue(ZazavEngine::GameObject* object, float degrees);
};

// Marks declarations the action scripts' tools look for; no behaviour.
struct ScriptMarkerAttribute
{
};

} // namespace zz::game
