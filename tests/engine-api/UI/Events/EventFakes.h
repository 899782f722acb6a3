#pragma once

// Per-object fakes of the engine calls event dispatch makes: each game
// object's transform, each transform's parent, each component's object and
// activity, each object's components in order.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine-api/Component.h"
#include "engine-api/PlaneRay.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace event_fakes
{
using ZazavEngine::Component;

// The fake hierarchy: per-object answers to the engine's calls.
struct Scene
{
    std::map<script::Object*, script::Object*> transformOf, gameObjectOf, parentOf;
    std::map<script::Object*, std::vector<Component*>> components;
    std::set<script::Object*> disabled, inactive;
    std::vector<std::string> calls;
    std::map<script::Object*, float> depthOf; // cameras
    std::map<script::Object*, int32_t> cullingMaskOf;
};
inline Scene g_Scene;

inline int32_t IsActiveAndEnabled(script::Object* b)
{
    return g_Scene.disabled.count(b) ? 0 : 1;
}
inline int32_t ActiveInHierarchy(script::Object* go)
{
    return g_Scene.inactive.count(go) ? 0 : 1;
}
inline script::Object* TransformOf(script::Object* go)
{
    return g_Scene.transformOf[go];
}
inline script::Object* GameObjectOf(script::Object* c)
{
    return g_Scene.gameObjectOf[c];
}
inline script::Object* ParentOf(script::Object* t)
{
    auto it = g_Scene.parentOf.find(t);
    return it != g_Scene.parentOf.end() ? it->second : nullptr;
}
inline script::Object* ComponentsOf(script::Object* go, script::Object*, int32_t, int32_t, int32_t, int32_t,
                                    script::Object* results)
{
    auto* list = static_cast<script::List<Component*>*>(results);
    list->Clear();
    for (Component* c : g_Scene.components[go])
        list->Add(c);
    return results;
}

// A component's list lookup: the components of its object of that type.
inline void ComponentsForList(script::Object* self, script::Object* type, script::Object* results)
{
    // The list's element type is the caller's: filled through its own methods.
    script::Class* listClass = script::ObjectGetClass(results);
    script::Object* exception = nullptr;
    script::MethodInvoke(script::ClassGetMethodFromName(listClass, "Clear", 0), results, nullptr, &exception);
    script::Method* add = script::ClassGetMethodFromName(listClass, "Add", 1);
    script::Class* klass = script::ClassFromSystemType(type);
    for (Component* c : g_Scene.components[g_Scene.gameObjectOf[self]])
        if (script::ObjectIsInstance(c, klass))
        {
            void* args[] = {static_cast<script::Object*>(c)};
            script::MethodInvoke(add, results, args, &exception);
        }
}
// Adds a live component of that type to the object.
inline script::Object* AddComponentOfType(script::Object* go, script::Object* type)
{
    auto* c = static_cast<Component*>(script::ObjectNewOrRaise(script::ClassFromSystemType(type)));
    c->m_NativePtr = c;
    g_Scene.gameObjectOf[c] = go;
    g_Scene.components[go].push_back(c);
    return c;
}
inline float DepthOf(script::Object* camera)
{
    return g_Scene.depthOf[camera];
}
inline int32_t CullingMaskOf(script::Object* camera)
{
    auto it = g_Scene.cullingMaskOf.find(camera);
    return it != g_Scene.cullingMaskOf.end() ? it->second : -1;
}
inline float NearPlane(script::Object*)
{
    return 0.5f;
}
inline float FarPlane(script::Object*)
{
    return 100.5f;
}
// Every pointer ray starts at the screen point and looks down +z.
inline void PointToRay(script::Object*, ZazavEngine::Vector3* p, ZazavEngine::Ray* out)
{
    *out = ZazavEngine::Ray{{p->x, p->y, 0}, {0, 0, 1}};
}
// Layer values run against the ids, so an order by id would show.
inline int32_t LayerValue(int32_t id)
{
    return -id;
}

inline script::String* NameOf(script::Object*)
{
    return script::StringNew("obj");
}

// After the runtime started; empties the scene.
inline void InstallEventFakes()
{
    g_Scene = Scene{};
    script::AddInternalCall("ZazavEngine.Behaviour::get_isActiveAndEnabled", &IsActiveAndEnabled);
    script::AddInternalCall("ZazavEngine.GameObject::get_activeInHierarchy", &ActiveInHierarchy);
    script::AddInternalCall("ZazavEngine.GameObject::get_transform", &TransformOf);
    script::AddInternalCall("ZazavEngine.Component::get_gameObject", &GameObjectOf);
    script::AddInternalCall("ZazavEngine.Transform::get_parentInternal", &ParentOf);
    script::AddInternalCall("ZazavEngine.GameObject::GetComponentsInternal", &ComponentsOf);
    script::AddInternalCall("ZazavEngine.Object::ToString", &NameOf);
    script::AddInternalCall("ZazavEngine.Component::GetComponentsForListInternal", &ComponentsForList);
    script::AddInternalCall("ZazavEngine.GameObject::Internal_AddComponentWithType", &AddComponentOfType);
    script::AddInternalCall("ZazavEngine.Camera::get_depth", &DepthOf);
    script::AddInternalCall("ZazavEngine.Camera::get_cullingMask", &CullingMaskOf);
    script::AddInternalCall("ZazavEngine.Camera::get_nearClipPlane", &NearPlane);
    script::AddInternalCall("ZazavEngine.Camera::get_farClipPlane", &FarPlane);
    script::AddInternalCall("ZazavEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &PointToRay);
    script::AddInternalCall("ZazavEngine.SortingLayer::GetLayerValueFromID", &LayerValue);
}
} // namespace event_fakes
