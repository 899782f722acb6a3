#pragma once

// The object world of the older particle suites: the graphics test world
// (meshes, renderer scene, recording device) with the older particle
// classes, a virtual clock behind the time manager, play mode on, and a
// fake ray-cast interface whose world is the floor y = 0.

#include <gtest/gtest.h>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/ParticleSystem/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/Legacy/OlderParticlesModule.h"
#include "Runtime/ParticleSystem/Legacy/ParticleAnimator.h"
#include "Runtime/ParticleSystem/Legacy/WorldParticleCollider.h"
#include "Runtime/Player/RaycastInterface.h"
#include "platform/clock/Clock.h"
#include "tests/Runtime/Graphics/GraphicsTestWorld.h"

// A floor at y = 0 facing up, for rays that may hit it; counts the casts.
class FloorRaycast : public IRaycast
{
public:
    void BatchedSphereSweep(const SweepSegmentPacket*, int, dynamic_array<SphereSweepContact>&, int32_t, bool, int, int,
                            bool) override
    {
    }
    void BatchedSweepTest(SweepTestPacket*, int, Collider* const*, int) override {}
    bool Raycast(const Ray& ray, int32_t layerMask, int, RaycastHit& hit, float maxDistance) override
    {
        ++casts;
        if ((layerMask & floorLayerBit) == 0 || !(ray.direction.y < 0.0f) || ray.origin.y < 0.0f)
            return false;
        const float t = -ray.origin.y / ray.direction.y;
        if (t > maxDistance)
            return false;
        hit.m_Point = ray.GetPoint(t);
        hit.m_Point.y = 0.0f;
        hit.m_Normal = Vector3f(0, 1, 0);
        hit.m_Distance = t;
        return true;
    }
    void RaycastAll(const Ray&, int32_t, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return floor; }

    int casts = 0;
    int32_t floorLayerBit = 1;
    GameObject* floor = nullptr;
};

class OlderParticleTest : public GraphicsTestWorld
{
protected:
    void RegisterClasses() override { RegisterOlderParticleClasses(); }
    void SetUp() override
    {
        GraphicsTestWorld::SetUp();
        InitializeMeshVertexFormatManager();
        SetPlayModeFlag(true);
        SetTimeManager(&time);
        time.SetMaximumTimestep(100.0f);
        time.Update();
        Advance(0.25);
        previousRaycast = GetIRaycast();
        SetIRaycast(&raycast);
        SeedOlderParticleGenerators();
        // Whatever a previous test left behind is not ours to step.
        ParticleEmitter* left[64];
        const int n = ActiveEmitterOrder(left, 64);
        EXPECT_EQ(n, 0);
    }
    void TearDown() override
    {
        SetIRaycast(previousRaycast);
        SetTimeManager(nullptr);
        GraphicsTestWorld::TearDown();
        CleanupMeshVertexFormatManager();
    }

    // The time manager's delta time becomes `seconds`.
    void Advance(double seconds)
    {
        clock.Advance(seconds);
        time.Update();
    }

    // An active object with an emitter of type E (others with `extra`).
    template <class E> E* Emitter(const char* name = "Emitter", const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = MakeTestGameObject(name);
        go->GetTransform()->SetPosition(position);
        E* e = NewTestObject<E>();
        go->AddComponentInternal(e);
        return e;
    }
    template <class C> static C* Add(ParticleEmitter& emitter)
    {
        C* c = NewTestObject<C>();
        emitter.GetGameObject().AddComponentInternal(c);
        return c;
    }
    static EmitterParticle Particle(const Vector3f& position, const Vector3f& velocity, float energy, float size = 1.0f)
    {
        EmitterParticle p = {};
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        p.energy = p.startEnergy = energy;
        p.color = ColorRGBA32(255, 255, 255, 255);
        return p;
    }

    VirtualClock clock{10.0};
    TimeManager time{&clock, true};
    FloorRaycast raycast;
    IRaycast* previousRaycast = nullptr;
};
