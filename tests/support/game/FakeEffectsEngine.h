#pragma once
// The engine calls the effects suites reach beyond the fake unit scene:
// cameras' field of view and enabled flags, the render settings' fog, the
// frame and time scale, engine random numbers answered from a queue, the
// quaternion blends (normalised linear, recorded), parents and destruction.
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/Color.h"
#include "engine-api/Material.h"
#include "tests/support/game/FakeUnitScene.h"

namespace game_test
{

struct FakeEffectsEngine
{
    using Quaternion = ZazavEngine::Quaternion;
    struct QuatCall
    {
        Quaternion a, b;
        float t;
    };

    static inline std::map<script::Object*, float> fieldOfView;
    static inline std::map<script::Object*, bool> enabled;
    static inline ZazavEngine::Color fogColor{0, 0, 0, 0};
    static inline float fogStart = 0.0f, fogEnd = 0.0f;
    static inline bool fog = false;
    static inline int32_t fogMode = 0;
    static inline float deltaTime = 0.0f;
    static inline float timeScale = 1.0f;
    static inline std::deque<float> randoms;
    static inline std::vector<QuatCall> slerps, lerps;
    static inline std::vector<script::Object*> destroyed;

    static Quaternion Nlerp(Quaternion a, Quaternion b, float t)
    {
        if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
            b = {-b.x, -b.y, -b.z, -b.w};
        Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return n > 0.0f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{0, 0, 0, 1};
    }
    static void Slerp(Quaternion* a, Quaternion* b, float t, Quaternion* out)
    {
        slerps.push_back({*a, *b, t});
        *out = Nlerp(*a, *b, t);
    }
    static void Lerp(Quaternion* a, Quaternion* b, float t, Quaternion* out)
    {
        lerps.push_back({*a, *b, t});
        *out = Nlerp(*a, *b, t);
    }
    // Euler angles in radians, x then y then z, as the engine composes them.
    static void FromEuler(ZazavEngine::Vector3* e, Quaternion* out)
    {
        float cx = std::cos(e->x * 0.5f), sx = std::sin(e->x * 0.5f);
        float cy = std::cos(e->y * 0.5f), sy = std::sin(e->y * 0.5f);
        float cz = std::cos(e->z * 0.5f), sz = std::sin(e->z * 0.5f);
        *out = {sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
                cx * cy * cz + sx * sy * sz};
    }
    static float GetFov(ZazavEngine::Camera* c)
    {
        auto it = fieldOfView.find(c);
        return it != fieldOfView.end() ? it->second : 60.0f;
    }
    static void SetFov(ZazavEngine::Camera* c, float v) { fieldOfView[c] = v; }
    static void SetEnabled(ZazavEngine::Behaviour* b, int32_t v) { enabled[b] = v != 0; }
    static int32_t GetEnabled(ZazavEngine::Behaviour* b)
    {
        auto it = enabled.find(b);
        return it == enabled.end() || it->second ? 1 : 0;
    }
    static void GetFogColor(ZazavEngine::Color* c) { *c = fogColor; }
    static void SetFogColor(ZazavEngine::Color* c) { fogColor = *c; }
    static float GetFogStart() { return fogStart; }
    static void SetFogStart(float v) { fogStart = v; }
    static float GetFogEnd() { return fogEnd; }
    static void SetFogEnd(float v) { fogEnd = v; }
    static int32_t GetFog() { return fog ? 1 : 0; }
    static void SetFog(int32_t v) { fog = v != 0; }
    static void SetFogMode(int32_t v) { fogMode = v; }
    static float DeltaTime() { return deltaTime; }
    static float TimeScale() { return timeScale; }
    static float Range(float min, float max)
    {
        if (randoms.empty())
            return (min + max) * 0.5f;
        float r = randoms.front();
        randoms.pop_front();
        return r;
    }
    static ZazavEngine::Transform* GetParent(ZazavEngine::Transform* t)
    {
        auto it = FakeUnitScene::parents.find(t);
        return it != FakeUnitScene::parents.end() ? it->second : nullptr;
    }
    static void SetParent(ZazavEngine::Transform* t, ZazavEngine::Transform* p)
    {
        if (p == nullptr)
            FakeUnitScene::parents.erase(t);
        else
            FakeUnitScene::parents[t] = p;
    }
    // Destroying an object ends it and its components at once.
    static void Destroy(ZazavEngine::Object* o, float)
    {
        destroyed.push_back(o);
        auto* go = dynamic_cast<ZazavEngine::GameObject*>(o);
        if (go != nullptr)
            for (script::Object* c : FakeUnitScene::components[go])
                FakeUnitScene::Destroy(c);
        FakeUnitScene::Destroy(o);
    }
    static void Ignore(ZazavEngine::Object*) {}
    static void IgnoreSkybox(ZazavEngine::Material*) {}
    static void IgnoreColor(ZazavEngine::Camera*, ZazavEngine::Color*) {}

    static void Install(std::vector<script::Rooted<script::Object>>* keep)
    {
        FakeUnitScene::Install(keep);
        fieldOfView.clear(), enabled.clear(), randoms.clear(), slerps.clear(), lerps.clear(), destroyed.clear();
        fogColor = {0, 0, 0, 0};
        fogStart = fogEnd = 0.0f;
        fog = false;
        fogMode = 0;
        deltaTime = 0.0f;
        timeScale = 1.0f;
        script::AddInternalCall("ZazavEngine.Camera::get_fieldOfView()", &GetFov);
        script::AddInternalCall("ZazavEngine.Camera::set_fieldOfView(System.Single)", &SetFov);
        script::AddInternalCall("ZazavEngine.Behaviour::set_enabled(System.Boolean)", &SetEnabled);
        script::AddInternalCall("ZazavEngine.Behaviour::get_enabled()", &GetEnabled);
        script::AddInternalCall("ZazavEngine.RenderSettings::INTERNAL_get_fogColor(ZazavEngine.Color&)", &GetFogColor);
        script::AddInternalCall("ZazavEngine.RenderSettings::INTERNAL_set_fogColor(ZazavEngine.Color&)", &SetFogColor);
        script::AddInternalCall("ZazavEngine.RenderSettings::get_fogStartDistance()", &GetFogStart);
        script::AddInternalCall("ZazavEngine.RenderSettings::set_fogStartDistance(System.Single)", &SetFogStart);
        script::AddInternalCall("ZazavEngine.RenderSettings::get_fogEndDistance()", &GetFogEnd);
        script::AddInternalCall("ZazavEngine.RenderSettings::set_fogEndDistance(System.Single)", &SetFogEnd);
        script::AddInternalCall("ZazavEngine.RenderSettings::get_fog()", &GetFog);
        script::AddInternalCall("ZazavEngine.RenderSettings::set_fog(System.Boolean)", &SetFog);
        script::AddInternalCall("ZazavEngine.RenderSettings::set_fogMode(ZazavEngine.FogMode)", &SetFogMode);
        script::AddInternalCall("ZazavEngine.RenderSettings::set_skybox(ZazavEngine.Material)", &IgnoreSkybox);
        script::AddInternalCall("ZazavEngine.Camera::INTERNAL_set_backgroundColor(ZazavEngine.Color&)", &IgnoreColor);
        script::AddInternalCall("ZazavEngine.Time::get_deltaTime()", &DeltaTime);
        script::AddInternalCall("ZazavEngine.Time::get_timeScale()", &TimeScale);
        script::AddInternalCall("ZazavEngine.Random::Range(System.Single,System.Single)", &Range);
        script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Slerp(ZazavEngine.Quaternion&,"
                                "ZazavEngine.Quaternion&,System.Single,ZazavEngine.Quaternion&)",
                                &Slerp);
        script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Lerp(ZazavEngine.Quaternion&,"
                                "ZazavEngine.Quaternion&,System.Single,ZazavEngine.Quaternion&)",
                                &Lerp);
        script::AddInternalCall(
            "ZazavEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(ZazavEngine.Vector3&,ZazavEngine.Quaternion&)",
            &FromEuler);
        script::AddInternalCall("ZazavEngine.Transform::get_parentInternal()", &GetParent);
        script::AddInternalCall("ZazavEngine.Transform::set_parentInternal(ZazavEngine.Transform)", &SetParent);
        script::AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", &Destroy);
        script::AddInternalCall("ZazavEngine.Object::DestroyObject(ZazavEngine.Object,System.Single)", &Destroy);
    }
};

} // namespace game_test
