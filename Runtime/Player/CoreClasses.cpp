/*
 * Fills the type registry in one pass: built-in value types, then core classes, then whatever the
 * installed module routine adds. The module routine is held as a plain function pointer, so the
 * core needs no knowledge of the modules behind it.
 */
#include "Runtime/Player/CoreClasses.h"

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
ModuleClassRegistration g_ModuleRegistration = nullptr;
}

void SetModuleClassRegistration(ModuleClassRegistration registration)
{
    // A later call replaces the earlier routine, and null removes it. Nothing is run here.
    g_ModuleRegistration = registration;
}

void RegisterCoreClasses()
{
    RegisterBuiltinValueTypes();
    // The core classes that exist so far, in the registration order of the
    // full list; the order does not decide the runtime type indices.
    Behaviour::RegisterClass();
    BuildSettings::RegisterClass();
    EditorExtension::RegisterClass();
    GameObject::RegisterClass();
    GameManager::RegisterClass(); // with GlobalGameManager and LevelGameManager
    InputManager::RegisterClass();
    NamedObject::RegisterClass();
    PlayerSettings::RegisterClass();
    ResourceManager::RegisterClass();
    RuntimeInitializeOnLoadManager::RegisterClass();
    TagManager::RegisterClass();
    TimeManager::RegisterClass();
    Transform::RegisterClass();
    Zazav::Component::RegisterClass();
    // The pointer is read only at this moment, so a routine installed after RegisterCoreClasses
    // has run is not called by that run. With none installed, only the value types and core
    // classes are registered.
    if (g_ModuleRegistration != nullptr)
        g_ModuleRegistration();
}
