/*
 * Sets up the caps, recording device and object world for each texture test. Teardown destroys the
 * objects while the device scope and texture state still exist, and puts the caps back last.
 */
#include "tests/Runtime/Textures/TextureTestSupport.h"

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureKinds.h"
#include "tests/support/objects/TestObjectWorld.h"

void TextureTest::SetUp()
{
    // Copied before the first change, so TearDown also undoes caps that a test alters.
    savedCaps = GetGraphicsCaps();
    GetGraphicsCaps().maxTextureSize = 16384;
    m_Scope = new ScopedTestGfxDevice(device);
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    RegisterTextureKindClasses();
    FinishTestObjectWorld();
    InitializeTextureState();
    SetAnisotropicFilteringMode(1, true);
    SetAnisotropicLimits(1, 16);
    SetMasterTextureLimit(0, false);
}

void TextureTest::TearDown()
{
    DestroyAllTestObjects();
    EndTestObjectWorld();
    CleanupTextureState();
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}
