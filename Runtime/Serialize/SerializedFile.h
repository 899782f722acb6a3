#pragma once

// SerializedFile: one serialized file opened for reading. The fixed header
// and the metadata (types with their trees, the object table, script and
// external references) are read once at Open; afterwards objects are filled
// one at a time by LoadObject through the backend the file calls for:
// StreamReadTransfer (device byte order), SwappedStreamReadTransfer (other
// byte order) or ConvertingReadTransfer (stored layout differs from the code).
//
// The file is untrusted input: every count, index and offset of the header,
// the metadata and the object table is checked against the data before use;
// a file that fails a check does not open (-1).
//
// No lock of its own: the persistent manager calls it under its load mutex.
// Only the reference count changes atomically.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"

class CacheReaderBase;
class Object;
class TypeTree;
struct TypeRecord;

// Up to three companion images ("resG", "res", and one spare) loaded into
// memory beside a file; owned by the file that receives them.
struct ResourceImageTable
{
    enum { kImageCount = 3 };
    dynamic_array<uint8_t>* images[kImageCount] = {nullptr, nullptr, nullptr};
    ~ResourceImageTable();
};

struct SerializedType
{
    int32_t classID = -1;
    const TypeRecord* type = nullptr;
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    uint8_t stripped = 0;
    uint8_t compareAllowed = 1;
    int16_t scriptIndex = -1;
    TypeTree* tree = nullptr; // owned
    int32_t comparison = -1;  // -1 not compared, 0 same as the code's, 1 different
};

struct SerializedObjectEntry
{
    int64_t pathID;
    uint32_t byteStart; // absolute: the data offset is added
    uint32_t byteSize;
    uint32_t typeIndex;
};

struct SerializedScriptReference
{
    int32_t fileIndex;
    int64_t pathID;
    bool operator==(const SerializedScriptReference& o) const { return fileIndex == o.fileIndex && pathID == o.pathID; }
};

// The full class name (namespace, a full stop and the class name) of the
// script a behaviour's reference names, when that script is already in
// memory; nothing is loaded for it. False when unknown. The persistent
// manager installs it; it maps the reference within the file being read.
typedef bool (*ScriptNameForReference)(const SerializedScriptReference& script, std::string& fullName);
void SetScriptNameForReference(ScriptNameForReference query);

struct FileIdentifier
{
    std::string pathName;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
};

enum SerializedFileOptions : uint32_t
{
    kSerializedFileBigEndianOption = 0x200,
    kSerializedFileBuiltinResources = 0x1000000,
};

class SerializedFile
{
public:
    enum
    {
        kCurrentSerializeVersion = 17,
        kHeaderSize = 20,
        kExpectedTargetPlatform = 9,
        kDefaultCacheBlockSize = 7168,
    };
    // The most metadata a file may claim; larger claims are refused before
    // anything is allocated.
    static constexpr uint64_t kMaxMetadataSize = 64ull * 1024 * 1024;
    static constexpr const char* kExpectedEngineVersion = "5.5.1p4";

    SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // 0 opened; -1 not a readable serialized file; 1 format newer than 17.
    // A length of -1 is the file's own length. The images (may be null) are
    // owned from here on. After a nonzero result the caller releases the file.
    int Open(const char* path, ResourceImageTable* images, uint64_t cacheBlockSize, uint32_t options,
             uint64_t startOffset = 0, int64_t length = -1);
    // The same over a block source the caller created; owned from here on.
    int OpenReader(CacheReaderBase* reader, const char* path, ResourceImageTable* images, uint32_t options,
                   uint64_t startOffset = 0, int64_t length = -1);

    bool HasObject(int64_t pathID) const { return FindEntry(pathID) != nullptr; }
    const TypeRecord* GetObjectType(int64_t pathID) const;
    // Only for a path id the file is known to hold.
    const TypeRecord* GetObjectTypeUnchecked(int64_t pathID) const;
    // The stored class id, or -1 for an unknown path id.
    int32_t GetClassID(int64_t pathID) const;
    bool DescribeObject(int64_t pathID, int32_t& classID, SerializedScriptReference& script, int& memLabel) const;
    // Mode 1 adds the don't-create-referenced-objects flag.
    void LoadObject(int64_t pathID, int mode, bool persistent, TypeTree** storedTree, bool* converted, Object& object);
    void ListLoadableObjects(dynamic_array<int64_t>& out) const;
    int64_t GetLastPathID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }

    void AddExternal(const FileIdentifier& reference) { m_Externals.push_back(reference); }
    // Entry n - 1 stands for file index n.
    const std::vector<FileIdentifier>& GetExternals() const { return m_Externals; }
    const dynamic_array<SerializedObjectEntry>& GetObjects() const { return m_Objects; }
    const std::vector<SerializedType>& GetTypes() const { return m_Types; }
    const dynamic_array<SerializedScriptReference>& GetScriptReferences() const { return m_Scripts; }

    const std::string& GetPath() const { return m_Path; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    uint32_t GetFormatVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool HasTypeTrees() const { return m_TypeTreesPresent; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetOptions() const { return m_Options; }
    // Files mounted from elsewhere, or holding objects that must stay, are
    // never unloaded as unused.
    bool IsUnloadable() const { return !m_NotUnloadable; }
    void SetNotUnloadable(bool value) { m_NotUnloadable = value; }
    bool IsExternallyLoaded() const { return m_ExternallyLoaded; }
    void SetExternallyLoaded(bool value) { m_ExternallyLoaded = value; }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // Destroys the file at count 0.
    void Release();

private:
    ~SerializedFile();
    struct MetadataReader;

    int ParseHeader();
    bool ParseMetadata(const uint8_t* data, size_t size);
    bool ParseTypeRecord(MetadataReader& r, SerializedType& type);
    // The fewest bytes one entry of each table takes in a file of this version.
    size_t MinimumTypeRecordSize() const;
    size_t MinimumObjectEntrySize() const;
    size_t MinimumExternalSize() const;
    bool ExtractScriptReference(const SerializedType& type, uint32_t byteStart, SerializedScriptReference& out);
    int16_t AddScriptReference(const SerializedScriptReference& ref);
    uint32_t FindOrAddTypeVariant(int32_t classID, bool stripped, int16_t scriptIndex, int64_t sourceIndex);
    void RemapOldClassIds();
    void ReportSizeMismatch(const SerializedType& type, uint64_t expected, uint64_t read, Object& object);
    const SerializedObjectEntry* FindEntry(int64_t pathID) const;

    std::vector<SerializedType> m_Types;
    dynamic_array<SerializedObjectEntry> m_Objects;
    // Where the last search ended: loads go through the table in order, and
    // each object is asked for several times in a row.
    mutable std::atomic<size_t> m_FindHint{0};
    dynamic_array<SerializedScriptReference> m_Scripts;
    std::vector<FileIdentifier> m_Externals;
    std::string m_Path;
    std::string m_EngineVersion;
    uint64_t m_StartOffset = 0;
    uint64_t m_Length = 0;
    uint64_t m_DataOffset = 0;
    uint64_t m_ObjectLimit = 0;
    uint32_t m_MetadataSize = 0;
    uint32_t m_FileSize = 0;
    uint32_t m_Version = 0;
    uint32_t m_Options = 0;
    int32_t m_TargetPlatform = 0;
    int m_ObjectLabel;
    bool m_BigEndian = false;
    bool m_TypeTreesPresent = true;
    bool m_NotUnloadable = false;
    bool m_ExternallyLoaded = false;
    CacheReaderBase* m_Reader = nullptr;
    ResourceImageTable* m_Images = nullptr;
    std::atomic<int> m_RefCount{1};
};

// Creates an empty file under the Serialization label (reference count 1).
SerializedFile* CreateSerializedFile();
