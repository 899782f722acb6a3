#include "Runtime/Player/CoreClasses.h"

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

namespace
{
ModuleClassRegistration g_ModuleRegistration = nullptr;
}

void SetModuleClassRegistration(ModuleClassRegistration registration)
{
    g_ModuleRegistration = registration;
}

void RegisterCoreClasses()
{
    RegisterBuiltinValueTypes();
    // The core classes that exist so far, in the registration order of the
    // full list; the order does not decide the runtime type indices.
    BuildSettings::RegisterClass();
    EditorExtension::RegisterClass();
    GameManager::RegisterClass(); // with GlobalGameManager and LevelGameManager
    NamedObject::RegisterClass();
    PlayerSettings::RegisterClass();
    ResourceManager::RegisterClass();
    RuntimeInitializeOnLoadManager::RegisterClass();
    TagManager::RegisterClass();
    if (g_ModuleRegistration != nullptr)
        g_ModuleRegistration();
}
