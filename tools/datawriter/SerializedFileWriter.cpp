/*
 * Collects objects, their types, script references and external files, and then lays them out as
 * one serialized file in memory or on disk. The Add calls only fill tables; Write transfers the
 * live objects, turns references into file index and path id, and builds the data block, the
 * metadata and the header in that order, because the header needs the sizes of the other two.
 * Objects point to their type by index, and the types are shared by class and script index. A live
 * object is kept by pointer, so it must exist until the last Write.
 */
#include "tools/datawriter/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferBase.h"

namespace
{
// Appends metadata values to a borrowed buffer. Without swap a value goes out in the host's byte
// order, so the little-endian form counts on a little-endian host.
struct Out
{
    dynamic_array<uint8_t>& bytes;
    bool swap;

    template <class T>
    void Put(T v)
    {
        if (swap)
            SwapEndianBytes(v);
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (uint8_t x : b)
            bytes.push_back(x);
    }
    // Ends the text with a zero byte, so an empty string still takes one byte.
    void Text(const std::string& s)
    {
        for (char c : s)
            bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    // Alignment counted from the start of the metadata (offset `base`).
    void Align4(size_t base)
    {
        // With base 0 and 21 bytes written, three zeros follow and the next value starts at 24.
        while ((bytes.size() - base) % 4 != 0)
            bytes.push_back(0);
    }
};

// Header words are big-endian whatever the byte order of the rest, so a reader can parse them
// before it knows the byte-order flag.
void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// An offset resolves when it lies inside its string table and a zero byte follows before the table
// ends. The high-bit form points into the common table shared by all trees, the other into the
// tree's own strings.
bool Resolves(const TypeTree& tree, uint32_t offset)
{
    if (offset & kCommonStringBit)
    {
        size_t size = 0;
        const char* common = GetTypeTreeCommonStrings(&size);
        uint32_t o = offset & ~kCommonStringBit;
        return o < size && std::memchr(common + o, 0, size - o) != nullptr;
    }
    const dynamic_array<char>& s = tree.Strings();
    return offset < s.size() && std::memchr(s.data() + offset, 0, s.size() - offset) != nullptr;
}

// The stored form keeps names as offsets into the tree's own strings, and
// the reader refuses one that points nowhere. A tree may hold such names: a
// class that transfers nothing leaves the bare root, whose names were never
// set. Those get their text ("" for none) interned; names that resolve keep
// their offsets, so other trees are stored byte for byte as before.
void InternUnresolvedNames(TypeTree& tree)
{
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        // Copied first: interning may move the strings the text points into.
        if (!Resolves(tree, it.Node().typeNameOffset))
            tree.SetTypeName(it, std::string(it.TypeName()).c_str());
        if (!Resolves(tree, it.Node().nameOffset))
            tree.SetName(it, std::string(it.Name()).c_str());
    }
}

// Walks the tree and the data in step and reverses each value in place, with pos shared by the
// whole recursion. On false the data may already be partly reversed. It works only from host order
// to the other one, because array counts are read before they are reversed.
bool SwapNode(TypeTreeIterator node, uint8_t* data, size_t size, size_t& pos)
{
    const TypeTreeNode& n = node.Node();
    if (n.isArray)
    {
        if (pos + 4 > size)
            return false;
        int32_t count;
        // Taken before the reversal, while the four bytes still read as a host integer. Afterwards
        // the count would be wrong and the loop would run over foreign data.
        std::memcpy(&count, data + pos, 4);
        std::reverse(data + pos, data + pos + 4);
        pos += 4;
        TypeTreeIterator element = node.ArrayElement();
        // The element node is required even for a count of zero.
        if (count < 0 || element.IsNull())
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!SwapNode(element, data, size, pos))
                return false;
    }
    else if (node.FirstChild().IsNull() && (n.byteSize == 0 || (n.byteSize == -1 && n.depth == 0)))
        ; // no fields: a field-less struct, or the bare root of a class that transfers nothing
    else if (node.FirstChild().IsNull())
    {
        // A leaf must be a plain number of known width; any other size can't be reversed as one
        // value.
        if (n.byteSize != 1 && n.byteSize != 2 && n.byteSize != 4 && n.byteSize != 8)
            return false;
        // Checked before touching the bytes, so a tree that asks for more than the data holds
        // stops here and never writes past the end.
        if (pos + size_t(n.byteSize) > size)
            return false;
        // A packed colour of version 2 keeps its r, g, b, a bytes in either
        // byte order.
        const TypeTreeIterator parent = node.Parent();
        const bool packedColour = !parent.IsNull() && parent.Node().version >= 2 &&
                                  std::strcmp(parent.TypeName(), "ColorRGBA") == 0 &&
                                  std::strcmp(node.Name(), "rgba") == 0;
        if (!packedColour)
            std::reverse(data + pos, data + pos + n.byteSize);
        pos += size_t(n.byteSize);
    }
    else
        for (TypeTreeIterator c = node.FirstChild(); c; c = c.NextSibling())
            if (!SwapNode(c, data, size, pos))
                return false;
    // Alignment follows the whole value, array or struct, and counts from the start of the
    // object's data. An aligned array of five single bytes ends at 4 + 5 = 9 and moves on to 12.
    // This step may pass the end of the data, which the next size check or the caller's final
    // comparison catches.
    if (n.metaFlags & 0x4000)
        pos = (pos + 3) & ~size_t(3);
    return true;
}
} // namespace

// Succeeds only when the tree accounts for exactly all the bytes, so leftover data counts as a
// mismatch. The const_cast only satisfies the iterator; the walk doesn't change the tree.
bool SwapObjectDataByTree(const TypeTree& tree, uint8_t* data, size_t size)
{
    size_t pos = 0;
    TypeTreeIterator root(const_cast<TypeTree*>(&tree), 0);
    return tree.NodeCount() != 0 && SwapNode(root, data, size, pos) && pos == size;
}

// Instance ids of the objects being written and mapped references become
// (file index, path id); anything else is written as null.
class SerializedFileWriter::Resolver : public SerializedReferenceResolver
{
public:
    std::map<int32_t, SerializedScriptReference> map;
    // Only the writing direction is needed here, so nothing maps back to an instance.
    int32_t LocalToInstanceID(int32_t, int64_t) override { return 0; }
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileIndex, int64_t& pathID) override
    {
        auto it = map.find(instanceID);
        fileIndex = it != map.end() ? it->second.fileIndex : 0;
        pathID = it != map.end() ? it->second.pathID : 0;
    }
};

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterOptions& options) : m_Options(options) {}

SerializedFileWriter::~SerializedFileWriter()
{
    for (Type* t : m_Types)
        delete t;
}

// Finds or adds the type for a class and script index. The first call for a pair decides its tree,
// and a tree passed later for the same pair is ignored.
size_t SerializedFileWriter::TypeFor(int32_t classID, int16_t scriptIndex, const TypeTree* tree)
{
    auto it = m_TypeIndex.find(TypeKey{classID, scriptIndex});
    if (it != m_TypeIndex.end())
        return it->second;
    Type* t = new Type{classID, scriptIndex, TypeTree(kMemTypeTree), tree != nullptr};
    if (tree != nullptr)
    {
        // Nodes and strings are copied, so the caller's tree may be a local one, as it is in
        // AddObject.
        t->tree.Nodes() = tree->Nodes();
        t->tree.Strings() = tree->Strings();
        InternUnresolvedNames(t->tree);
    }
    m_Types.push_back(t);
    m_TypeIndex[TypeKey{classID, scriptIndex}] = m_Types.size() - 1;
    return m_Types.size() - 1;
}

// Records the object without transferring it. What gets stored is its state at the time of Write,
// while its type tree is built now.
void SerializedFileWriter::AddObject(int64_t localID, Object& object, int16_t scriptIndex)
{
    const TypeRecord* type = object.GetTypeRecord();
    TypeTree tree(kMemTypeTree);
    BuildTypeTree(object, tree, 0);
    size_t typeIndex = TypeFor(type != nullptr ? type->persistentId : -1, scriptIndex, &tree);
    m_Objects.push_back(Pending{localID, typeIndex, &object, {}});
    // File index 0 means this file. Adding the same instance again replaces the earlier target.
    m_References[object.GetInstanceID()] = SerializedScriptReference{0, localID};
}

// The bytes are copied and written as they stand: Write neither swaps them nor resolves references
// in them, so they must already be in the file's byte order. A null tree is allowed.
void SerializedFileWriter::AddRawObject(int64_t localID, int32_t classID, const dynamic_array<uint8_t>& data,
                                        const TypeTree* tree, int16_t scriptIndex)
{
    size_t typeIndex = TypeFor(classID, scriptIndex, tree);
    m_Objects.push_back(Pending{localID, typeIndex, nullptr, std::vector<uint8_t>(data.begin(), data.end())});
}

int32_t SerializedFileWriter::AddExternal(const std::string& path, const uint32_t guid[4], int32_t type)
{
    FileIdentifier f;
    f.pathName = path;
    if (guid != nullptr)
        std::memcpy(f.guid, guid, sizeof(f.guid));
    f.type = type;
    m_Externals.push_back(f);
    // Returns the size after the push, so the first external is 1 and 0 stays free for this file.
    return int32_t(m_Externals.size());
}

int16_t SerializedFileWriter::AddScript(int32_t fileIndex, int64_t pathID)
{
    m_Scripts.push_back(SerializedScriptReference{fileIndex, pathID});
    // Unlike external indices these start at 0. The result is what the Add calls take as
    // scriptIndex.
    return int16_t(m_Scripts.size() - 1);
}

// Shares one table with AddObject, so the later call for an instance id wins.
void SerializedFileWriter::MapReference(int32_t instanceID, int32_t fileIndex, int64_t pathID)
{
    m_References[instanceID] = SerializedScriptReference{fileIndex, pathID};
}

void SerializedFileWriter::Write(dynamic_array<uint8_t>& file)
{
    const uint32_t v = m_Options.version;
    const bool swap = m_Options.bigEndian;
    // Versions below 13 have no flag to say that trees are absent, so they store them whatever the
    // option says.
    const bool trees = v < 13 || m_Options.typeTrees;

    // Object data through the engine's write transfer, references resolved
    // against this file.
    Resolver resolver;
    // Taken at this point, when all objects are known, so an object can refer to one that was
    // added after it.
    resolver.map = m_References;
    SerializedReferenceResolver* previous = GetSerializedReferenceResolver();
    // The resolver is installed globally and lives on this stack frame, so the previous one must
    // be put back before returning.
    SetSerializedReferenceResolver(&resolver);
    for (Pending& p : m_Objects)
        if (p.object != nullptr)
        {
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            WriteObjectToBuffer(*p.object, bytes, kReadWriteFromSerializedFile);
            // Replaces the bytes of an earlier Write, so calling it again stores the objects'
            // current state.
            p.data.assign(bytes.begin(), bytes.end());
            if (swap)
                SwapObjectDataByTree(m_Types[p.typeIndex]->tree, p.data.data(), p.data.size());
        }
    SetSerializedReferenceResolver(previous);

    std::vector<const Pending*> order;
    for (const Pending& p : m_Objects)
        order.push_back(&p);
    // Objects go out by ascending id. The stable sort keeps equal ids in the order they were
    // added.
    std::stable_sort(order.begin(), order.end(),
                     [](const Pending* a, const Pending* b) { return a->localID < b->localID; });

    // Data block: each object at an 8-byte boundary of the data.
    std::vector<uint8_t> data;
    std::vector<uint32_t> starts;
    for (const Pending* p : order)
    {
        // After a first object of 13 bytes, three zeros are added and the next one starts at 16.
        // The padding is not counted in the object's stored size.
        while (data.size() % 8 != 0)
            data.push_back(0);
        starts.push_back(uint32_t(data.size()));
        data.insert(data.end(), p->data.begin(), p->data.end());
    }

    dynamic_array<uint8_t> meta(kMemTempAlloc);
    Out out{meta, swap};
    // Offsets of v >= 9 metadata count from the start of the metadata at 20.
    const size_t base = 0;
    if (v >= 7)
        out.Text(m_Options.engineVersion);
    if (v >= 8)
        out.Put<int32_t>(m_Options.targetPlatform);
    if (v >= 13)
        out.Put<uint8_t>(trees ? 1 : 0);
    // Before version 16 objects name their type by class (the old type id),
    // so one record per class is stored; script variants come from the entries.
    std::vector<const Type*> stored;
    for (const Type* t : m_Types)
        if (v >= 16 || std::none_of(stored.begin(), stored.end(),
                                    [t](const Type* s) { return s->classID == t->classID; }))
            stored.push_back(t);
    // Before version 9 the data follows the header directly and positions count from the start of
    // the file, so the first object is at the header size. From version 9 they count from the data
    // offset in the header, and it is at 0.
    const uint32_t startBias = v >= 9 ? 0 : SerializedFile::kHeaderSize;
    out.Put<int32_t>(int32_t(stored.size()));
    for (const Type* t : stored)
    {
        if (v >= 16)
        {
            out.Put<int32_t>(t->classID);
            out.Put<uint8_t>(0);
        }
        else
            out.Put<int32_t>(t->classID);
        if (v >= 17)
            out.Put<int16_t>(t->scriptIndex);
        if (v >= 13)
        {
            // Records of these two classes carry an extra 16 bytes, written as zeros, ahead of the
            // common hash. For the common hash, class 1 gives the words 5, 6, 7, 8.
            if (t->classID == -1 || t->classID == 114)
                for (int i = 0; i < 4; ++i)
                    out.Put<uint32_t>(0);
            // A non-zero hash so that variants carry the tree.
            for (int i = 0; i < 4; ++i)
                out.Put<uint32_t>(uint32_t(t->classID) * 4u + uint32_t(i) + 1u);
        }
        if (trees)
        {
            // Once trees are on, each type record needs one, so a type added without a tree gets a
            // lone root as placeholder.
            if (t->hasTree)
                WriteTypeTree(t->tree, meta, int(v), swap);
            else
            {
                TypeTree empty(kMemTypeTree);
                empty.Reset();
                empty.SetTypeName(empty.Root(), "Base");
                empty.SetName(empty.Root(), "Base");
                WriteTypeTree(empty, meta, int(v), swap);
            }
        }
    }
    if (v >= 7 && v <= 13)
        out.Put<uint32_t>(0);
    out.Put<int32_t>(int32_t(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
    {
        const Pending* p = order[i];
        const Type* t = m_Types[p->typeIndex];
        // Ids are 64-bit and aligned from version 14. Older versions store the low 32 bits, so ids
        // must fit there to stay distinct.
        if (v >= 14)
        {
            out.Align4(base);
            out.Put<int64_t>(p->localID);
        }
        else
            out.Put<int32_t>(int32_t(p->localID));
        out.Put<uint32_t>(starts[i] + startBias);
        out.Put<uint32_t>(uint32_t(p->data.size()));
        // The index is valid from version 16 because every type is then stored, in the order of
        // m_Types. Below that some may be skipped, and the class id is the key instead.
        out.Put<uint32_t>(v >= 16 ? uint32_t(p->typeIndex) : uint32_t(t->classID));
        if (v < 16)
            out.Put<int16_t>(int16_t(t->classID));
        if (v < 11)
            out.Put<uint16_t>(0);
        // Versions 11 to 16 keep the script index with the object; from 17 it is in the type
        // record above.
        if (v >= 11 && v <= 16)
            out.Put<int16_t>(t->scriptIndex);
        if (v == 15 || v == 16)
            out.Put<uint8_t>(0);
    }
    if (v >= 11)
    {
        out.Put<int32_t>(int32_t(m_Scripts.size()));
        for (const SerializedScriptReference& s : m_Scripts)
        {
            out.Put<int32_t>(s.fileIndex);
            if (v >= 14)
            {
                out.Align4(base);
                out.Put<int64_t>(s.pathID);
            }
            else
                out.Put<int32_t>(int32_t(s.pathID));
        }
    }
    // The order must stay that of the AddExternal calls, since a file index is the position in
    // this list plus one.
    out.Put<int32_t>(int32_t(m_Externals.size()));
    for (const FileIdentifier& f : m_Externals)
    {
        if (v >= 6)
            out.Text("");
        if (v >= 5)
        {
            for (uint32_t w : f.guid)
                out.Put<uint32_t>(w);
            out.Put<int32_t>(f.type);
        }
        out.Text(f.pathName);
    }
    if (v >= 5)
        out.Text("");

    std::vector<uint8_t> result;
    uint8_t header[SerializedFile::kHeaderSize] = {};
    if (v >= 9)
    {
        // Rounds up to a multiple of 16: with a 20-byte header and 100 bytes of metadata, 120
        // becomes 128 and eight zeros fill the gap.
        size_t dataOffset = (SerializedFile::kHeaderSize + meta.size() + 15) & ~size_t(15);
        size_t total = dataOffset + data.size();
        PutBE32(header, uint32_t(meta.size()));
        PutBE32(header + 4, uint32_t(total));
        PutBE32(header + 8, v);
        PutBE32(header + 12, uint32_t(dataOffset));
        // The metadata's byte order, which a reader needs before its first multi-byte value. The
        // three bytes after it stay zero.
        header[16] = swap ? 1 : 0;
        result.insert(result.end(), header, header + sizeof(header));
        result.insert(result.end(), meta.begin(), meta.end());
        while (result.size() < dataOffset)
            result.push_back(0);
        result.insert(result.end(), data.begin(), data.end());
    }
    else
    {
        // Header, data, then the byte-order flag and the metadata at the end.
        // Data positions count from the start of the file.
        size_t total = SerializedFile::kHeaderSize + data.size() + 1 + meta.size();
        // The size includes the flag byte, so a reader finds the block by counting back from the
        // end. With 40 bytes of data and 100 of metadata the total is 161, the size 101, and the
        // flag sits at 161 - 101 = 60, right after the data.
        PutBE32(header, uint32_t(meta.size() + 1));
        PutBE32(header + 4, uint32_t(total));
        PutBE32(header + 8, v);
        result.insert(result.end(), header, header + sizeof(header));
        result.insert(result.end(), data.begin(), data.end());
        result.push_back(swap ? 1 : 0);
        result.insert(result.end(), meta.begin(), meta.end());
    }
    // Earlier content of the buffer is replaced. The new bytes need no clearing because the copy
    // below covers them all.
    file.resize_uninitialized(result.size());
    if (!result.empty())
        std::memcpy(file.data(), result.data(), result.size());
}

// Builds the whole file in memory first. The result tells only whether the bytes were written to
// disk, as Write itself reports nothing.
bool SerializedFileWriter::WriteToFile(const std::string& path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    Write(bytes);
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
