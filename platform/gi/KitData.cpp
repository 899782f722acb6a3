/*
 * Builds, reads and writes the tagged data objects from one table of formats. Read checks the tag
 * and version, has Create allocate the object, then fills the fixed part and the blocks straight
 * from the stream. WriteKitData walks the same layout in the same order, so the two must change
 * together. An object owns its block buffers: Read and SetBlock allocate them, Release frees them
 * along with the object.
 */
#include "platform/gi/KitData.h"

#include <cstring>
#include <new>

#include "platform/gi/GeoCore.h"
#include "platform/gi/GeoStream.h"

namespace Enlighten
{
namespace
{
// Indexed by KitDataKind, so the rows must keep the enum's order. fixedSize may not pass
// kMaxFixedSize nor blockCount kMaxBlocks; the last row is at both limits. The final braces hold
// one selection bit per block: for the first row a mask of 2 loads blocks 0 and 1 and skips blocks
// 2 and 3.
const KitDataFormat kFormats[] = {
    {"ReadInputWorkspace", "ReadInputWorkspace failed : invalid data format",
     "ReadInputWorkspace failed : corrupt data", 16, 16, 4, {0, 2, 8, 16, 0}},
    {"ReadClusterAlbedoWorkspaceMaterialData", "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format",
     nullptr, 12, 16, 2, {0, 0, 0, 0, 0}},
    {"ReadRadSystemCore", "ReadRadSystemCore failed : invalid data format", "ReadRadSystemCore failed : corrupt data",
     37, 48, 3, {0, 4, 1, 0, 0}},
    {"ReadRadProbeSetCore", "ReadRadProbeSetCore failed : invalid data format",
     "ReadRadProbeSetCore failed : corrupt data", 30, 128, 5, {1, 8, 2, 4, 16}},
};

// Copies the value's bytes as stored, so numbers are taken in the machine's own byte order.
template <class T>
bool ReadValue(Geo::IGeoStream& stream, T& value)
{
    return stream.Read(&value, sizeof(T), 1) == 1;
}
} // namespace

const KitDataFormat& GetKitDataFormat(KitDataKind kind)
{
    return kFormats[kind];
}

KitData::KitData(KitDataKind kind) : m_Kind(kind), m_Version(GetKitDataFormat(kind).version) {}

// sizeof(KitData) is enough for each kind because KitDataOf adds no members; a member added there
// would overrun this allocation.
KitData* KitData::Create(KitDataKind kind)
{
    void* memory = Geo::GeoAlloc(sizeof(KitData), alignof(KitData), GetKitDataFormat(kind).readerName);
    if (memory == nullptr)
        return nullptr;
    switch (kind)
    {
    case kKitInputWorkspace:
        return new (memory) InputWorkspace();
    case kKitClusterAlbedoWorkspaceMaterialData:
        return new (memory) ClusterAlbedoWorkspaceMaterialData();
    case kKitRadSystemCore:
        return new (memory) RadSystemCore();
    case kKitRadProbeSetCore:
        return new (memory) RadProbeSetCore();
    }
    Geo::GeoFree(memory, "KitData");
    return nullptr;
}

// The old buffer goes before the new bytes are copied, so the source must not point into the block
// being replaced. The index is not checked and must lie below kMaxBlocks.
bool KitData::SetBlock(int index, uint16_t attributeA, uint16_t attributeB, const void* bytes, int32_t length)
{
    KitDataBlock& block = m_Blocks[index];
    Geo::GeoFree(block.data, "KitDataBlock");
    block = KitDataBlock{attributeA, attributeB, length, nullptr};
    if (length < 1)
        return true;
    block.data = Geo::GeoAlloc(static_cast<size_t>(length), 16, "KitDataBlock");
    if (block.data == nullptr)
    {
        // Keeps the rule that a block without data has no positive length.
        block.length = 0;
        return false;
    }
    std::memcpy(block.data, bytes, static_cast<size_t>(length));
    return true;
}

void KitData::Release()
{
    for (KitDataBlock& block : m_Blocks)
        Geo::GeoFree(block.data, "KitDataBlock");
    // The tag is looked up through m_Kind, so it has to be fetched before the destructor ends the
    // object's life.
    const char* tag = GetKitDataFormat(m_Kind).readerName;
    this->~KitData();
    Geo::GeoFree(this, tag);
}

KitData* KitData::Read(KitDataKind kind, Geo::IGeoStream& stream, uint32_t sections)
{
    const KitDataFormat& format = GetKitDataFormat(kind);
    uint32_t tag = 0;
    uint32_t version = 0;
    if (!ReadValue(stream, tag) || tag != kKitDataTag)
    {
        Geo::GeoError("%s", format.invalidFormatMessage);
        return nullptr;
    }
    if (!ReadValue(stream, version) || version != format.version)
        return nullptr;
    KitData* data = Create(kind);
    if (data == nullptr)
        return nullptr;
    bool ok = stream.Read(data->m_Fixed, 1, format.fixedSize) == format.fixedSize;
    for (int i = 0; ok && i < format.blockCount; ++i)
    {
        KitDataBlock header;
        ok = ReadValue(stream, header.attributeA) && ReadValue(stream, header.attributeB) &&
             ReadValue(stream, header.length);
        if (!ok)
            break;
        uint32_t bit = format.blockBits[i];
        // Bit 0 in the table marks a block that is loaded whatever the mask says.
        bool selected = bit == 0 || (sections & bit) != 0;
        if (header.length < 1)
        {
            data->m_Blocks[i] = KitDataBlock{header.attributeA, header.attributeB, header.length, nullptr};
            continue;
        }
        // A length past the end of the data is corrupt, selected or not.
        if (static_cast<uint64_t>(header.length) > stream.BytesLeft())
        {
            ok = false;
            break;
        }
        if (!selected)
        {
            // Steps over the bytes to the next block header; the skipped block's entry stays at
            // its defaults, attributes included.
            stream.SetPosition(stream.GetPosition() + static_cast<uint64_t>(header.length));
            continue;
        }
        void* bytes = Geo::GeoAlloc(static_cast<size_t>(header.length), 16, "KitDataBlock");
        if (bytes == nullptr)
        {
            ok = false;
            break;
        }
        header.data = bytes;
        // Stored before the bytes arrive, so that a short read still leaves the buffer where
        // Release finds it.
        data->m_Blocks[i] = header;
        ok = stream.Read(bytes, 1, static_cast<size_t>(header.length)) == static_cast<size_t>(header.length);
    }
    if (!ok || !stream.IsOk())
    {
        if (format.corruptMessage != nullptr)
            Geo::GeoError("%s", format.corruptMessage);
        data->Release();
        return nullptr;
    }
    return data;
}

bool WriteKitData(const KitData& data, Geo::IGeoStream& stream)
{
    const KitDataFormat& format = GetKitDataFormat(data.m_Kind);
    uint32_t tag = kKitDataTag;
    bool ok = stream.Write(&tag, 4, 1) == 1 && stream.Write(&data.m_Version, 4, 1) == 1 &&
              stream.Write(data.m_Fixed, 1, format.fixedSize) == format.fixedSize;
    for (int i = 0; ok && i < format.blockCount; ++i)
    {
        const KitDataBlock& block = data.m_Blocks[i];
        // A block set with length -3 keeps that number in memory but has no data, so it goes out
        // as length 0.
        int32_t length = block.data != nullptr ? block.length : 0;
        ok = stream.Write(&block.attributeA, 2, 1) == 1 && stream.Write(&block.attributeB, 2, 1) == 1 &&
             stream.Write(&length, 4, 1) == 1;
        if (ok && length > 0)
            ok = stream.Write(block.data, 1, static_cast<size_t>(length)) == static_cast<size_t>(length);
    }
    return ok && stream.IsOk();
}

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sections)
{
    return InputWorkspace::Read(stream, sections);
}

// This kind's block bits are all 0, so a mask would make no difference and the caller is not asked
// for one.
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream)
{
    return ClusterAlbedoWorkspaceMaterialData::Read(stream, kSelectAllSections);
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sections)
{
    return RadSystemCore::Read(stream, sections);
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sections)
{
    return RadProbeSetCore::Read(stream, sections);
}
} // namespace Enlighten
