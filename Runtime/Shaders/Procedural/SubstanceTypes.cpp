/*
 * Manages the lifetime of the data that procedural texture work shares, and answers small
 * questions about kit value types and texture sizes. Objects are built by placement new in
 * kMemSubstance memory, so each is torn down by an explicit destructor call and a free under the
 * same label, or by a counted Release. A generation record holds one reference on its linked data
 * and one on its archive data. Dropping the last reference to linked data also withdraws its
 * engine handle from the SubstanceSystem, if one exists.
 */
#include "Runtime/Shaders/Procedural/SubstanceTypes.h"

#include <cstring>
#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"

int SubstanceComponentCount(int kitType)
{
    switch (kitType)
    {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 1;
    case 8: return 2;
    case 9: return 3;
    case 10: return 4;
    // Gaps in the numbering, such as 5 to 7, give 0, so callers must be ready for a count of zero.
    default: return 0;
    }
}

int GetFullMipCount(int width, int height)
{
    return MipLevelCount(width, height, 1);
}

int64_t GetTextureDataSize(int width, int height, int format, int mips)
{
    return MipChainOffset64(width, height, format, mips);
}

// Separates types of equal width: 2 and 9 both have three components, but only 9 is an integer
// type.
bool IsSubstanceIntegerType(int kitType)
{
    return kitType == 4 || kitType == 8 || kitType == 9 || kitType == 10;
}

// ---- texture inputs ----
SubstanceTextureInput& SubstanceTextureInput::operator=(const SubstanceTextureInput& other)
{
    if (this == &other)
        return *this;
    // The target's old pixels go first, and the source's image and buffer are not taken over.
    // Sharing those pointers would free them twice, so a copy starts without pixels.
    FreeBuffers();
    textureInstanceID = other.textureInstanceID;
    desc = other.desc;
    // The description pointed at the other record's pixels.
    desc.pixels = nullptr;
    return *this;
}

void SubstanceTextureInput::FreeImage()
{
    if (image != nullptr)
    {
        image->~Image();
        FreeWithLabel(image, kMemSubstance);
        image = nullptr;
    }
    // While a buffer exists the description keeps its pixel pointer; FreeBuffers clears it once
    // the buffer is gone too.
    if (buffer == nullptr)
        desc.pixels = nullptr;
}

void SubstanceTextureInput::FreeBuffers()
{
    FreeImage();
    if (buffer != nullptr)
    {
        FreeWithLabel(buffer, kMemSubstance);
        buffer = nullptr;
    }
    desc.pixels = nullptr;
}

// ---- package data ----
SubstanceArchiveData::~SubstanceArchiveData()
{
    // The map holds raw pointers, so its own destructor would leave the blocks allocated.
    for (auto& entry : storedLinkedData)
        FreeWithLabel(entry.second, kMemSubstance);
}

SubstanceArchiveData* NewSubstanceArchiveData()
{
    void* p = AllocateAligned(sizeof(SubstanceArchiveData), alignof(SubstanceArchiveData), kMemSubstance,
                              kAllocateOptionNone, __FILE__, __LINE__);
    return new (p) SubstanceArchiveData();
}

void SubstanceArchiveData::Release()
{
    ThreadSharedObject::Release(kMemSubstance);
}

bool SubstanceArchiveData::StoreLinkedData(const std::string& prototype, const void* bytes, size_t size)
{
    // The first block stored for a prototype stays; a second is refused with the map unchanged.
    if (storedLinkedData.count(prototype) != 0)
    {
        LogFormatted(kLogWarning, 0, "Trying to save linked substance data to a package that already has it");
        return false;
    }
    void* block = AllocateAligned(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
    {
        LogFormatted(kLogWarning, 0, "Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(block, bytes, size);
    storedLinkedData[prototype] = block;
    return true;
}

// ---- linked data ----
SubstanceLinkedData* NewSubstanceLinkedData()
{
    // Unlike the other two factories, this one can return null, so callers must check.
    void* p = AllocateAligned(sizeof(SubstanceLinkedData), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                              __FILE__, __LINE__);
    return p != nullptr ? new (p) SubstanceLinkedData() : nullptr;
}

void SubstanceLinkedData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (references.fetch_sub(1) != 1)
        return;
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system != nullptr)
    {
        system->ForgetHandle(handle);
        system->ClearBudgetHolder(this);
        system->ReleaseHandle(handle);
    }
    else if (handle != nullptr)
        proctex::EngineHandleRelease(handle);
    // Package-owned bytes are left alone here, since this object does not own them.
    if (!packageOwned && data != nullptr)
        FreeWithLabel(data, kMemSubstance);
    this->~SubstanceLinkedData();
    FreeWithLabel(this, kMemSubstance);
}

// ---- generation records ----
void ProceduralMaterialData::SetLinkedData(SubstanceLinkedData* data)
{
    // Adding before releasing keeps self-assignment alive: with a count of 1 it goes to 2 and back
    // to 1, where the reverse order would destroy the object.
    if (data != nullptr)
        data->AddRef();
    if (linkedData != nullptr)
        linkedData->Release();
    linkedData = data;
}

void ProceduralMaterialData::SetArchiveData(SubstanceArchiveData* data)
{
    if (data != nullptr)
        data->AddRef();
    if (archiveData != nullptr)
        archiveData->Release();
    archiveData = data;
}

void ProceduralMaterialData::ReleaseReferences()
{
    // Passing null only releases and leaves the field null, so a repeated call does nothing.
    SetLinkedData(nullptr);
    SetArchiveData(nullptr);
}

void ProceduralMaterialData::Assign(const ProceduralMaterialData& other)
{
    if (this == &other)
        return;
    materialInstanceID = other.materialInstanceID;
    SetLinkedData(other.linkedData);
    SetArchiveData(other.archiveData);
    m_PrototypeName = other.m_PrototypeName;
    m_Flags = other.m_Flags;
    m_Inputs = other.m_Inputs;
    textureInputs = other.textureInputs;
    outputs = other.outputs;
    m_Hash = other.m_Hash;
    m_LoadingBehavior = other.m_LoadingBehavior;
}

ProceduralMaterialData* NewProceduralMaterialData()
{
    void* p = AllocateAligned(sizeof(ProceduralMaterialData), alignof(ProceduralMaterialData), kMemSubstance,
                              kAllocateOptionNone, __FILE__, __LINE__);
    return new (p) ProceduralMaterialData();
}

void DeleteProceduralMaterialData(ProceduralMaterialData* data)
{
    if (data == nullptr)
        return;
    data->~ProceduralMaterialData();
    FreeWithLabel(data, kMemSubstance);
}
