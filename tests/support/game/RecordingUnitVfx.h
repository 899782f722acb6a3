/*
 * Each spawn builds an object in FakeUnitScene and then logs a Call holding the returned pointer,
 * so a test can match a later release to its spawn. Ray and sphere queries go to their own lists
 * with the arguments they were given. The scene behind the effects is static, so it is shared with
 * whatever else uses FakeUnitScene, and this class never removes anything from it.
 */
#pragma once
// A recording stand-in for the presentation's effect and scene-query
// interface: every spawn, play and release is logged with its arguments;
// spawns hand out fresh effect objects on the fake unit scene unless
// switched off; the ray and the sphere cast answer what the test set.
#include <optional>
#include <string>
#include <vector>

#include "game/effects/VfxInstance.h"
#include "game/simulation/presentation/UnitVfx.h"
#include "tests/support/game/FakeUnitScene.h"

namespace game_test
{

class RecordingUnitVfx : public zz::game::IUnitVfx
{
public:
    using GameObject = ZazavEngine::GameObject;
    using Vector3 = ZazavEngine::Vector3;

    // Pointers are borrowed. The effect is null for "play" and for a spawn that made nothing; the
    // name is empty for "release".
    struct Call
    {
        std::string what, name;
        GameObject* parent = nullptr;
        Vector3 offset{0, 0, 0};
        float speed = 0.0f;
        script::Object* effect = nullptr;
    };
    // Serves both kinds of query; a ray is logged with radius 0.
    struct Query
    {
        Vector3 origin, direction;
        float radius = 0.0f, maxDistance = 0.0f;
        int32_t mask = 0;
    };

    // The world position is stored in the call's offset field; the listener and the rotation are
    // not recorded.
    zz::game::VfxInstance* SpawnAt(const std::string& name, zz::game::IVfxListener*, Vector3 position,
                                   ZazavEngine::Quaternion, float speed) override
    {
        auto* e = NewFirst(name, nullptr);
        calls.push_back({"at", name, nullptr, position, speed, e});
        return e;
    }
    zz::game::VfxInstance* SpawnAttached(const std::string& name, GameObject* parent, zz::game::IVfxListener*,
                                         Vector3 offset, float speed) override
    {
        auto* e = NewFirst(name, parent);
        calls.push_back({"attached", name, parent, offset, speed, e});
        return e;
    }
    void Release(zz::game::VfxInstance* effect) override { calls.push_back({"release", "", nullptr, {}, 0, effect}); }
    zz::game::SecondaryVfxEffect* SpawnSecondary(const std::string& name, GameObject* parent, Vector3 offset) override
    {
        zz::game::SecondaryVfxEffect* e = nullptr;
        if (spawning && !name.empty())
        {
            e = FakeUnitScene::Add<zz::game::SecondaryVfxEffect>(Effect(name, parent));
            e->spawnTick = 0; // a play, of tick 0
        }
        // Logged even when nothing was spawned. This method receives no speed, so 1 is filled in.
        calls.push_back({"secondary", name, parent, offset, 1.0f, e});
        return e;
    }
    void PlaySecondary(const std::string& name, GameObject* parent) override
    {
        calls.push_back({"play", name, parent, {}, 0, nullptr});
    }
    // Logged under the same word as Release, so only the effect pointer tells the two kinds apart.
    void ReleaseSecondary(zz::game::SecondaryVfxEffect* effect) override
    {
        calls.push_back({"release", "", nullptr, {}, 0, effect});
    }
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t mask, Vector3& hitPoint) override
    {
        rays.push_back({origin, direction, 0.0f, maxDistance, mask});
        // The hit lies straight above or below the origin, whatever the direction and distance:
        // origin (2, 5, 3) with groundY 0 gives (2, 0, 3). Without groundY the ray misses and
        // hitPoint is left alone.
        if (groundY)
            hitPoint = Vector3{origin.x, *groundY, origin.z};
        return groundY.has_value();
    }
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, int32_t mask,
                    float& hitDistance) override
    {
        casts.push_back({origin, direction, radius, maxDistance, mask});
        // A miss leaves hitDistance as the caller had it.
        if (castDistance)
            hitDistance = *castDistance;
        return castDistance.has_value();
    }

    // The calls of one kind, in order.
    std::vector<Call> Of(const std::string& what) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }

    bool spawning = true;
    std::optional<float> groundY;
    std::optional<float> castDistance;
    std::vector<Call> calls;
    std::vector<Query> rays, casts;

private:
    GameObject* Effect(const std::string& name, GameObject* parent)
    {
        GameObject* go = FakeUnitScene::NewObject(name);
        // Parenting is kept between transforms, not game objects, so both are looked up first; an
        // effect without a parent gets no entry.
        if (parent != nullptr)
            FakeUnitScene::parents[FakeUnitScene::transformOf[go]] = FakeUnitScene::transformOf[parent];
        return go;
    }
    zz::game::VfxInstance* NewFirst(const std::string& name, GameObject* parent)
    {
        // Checked before Effect runs, so a refused spawn leaves no stray object in the scene.
        if (!spawning || name.empty())
            return nullptr;
        return FakeUnitScene::Add<zz::game::VfxInstance>(Effect(name, parent));
    }
};

} // namespace game_test
