/*
 * Builds and takes down a small object world for the settings tests. Classes are registered base
 * before derived and ahead of the type registry's initialisation, and the fake provider is
 * connected last. Tear-down disconnects it first and destroys the objects before their object
 * system goes.
 */
#include "tests/Runtime/Player/Settings/SettingsTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/CoreClasses.h"
#include "tests/support/objects/TestObjectWorld.h"

Object* FakePersistentManager::LoadObject(int32_t id)
{
    // Recorded before the look-up, so loads lists failed attempts too.
    loads.push_back(id);
    auto it = stored.find(id);
    if (it == stored.end())
        return nullptr;
    return Object::CreateByType(it->second, id, kMemBaseObject, kCreateObjectDefault);
}

void SettingsTest::SetUp()
{
    InitializeObjectSystem();
    RegisterCoreClasses();
    RegisterObjectClass<MonoScript, NamedObject>("MonoScript", "", 115, false);
    RegisterObjectClass<Material, NamedObject>("Material", "", 21, false);
    RegisterObjectClass<Font, NamedObject>("Font", "", 128, false);
    RegisterObjectClass<Texture, NamedObject>("Texture", "", 27, true);
    RegisterObjectClass<Texture2D, Texture>("Texture2D", "", 28, false);
    TypeRegistry::Initialize();
    ClearManagerContext();
    FillManagerContext();
    SetPersistentObjectProvider(&persistent);
}

void SettingsTest::TearDown()
{
    SetPersistentObjectProvider(nullptr);
    TypeRegistry::CallCleanupClass();
    DestroyAllTestObjects();
    ClearManagerContext();
    CleanupObjectSystem();
}
