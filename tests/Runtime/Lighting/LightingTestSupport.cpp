/*
 * Builds and dismantles the world the lighting tests run in, and makes lights inside it. Setup
 * puts the recording device in place first, registers the classes between opening and finishing
 * the object world, then creates the shader state. Teardown destroys objects while their world and
 * device still exist, and puts the graphics caps back last.
 */
#include "tests/Runtime/Lighting/LightingTestSupport.h"

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureKinds.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

void LightingTest::SetUp()
{
    savedCaps = GetGraphicsCaps();
    m_Scope = new ScopedTestGfxDevice(device);
    BeginTestObjectWorld();
    Transform::RegisterClass();
    NamedObject::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    RegisterTextureKindClasses();
    RegisterLightingModuleClasses();
    FinishTestObjectWorld();
    InitializeTextureState();
    ClearManagerContext();
    // Teardown leaves the keyword registry initialized, so a later test in the same process must
    // skip this step.
    if (!ShaderKeywordRegistry::IsInitialized())
        ShaderKeywordRegistry::Initialize();
    CreateGlobalShaderPassContext();
    InitBuiltinShaderParamNames();
}

void LightingTest::TearDown()
{
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    ForgetBuiltinTexturesForTests();
    DestroyGlobalShaderPassContext();
    CleanupBuiltinShaderParamNames();
    EndTestObjectWorld();
    CleanupTextureState();
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}

Light* LightingTest::MakeLight(int type, const Vector3f& position, const Quaternionf& rotation, float range)
{
    Light* light = NewTestObject<Light>();
    light->Reset();
    SharedLightData& d = light->UnshareLightData();
    d.m_Type = type;
    d.m_Range = range;
    GameObject* go = MakeTestGameObject("Light", nullptr, light);
    go->GetTransform()->SetPositionAndRotation(position, rotation);
    // Called by hand after placing the object, so that the light takes up its position and
    // rotation before the test uses it.
    light->OnTransformChanged();
    return light;
}
