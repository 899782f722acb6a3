/*
 * Starts and stops the object system around a suite. Calls go Begin, the suite's own
 * registrations, Finish, the tests, DestroyAllTestObjects, End. End undoes the steps of Finish in
 * reverse, so classes clean up while the message tables still stand.
 */
#include "tests/support/objects/TestObjectWorld.h"

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"

void BeginTestObjectWorld()
{
    InitializeObjectSystem();
    EditorExtension::RegisterClass();
    GameObject::RegisterClass();
    Zazav::Component::RegisterClass();
}

void FinishTestObjectWorld(void (*addCallbacks)(MessageHandler& handler))
{
    RegisterBuiltinValueTypes();
    TypeRegistry::Initialize();
    MessageList::StaticInitialize();
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(TypeOf<Object>());
    if (addCallbacks != nullptr)
        addCallbacks(handler);
    handler.ResolveCallbacks();
    TypeRegistry::CallInitializeClass();
}

void DestroyAllTestObjects()
{
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Object>(), live, false);
    for (Object* o : live)
        DestroySingleObject(o);
}

void EndTestObjectWorld()
{
    TypeRegistry::CallCleanupClass();
    GetMessageHandler().Cleanup();
    MessageList::StaticDestroy();
    CleanupObjectSystem();
}
