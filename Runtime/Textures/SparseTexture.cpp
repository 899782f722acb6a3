/*
 * Ties the device side of two texture classes to their object lifetime. The sparse texture frees
 * its device texture from several teardown paths, guarded by one flag, while the low-resolution
 * blit texture unregisters a native texture and then gives up its texture id.
 */
#include "Runtime/Textures/SparseTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)

SparseTexture::SparseTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

SparseTexture::~SparseTexture()
{
    DeleteDeviceTexture();
}

void SparseTexture::DeleteDeviceTexture()
{
    // The flag makes repeated calls harmless: cleanup, unloading and the destructor may follow one
    // another, yet the texture is deleted once.
    if (!m_DeviceTextureCreated)
        return;
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->DeleteTexture(m_TexID);
    // Cleared even when no device exists any more, so a later call does not try again.
    m_DeviceTextureCreated = false;
}

void SparseTexture::CleanupOnDestroy()
{
    // Runs before the base cleanup, while m_TexID still names the device texture.
    DeleteDeviceTexture();
    Texture::CleanupOnDestroy();
}

void SparseTexture::UnloadFromGfxDevice(bool force)
{
    DeleteDeviceTexture();
}

template <class TransferFunction> void SparseTexture::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    Texture::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

void SparseTexture::RegisterClass()
{
    RegisterObjectClass<SparseTexture, Texture>("SparseTexture", "", 171, false);
}

LowerResBlitTexture::LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

void LowerResBlitTexture::CleanupOnDestroy()
{
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->UnregisterNativeTexture(m_TexID);
    // The id goes back only after the device has dropped its entry for it, and is zeroed last
    // because both calls need it.
    UnregisterTextureID(m_TexID);
    m_TexID = 0;
}

void LowerResBlitTexture::RegisterClass()
{
    RegisterObjectClass<LowerResBlitTexture, Texture>("LowerResBlitTexture", "", -1, false);
}

LowerResBlitTexture* CreateLowerResBlitTexture(int mode, MemLabelIdentifier label)
{
    auto* texture = static_cast<LowerResBlitTexture*>(
        Object::CreateByType(TypeOf<LowerResBlitTexture>(), 0, label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // Reset runs before AfterLoad, so loading starts from default state.
    texture->Reset();
    texture->AfterLoad(mode);
    return texture;
}
