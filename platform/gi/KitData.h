#pragma once

// The kit's precomputed data objects of the tagged file format: a 4-byte
// tag 0xAD105174, a 4-byte version, the object's fixed part as stored,
// then its data blocks (two 16-bit attributes, a signed 32-bit length, the
// bytes). Readers take a block-selection mask: a block whose bit is not
// selected is skipped. A writer per kind makes the files readers take.
//
// The fixed parts and block contents mean something to the solver only
// (see Solver.h); readers copy them as stored.

#include <cstddef>
#include <cstdint>

namespace Geo
{
class IGeoStream;
}

namespace Enlighten
{
constexpr uint32_t kKitDataTag = 0xAD105174u;

struct KitDataBlock
{
    uint16_t attributeA = 0;
    uint16_t attributeB = 0;
    int32_t length = 0;
    void* data = nullptr; // length bytes at alignment 16, null when length < 1
};

enum KitDataKind
{
    kKitInputWorkspace,
    kKitClusterAlbedoWorkspaceMaterialData,
    kKitRadSystemCore,
    kKitRadProbeSetCore,
};

struct KitDataFormat
{
    const char* readerName; // "ReadInputWorkspace", ...
    const char* invalidFormatMessage;
    const char* corruptMessage; // null: the reader checks tag and version only
    uint32_t version;
    uint32_t fixedSize;
    int blockCount;
    uint32_t blockBits[5]; // 0: always read
};
const KitDataFormat& GetKitDataFormat(KitDataKind kind);

// Allocated through the kit's allocator; Release frees the blocks and the
// object.
class KitData
{
public:
    static constexpr int kMaxBlocks = 5;
    static constexpr int kMaxFixedSize = 128;

    KitDataKind Kind() const { return m_Kind; }
    uint32_t Version() const { return m_Version; }
    uint8_t* Fixed() { return m_Fixed; }
    const uint8_t* Fixed() const { return m_Fixed; }
    uint32_t FixedSize() const { return GetKitDataFormat(m_Kind).fixedSize; }
    int BlockCount() const { return GetKitDataFormat(m_Kind).blockCount; }
    const KitDataBlock& Block(int index) const { return m_Blocks[index]; }
    // Copies the bytes; false when the kit's allocator refuses.
    bool SetBlock(int index, uint16_t attributeA, uint16_t attributeB, const void* bytes, int32_t length);
    void Release();

protected:
    explicit KitData(KitDataKind kind);
    ~KitData() = default;
    static KitData* Create(KitDataKind kind);
    static KitData* Read(KitDataKind kind, Geo::IGeoStream& stream, uint32_t sections);
    friend bool WriteKitData(const KitData& data, Geo::IGeoStream& stream);

private:
    KitDataKind m_Kind;
    uint32_t m_Version;
    uint8_t m_Fixed[kMaxFixedSize] = {};
    KitDataBlock m_Blocks[kMaxBlocks] = {};
};

// Distinct types, one per file kind, so a loader cannot hand on the wrong one.
template <KitDataKind K>
class KitDataOf : public KitData
{
public:
    static KitDataOf* Create() { return static_cast<KitDataOf*>(KitData::Create(K)); }
    static KitDataOf* Read(Geo::IGeoStream& stream, uint32_t sections)
    {
        return static_cast<KitDataOf*>(KitData::Read(K, stream, sections));
    }

    KitDataOf() : KitData(K) {}
};

using InputWorkspace = KitDataOf<kKitInputWorkspace>;
using ClusterAlbedoWorkspaceMaterialData = KitDataOf<kKitClusterAlbedoWorkspaceMaterialData>;
using RadSystemCore = KitDataOf<kKitRadSystemCore>;
using RadProbeSetCore = KitDataOf<kKitRadProbeSetCore>;

constexpr uint32_t kSelectAllSections = 0xFFFFFFFFu;

// Null on a wrong tag ("<reader> failed : invalid data format"), on another
// version (no message) or when the stream failed on the way ("<reader>
// failed : corrupt data"; the cluster albedo reader fails without one).
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sections);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sections);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sections);

// Writes every block (an unset one with length 0); false when the stream
// refused bytes.
bool WriteKitData(const KitData& data, Geo::IGeoStream& stream);
} // namespace Enlighten
