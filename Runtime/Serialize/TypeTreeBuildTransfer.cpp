/*
 * Turns paired begin and end calls into a type tree. BeginField opens a node under m_Current and
 * moves down into it; EndField adds its size and align mark to the parent and moves back up.
 * m_Current is the only record of nesting, so every begin needs its end, and sizes must be set
 * while the node is still open.
 */
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, uint32_t flags, const void* objectData, size_t objectSize,
                                             const void* secondData, size_t secondSize)
    : TransferBase(flags, kMemTypeTree),
      m_Tree(&tree),
      m_ObjectData(static_cast<const uint8_t*>(objectData)),
      m_ObjectSize(objectSize),
      m_SecondData(static_cast<const uint8_t*>(secondData)),
      m_SecondSize(secondSize)
{
}

void TypeTreeBuildTransfer::BeginField(const char* name, const char* typeName, const void* fieldAddress,
                                       uint32_t metaFlags)
{
    TypeTreeIterator node;
    if (!m_Current.IsNull())
    {
        // A child takes on its parent's flags, except the mark that some child aligns: that one
        // speaks of the parent's own children and must be earned anew by each node.
        uint32_t inherited = m_Current.Node().metaFlags;
        node = m_Tree->AddChild(m_Current);
        node.Node().metaFlags = (metaFlags | inherited) & ~uint32_t(kAnyChildUsesAlignBytesFlag);
    }
    else
    {
        // With nothing open, the field fills the existing node 0 instead of adding one.
        node = m_Tree->Root();
        node.Node().metaFlags = metaFlags;
    }
    m_Tree->SetTypeName(node, typeName);
    m_Tree->SetName(node, name);
    node.Node().byteSize = 0;
    // An ignored field gets -1 and uses up no number, so the remaining indices stay consecutive.
    if ((node.Node().metaFlags & kIgnoreInMetaFiles) && (m_Flags & kIgnoreDebugPropertiesForIndex))
        node.Node().index = -1;
    else
        node.Node().index = m_NextIndex++;

    if (fieldAddress != nullptr && m_ObjectData != nullptr)
    {
        // Compared as integers because the field may lie in neither block, as a temporary array
        // element does; it then gets no offset. Bit 31 marks the second block: 0x10 bytes into it
        // is stored as 0x80000010.
        const uint8_t* field = static_cast<const uint8_t*>(fieldAddress);
        intptr_t d = intptr_t(field) - intptr_t(m_ObjectData);
        intptr_t d2 = intptr_t(field) - intptr_t(m_SecondData);
        if (d >= 0 && size_t(d) < m_ObjectSize)
            m_Tree->SetByteOffset(node, int32_t(d));
        else if (m_SecondData != nullptr && d2 >= 0 && size_t(d2) < m_SecondSize)
            m_Tree->SetByteOffset(node, int32_t(uint32_t(d2) | 0x80000000u));
    }
    m_Current = node;
}

void TypeTreeBuildTransfer::EndField()
{
    TypeTreeIterator child = m_Current;
    TypeTreeIterator parent = child.Parent();
    if (!parent.IsNull())
    {
        // -1 means variable size and sticks: 4 and 8 add up to 12, but 4 and -1 give -1.
        TypeTreeNode& p = parent.Node();
        const TypeTreeNode& c = child.Node();
        if (p.byteSize == -1 || c.byteSize == -1)
            p.byteSize = -1;
        else
            p.byteSize += c.byteSize;
        if (c.metaFlags & kAnyChildUsesAlignBytesFlag)
            p.metaFlags |= kAnyChildUsesAlignBytesFlag;
    }
    m_Current = parent;
}

void TypeTreeBuildTransfer::BeginArray(const char* name, const char* typeName, const void* sizeAddress,
                                       uint32_t metaFlags)
{
    // Leaves the array node open with "size" as its first child, so the caller's next field
    // becomes the second child, which ArrayElement looks for.
    BeginField(name, typeName, nullptr, metaFlags);
    m_Current.Node().isArray = 1;
    BeginField("size", "int", sizeAddress, 0);
    SetCurrentByteSize(4);
    EndField();
}

void TypeTreeBuildTransfer::EndArray()
{
    // Replaces the sum of count and element gathered so far; EndField then makes the parent
    // variable too.
    SetCurrentByteSize(-1);
    EndField();
}

void TypeTreeBuildTransfer::Align()
{
    if (m_Current.IsNull())
        return;
    // Alignment belongs to the field just closed, so call this after its EndField or EndArray.
    TypeTreeIterator last = m_Current.LastChild();
    if (last.IsNull())
        return;
    last.Node().metaFlags |= kAlignBytesFlag;
    m_Current.Node().metaFlags |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (!m_Current.IsNull())
        m_Current.Node().version = int16_t(version);
}

void TypeTreeBuildTransfer::DescribeString()
{
    BeginArray("Array", "Array", nullptr, kHideInEditorMask);
    BeginField("data", "char", nullptr, 0);
    SetCurrentByteSize(1);
    EndField();
    EndArray();
    Align();
}

void TypeTreeBuildTransfer::DescribeReference()
{
    BeginField("m_FileID", "int", nullptr, 0);
    SetCurrentByteSize(4);
    EndField();
    BeginField("m_PathID", "SInt64", nullptr, 0);
    SetCurrentByteSize(8);
    EndField();
}

void TypeTreeBuildTransfer::TransferTypeless(dynamic_array<uint8_t>& data, const char* name, uint32_t metaFlags)
{
    BeginArray(name, "TypelessData", nullptr, metaFlags);
    BeginField("data", "UInt8", nullptr, 0);
    SetCurrentByteSize(1);
    EndField();
    EndArray();
    Align();
}
