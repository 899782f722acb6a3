/*
 * Keeps a type's field layout as a flat list of nodes in depth-first order, where depth alone
 * tells which node is whose parent. Iterators are a tree and an index and find relatives by
 * scanning depths. Names are offsets, marked with kCommonStringBit when they point into the shared
 * common-string buffer and otherwise into the tree's own text. ReadTypeTree picks the blob or the
 * recursive form by file version and leaves either a checked tree or a reset one; WriteTypeTree is
 * its counterpart. The common buffer is process-wide and has no lock.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/CommonStrings.h"

namespace type_tree_detail
{
// The engine's buffer unless a caller installs another.
const char* g_CommonStrings = GetCommonStringBuffer();
size_t g_CommonStringsSize = kCommonStringBufferSize;
} // namespace type_tree_detail

namespace
{
using type_tree_detail::g_CommonStrings;
using type_tree_detail::g_CommonStringsSize;

// Offset of a common string equal to text, or -1.
int64_t FindCommonString(const char* text)
{
    if (g_CommonStrings == nullptr)
        return -1;
    // Steps through packed, zero-terminated texts: one of length 3 at offset 10 puts the next at
    // 14. Only starts are tested, so the tail of a longer entry is not found, and a match counts
    // only if its terminator lies inside the buffer.
    size_t i = 0;
    while (i < g_CommonStringsSize)
    {
        const char* s = g_CommonStrings + i;
        size_t len = strnlen(s, g_CommonStringsSize - i);
        if (std::strcmp(s, text) == 0 && i + len < g_CommonStringsSize)
            return int64_t(i);
        i += len + 1;
    }
    return -1;
}

void InitNode(TypeTreeNode& node, uint8_t depth)
{
    node.version = 1;
    node.depth = depth;
    node.isArray = 0;
    node.typeNameOffset = 0;
    node.nameOffset = 0;
    node.byteSize = -1;
    node.index = -1;
    node.metaFlags = 0;
}

template <class T>
T Load(const uint8_t* p, bool swap)
{
    T v;
    // Copied with memcpy because a value in file data may start at any address, aligned or not.
    std::memcpy(&v, p, sizeof(T));
    if (swap && sizeof(T) > 1)
    {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(b[i], b[sizeof(T) - 1 - i]);
        std::memcpy(&v, b, sizeof(T));
    }
    return v;
}

template <class T>
void Store(dynamic_array<uint8_t>& out, T v, bool swap)
{
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    if (swap)
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(b[i], b[sizeof(T) - 1 - i]);
    for (uint8_t x : b)
        out.push_back(x);
}

void StoreText(dynamic_array<uint8_t>& out, const char* s)
{
    // The body runs before the test, so the terminator is written too and an empty text becomes a
    // single zero byte, which ReadText needs to find the end.
    do
        out.push_back(uint8_t(*s));
    while (*s++ != 0);
}

// Array nodes need their "size" and element children: the readers index them.
bool ArraysHaveChildren(TypeTree& tree)
{
    // The element is an array's second child, so a null result covers both a missing size and a
    // missing element.
    for (size_t i = 0; i < tree.NodeCount(); ++i)
        if (tree.NodeAt(i).isArray && TypeTreeIterator(&tree, i).ArrayElement().IsNull())
            return false;
    return true;
}
} // namespace

void SetTypeTreeCommonStrings(const char* buffer, size_t size)
{
    // Null brings back the engine's buffer together with its own size; the size passed in is then
    // ignored. An installed buffer is not copied, so it must stay alive, and common offsets
    // already stored in trees depend on the buffer they were made with.
    if (buffer == nullptr)
    {
        buffer = GetCommonStringBuffer();
        size = kCommonStringBufferSize;
    }
    g_CommonStrings = buffer;
    g_CommonStringsSize = size;
}

const char* GetTypeTreeCommonStrings(size_t* size)
{
    if (size != nullptr)
        *size = g_CommonStringsSize;
    return g_CommonStrings;
}

// ---- TypeTreeIterator ----------------------------------------------------



TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    uint8_t depth = Node().depth;
    // Deeper nodes are descendants and are passed over; a shallower one ends the parent's range.
    // With depths 0 1 2 2 1, index 1 leads to index 4, while index 3 has no next sibling.
    for (size_t i = m_Index + 1; i < m_Tree->NodeCount(); ++i)
    {
        uint8_t d = m_Tree->NodeAt(i).depth;
        if (d == depth)
            return TypeTreeIterator(m_Tree, i);
        if (d < depth)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr || Node().depth == 0)
        return TypeTreeIterator();
    uint8_t depth = Node().depth;
    // In depth-first order the nearest earlier node one level up is the parent. The counter is
    // tested before it is decremented, so index 0 is still visited and the unsigned value is not
    // used after wrapping.
    for (size_t i = m_Index; i-- > 0;)
        if (m_Tree->NodeAt(i).depth + 1 == depth)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastChild() const
{
    TypeTreeIterator child = FirstChild();
    if (child.IsNull())
        return child;
    for (TypeTreeIterator next = child.NextSibling(); !next.IsNull(); next = next.NextSibling())
        child = next;
    return child;
}

TypeTreeIterator TypeTreeIterator::ArrayElement() const
{
    // The first child of an array node is its size and the second its element; null when either is
    // absent.
    TypeTreeIterator size = FirstChild();
    return size.IsNull() ? size : size.NextSibling();
}



int32_t TypeTreeIterator::ByteOffset() const
{
    // Unlike the moves above, this needs a non-null iterator.
    return m_Tree->ByteOffsetAt(m_Index);
}

// ---- TypeTree ------------------------------------------------------------

TypeTree::TypeTree(MemLabelIdentifier label) : m_Nodes(label), m_Strings(label), m_ByteOffsets(label)
{
    Reset();
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_Strings.clear();
    m_ByteOffsets.clear();
    // A root is put back at once, so index 0 stays valid and AddChild has a parent to start from.
    InitNode(m_Nodes.emplace_back(), 0);
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    uint8_t depth = uint8_t(parent.Node().depth + 1);
    // Children go after the parent's last descendant.
    size_t at = parent.Index() + 1;
    // Any node at the child's depth or below still belongs to the parent. For a parent at index 2
    // with depth 1, followed by depths 2 3 1, the scan stops at index 5 and the new child goes
    // there.
    while (at < m_Nodes.size() && m_Nodes[at].depth >= depth)
        ++at;
    TypeTreeNode node;
    InitNode(node, depth);
    // Inserting may move the node storage and shifts every later index: node references, and
    // iterators at or past this position, must not be used afterwards as if they still meant the
    // same node.
    m_Nodes.insert(m_Nodes.begin() + at, node);
    return TypeTreeIterator(this, at);
}

uint32_t TypeTree::InternString(const char* text)
{
    // The common buffer is tried first, so a text it holds adds nothing to the tree's own strings.
    int64_t common = FindCommonString(text);
    if (common >= 0)
        return uint32_t(common) | kCommonStringBit;
    size_t len = std::strlen(text);
    size_t i = 0;
    while (i < m_Strings.size())
    {
        const char* s = m_Strings.data() + i;
        size_t l = strnlen(s, m_Strings.size() - i);
        if (l == len && std::memcmp(s, text, len) == 0)
            return uint32_t(i);
        i += l + 1;
    }
    uint32_t offset = uint32_t(m_Strings.size());
    // The bound includes the terminator, which the search above relies on to step between texts.
    // With "ab" stored in 3 bytes, "cd" gets offset 3 and a second "ab" gets 0 again.
    for (size_t k = 0; k <= len; ++k)
        m_Strings.push_back(text[k]);
    return offset;
}

void TypeTree::SetName(const TypeTreeIterator& it, const char* name)
{
    it.Node().nameOffset = InternString(name);
}

void TypeTree::SetTypeName(const TypeTreeIterator& it, const char* typeName)
{
    it.Node().typeNameOffset = InternString(typeName);
}

void TypeTree::SetByteOffset(const TypeTreeIterator& it, int32_t offset)
{
    // The table grows only as far as needed; skipped entries become -1, the same answer
    // ByteOffsetAt gives past its end.
    while (m_ByteOffsets.size() <= it.Index())
        m_ByteOffsets.push_back(-1);
    m_ByteOffsets[it.Index()] = offset;
}

int32_t TypeTree::ByteOffsetAt(size_t index) const
{
    return index < m_ByteOffsets.size() ? m_ByteOffsets[index] : -1;
}

TypeTreeIterator FindByPath(const TypeTreeIterator& from, const char* path)
{
    TypeTreeIterator node = from;
    const char* p = path;
    while (!node.IsNull() && *p != 0)
    {
        // Each round matches one dot-separated part against the direct children, and the first
        // match wins. For "a.b" it finds child a, steps over the dot and looks for b below it. A
        // missing part makes the node null and ends the loop; an empty path returns the start
        // node.
        const char* dot = std::strchr(p, '.');
        size_t len = dot != nullptr ? size_t(dot - p) : std::strlen(p);
        TypeTreeIterator child = node.FirstChild();
        while (!child.IsNull())
        {
            const char* name = child.Name();
            if (std::strlen(name) == len && std::memcmp(name, p, len) == 0)
                break;
            child = child.NextSibling();
        }
        node = child;
        p += len;
        if (*p == '.')
            ++p;
    }
    return node;
}

// ---- stored forms --------------------------------------------------------

namespace
{
bool ValidOffset(const TypeTree& tree, uint32_t offset)
{
    // An offset is accepted only when a terminator follows it inside its buffer, so reading the
    // text cannot run past the end. It need not be the start of an entry.
    if (offset & kCommonStringBit)
    {
        uint32_t o = offset & ~kCommonStringBit;
        return o < g_CommonStringsSize && std::memchr(g_CommonStrings + o, 0, g_CommonStringsSize - o) != nullptr;
    }
    const dynamic_array<char>& s = tree.Strings();
    return offset < s.size() && std::memchr(s.data() + offset, 0, s.size() - offset) != nullptr;
}

bool ReadBlobForm(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    uint64_t available = uint64_t(end - cursor);
    if (available < 8)
        return false;
    uint32_t count = Load<uint32_t>(cursor, swap);
    uint32_t stringSize = Load<uint32_t>(cursor + 4, swap);
    // 64-bit sums: no count or size can wrap the check.
    uint64_t needed = 8 + uint64_t(count) * 24 + uint64_t(stringSize);
    // A header of 8 bytes, 24 per node and the strings: 2 nodes with 10 bytes of text need 66.
    // This bound also comes before reserve, so a false count cannot ask for more nodes than the
    // data could hold. Zero nodes are refused because a tree needs its root.
    if (count == 0 || needed > available)
        return false;
    const uint8_t* p = cursor + 8;
    dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    nodes.clear();
    nodes.reserve(count);
    // The capacity shows whether the reservation succeeded; the string buffer's size is checked
    // below for the same reason.
    if (nodes.capacity() < count)
        return false;
    for (uint32_t i = 0; i < count; ++i, p += 24)
    {
        TypeTreeNode n;
        n.version = Load<int16_t>(p, swap);
        n.depth = p[2];
        n.isArray = p[3];
        n.typeNameOffset = Load<uint32_t>(p + 4, swap);
        n.nameOffset = Load<uint32_t>(p + 8, swap);
        n.byteSize = Load<int32_t>(p + 12, swap);
        n.index = Load<int32_t>(p + 16, swap);
        n.metaFlags = Load<uint32_t>(p + 20, swap);
        // One root; every other node at most one level below the node before it.
        if (i == 0 ? n.depth != 0 : (n.depth == 0 || n.depth > nodes[i - 1].depth + 1))
            return false;
        nodes.push_back(n);
    }
    dynamic_array<char>& strings = tree.Strings();
    strings.clear();
    strings.resize_uninitialized(stringSize);
    if (strings.size() != stringSize)
        return false;
    if (stringSize != 0)
        std::memcpy(strings.data(), p, stringSize);
    // Runs only once the strings are loaded, because offsets without the common bit are checked
    // against them.
    for (const TypeTreeNode& n : nodes)
        if (!ValidOffset(tree, n.typeNameOffset) || !ValidOffset(tree, n.nameOffset))
            return false;
    cursor = p + stringSize;
    return true;
}

struct OldFormReader
{
    TypeTree& tree;
    // A reference to the caller's cursor: each read moves it directly, and ReadTypeTree puts it
    // back after a failure.
    const uint8_t*& cursor;
    const uint8_t* end;
    int fileVersion;
    bool swap;

    bool ReadInt(int32_t& v)
    {
        if (end - cursor < 4)
            return false;
        v = Load<int32_t>(cursor, swap);
        cursor += 4;
        return true;
    }
    const char* ReadText()
    {
        // The search stops at the end of the data, so an unterminated text fails instead of
        // running on. The returned pointer refers to the input itself, not to a copy.
        const void* nul = std::memchr(cursor, 0, size_t(end - cursor));
        if (nul == nullptr)
            return nullptr;
        const char* s = reinterpret_cast<const char*>(cursor);
        cursor = static_cast<const uint8_t*>(nul) + 1;
        return s;
    }
    bool ReadNode(size_t index, int depth)
    {
        // Limits the recursion that file data can cause: the root is depth 0, so at most 51 levels
        // are read, which also keeps the depth within its byte.
        if (depth > 50)
        {
            LogErrorF("Fatal error while reading file. Header is invalid!");
            return false;
        }
        const char* typeName = ReadText();
        if (typeName == nullptr)
            return false;
        const char* name = ReadText();
        if (name == nullptr)
            return false;
        // Renamed before the text is stored, because CompareNodes compares type names as text and
        // would otherwise see a different type.
        if (std::strcmp(typeName, "SInt32") == 0)
            typeName = "int";
        else if (std::strcmp(typeName, "UInt32") == 0)
            typeName = "unsigned int";
        int32_t byteSize, index32 = -1, isArray, version, meta = 0, children, skipped;
        if (!ReadInt(byteSize))
            return false;
        // The fields present depend on the version: 7 integers for version 2, 4 for version 3 and
        // 6 for the others this form serves. A field that is absent keeps its default, -1 for the
        // index and 0 for the flags.
        if (fileVersion == 2 && !ReadInt(skipped))
            return false;
        if (fileVersion != 3 && !ReadInt(index32))
            return false;
        if (!ReadInt(isArray) || !ReadInt(version))
            return false;
        if (fileVersion != 3 && !ReadInt(meta))
            return false;
        if (!ReadInt(children))
            return false;
        {
            // The reference is confined to this block because AddChild below may move the nodes
            // and leave it dangling.
            TypeTreeNode& n = tree.NodeAt(index);
            n.byteSize = byteSize;
            n.index = index32;
            n.isArray = uint8_t(isArray & 0xFF);
            n.version = int16_t(version);
            n.metaFlags = uint32_t(meta);
        }
        TypeTreeIterator it(&tree, index);
        tree.SetTypeName(it, typeName);
        tree.SetName(it, name);
        // The unsigned comparison catches negative counts as well: -1 becomes 4294967295.
        if (uint32_t(children) > 5000)
        {
            LogErrorF("Fatal error while reading file. Header is invalid!");
            return false;
        }
        for (int32_t c = 0; c < children; ++c)
        {
            // The parent's index stays valid since its descendants are inserted after it. Each
            // child is read with its whole subtree before the next is added, which keeps the
            // file's order.
            TypeTreeIterator child = tree.AddChild(TypeTreeIterator(&tree, index));
            if (!ReadNode(child.Index(), depth + 1))
                return false;
        }
        return true;
    }
};

void WriteOldNode(const TypeTree& tree, size_t index, dynamic_array<uint8_t>& out, int fileVersion, bool swap)
{
    // Iterators take a non-const tree; the cast serves only that, and nothing is changed through
    // it.
    TypeTree& t = const_cast<TypeTree&>(tree);
    TypeTreeIterator it(&t, index);
    const TypeTreeNode& n = tree.NodeAt(index);
    StoreText(out, it.TypeName());
    StoreText(out, it.Name());
    Store<int32_t>(out, n.byteSize, swap);
    // Fills the integer that ReadNode reads and drops for version 2.
    if (fileVersion == 2)
        Store<int32_t>(out, 0, swap);
    if (fileVersion != 3)
        Store<int32_t>(out, n.index, swap);
    Store<int32_t>(out, n.isArray, swap);
    Store<int32_t>(out, n.version, swap);
    if (fileVersion != 3)
        Store<uint32_t>(out, n.metaFlags, swap);
    int32_t children = 0;
    // Counted in a pass of its own because the number comes before the children in the stream.
    for (TypeTreeIterator c = it.FirstChild(); !c.IsNull(); c = c.NextSibling())
        ++children;
    Store<int32_t>(out, children, swap);
    for (TypeTreeIterator c = it.FirstChild(); !c.IsNull(); c = c.NextSibling())
        WriteOldNode(tree, c.Index(), out, fileVersion, swap);
}

bool CompareNodes(TypeTreeIterator a, TypeTreeIterator b)
{
    const TypeTreeNode& x = a.Node();
    const TypeTreeNode& y = b.Node();
    // Of the flags only 0x4000, kAlignBytesFlag, is compared, as it changes how many bytes a field
    // takes up. Differences in index or other flags do not make trees differ.
    if (x.byteSize != y.byteSize || x.version != y.version || ((x.metaFlags ^ y.metaFlags) & 0x4000) != 0)
        return false;
    if (std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.TypeName(), b.TypeName()) != 0)
        return false;
    TypeTreeIterator ca = a.FirstChild();
    TypeTreeIterator cb = b.FirstChild();
    // Children are paired by position, so the same fields in another order count as different, as
    // does a child left over on either side.
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!CompareNodes(ca, cb))
            return false;
        ca = ca.NextSibling();
        cb = cb.NextSibling();
    }
    return ca.IsNull() && cb.IsNull();
}
} // namespace

bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap)
{
    const uint8_t* start = cursor;
    tree.Reset();
    bool ok;
    if (cursor == nullptr || end < cursor)
        ok = false;
    else if (UsesBlobTypeTreeForm(fileVersion))
        ok = ReadBlobForm(tree, cursor, end, swap);
    else
    {
        OldFormReader reader{tree, cursor, end, fileVersion, swap};
        ok = reader.ReadNode(0, 0);
    }
    ok = ok && ArraysHaveChildren(tree);
    if (!ok)
    {
        // Failure leaves no half-read tree: the caller gets a lone root and a cursor back where it
        // began.
        tree.Reset();
        cursor = start;
    }
    return ok;
}

void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& out, int fileVersion, bool swap)
{
    if (!UsesBlobTypeTreeForm(fileVersion))
    {
        WriteOldNode(tree, 0, out, fileVersion, swap);
        return;
    }
    Store<uint32_t>(out, uint32_t(tree.NodeCount()), swap);
    Store<uint32_t>(out, uint32_t(tree.Strings().size()), swap);
    // Offsets and strings are written as stored. A common offset therefore yields the same name
    // only if the reader has the same common buffer.
    for (const TypeTreeNode& n : tree.Nodes())
    {
        Store<int16_t>(out, n.version, swap);
        out.push_back(n.depth);
        out.push_back(n.isArray);
        Store<uint32_t>(out, n.typeNameOffset, swap);
        Store<uint32_t>(out, n.nameOffset, swap);
        Store<int32_t>(out, n.byteSize, swap);
        Store<int32_t>(out, n.index, swap);
        Store<uint32_t>(out, n.metaFlags, swap);
    }
    for (char c : tree.Strings())
        out.push_back(uint8_t(c));
}

bool CompareTypeTrees(const TypeTree& a, const TypeTree& b)
{
    return CompareNodes(TypeTreeIterator(const_cast<TypeTree*>(&a), 0), TypeTreeIterator(const_cast<TypeTree*>(&b), 0));
}
