#include "Runtime/Textures/TextureKinds.h"

#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Textures/BuiltinTextures.h"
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
    // The built-in textures need the device: made once graphics started.
    CallbackArray& started = GetGlobalCallbacks().playerGraphicsStarted;
    if (!started.IsRegistered(&InitBuiltinTextures))
        started.Register(&InitBuiltinTextures);
}
