#pragma once

// Ready-made game objects (sphere, capsule, cylinder, cube, plane, quad) and
// the helpers beside them. Meshes, colliders and materials belong to modules
// above this one; the player's start-up installs them as PrimitiveHooks, and
// without them a primitive has its components but no mesh, fitting or
// material.

#include <cstdint>

class GameObject;
struct ScriptingClass;
namespace Zazav
{
class Component;
}

enum PrimitiveType : int
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

struct PrimitiveHooks
{
    // Instance id of a built-in mesh by name, 0 when missing (the resource
    // manager logs its own message).
    int32_t (*builtinMesh)(const char* name);
    void (*setSharedMesh)(Zazav::Component* meshFilter, int32_t meshInstanceID);
    // Through the physics module, which also updates the shape.
    void (*setCapsuleHeight)(Zazav::Component* capsuleCollider, float height);
    // The collider's fitting reset (the script "Reset").
    void (*fitCollider)(Zazav::Component* collider);
    // Material 0 := the process's default material.
    void (*setDefaultMaterial)(Zazav::Component* renderer);
};
void SetPrimitiveHooks(const PrimitiveHooks* hooks);

// Null (nothing created) for a type outside 0 to 5.
GameObject* CreatePrimitive(int type);
// Active, named ("New Game Object" for a null name), with the listed classes
// (null-terminated); failures logged.
GameObject* CreateGameObject(const char* name, const char* firstClassName, ...);
bool IsComponentOfScriptingClass(const Zazav::Component* component, ScriptingClass* klass);
// Reset, fitting reset, after-load with mode 0.
void ResetCollider(Zazav::Component* collider);
