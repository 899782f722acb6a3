/*
 * Static functions stand in for the engine's internal calls and keep their state in static fields,
 * mostly maps keyed by object. Install sets up FakeUnitScene, resets the fields here and registers
 * the functions under the engine's signatures, after which engine calls made by the tested code
 * arrive here. Names, parents, components and active flags live in FakeUnitScene, and this struct
 * reads and changes them there. Since Install wipes the state, a test installs first, then sets
 * its values, runs the code and reads the maps and recorded lists.
 */
#pragma once
// The engine calls the effects suites reach beyond the fake unit scene:
// cameras' field of view and enabled flags, the render settings' fog, the
// frame and time scale, engine random numbers answered from a queue, the
// quaternion blends (normalised linear, recorded), parents and destruction.
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "engine-api/AssetBundle.h"
#include "engine-api/Camera.h"
#include "engine-api/Color.h"
#include "engine-api/Coroutine.h"
#include "engine-api/Material.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Renderer.h"
#include "tests/support/game/FakeUnitScene.h"

namespace game_test
{

struct FakeEffectsEngine
{
    using Quaternion = ZazavEngine::Quaternion;
    // Inputs are held by value, so an entry stays as it was when the caller later reuses its
    // quaternions.
    struct QuatCall
    {
        Quaternion a, b;
        float t;
    };

    static inline std::map<script::Object*, float> fieldOfView;
    // Shared by behaviours and renderers. An object without an entry counts as enabled.
    static inline std::map<script::Object*, bool> enabled;
    static inline ZazavEngine::Color fogColor{0, 0, 0, 0};
    static inline float fogStart = 0.0f, fogEnd = 0.0f;
    static inline bool fog = false;
    static inline int32_t fogMode = 0;
    static inline float deltaTime = 0.0f;
    static inline float timeScale = 1.0f;
    // Answers for Range, taken from the front.
    static inline std::deque<float> randoms;
    static inline std::vector<QuatCall> slerps, lerps;
    // Lists the objects handed to Destroy, not the components that end along with them.
    static inline std::vector<script::Object*> destroyed;
    static inline std::map<ZazavEngine::Transform*, ZazavEngine::Vector3> localPositions;
    static inline std::map<ZazavEngine::Transform*, Quaternion> localRotations;
    // Coroutines started on behaviours, in order, for the suite to step.
    static inline std::vector<script::Object*> routines;
    // Called with every component AddComponent makes (the engine's Awake).
    static inline void (*onAdded)(script::Object*) = nullptr;
    // Bundles: their main asset and their assets by path.
    static inline std::map<script::Object*, script::Object*> mainAssets;
    // Keyed by bundle and path together, so two bundles can hold different assets under the same
    // path.
    static inline std::map<std::pair<script::Object*, std::string>, script::Object*> bundleAssets;
    // Renderers' shared materials and materials' shaders.
    static inline std::map<script::Object*, script::Object*> sharedMaterials, shaders;

    static Quaternion Nlerp(Quaternion a, Quaternion b, float t)
    {
        // A quaternion and its negation are the same rotation, and a negative dot product means b
        // is the far one of the two. Flipping it takes the short way round. Blending {0,0,0,1}
        // with {0,0,0,-1} at 0.5 would otherwise sum to zero; with the flip it stays at {0,0,0,1}.
        if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
            b = {-b.x, -b.y, -b.z, -b.w};
        Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // A blend of length zero, as from two all-zero inputs, gives the identity instead of
        // dividing by zero.
        return n > 0.0f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{0, 0, 0, 1};
    }
    static void Slerp(Quaternion* a, Quaternion* b, float t, Quaternion* out)
    {
        // Recorded apart from the lerps so a test can tell which blend the code asked for. The
        // result is the same normalised linear blend, which matches a true slerp at 0, 0.5 and 1
        // but not in between: a quarter of the way to a 90 degree turn it gives about 21.6 degrees
        // instead of 22.5.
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
        // Quaternions work with half angles. The products below amount to y times x times z, so
        // the z turn acts first, then x, then y. For example, {0, pi/2, 0} gives about {0, 0.707,
        // 0, 0.707}.
        float cx = std::cos(e->x * 0.5f), sx = std::sin(e->x * 0.5f);
        float cy = std::cos(e->y * 0.5f), sy = std::sin(e->y * 0.5f);
        float cz = std::cos(e->z * 0.5f), sz = std::sin(e->z * 0.5f);
        *out = {sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
                cx * cy * cz + sx * sy * sz};
    }
    static float GetFov(ZazavEngine::Camera* c)
    {
        // A camera whose field of view was not set answers 60 degrees, and asking does not add an
        // entry to the map.
        auto it = fieldOfView.find(c);
        return it != fieldOfView.end() ? it->second : 60.0f;
    }
    static void SetFov(ZazavEngine::Camera* c, float v) { fieldOfView[c] = v; }
    static void SetEnabled(ZazavEngine::Behaviour* b, int32_t v) { enabled[b] = v != 0; }
    static int32_t GetEnabled(ZazavEngine::Behaviour* b)
    {
        auto it = enabled.find(b);
        // Only a stored false answers 0; a behaviour nobody has touched reads as enabled.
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
        // With nothing queued the answer is the midpoint, so Range(2, 4) gives 3 and runs stay
        // repeatable. Queued values are returned as they are, without being held between min and
        // max.
        if (randoms.empty())
            return (min + max) * 0.5f;
        float r = randoms.front();
        randoms.pop_front();
        return r;
    }
    static ZazavEngine::Transform* GetParent(ZazavEngine::Transform* t)
    {
        // An object without an entry is a root and has a null parent.
        auto it = FakeUnitScene::parents.find(t);
        return it != FakeUnitScene::parents.end() ? it->second : nullptr;
    }
    static void SetParent(ZazavEngine::Transform* t, ZazavEngine::Transform* p)
    {
        // Detaching removes the entry, which GetParent then reports as null. The scene's map of
        // named children is not changed here.
        if (p == nullptr)
            FakeUnitScene::parents.erase(t);
        else
            FakeUnitScene::parents[t] = p;
    }
    // Destroying an object ends it and its components at once.
    static void Destroy(ZazavEngine::Object* o, float)
    {
        // The delay argument is ignored, so a timed destroy takes effect at once and a test cannot
        // see the delay that was asked for.
        destroyed.push_back(o);
        auto* go = dynamic_cast<ZazavEngine::GameObject*>(o);
        // Components end before their game object. When o is itself a component the cast gives
        // null, and it alone is ended.
        if (go != nullptr)
            for (script::Object* c : FakeUnitScene::components[go])
                FakeUnitScene::Destroy(c);
        FakeUnitScene::Destroy(o);
    }
    static void GetLocalPosition(ZazavEngine::Transform* t, ZazavEngine::Vector3* v) { *v = localPositions[t]; }
    static void SetLocalPosition(ZazavEngine::Transform* t, ZazavEngine::Vector3* v) { localPositions[t] = *v; }
    static void GetLocalRotation(ZazavEngine::Transform* t, Quaternion* q)
    {
        // A transform with no stored rotation gets the identity, with w at 1, and not whatever a
        // fresh map entry would hold.
        auto it = localRotations.find(t);
        *q = it != localRotations.end() ? it->second : Quaternion{0, 0, 0, 1};
    }
    static void SetLocalRotation(ZazavEngine::Transform* t, Quaternion* q) { localRotations[t] = *q; }
    static ZazavEngine::Component* AddComponent(ZazavEngine::GameObject* go, script::Object* type)
    {
        ZazavEngine::Component* c = FakeUnitScene::AddWithType(go, type);
        // Runs before the component is returned, so whatever the hook sets up is in place when the
        // caller first uses it. A component that could not be made skips the hook.
        if (c != nullptr && onAdded != nullptr)
            onAdded(c);
        return c;
    }
    static ZazavEngine::Coroutine* StartRoutine(ZazavEngine::MonoBehaviour*, script::Object* routine)
    {
        // The routine is recorded but not run; the test advances it by hand.
        routines.push_back(routine);
        // The list above holds raw pointers, so the routine is also rooted to keep the collector
        // from freeing it before the test steps it.
        if (FakeUnitScene::roots != nullptr)
            FakeUnitScene::roots->emplace_back(routine);
        return nullptr;
    }
    // A copy of a game object with its components (same classes, particle
    // and material settings), its named children, active flags and local
    // placement, named with the clone marker.
    static ZazavEngine::GameObject* CloneTree(ZazavEngine::GameObject* original, const std::string& name)
    {
        using S = FakeUnitScene;
        // The new object already has its own transform, which the lines below fill from the
        // original's.
        ZazavEngine::GameObject* go = S::NewObject(name);
        ZazavEngine::Transform* from = S::transformOf[original];
        ZazavEngine::Transform* to = S::transformOf[go];
        S::active[go] = S::active[original];
        S::layers[go] = S::layers[original];
        localPositions[to] = localPositions[from];
        // Copied only if present, so a clone of an unset rotation is unset too and still reads as
        // the identity. Scales are treated the same way.
        if (localRotations.count(from))
            localRotations[to] = localRotations[from];
        if (S::scales.count(from))
            S::scales[to] = S::scales[from];
        // Walks a copy of the component list, so adding components to the clone cannot disturb the
        // loop.
        for (script::Object* c : std::vector<script::Object*>(S::components[original]))
        {
            // The transform is skipped because the clone has one already, and components that were
            // destroyed have a null native pointer and are left behind.
            if (c == from || static_cast<ZazavEngine::Object*>(c)->m_NativePtr == nullptr)
                continue;
            // The copy is a new component of the same class. Beyond that just the shared material
            // and duration are carried over; script field values and the enabled flag are not, so
            // the copy of a disabled behaviour reads as enabled.
            script::Object* copy = S::AddOf(go, script::ObjectGetClass(c));
            if (sharedMaterials.count(c))
                sharedMaterials[copy] = sharedMaterials[c];
            if (durations.count(c))
                durations[copy] = durations[c];
        }
        // The loop runs over a copy of the children map because the recursion and the line that
        // links the copied child both add entries to the real one.
        for (auto& [key, child] :
             std::map<std::pair<ZazavEngine::Transform*, std::string>, ZazavEngine::Transform*>(S::children))
            if (key.first == from)
            {
                // Children keep their plain names; the clone marker goes on the root alone.
                ZazavEngine::GameObject* copy = CloneTree(S::objectOf[child], key.second);
                S::children[{to, key.second}] = S::transformOf[copy];
                // Both directions are stored, since looking up a child by name and asking for a
                // parent use different maps.
                S::parents[S::transformOf[copy]] = to;
            }
        return go;
    }
    static ZazavEngine::Object* Clone(ZazavEngine::Object* original)
    {
        auto* go = dynamic_cast<ZazavEngine::GameObject*>(original);
        // Only game objects can be cloned here; a material or a lone component gives null.
        if (go == nullptr)
            return nullptr;
        // The marker is added each time, so cloning "Spark(Clone)" gives "Spark(Clone)(Clone)".
        return CloneTree(go, FakeUnitScene::names[go] + "(Clone)");
    }
    static ZazavEngine::Object* MainAsset(ZazavEngine::AssetBundle* b)
    {
        // A bundle with no main asset set gives null.
        return static_cast<ZazavEngine::Object*>(mainAssets[b]);
    }
    static ZazavEngine::Object* LoadAsset(ZazavEngine::AssetBundle* b, script::String* name, script::Object*)
    {
        // The path must match the stored text exactly. The requested type is ignored, so the asset
        // comes back whatever its class.
        auto it = bundleAssets.find({b, FakeUnitScene::Text(name)});
        return it != bundleAssets.end() ? static_cast<ZazavEngine::Object*>(it->second) : nullptr;
    }
    static ZazavEngine::Material* SharedMaterial(ZazavEngine::Renderer* r)
    {
        return static_cast<ZazavEngine::Material*>(sharedMaterials[r]);
    }
    static ZazavEngine::Shader* ShaderOf(ZazavEngine::Material* m)
    {
        return static_cast<ZazavEngine::Shader*>(shaders[m]);
    }
    // Skinned renderers' bone arrays and renderers' materials as set.
    static inline std::map<script::Object*, script::Object*> boneArrays, materialsSet;
    static void SetBones(ZazavEngine::SkinnedMeshRenderer* r, script::ArrayOf<ZazavEngine::Transform*> bones)
    {
        // Keeps the array itself, not a copy of its bones, and does not root it, so something else
        // must hold the array for as long as a test reads it.
        boneArrays[r] = bones.Get();
    }
    // Kept apart from sharedMaterials, so a material set here does not change what SharedMaterial
    // answers.
    static void SetMaterial(ZazavEngine::Renderer* r, ZazavEngine::Material* m) { materialsSet[r] = m; }
    static void SetRendererEnabled(ZazavEngine::Renderer* r, int32_t v) { enabled[r] = v != 0; }
    // The particle systems' durations, by component (the suites' particle fake reads them).
    static inline std::map<script::Object*, float> durations;
    // Shipped resources by path, and the paths asked for in order.
    static inline std::map<std::string, script::Object*> resources;
    static inline std::vector<std::string> resourceLoads;
    static ZazavEngine::Object* LoadResource(script::String* path, script::Object*)
    {
        // Noted before the lookup, so paths with no resource appear in the list as well.
        resourceLoads.push_back(FakeUnitScene::Text(path));
        auto it = resources.find(resourceLoads.back());
        return it != resources.end() ? static_cast<ZazavEngine::Object*>(it->second) : nullptr;
    }
    // The first live game object of that name.
    static ZazavEngine::GameObject* FindObject(script::String* name)
    {
        std::string wanted = FakeUnitScene::Text(name);
        // First means first in the iteration order of the names map. Destroyed objects are passed
        // over by their null native pointer, and active flags are not looked at, so an inactive
        // object can be found.
        for (auto& [o, n] : FakeUnitScene::names)
            if (auto* go = dynamic_cast<ZazavEngine::GameObject*>(o); go != nullptr && go->m_NativePtr != nullptr && n == wanted)
                return go;
        return nullptr;
    }
    static void SetName(ZazavEngine::Object* o, script::String* name) { FakeUnitScene::names[o] = FakeUnitScene::Text(name); }
    static void Ignore(ZazavEngine::Object*) {}
    // Accepts the skybox and keeps nothing, so code that sets one can run; IgnoreColor does the
    // same for the background colour.
    static void IgnoreSkybox(ZazavEngine::Material*) {}
    static void IgnoreColor(ZazavEngine::Camera*, ZazavEngine::Color*) {}

    static void Install(std::vector<script::Rooted<script::Object>>* keep)
    {
        // The unit scene goes in first because the functions here work on its maps; keep is simply
        // handed on to it.
        FakeUnitScene::Install(keep);
        localPositions.clear(), localRotations.clear(), routines.clear(), mainAssets.clear(), bundleAssets.clear();
        sharedMaterials.clear(), shaders.clear(), durations.clear(), boneArrays.clear(), materialsSet.clear();
        resources.clear(), resourceLoads.clear();
        // The text must match the engine's signature exactly, and the function must match its
        // arguments: an instance method takes its object first, a bool arrives as int32_t and a
        // reference as a pointer.
        script::AddInternalCall("ZazavEngine.Resources::Load(System.String,System.Type)", &LoadResource);
        script::AddInternalCall("ZazavEngine.GameObject::Find(System.String)", &FindObject);
        script::AddInternalCall("ZazavEngine.Object::set_name(System.String)", &SetName);
        // Cleared with the rest, so a suite that wants the hook sets it after Install.
        onAdded = nullptr;
        fieldOfView.clear(), enabled.clear(), randoms.clear(), slerps.clear(), lerps.clear(), destroyed.clear();
        fogColor = {0, 0, 0, 0};
        fogStart = fogEnd = 0.0f;
        fog = false;
        fogMode = 0;
        deltaTime = 0.0f;
        // Time runs at normal speed by default, while deltaTime starts at zero and stays there
        // until the test sets it.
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
        // Both engine entry points share one function, so destroyed lists the objects in call
        // order whichever was used.
        script::AddInternalCall("ZazavEngine.Object::DestroyObject(ZazavEngine.Object,System.Single)", &Destroy);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localPosition(ZazavEngine.Vector3&)",
                                &GetLocalPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localPosition(ZazavEngine.Vector3&)",
                                &SetLocalPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localRotation(ZazavEngine.Quaternion&)",
                                &GetLocalRotation);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localRotation(ZazavEngine.Quaternion&)",
                                &SetLocalRotation);
        script::AddInternalCall("ZazavEngine.GameObject::Internal_AddComponentWithType(System.Type)", &AddComponent);
        script::AddInternalCall(
            "ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)", &StartRoutine);
        script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingle(ZazavEngine.Object)", &Clone);
        script::AddInternalCall("ZazavEngine.AssetBundle::get_mainAsset()", &MainAsset);
        script::AddInternalCall("ZazavEngine.AssetBundle::LoadAsset_Internal(System.String,System.Type)", &LoadAsset);
        script::AddInternalCall("ZazavEngine.Renderer::get_sharedMaterial()", &SharedMaterial);
        script::AddInternalCall("ZazavEngine.Material::get_shader()", &ShaderOf);
        script::AddInternalCall("ZazavEngine.SkinnedMeshRenderer::set_bones(ZazavEngine.Transform[])", &SetBones);
        script::AddInternalCall("ZazavEngine.Renderer::set_material(ZazavEngine.Material)", &SetMaterial);
        script::AddInternalCall("ZazavEngine.Renderer::set_enabled(System.Boolean)", &SetRendererEnabled);
    }
};

} // namespace game_test
