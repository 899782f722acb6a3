/*
 * Gives the kit a handle for writing texels into memory the handle does not free. Create takes the
 * object's storage from the kit's allocator, then stores the layout, the texel pointer and the
 * atlas record in it. BeginUpdate and EndUpdate must come in pairs, because they lock and unlock
 * the record's pixelLock.
 */
#include "Runtime/GI/Enlighten/ZazavGPUTextureUpdater.h"

#include <new>

#include "Runtime/GI/Enlighten/ZazavGPUTexture.h"
#include "platform/gi/GeoCore.h"

ZazavGPUTextureUpdater* ZazavGPUTextureUpdater::Create(int32_t formatCode, int32_t rowPitch, int32_t width,
                                                       int32_t height, void* texels, int32_t colorSpace,
                                                       int32_t outputIndex, SystemAtlasTextures* record)
{
    void* memory = Geo::GeoAlloc(sizeof(ZazavGPUTextureUpdater), alignof(ZazavGPUTextureUpdater),
                                 "ZazavGPUTextureUpdater");
    if (memory == nullptr)
        return nullptr;
    ZazavGPUTextureUpdater* updater = new (memory) ZazavGPUTextureUpdater();
    updater->m_FormatCode = formatCode;
    updater->m_RowPitch = rowPitch;
    updater->m_Width = width;
    updater->m_Height = height;
    updater->m_Texels = texels;
    updater->m_ColorSpace = colorSpace;
    updater->m_OutputIndex = outputIndex;
    updater->m_Record = record;
    return updater;
}

void ZazavGPUTextureUpdater::Release()
{
    // The object was built with placement new in GeoAlloc storage, so its destructor is run by
    // hand and delete must not be used.
    this->~ZazavGPUTextureUpdater();
    Geo::GeoFree(this, "ZazavGPUTextureUpdater");
}

void ZazavGPUTextureUpdater::BeginUpdate()
{
    if (m_Record != nullptr)
        m_Record->pixelLock.lock();
}

void ZazavGPUTextureUpdater::EndUpdate()
{
    if (m_Record != nullptr)
        m_Record->pixelLock.unlock();
}
