#include "Runtime/Textures/TextureKinds.h"

#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureArrays.h"

void RegisterTextureKindClasses()
{
    Cubemap::RegisterClass();
    Texture2DArray::RegisterClass();
    CubemapArray::RegisterClass();
    Texture3D::RegisterClass();
    SparseTexture::RegisterClass();
    LowerResBlitTexture::RegisterClass();
    // The built-in textures are made by the render settings' class hook.
}
