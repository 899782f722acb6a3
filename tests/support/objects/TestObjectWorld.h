#pragma once

// The object model as a suite's fixture starts and stops it: the core
// classes, the type registry, the message tables, and at the end every live
// object destroyed. A suite registers its own classes between Begin and
// Finish, in the order it wants them.

#include "Runtime/Objects/Object.h"

class MessageHandler;

// Starts the object system and registers EditorExtension, GameObject and
// Zazav::Component.
void BeginTestObjectWorld();
// Closes registration (with the built-in value types), builds the message
// tables with the callbacks `addCallbacks` registers, and runs every class's
// initialisation.
void FinishTestObjectWorld(void (*addCallbacks)(MessageHandler& handler) = nullptr);
// Destroys every live object, one by one (DestroyRootHierarchies of
// TestHierarchy.h first takes trees down in order).
void DestroyAllTestObjects();
// Runs the classes' clean-up, empties the message tables and stops the
// object system.
void EndTestObjectWorld();

// A fresh object of a registered class, as the loaders make one.
template <class T>
T* NewTestObject()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
