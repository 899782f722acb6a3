/*
 * Builds an object world with the classes the settings tests need and redirects quality
 * preferences into an in-memory map. SetUp registers the classes between the begin and finish
 * calls, fills the manager slots and then installs the preference functions, which read and write
 * the map. TearDown detaches those hooks before it clears the managers and destroys the objects.
 */
#include "tests/Runtime/Renderers/SettingsTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderSettingsClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
int GetPreference(const CoreString& key, int defaultValue)
{
    auto found = SettingsTest::Preferences().find(key.c_str());
    return found == SettingsTest::Preferences().end() ? defaultValue : found->second;
}

bool SetPreference(const CoreString& key, int value)
{
    SettingsTest::Preferences()[key.c_str()] = value;
    return true;
}
} // namespace

std::map<std::string, int>& SettingsTest::Preferences()
{
    static std::map<std::string, int> preferences;
    return preferences;
}

void SettingsTest::SetUp()
{
    BeginTestObjectWorld();
    GameManager::RegisterClass();
    NamedObject::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    Shader::RegisterClass();
    Material::RegisterClass();
    ShaderVariantCollection::RegisterClass();
    RegisterMeshModuleClasses();
    RegisterRenderSettingsClasses();
    FinishTestObjectWorld();
    InitializeTextureState();
    ClearManagerContext();
    FillManagerContext();
    // The map is a function-local static shared by all tests, so values from an earlier test are
    // dropped here.
    Preferences().clear();
    QualityPreferences preferences;
    preferences.getInt = &GetPreference;
    preferences.setInt = &SetPreference;
    SetQualityPreferences(preferences);
}

void SettingsTest::TearDown()
{
    // An empty set of preference functions replaces the two above, so nothing writes to the map
    // after the test.
    SetQualityPreferences(QualityPreferences());
    SetQualityLODHook(nullptr);
    ClearManagerContext();
    DestroyAllTestObjects();
    EndTestObjectWorld();
    CleanupTextureState();
}
