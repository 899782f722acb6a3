/*
 * Builds the six ready-made game objects from a table of names and a set of installed hooks.
 * CreatePrimitive creates the object with its components by class name, then looks those
 * components up again to give them mesh, collider size and material through the hooks. Each hook
 * is tested before use, so a missing one skips its step and the object is still returned.
 */
#include "Runtime/Player/PrimitiveCreation.h"

#include <cstdarg>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Logging/HookSlot.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/ComponentScripting.h"

namespace
{
const PrimitiveHooks* g_Hooks = nullptr;
HookSlot<const PrimitiveHooks*> g_HookSlot("SetPrimitiveHooks");

struct PrimitiveRecord
{
    const char* name;
    const char* collider;
    const char* mesh;
};

// Indexed directly by PrimitiveType, so the rows must keep the enum's order: type 2 gives
// Cylinder, which uses a CapsuleCollider.
const PrimitiveRecord kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},    {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},        {"Quad", "MeshCollider", "Quad.fbx"},
};

// Null both when no class has that name and when the object lacks such a component.
Zazav::Component* QueryByName(GameObject* go, const char* className)
{
    const TypeRecord* t = TypeRegistry::FindTypeByName(className);
    return t != nullptr ? go->QueryComponentByType(t) : nullptr;
}
} // namespace

void SetPrimitiveHooks(const PrimitiveHooks* hooks)
{
    // Only the pointer is kept, so the hooks must outlive their use here.
    g_HookSlot.Install(hooks);
    g_Hooks = g_HookSlot.Get();
}

GameObject* CreateGameObject(const char* name, const char* firstClassName, ...)
{
    va_list rest;
    va_start(rest, firstClassName);
    GameObject* go = CreateGameObjectWithComponentsV(name != nullptr ? name : "New Game Object", true, 0,
                                                     firstClassName, rest);
    va_end(rest);
    return go;
}

void ResetCollider(Zazav::Component* collider)
{
    if (collider == nullptr)
        return;
    // The fitting runs between reset and after-load, so the after-load comes when the fitted
    // values are already set.
    collider->Reset();
    if (g_Hooks != nullptr && g_Hooks->fitCollider != nullptr)
        g_Hooks->fitCollider(collider);
    collider->AfterLoad(0);
}

GameObject* CreatePrimitive(int type)
{
    if (type < kPrimitiveSphere || type > kPrimitiveQuad)
        return nullptr;
    const PrimitiveRecord& p = kPrimitives[type];
    // The closing nullptr ends the variadic class list and must stay last.
    GameObject* go = CreateGameObject(p.name, "MeshFilter", p.collider, "MeshRenderer", nullptr);
    if (go == nullptr)
        return nullptr;

    if (Zazav::Component* filter = QueryByName(go, "MeshFilter"))
    {
        // Without a mesh lookup the id is 0, and that 0 is still handed to setSharedMesh.
        int32_t mesh = g_Hooks != nullptr && g_Hooks->builtinMesh != nullptr ? g_Hooks->builtinMesh(p.mesh) : 0;
        if (g_Hooks != nullptr && g_Hooks->setSharedMesh != nullptr)
            g_Hooks->setSharedMesh(filter, mesh);
    }
    // Capsule and cylinder get a fixed height of 2 and no fitting reset. Cube, plane and quad are
    // reset and fitted, and the sphere's collider stays as created.
    if (type == kPrimitiveCapsule || type == kPrimitiveCylinder)
    {
        if (Zazav::Component* capsule = QueryByName(go, "CapsuleCollider"))
            if (g_Hooks != nullptr && g_Hooks->setCapsuleHeight != nullptr)
                g_Hooks->setCapsuleHeight(capsule, 2.0f);
    }
    else if (type != kPrimitiveSphere)
        ResetCollider(QueryByName(go, "Collider"));
    if (Zazav::Component* renderer = QueryByName(go, "Renderer"))
        if (g_Hooks != nullptr && g_Hooks->setDefaultMaterial != nullptr)
            g_Hooks->setDefaultMaterial(renderer);
    return go;
}

bool IsComponentOfScriptingClass(const Zazav::Component* component, ScriptingClass* klass)
{
    if (component == nullptr || klass == nullptr)
        return false;
    // Script components are judged by their own script class, others by the class belonging to
    // their native type. A component with neither gives false.
    ScriptingClass* own = IsScriptComponent(component) ? GetComponentScriptingClass(component)
                                                       : GetNativeScriptingClass(component->GetTypeRecord());
    return own != nullptr && ScriptingClassIsSubclassOf(own, klass);
}
