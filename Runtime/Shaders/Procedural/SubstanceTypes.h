/*
 * Holds the state of a procedural material in a form that can be saved and handed between threads.
 * ProceduralMaterialData is the centre: it keeps its inputs and output descriptors by value and
 * points to the linked data and the archive data, which are separate counted objects. The stored
 * types carry a Transfer template that serves reading and writing alike, with extra repair steps
 * compiled in for reading. Values tied to the current run, such as instance ids, image buffers and
 * linked identifiers, have no Transfer entry.
 */
#pragma once

// The records procedural materials share with the worker thread: published
// inputs with their stored forms, output descriptors, texture inputs, the
// material's generation record (whose copies the worker gets, called
// snapshots), the package data and the linked data made from it.

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Utilities/Hash128.h"
#include "platform/proctex/ProcTex.h"

// One bit per value, so they combine in m_Flags. The unsigned base type keeps masks built with ~
// plain 32-bit values.
enum : uint32_t
{
    kProceduralOldLoadingBit = 0x1,
    kProceduralAnimated = 0x4,
    kProceduralClonePending = 0x8,
    kProceduralFixedSizeAndSeed = 0x20,
    kProceduralGenerationRequested = 0x40,
    kProceduralKeepLinkedData = 0x80,
    kProceduralBroken = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralCached = 0x10000,
    kProceduralCacheStale = 0x20000,
    kProceduralFrozen = 0x40000,
    kProceduralRegenerateAll = 0x80000,
};

// SubstanceInput "flags".
enum : uint32_t
{
    kInputNoHint = 0x1,
    kInputValueChanged = 0x2,
    kInputHintPending = 0x4,
    kInputMustSend = 0x8,
    kInputClamp = 0x10,
};

// A "set" of "unsigned int": ordered, duplicates collapse on reading.
struct SubstanceIdSet
{
    std::set<uint32_t> values;
    static const char* GetTypeString() { return "set"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // The vector gives the array transfer contiguous elements. On writing, the ids come out in
        // ascending order, so equal sets produce equal data; stored ids 7, 3, 7 read back as {3,
        // 7}.
        std::vector<uint32_t> list(values.begin(), values.end());
        transfer.TransferSTLStyleArray(list);
        if constexpr (TF::IsReading())
            values = std::set<uint32_t>(list.begin(), list.end());
    }
};

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;
    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // The names and their order are the stored layout. The brackets are part of the field
        // name, not an index the transfer interprets.
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;
    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

struct SubstanceInput
{
    std::string name, label, group, visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    std::vector<std::string> componentLabels;
    // The widest float range stands for "no limit": clamping a finite value against these defaults
    // leaves it unchanged.
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
    float step = 0.0f;
    uint32_t flags = kInputMustSend;
    SubstanceIdSet alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;
    // Runtime only: the identifier in the current linked data.
    uint32_t linkedIdentifier = 0;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(visibleIf, "visibleIf");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        // Bits 0x4 and 0x8 describe progress within one run, so the stored ones are dropped and
        // kInputMustSend is set again. Stored flags 0x16 become 0x12 after the mask and 0x1A after
        // the OR; the other bits survive as saved.
        if constexpr (TF::IsReading())
            flags = (flags & ~uint32_t(0xC)) | 0x8;
    }
};

// Components of a kit input type: 1-4 floats (0-3), 1-4 integers (4, 8-10);
// 0 for images (5) and the types without values (6, 7).
int SubstanceComponentCount(int kitType);
// Mip levels down to 1x1, and the bytes of `mips` levels of a format.
int GetFullMipCount(int width, int height);
// The result is 64 bits wide because large textures pass the 32-bit range: 16384 x 16384 pixels at
// 16 bytes take 4294967296 bytes for the first level alone.
int64_t GetTextureDataSize(int width, int height, int format, int mips);
bool IsSubstanceIntegerType(int kitType);

struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 62;
    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// Texture flags of a descriptor.
enum : uint32_t
{
    kProceduralTextureUploaded = 0x2,
    kProceduralTextureRebind = 0x4,
};

// Upload states.
enum : int32_t
{
    kUploadNothing = 0,
    kUploadPlaceholder = 1,
    kUploadStored = 3,
    kUploadGenerated = 4,
};

// Holds numbers and ids but no pointers, so a snapshot can copy it member by member without
// sharing anything with the material.
struct ProceduralTextureDesc
{
    int32_t textureInstanceID = 0;
    int32_t outputType = 0;
    uint32_t textureFlags = 0;
    int32_t alphaSource = 0;
    uint32_t preShuffleIdentifier = 0;
    int32_t formatCode = 0;
    int32_t format = 0;
    uint8_t alphaSourceIsGrayscale = 1;
    uint8_t alphaSourceIsInverted = 0;
    int32_t mipmaps = 0;
    uint64_t textureUID = 0; // low: linked identifier, high: package identifier
    uint64_t alphaSourceUID = 0;
    int32_t uploadState = 0;
    uint8_t usable = 0;
    int32_t usage = 0; // the texture's m_LightmapFormat

    uint32_t LinkedID() const { return uint32_t(textureUID); }
    uint32_t PackageID() const { return uint32_t(textureUID >> 32); }
    // Replaces the low half and keeps the package identifier in the high half. With textureUID
    // 0x0000000500000002, SetLinkedID(9) gives 0x0000000500000009.
    void SetLinkedID(uint32_t id) { textureUID = (textureUID & 0xFFFFFFFF00000000ull) | id; }
};

// An image input of the kit. Copies carry the texture id and the
// description only: images are never shared between a material and its
// snapshots.
struct SubstanceTextureInput
{
    int32_t textureInstanceID = 0;
    proctex::ImageDesc desc{0, 0, 0, nullptr};
    Image* image = nullptr;
    uint8_t* buffer = nullptr;

    SubstanceTextureInput() = default;
    // The member defaults run before the body, so the assignment finds null pointers here instead
    // of uninitialised ones.
    SubstanceTextureInput(const SubstanceTextureInput& other) { *this = other; }
    SubstanceTextureInput& operator=(const SubstanceTextureInput& other);
    // Each object frees its own buffers when it dies. A copy that carried the pointers across
    // would therefore free the same memory twice.
    ~SubstanceTextureInput() { FreeBuffers(); }
    void FreeBuffers();
    void FreeImage();
};

// The counted base lets several records hold the same package. Its destructor is virtual, so
// dropping the last reference through the base type still reaches the members here.
class SubstanceArchiveData : public ThreadSharedObject
{
public:
    ~SubstanceArchiveData() override;
    std::vector<uint8_t> packageBytes;
    // Blocks carry their own size in their header (the kit's linked form).
    std::map<std::string, void*> storedLinkedData;
    bool pushed = false;
    std::set<std::string> pushedNames;

    bool StoreLinkedData(const std::string& prototype, const void* bytes, size_t size);
    void Release();
};
SubstanceArchiveData* NewSubstanceArchiveData();

struct SubstanceLinkedData
{
    void* data = nullptr;
    proctex::EngineHandle* handle = nullptr;
    // Starts at 1 for whoever created the record; a further holder calls AddRef before it keeps
    // the pointer. The count is atomic because the material and its snapshots live on different
    // threads.
    std::atomic<int32_t> references{1};
    uint8_t packageOwned = 0;
    int32_t activeLevel = 0;
    int32_t idleLevel = 4;

    void AddRef() { references.fetch_add(1); }
    void Release();
};
SubstanceLinkedData* NewSubstanceLinkedData();

struct ProceduralMaterialData
{
    int32_t materialInstanceID = 0;
    SubstanceLinkedData* linkedData = nullptr;
    SubstanceArchiveData* archiveData = nullptr;
    std::string m_PrototypeName;
    uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<SubstanceTextureInput> textureInputs;
    std::vector<ProceduralTextureDesc> outputs;
    Hash128 m_Hash;
    int32_t m_LoadingBehavior = 1;

    ProceduralMaterialData() = default;
    // A memberwise copy would leave two destructors running ReleaseReferences over the same
    // pointers, so copy construction is forbidden and Assign is the way to fill one record from
    // another.
    ProceduralMaterialData(const ProceduralMaterialData&) = delete;
    ~ProceduralMaterialData() { ReleaseReferences(); }
    void Assign(const ProceduralMaterialData& other);
    void SetLinkedData(SubstanceLinkedData* data);
    void SetArchiveData(SubstanceArchiveData* data);
    void ReleaseReferences();
    bool IsBroken() const { return (m_Flags & kProceduralBroken) != 0; }
};
ProceduralMaterialData* NewProceduralMaterialData();
void DeleteProceduralMaterialData(ProceduralMaterialData* data);
