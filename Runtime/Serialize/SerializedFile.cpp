/*
 * Opens a serialized file through a cached reader, parses its header and metadata into tables of
 * types, objects, scripts and external files, and then fills objects from their byte ranges.
 * OpenReader must succeed before anything is looked up, because ParseHeader picks the layout and
 * byte order that ParseMetadata depends on, and RemapOldClassIds then edits the finished tables.
 * Each object entry holds an index into the type table, and a type record may hold an index into
 * the script table, so a lookup goes from path id to entry to type to script. LoadObject compares
 * a type's stored tree with the one built from the running code, and this decides between a
 * converting read and a direct stream read. The file owns the reader, the resource images and the
 * type trees until the last Release.
 */
#include "Runtime/Serialize/SerializedFile.h"

// Sections: header, metadata reader, type records, object table, variants
// and old class ids, reading objects.

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// Stays null until SetScriptNameForReference is called; ReportSizeMismatch then falls back to a
// generic script text.
ScriptNameForReference g_ScriptNameForReference = nullptr;

enum : int32_t
{
    kMonoBehaviourClassID = 114,
    kTerrainClassID = 218,
    kBuiltinScriptPathID = 12000,
};

// Assembles the value by shifts, so the result does not depend on the host's byte order: bytes 00
// 00 01 02 give 258. The four header words are read this way whatever byte order the rest of the
// file declares.
uint32_t LoadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Either match is enough. Files below version 5 store no guid, which leaves the exact,
// case-sensitive path name to decide.
bool IsBuiltinDefaultResources(const FileIdentifier& f)
{
    return (f.guid[0] == 0 && f.guid[1] == 0 && f.guid[2] == 14 && f.guid[3] == 0) ||
           f.pathName == "library/zazav default resources";
}
} // namespace

ResourceImageTable::~ResourceImageTable()
{
    for (dynamic_array<uint8_t>*& image : images)
    {
        if (image != nullptr)
            DeleteObjectWithLabel(image, kMemResource);
        image = nullptr;
    }
}

// The label must be the one Release passes to FreeWithLabel, since Release destroys and frees the
// object by hand.
SerializedFile* CreateSerializedFile()
{
    return NewWithLabel<SerializedFile>(kMemSerialization);
}

SerializedFile::SerializedFile() : m_Objects(kMemSerialization), m_Scripts(kMemSerialization), m_ObjectLabel(kMemBaseObject)
{
}

// Each type record has a tree of its own, so one pass over m_Types frees each tree once. Tree
// pointers handed out by LoadObject end here too.
SerializedFile::~SerializedFile()
{
    if (m_Reader != nullptr)
        DeleteObjectWithLabel(m_Reader, kMemFile);
    if (m_Images != nullptr)
        DeleteObjectWithLabel(m_Images, kMemResource);
    for (SerializedType& t : m_Types)
        if (t.tree != nullptr)
            DeleteObjectWithLabel(t.tree, kMemTypeTree);
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means that this call dropped the
    // last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
    {
        this->~SerializedFile();
        FreeWithLabel(this, kMemSerialization);
    }
}

// ---- header --------------------------------------------------------------

int SerializedFile::Open(const char* path, ResourceImageTable* images, uint64_t cacheBlockSize, uint32_t options,
                         uint64_t startOffset, int64_t length)
{
    CacheReaderBase* reader = NewWithLabel<FileCacherRead>(kMemFile, path, cacheBlockSize, 2);
    return OpenReader(reader, path, images, options, startOffset, length);
}

// Takes ownership of the reader and the images even when parsing fails, as the destructor deletes
// both. Returns 0 on success, 1 for a file version newer than this code knows, and -1 for a file
// that cannot be read or is malformed. A length of -1 stands for the reader's whole length.
int SerializedFile::OpenReader(CacheReaderBase* reader, const char* path, ResourceImageTable* images,
                               uint32_t options, uint64_t startOffset, int64_t length)
{
    m_Reader = reader;
    m_Path = path != nullptr ? path : "";
    m_StartOffset = startOffset;
    m_Length = length == -1 ? reader->FileLength() : uint64_t(length);
    m_Images = images;
    m_Options = options | 0x100;
    // Only a starting value: ParseHeader replaces it with the byte order found in the file.
    m_BigEndian = (m_Options & kSerializedFileBigEndianOption) != 0;
    // Remapping has to wait for a successful parse, because it indexes the script and external
    // tables with values that ParseMetadata has range-checked.
    int result = ParseHeader();
    if (result == 0)
        RemapOldClassIds();
    return result;
}

int SerializedFile::ParseHeader()
{
    if (m_Length < kHeaderSize || m_StartOffset > m_Length)
        return -1;
    uint8_t header[kHeaderSize];
    if (!m_Reader->ReadDirect(header, m_StartOffset, kHeaderSize))
        return -1;
    m_MetadataSize = LoadBE32(header);
    m_FileSize = LoadBE32(header + 4);
    m_Version = LoadBE32(header + 8);
    uint32_t dataOffset = LoadBE32(header + 12);
    if (m_MetadataSize == 0xFFFFFFFFu || m_Version == 1)
        return -1;
    // A separate result lets the caller tell a file that is too new from a damaged one.
    if (m_Version > kCurrentSerializeVersion)
        return 1;

    uint64_t metadataStart;
    uint64_t metadataSize;
    uint8_t byteOrder;
    // From version 9 the metadata follows the header directly and object offsets count from
    // dataOffset. Objects may reach up to the end of the file.
    if (m_Version >= 9)
    {
        if (dataOffset > m_FileSize || m_StartOffset + m_FileSize > m_Length || m_FileSize == 0 ||
            m_FileSize == 0xFFFFFFFFu)
            return -1;
        // The metadata must lie inside the file.
        if (uint64_t(kHeaderSize) + m_MetadataSize > m_FileSize)
            return -1;
        byteOrder = header[16];
        metadataStart = kHeaderSize;
        metadataSize = m_MetadataSize;
        m_DataOffset = dataOffset;
        m_ObjectLimit = m_FileSize;
    }
    else
    {
        // Older files keep the metadata at the end, led by its byte order mark. With a file size
        // of 1000 and a metadata size of 200, the mark is at 800, the metadata proper is the 199
        // bytes from 801, and objects must end by 800. A size of 0 is refused because the
        // subtraction of the mark below would wrap.
        if (m_MetadataSize == 0 || m_MetadataSize > m_FileSize || m_StartOffset + m_FileSize > m_Length)
            return -1;
        uint64_t blockStart = uint64_t(m_FileSize) - m_MetadataSize;
        if (!m_Reader->ReadDirect(&byteOrder, m_StartOffset + blockStart, 1))
            return -1;
        metadataStart = blockStart + 1;
        metadataSize = m_MetadataSize - 1;
        m_DataOffset = 0;
        m_ObjectLimit = blockStart;
    }
    if (byteOrder > 1)
        return -1;
    m_BigEndian = byteOrder == 1;

    // The claim is checked before anything is allocated for it: the file
    // must hold it (above), and no real file has this much metadata, so a
    // forged size on a large (or sparse) file costs nothing.
    if (metadataSize > kMaxMetadataSize)
        return -1;
    // This buffer is freed on return, so nothing that parsing keeps may point into it.
    dynamic_array<uint8_t> metadata(kMemSerialization);
    metadata.resize_uninitialized(size_t(metadataSize));
    if (metadata.size() != metadataSize)
        return -1;
    if (metadataSize != 0 && !m_Reader->ReadDirect(metadata.data(), m_StartOffset + metadataStart, metadataSize))
        return -1;
    return ParseMetadata(metadata.data(), metadata.size()) ? 0 : -1;
}

// ---- metadata reader -----------------------------------------------------

// Every read checks the end of the metadata; the first failure sticks.
struct SerializedFile::MetadataReader
{
    // Kept apart from cur so that Align4 can measure its offset.
    const uint8_t* begin;
    const uint8_t* cur;
    const uint8_t* end;
    bool swap;
    bool failed = false;

    // Returns zero and leaves cur alone on failure, so a caller can make several reads and test
    // failed once, provided it does not act on the values before that test. The memcpy is needed
    // because cur may be at any alignment.
    template <class T>
    T Read()
    {
        T v{};
        if (failed || size_t(end - cur) < sizeof(T))
        {
            failed = true;
            return v;
        }
        std::memcpy(&v, cur, sizeof(T));
        cur += sizeof(T);
        if (swap)
            SwapEndianBytes(v);
        return v;
    }
    void Skip(size_t n)
    {
        if (failed || size_t(end - cur) < n)
            failed = true;
        else
            cur += n;
    }
    // Aligned from the start of the metadata.
    void Align4()
    {
        // Offset 13 skips 3 bytes to reach 16, and offset 16 skips none. The base is the metadata
        // buffer, not the position in the file.
        size_t offset = size_t(cur - begin);
        Skip(((offset + 3) & ~size_t(3)) - offset);
    }
    std::string ReadText()
    {
        if (failed)
            return std::string();
        // The null test covers an empty metadata buffer, whose data pointer may be null.
        if (cur == nullptr || cur >= end)
        {
            failed = true;
            return std::string();
        }
        const void* nul = std::memchr(cur, 0, size_t(end - cur));
        if (nul == nullptr)
        {
            // The text runs to the end; whatever follows cannot be read.
            std::string s(reinterpret_cast<const char*>(cur), size_t(end - cur));
            cur = end;
            failed = true;
            return s;
        }
        std::string s(reinterpret_cast<const char*>(cur));
        cur = static_cast<const uint8_t*>(nul) + 1;
        return s;
    }
    // Reports 0 after a failure, so a count check that divides this value rejects every count
    // above zero.
    size_t Remaining() const { return failed ? 0 : size_t(end - cur); }
};

// A lower bound for the check on the type count, so optional parts such as the script id are left
// out. At version 17 with trees it is 4 + 1 + 2 + 16 + 8 = 31, and 310 remaining bytes allow at
// most 10 records. It reads m_TypeTreesPresent, which must be set first. A field added to
// ParseTypeRecord may raise it, but it must never exceed the smallest real record.
size_t SerializedFile::MinimumTypeRecordSize() const
{
    size_t size = 4;
    if (m_Version >= 16)
        size += 1;
    if (m_Version >= 17)
        size += 2;
    if (m_Version >= 13)
        size += 16;
    // A type tree holds at least its root: two counts, or two texts and
    // five numbers in the nested form.
    if (m_TypeTreesPresent)
        size += 8;
    return size;
}

size_t SerializedFile::MinimumObjectEntrySize() const
{
    // The 12 covers start, size and type field. Version 15 adds class, script and stripped fields
    // for 8 + 12 + 2 + 2 + 1 = 25, while version 17 needs only 20. Alignment padding is not
    // counted, since it may be absent.
    size_t size = (m_Version >= 14 ? 8 : 4) + 12;
    if (m_Version < 16)
        size += 2;
    if (m_Version < 11)
        size += 2;
    if (m_Version >= 11 && m_Version <= 16)
        size += 2;
    if (m_Version == 15 || m_Version == 16)
        size += 1;
    return size;
}

size_t SerializedFile::MinimumExternalSize() const
{
    // An empty text still takes its terminator. From version 5 the guid and the type add 16 + 4
    // bytes.
    size_t size = 1;
    if (m_Version >= 6)
        size += 1;
    if (m_Version >= 5)
        size += 20;
    return size;
}

bool SerializedFile::ParseTypeRecord(MetadataReader& r, SerializedType& type)
{
    if (m_Version >= 16)
    {
        type.classID = r.Read<int32_t>();
        type.stripped = r.Read<uint8_t>();
    }
    else
    {
        // Before version 16 a negative id only labels the record within this file. It is folded to
        // -1 here, and the object table supplies the real class later.
        int32_t oldTypeID = r.Read<int32_t>();
        type.classID = oldTypeID >= 0 ? oldTypeID : -1;
    }
    if (m_Version >= 17)
        type.scriptIndex = r.Read<int16_t>();
    if (m_Version >= 13)
    {
        // The script id is on disk only for these two cases; reading it for other classes would
        // shift everything that follows.
        if (type.classID == -1 || type.classID == kMonoBehaviourClassID)
            for (uint32_t& w : type.scriptID)
                w = r.Read<uint32_t>();
        for (uint32_t& w : type.typeHash)
            w = r.Read<uint32_t>();
    }
    if (r.failed)
        return false;
    // Null for a class that is not registered. That is not an error here: ListLoadableObjects
    // leaves such objects out.
    type.type = type.classID >= 0 ? TypeRegistry::FindTypeByPersistentID(type.classID) : nullptr;
    if (m_TypeTreesPresent)
    {
        // The tree is stored in the record before it is parsed, so the destructor frees it even if
        // ReadTypeTree fails halfway.
        type.tree = NewWithLabel<TypeTree>(kMemTypeTree, kMemTypeTree);
        const uint8_t* cursor = r.cur;
        if (!ReadTypeTree(*type.tree, cursor, r.end, int(m_Version), r.swap))
            return false;
        // Parsing resumes after the tree; without this the next record would be read from the
        // tree's own bytes.
        r.cur = cursor;
    }
    return true;
}

// ---- object table --------------------------------------------------------

bool SerializedFile::ParseMetadata(const uint8_t* data, size_t size)
{
    MetadataReader r{data, data, data + size, m_BigEndian};
    if (m_Version >= 7)
        m_EngineVersion = r.ReadText();
    if (m_Version >= 8)
    {
        m_TargetPlatform = r.Read<int32_t>();
        if (r.failed)
            return false;
        if (m_TargetPlatform != kExpectedTargetPlatform)
        {
            LogErrorF("The file can not be loaded because it was created for another build target that is not "
                      "compatible with this platform.\nPlease make sure to build AssetBundles using the build target "
                      "platform that it is used by.\nFile's Build target is: %d\n",
                      m_TargetPlatform);
            return false;
        }
    }
    // Files before version 13 have no flag and always carry trees. A failed read gives false here
    // and is caught by the check after typeCount.
    m_TypeTreesPresent = m_Version >= 13 ? r.Read<uint8_t>() != 0 : true;

    // Counts are bounded by the bytes left, each entry taking at least its
    // smallest size on disk; tables then grow as entries are read, so memory
    // follows the data and not the counts a file claims.
    int32_t typeCount = r.Read<int32_t>();
    if (r.failed || typeCount < 0 || size_t(typeCount) > r.Remaining() / MinimumTypeRecordSize())
        return false;
    m_Types.resize(size_t(typeCount));
    // Old type id -> record index, sorted for lookup.
    std::vector<std::pair<int32_t, uint32_t>> oldTypeIDs;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        // Peeks at the id without consuming it, because ParseTypeRecord reads it again and folds
        // negatives together. Records with ids -1 and -2 both end up with class -1, yet objects
        // must still find the right one.
        int32_t oldTypeID = 0;
        if (m_Version < 16)
        {
            if (r.Remaining() < 4)
                return false;
            std::memcpy(&oldTypeID, r.cur, 4);
            if (r.swap)
                SwapEndianBytes(oldTypeID);
        }
        if (!ParseTypeRecord(r, m_Types[size_t(i)]))
            return false;
        if (m_Version < 16)
            oldTypeIDs.emplace_back(oldTypeID, uint32_t(i));
    }
    // The stable sort keeps file order among equal ids, so the lower_bound below finds the first
    // record of a duplicate.
    std::stable_sort(oldTypeIDs.begin(), oldTypeIDs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Up to version 16 the script index and stripped flag used come from the object entries. This
    // marks the records that have already taken them from their first object.
    std::vector<uint8_t> initialised(m_Version <= 16 ? m_Types.size() : 0, 0);

    // The value is not used, but its four bytes must be consumed to reach the object count.
    if (m_Version >= 7 && m_Version <= 13)
        r.Read<uint32_t>();

    int32_t objectCount = r.Read<int32_t>();
    if (r.failed || objectCount < 0 || size_t(objectCount) > r.Remaining() / MinimumObjectEntrySize())
        return false;
    m_Objects.reserve(size_t(objectCount));
    for (int32_t i = 0; i < objectCount; ++i)
    {
        int64_t pathID;
        if (m_Version >= 14)
        {
            r.Align4();
            pathID = r.Read<int64_t>();
        }
        else
            pathID = r.Read<int32_t>();
        uint32_t byteStart = r.Read<uint32_t>();
        uint32_t byteSize = r.Read<uint32_t>();
        // An index into m_Types from version 16, and an old type id before that.
        uint32_t typeField = r.Read<uint32_t>();
        int32_t entryClassID = -1;
        if (m_Version < 16)
            entryClassID = r.Read<int16_t>();
        if (m_Version < 11)
            r.Read<uint16_t>();
        int16_t entryScript = -1;
        if (m_Version >= 11 && m_Version <= 16)
            entryScript = r.Read<int16_t>();
        uint8_t entryStripped = 0;
        if (m_Version == 15 || m_Version == 16)
            entryStripped = r.Read<uint8_t>();
        if (r.failed)
            return false;

        uint32_t index;
        if (m_Version >= 16)
        {
            if (typeField >= m_Types.size())
                return false;
            index = typeField;
        }
        else
        {
            int32_t oldTypeID = int32_t(typeField);
            auto it = std::lower_bound(oldTypeIDs.begin(), oldTypeIDs.end(), oldTypeID,
                                       [](const auto& a, int32_t v) { return a.first < v; });
            if (it == oldTypeIDs.end() || it->first != oldTypeID)
                return false; // no record has this old type id
            index = it->second;
            SerializedType& t = m_Types[index];
            // The first object that uses a record with an unresolved class gives it its class.
            // Clearing compareAllowed makes LoadObject skip the tree comparison for that record.
            if (t.classID == -1)
            {
                t.classID = entryClassID;
                t.type = entryClassID >= 0 ? TypeRegistry::FindTypeByPersistentID(entryClassID) : nullptr;
                t.compareAllowed = 0;
            }
            // The record is indexed afresh here and below, because FindOrAddTypeVariant may grow
            // m_Types and leave earlier references such as t dangling.
            if (m_Types[index].classID != entryClassID)
            {
                index = FindOrAddTypeVariant(entryClassID, entryStripped != 0, entryScript, index);
                m_Types[index].compareAllowed = 0;
            }
        }
        if (m_Version <= 16)
        {
            // Before version 11 the script reference exists only in the object's own data, so it
            // is read from there and given an index, as later versions store one.
            if (m_Version < 11 && m_Types[index].classID == kMonoBehaviourClassID)
            {
                SerializedScriptReference script;
                if (!ExtractScriptReference(m_Types[index], byteStart, script))
                {
                    LogErrorF("Script extraction failure");
                    return false;
                }
                entryScript = AddScriptReference(script);
            }
            if (index >= initialised.size())
                ; // a variant added in this pass: already initialised
            else if (!initialised[index])
            {
                // The first object settles both values for its record. A later object with another
                // script index gets a variant: if record 3 was set up with script 0, an object
                // with script 2 moves to a record of the same class with script 2. A differing
                // stripped flag rejects the file instead.
                m_Types[index].stripped = entryStripped;
                m_Types[index].scriptIndex = entryScript;
                initialised[index] = 1;
            }
            if (m_Types[index].stripped != entryStripped)
            {
                LogErrorF("Invalid serialized file. File: \"%s\"", m_Path.c_str());
                return false;
            }
            if (m_Types[index].scriptIndex != entryScript)
                index = FindOrAddTypeVariant(m_Types[index].classID, entryStripped != 0, entryScript, index);
        }
        // The sum is made in 64 bits so that it cannot wrap before the checks, which also ensure
        // that start and end fit the 32-bit entry. A byteStart of 0x10 with a data offset of
        // 0x1000 is stored as 0x1010, so later reads must not add m_DataOffset again.
        uint64_t start = uint64_t(byteStart) + m_DataOffset;
        if (start > 0xFFFFFFFFu || start + byteSize > 0xFFFFFFFFu || start + byteSize > m_ObjectLimit)
            return false;
        m_Objects.push_back(SerializedObjectEntry{pathID, uint32_t(start), byteSize, index});
    }

    // Without trees the stored layout cannot be compared with the code's, so the engine version
    // has to match instead. If the version text has a line break, the part after it must be
    // exactly "2". Builtin resources and files without objects are exempt.
    if (!m_Objects.empty() && !m_TypeTreesPresent && (m_Options & kSerializedFileBuiltinResources) == 0)
    {
        size_t lf = m_EngineVersion.find('\n');
        bool matches = lf != std::string::npos ? m_EngineVersion.compare(lf + 1, std::string::npos, "2") == 0
                                               : m_EngineVersion == kExpectedEngineVersion;
        if (!matches)
        {
            LogErrorF("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                      m_Path.c_str(), kExpectedEngineVersion, m_EngineVersion.c_str());
            return false;
        }
    }

    // Versions below 11 have no such table. Theirs was gathered by AddScriptReference in the
    // object loop and must survive this step. The 8 bytes per entry are the smallest form, two
    // 32-bit values.
    if (m_Version >= 11)
    {
        int32_t scriptCount = r.Read<int32_t>();
        if (r.failed || scriptCount < 0 || size_t(scriptCount) > r.Remaining() / 8)
            return false;
        m_Scripts.clear();
        m_Scripts.reserve(size_t(scriptCount));
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            SerializedScriptReference s;
            s.fileIndex = r.Read<int32_t>();
            if (m_Version >= 14)
            {
                r.Align4();
                s.pathID = r.Read<int64_t>();
            }
            else
                s.pathID = r.Read<int32_t>();
            if (r.failed)
                return false;
            m_Scripts.push_back(s);
        }
    }

    int32_t externalCount = r.Read<int32_t>();
    if (r.failed || externalCount < 0 || size_t(externalCount) > r.Remaining() / MinimumExternalSize())
        return false;
    m_Externals.clear();
    m_Externals.reserve(size_t(externalCount));
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier& f = m_Externals.emplace_back();
        // Read only to move past it; the text is not kept.
        if (m_Version >= 6)
            r.ReadText();
        if (m_Version >= 5)
        {
            for (uint32_t& w : f.guid)
                w = r.Read<uint32_t>();
            f.type = r.Read<int32_t>();
        }
        f.pathName = r.ReadText();
        if (r.failed)
            return false;
    }
    if (m_Version >= 5)
        r.ReadText();

    // Script indexes name script references, which name this file or one of
    // its externals.
    for (const SerializedType& t : m_Types)
        if (t.scriptIndex < -1 || (t.scriptIndex >= 0 && size_t(t.scriptIndex) >= m_Scripts.size()))
            return false;
    // File index 0 is this file and index k is m_Externals[k - 1], so an index equal to the number
    // of externals is still valid.
    for (const SerializedScriptReference& s : m_Scripts)
        if (s.fileIndex < 0 || size_t(s.fileIndex) > m_Externals.size())
            return false;
    return true;
}

// Finds m_Script by adding up the stored sizes of the root's children that come before it.
// Children of 12, 12 and 1 bytes, the last one aligned, move the offset to 12, 24 and 25, then up
// to 28. This works only while those sizes are fixed, so a size of -1 ends the search with a
// failure.
bool SerializedFile::ExtractScriptReference(const SerializedType& type, uint32_t byteStart,
                                            SerializedScriptReference& out)
{
    if (type.tree == nullptr || type.tree->NodeCount() == 0)
        return false;
    uint64_t offset = 0;
    for (TypeTreeIterator child = type.tree->Root().FirstChild(); child; child = child.NextSibling())
    {
        if (std::strcmp(child.Name(), "m_Script") == 0)
        {
            uint64_t position = m_StartOffset + m_DataOffset + uint64_t(byteStart) + offset;
            if (position + 8 > m_StartOffset + m_Length)
                return false;
            uint8_t bytes[8];
            if (!m_Reader->ReadDirect(bytes, position, 8))
                return false;
            // Both halves are 32 bits wide here, unlike the 64-bit path id of the script table
            // from version 14.
            int32_t fileIndex, pathID;
            std::memcpy(&fileIndex, bytes, 4);
            std::memcpy(&pathID, bytes + 4, 4);
            if (m_BigEndian)
            {
                SwapEndianBytes(fileIndex);
                SwapEndianBytes(pathID);
            }
            out.fileIndex = fileIndex;
            out.pathID = pathID;
            return true;
        }
        int32_t size = child.Node().byteSize;
        if (size == -1)
            return false;
        offset += uint32_t(size);
        if (child.Node().metaFlags & 0x4000)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}

// Reuses the index of an equal reference, so that objects with the same script keep sharing one
// type record.
int16_t SerializedFile::AddScriptReference(const SerializedScriptReference& ref)
{
    for (size_t i = 0; i < m_Scripts.size(); ++i)
        if (m_Scripts[i] == ref)
            return int16_t(i);
    m_Scripts.push_back(ref);
    return int16_t(m_Scripts.size() - 1);
}

// ---- variants and old class ids --------------------------------------------

uint32_t SerializedFile::FindOrAddTypeVariant(int32_t classID, bool stripped, int16_t scriptIndex,
                                              int64_t sourceIndex)
{
    // A match needs the same class, stripped flag and script index. If the source record has
    // another class, every candidate is passed over and a new record is appended, which carries
    // the source's tree and hash. A negative sourceIndex means there is no source.
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedType& t = m_Types[i];
        if (t.classID != classID || (t.stripped != 0) != stripped || t.scriptIndex != scriptIndex)
            continue;
        if (sourceIndex >= 0 && m_Types[size_t(sourceIndex)].classID != classID)
            continue;
        return uint32_t(i);
    }
    SerializedType added;
    added.classID = classID;
    added.type = classID >= 0 ? TypeRegistry::FindTypeByPersistentID(classID) : nullptr;
    added.stripped = stripped ? 1 : 0;
    added.scriptIndex = scriptIndex;
    if (sourceIndex >= 0)
    {
        const SerializedType& source = m_Types[size_t(sourceIndex)];
        // A source whose hash is all zero passes on neither hash nor tree. The variant then has a
        // null tree, and LoadObject reads its objects by direct streaming.
        bool zeroHash = (source.typeHash[0] | source.typeHash[1] | source.typeHash[2] | source.typeHash[3]) == 0;
        if (!zeroHash)
        {
            if (source.tree != nullptr)
            {
                // A deep copy is required: the destructor deletes the tree of each record, and a
                // shared one would be deleted twice.
                added.tree = NewWithLabel<TypeTree>(kMemTypeTree, kMemTypeTree);
                added.tree->Nodes() = source.tree->Nodes();
                added.tree->Strings() = source.tree->Strings();
            }
            std::memcpy(added.typeHash, source.typeHash, sizeof(added.typeHash));
        }
    }
    // This may reallocate m_Types, so callers must not use references into it after the call.
    m_Types.push_back(added);
    return uint32_t(m_Types.size() - 1);
}

// Moves objects of replaced classes to records with the new class id and leaves the old records in
// place. An object of class 1012 ends up on a class 1011 record that has the tree of its source,
// if that has a nonzero hash, so the old data can still be read by its stored layout.
void SerializedFile::RemapOldClassIds()
{
    for (SerializedObjectEntry& entry : m_Objects)
    {
        const SerializedType& t = m_Types[entry.typeIndex];
        int32_t newClass = t.classID;
        if (t.classID == kMonoBehaviourClassID)
        {
            if (t.scriptIndex >= 0)
            {
                const SerializedScriptReference& s = m_Scripts[size_t(t.scriptIndex)];
                // fileIndex must be at least 1, both because the script has to come from an
                // external file and because the next line subtracts 1 from it.
                if (s.fileIndex >= 1 && s.pathID == kBuiltinScriptPathID &&
                    IsBuiltinDefaultResources(m_Externals[size_t(s.fileIndex - 1)]))
                    newClass = kTerrainClassID;
            }
        }
        else if (t.classID == 241)
            newClass = 240;
        else if (t.classID == 243)
            newClass = 273;
        else if (t.classID == 245)
            newClass = 272;
        else if (t.classID == 1012)
            newClass = 1011;
        if (newClass != t.classID)
            entry.typeIndex = FindOrAddTypeVariant(newClass, t.stripped != 0, -1, entry.typeIndex);
    }
}

// ---- reading objects -------------------------------------------------------

const SerializedObjectEntry* SerializedFile::FindEntry(int64_t pathID) const
{
    size_t n = m_Objects.size();
    // Tries the last hit and the entry after it, which makes repeated and in-order lookups cheap.
    // Relaxed order is enough, since a stale hint is only a first guess: each candidate's path id
    // is compared before it is returned.
    size_t hint = m_FindHint.load(std::memory_order_relaxed);
    for (size_t k = hint; k < n && k < hint + 2; ++k)
        if (m_Objects[k].pathID == pathID)
        {
            m_FindHint.store(k, std::memory_order_relaxed);
            return &m_Objects[k];
        }
    // The binary search relies on ascending path ids; the table is kept in the order the file
    // lists them.
    const SerializedObjectEntry* it =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                         [](const SerializedObjectEntry& e, int64_t id) { return e.pathID < id; });
    if (it == m_Objects.end() || it->pathID != pathID)
        return nullptr;
    m_FindHint.store(size_t(it - m_Objects.begin()), std::memory_order_relaxed);
    return it;
}

const TypeRecord* SerializedFile::GetObjectType(int64_t pathID) const
{
    const SerializedObjectEntry* e = FindEntry(pathID);
    return e != nullptr ? m_Types[e->typeIndex].type : nullptr;
}

const TypeRecord* SerializedFile::GetObjectTypeUnchecked(int64_t pathID) const
{
    // The caller must know that the path id exists, as a missing entry would be dereferenced as
    // null.
    return m_Types[FindEntry(pathID)->typeIndex].type;
}

int32_t SerializedFile::GetClassID(int64_t pathID) const
{
    const SerializedObjectEntry* e = FindEntry(pathID);
    // The result -1 stands for a missing object and also for a record whose class was never
    // resolved.
    return e != nullptr ? m_Types[e->typeIndex].classID : -1;
}

// The outputs are written only when the object is found. An object without a script gets file
// index -1, which no valid reference has.
bool SerializedFile::DescribeObject(int64_t pathID, int32_t& classID, SerializedScriptReference& script,
                                    int& memLabel) const
{
    const SerializedObjectEntry* e = FindEntry(pathID);
    if (e == nullptr)
        return false;
    const SerializedType& t = m_Types[e->typeIndex];
    classID = t.classID;
    script = t.scriptIndex >= 0 ? m_Scripts[size_t(t.scriptIndex)] : SerializedScriptReference{-1, 0};
    memLabel = m_ObjectLabel;
    return true;
}

void SerializedFile::ListLoadableObjects(dynamic_array<int64_t>& out) const
{
    for (const SerializedObjectEntry& e : m_Objects)
    {
        // An object is listed only if its class is registered and has a factory to create it.
        const TypeRecord* type = m_Types[e.typeIndex].type;
        if (type != nullptr && type->factory != nullptr)
            out.push_back(e.pathID);
    }
}

// Does nothing for an unknown path id, apart from clearing converted; storedTree is then left
// unwritten. The object must already exist and be of the entry's type, because the code's own tree
// is built from it.
void SerializedFile::LoadObject(int64_t pathID, int mode, bool persistent, TypeTree** storedTree, bool* converted,
                                Object& object)
{
    if (converted != nullptr)
        *converted = false;
    const SerializedObjectEntry* e = FindEntry(pathID);
    if (e == nullptr)
        return;
    SerializedType& t = m_Types[e->typeIndex];
    // The comparison runs once per type record and is cached: -1 is undecided, 0 means equal
    // layouts and 1 means different ones. A record without a tree is set to 1 but still streams
    // directly, because the converting branch also requires a tree.
    if (m_TypeTreesPresent && t.compareAllowed && t.comparison == -1)
    {
        if (t.tree == nullptr)
            t.comparison = 1;
        else
        {
            TypeTree code(kMemTypeTree);
            BuildTypeTree(object, code, m_Options | kBuildTypeTreeForComparison);
            t.comparison = CompareTypeTrees(*t.tree, code) ? 0 : 1;
        }
    }
    uint32_t flags = m_Options | kReadWriteFromSerializedFile;
    if (m_BigEndian)
        flags |= kSwapEndianess;
    else
        flags &= ~uint32_t(kSwapEndianess);
    // The swap flag above follows the file alone and overrides whatever the open options held.
    if (mode == 1)
        flags |= kDontCreateReferencedObjects;
    Object::SetIsPersistent(&object, persistent);

    uint64_t position = m_StartOffset + e->byteStart;
    uint64_t size = e->byteSize;
    MemLabelIdentifier label = object.GetMemoryLabel();
    if (t.tree != nullptr && t.comparison != 0)
    {
        // Reset comes first because the stored tree may lack fields that the code has, and the
        // transfer has no stored data for those.
        object.Reset();
        ConvertingReadTransfer transfer(*m_Reader, position, size, t.tree->Root(), flags, label);
        object.VirtualRedirectTransfer(transfer);
        uint64_t read = transfer.End() - position;
        if (converted != nullptr)
            *converted = true;
        // Only reading past the object's end is reported here. The direct branches report any
        // difference, since equal layouts should consume exactly the stored size.
        if (read > size)
            ReportSizeMismatch(t, size, read, object);
    }
    else if (m_BigEndian)
    {
        SwappedStreamReadTransfer transfer(flags, label);
        transfer.GetCachedReader().InitRead(*m_Reader, position, size);
        object.VirtualRedirectTransfer(transfer);
        uint64_t read = transfer.GetCachedReader().End() - position;
        if (read != size)
            ReportSizeMismatch(t, size, read, object);
    }
    else
    {
        StreamReadTransfer transfer(flags, label);
        transfer.SetResourceImages(m_Images);
        transfer.GetCachedReader().InitRead(*m_Reader, position, size);
        object.VirtualRedirectTransfer(transfer);
        uint64_t read = transfer.GetCachedReader().End() - position;
        if (read != size)
            ReportSizeMismatch(t, size, read, object);
    }
    // The tree is lent, not given: it stays owned by the type record, and the caller must not
    // delete it.
    if (storedTree != nullptr)
        *storedTree = t.tree;
    if (m_Options & kSerializedFileBuiltinResources)
        object.SetHideFlags(63);
}

void SetScriptNameForReference(ScriptNameForReference query)
{
    g_ScriptNameForReference = query;
}

void SerializedFile::ReportSizeMismatch(const SerializedType& type, uint64_t expected, uint64_t read, Object& object)
{
    const int32_t classID = type.classID;
    if (classID == kMonoBehaviourClassID)
    {
        std::string name = "script unknown or not yet loaded";
        std::string scriptName;
        // The name is used only if the script index is in range, a query is installed, the query
        // succeeds and the name is not empty. Otherwise the generic text stays.
        if (type.scriptIndex >= 0 && size_t(type.scriptIndex) < m_Scripts.size() &&
            g_ScriptNameForReference != nullptr &&
            g_ScriptNameForReference(m_Scripts[size_t(type.scriptIndex)], scriptName) && !scriptName.empty())
            name = "probably " + scriptName + "?";
        LogErrorObjectF(object.GetInstanceID(),
                        "A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes "
                        "but expected %d bytes)\nDid you #ifdef ZAZAV_EDITOR a section of your serialized properties "
                        "in any of your scripts?",
                        name.c_str(), int(read), int(expected));
        return;
    }
    // Looks the class up again by id; an unregistered class is reported with an empty name.
    const TypeRecord* record = classID >= 0 ? TypeRegistry::FindTypeByPersistentID(classID) : nullptr;
    LogErrorObjectF(object.GetInstanceID(),
                    "Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                    record != nullptr ? record->className : "", int(read), int(expected));
}
