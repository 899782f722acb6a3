#pragma once

// TypeTree: one class's serialized layout, a node per field in depth-first
// order, with its own string buffer and the fields' offsets in the live
// object. Names are either offsets into the tree's buffer or (bit 31) into
// the engine's common-string buffer.
//
// Two stored forms: the newer one (count, string size, 24-byte nodes, the
// string buffer) and the older recursive one (one record per node).

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

struct TypeTreeNode
{
    int16_t version;
    uint8_t depth;
    uint8_t isArray;
    uint32_t typeNameOffset;
    uint32_t nameOffset;
    int32_t byteSize;
    int32_t index;
    uint32_t metaFlags;
};
static_assert(sizeof(TypeTreeNode) == 24, "stored node layout");

enum : uint32_t
{
    kCommonStringBit = 0x80000000u,
};

// The common-string buffer type trees use: the engine's own unless another
// is installed (null restores the engine's).
void SetTypeTreeCommonStrings(const char* buffer, size_t size);
const char* GetTypeTreeCommonStrings(size_t* size);

namespace type_tree_detail
{
extern const char* g_CommonStrings;
extern size_t g_CommonStringsSize;
} // namespace type_tree_detail

class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_Index == other.m_Index; }

    inline TypeTreeIterator FirstChild() const;
    TypeTreeIterator NextSibling() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator LastChild() const;
    // The second child of an array node (its element), or null.
    TypeTreeIterator ArrayElement() const;

    inline const char* Name() const;
    inline const char* TypeName() const;
    inline TypeTreeNode& Node() const;
    int32_t ByteOffset() const;
    size_t Index() const { return m_Index; }
    TypeTree* Tree() const { return m_Tree; }

private:
    TypeTree* m_Tree = nullptr;
    size_t m_Index = 0;
};

class TypeTree
{
public:
    explicit TypeTree(MemLabelIdentifier label = kMemTypeTree);

    // A fresh tree: one root node.
    void Reset();
    TypeTreeIterator Root() { return TypeTreeIterator(this, 0); }
    size_t NodeCount() const { return m_Nodes.size(); }
    TypeTreeNode& NodeAt(size_t i) { return m_Nodes[i]; }
    const TypeTreeNode& NodeAt(size_t i) const { return m_Nodes[i]; }
    const char* DecodeString(uint32_t offset) const
    {
        if (offset & kCommonStringBit)
        {
            uint32_t o = offset & ~kCommonStringBit;
            return o < type_tree_detail::g_CommonStringsSize ? type_tree_detail::g_CommonStrings + o : "";
        }
        return offset < m_Strings.size() ? m_Strings.data() + offset : "";
    }

    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    void SetName(const TypeTreeIterator& it, const char* name);
    void SetTypeName(const TypeTreeIterator& it, const char* typeName);
    void SetByteOffset(const TypeTreeIterator& it, int32_t offset);
    int32_t ByteOffsetAt(size_t index) const;
    uint32_t InternString(const char* text);

    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    dynamic_array<char>& Strings() { return m_Strings; }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    const dynamic_array<char>& Strings() const { return m_Strings; }

private:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_Strings;
    dynamic_array<int32_t> m_ByteOffsets;
};

inline TypeTreeNode& TypeTreeIterator::Node() const
{
    return m_Tree->NodeAt(m_Index);
}

inline const char* TypeTreeIterator::Name() const
{
    return m_Tree->DecodeString(Node().nameOffset);
}

inline const char* TypeTreeIterator::TypeName() const
{
    return m_Tree->DecodeString(Node().typeNameOffset);
}

inline TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    if (m_Tree == nullptr || m_Index + 1 >= m_Tree->NodeCount() || m_Tree->NodeAt(m_Index + 1).depth != Node().depth + 1)
        return TypeTreeIterator();
    return TypeTreeIterator(m_Tree, m_Index + 1);
}

// "a.b.c": each component among the children of the node before it.
TypeTreeIterator FindByPath(const TypeTreeIterator& from, const char* path);

// Reads a stored tree from [cursor, end); the cursor moves past it. False on
// malformed input (the tree is then reset).
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap);
// Appends the stored form that ReadTypeTree reads for the same file version.
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& out, int fileVersion, bool swap);
// Which stored form a file version uses.
inline bool UsesBlobTypeTreeForm(int fileVersion)
{
    return fileVersion > 11 || fileVersion == 10;
}

// Equal byte sizes, versions, names, type names and align flags, and
// pairwise equal children.
bool CompareTypeTrees(const TypeTree& a, const TypeTree& b);
