#pragma once

// The managed classes and methods the physics bindings and reports need,
// looked up once in "ZazavEngine.dll" and kept in one process-wide record.
// The record is built on the first call of its getter, rebuilt whenever the
// managed classes are resolved again, and freed when they are released (the
// next getter call builds it anew). Main thread only; no lock.

#include "Runtime/Scripting/ScriptingTypes.h"

struct Collision;

struct PhysicsScriptingClasses
{
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    ScriptingClassPtr controllerColliderHit = nullptr;
    ScriptingMethodPtr raycast = nullptr;
    ScriptingMethodPtr raycastAll = nullptr;
    ScriptingClassPtr raycastHit = nullptr;
};

const PhysicsScriptingClasses& GetPhysicsScriptingClasses();
// Whether a record exists now (tests and statistics).
bool HasPhysicsScriptingClasses();

// The managed ZazavEngine.Collision of a collision report as its receiving
// side sees it: impulse, relative velocity, the other side's body and
// collider as wrappers, and the contact points (36 bytes each: point,
// normal, this collider's and the other collider's instance ids,
// separation). Null when the record has no Collision class.
ScriptingObjectPtr ScriptingCollisionFor(const Collision& collision);

// While the runtime runs, the physics module makes its managed collisions
// with ScriptingCollisionFor and its controller hits as managed
// ControllerColliderHit records.
void InstallManagedCollisionBuilder();
void RemoveManagedCollisionBuilder();
