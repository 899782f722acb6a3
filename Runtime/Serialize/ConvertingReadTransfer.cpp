#include "Runtime/Serialize/ConvertingReadTransfer.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsFixedLayout(const TypeTreeNode& n)
{
    return n.byteSize >= 0 && (n.metaFlags & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) == 0;
}
} // namespace

ConvertingReadTransfer::ConvertingReadTransfer(CacheReaderBase& source, uint64_t position, uint64_t byteSize,
                                               TypeTreeIterator oldBaseType, uint32_t flags, MemLabelIdentifier label)
    : TransferBase(flags, label),
      m_Start(position),
      m_OldBaseType(oldBaseType),
      m_Stack(m_InlineStack, kInlineDepth, kMemTempAlloc),
      m_ArrayStack(m_InlineArrays, kInlineDepth, kMemTempAlloc)
{
    m_Stack.resize_uninitialized(0);
    m_ArrayStack.resize_uninitialized(0);
    m_Cache.InitRead(source, position, byteSize);
}

ConvertingReadTransfer::~ConvertingReadTransfer() = default;

uint64_t ConvertingReadTransfer::End()
{
    return m_Cache.End();
}

uint64_t ConvertingReadTransfer::GetCurrentPosition() const
{
    return m_Stack.empty() ? m_Start : m_Stack.back().position;
}

TypeTreeIterator ConvertingReadTransfer::GetCurrentNode() const
{
    return m_Stack.empty() ? TypeTreeIterator() : m_Stack.back().node;
}

bool ConvertingReadTransfer::ReadCount(uint64_t position, int32_t& count)
{
    count = 0;
    uint64_t limit = std::min(m_Cache.GetMaxPosition(), m_Cache.GetCacher()->FileLength());
    if (m_Cache.IsOutOfBounds() || position > limit || limit - position < 4)
    {
        m_Cache.ReportCorrupted();
        return false;
    }
    int32_t value = 0;
    m_Cache.ReadAt(value, position);
    if (ConvertEndianess())
        SwapEndianBytes(value);
    // Every element takes at least a byte of the data that is left.
    if (value < 0 || uint64_t(value) > limit - position - 4)
    {
        m_Cache.ReportCorrupted();
        return false;
    }
    count = value;
    return true;
}

uint64_t ConvertingReadTransfer::Extent(const TypeTreeIterator& node, uint64_t p, int depth)
{
    uint64_t limit = std::min(m_Cache.GetMaxPosition(), m_Cache.GetCacher()->FileLength());
    const TypeTreeNode& n = node.Node();
    if (m_Cache.IsOutOfBounds() || depth > 256)
        return limit;
    if (n.byteSize >= 0 && (n.metaFlags & kAnyChildUsesAlignBytesFlag) == 0)
        p += uint64_t(n.byteSize);
    else if (n.isArray)
    {
        int32_t count;
        if (!ReadCount(p, count))
            return limit;
        p += 4;
        TypeTreeIterator element = node.ArrayElement();
        if (element.IsNull())
            return limit;
        if (IsFixedLayout(element.Node()))
            p += uint64_t(count) * uint64_t(element.Node().byteSize);
        else
            for (int32_t i = 0; i < count && p <= limit; ++i)
                p = Extent(element, p, depth + 1);
    }
    else
        for (TypeTreeIterator c = node.FirstChild(); !c.IsNull() && p <= limit; c = c.NextSibling())
            p = Extent(c, p, depth + 1);
    if (n.metaFlags & kAlignBytesFlag)
        p = (p + 3) & ~uint64_t(3);
    if (p > limit)
    {
        m_Cache.ReportCorrupted();
        return limit;
    }
    return p;
}

bool ConvertingReadTransfer::Matches(const char* className, const char* requested, const char* stored) const
{
    if (std::strcmp(stored, requested) == 0)
        return true;
    if (m_Renames != nullptr && m_Renames->IsOldName(className, requested, stored))
        return true;
    return GetFieldRenameTable().IsOldName(className, requested, stored);
}

int ConvertingReadTransfer::BeginField(const char* name, const char* typeName, ConversionFunction** conversion,
                                       int flags)
{
    if (conversion != nullptr)
        *conversion = nullptr;
    if (m_Stack.empty())
    {
        if (m_OldBaseType.IsNull())
            return 0;
        if (std::strcmp(m_OldBaseType.Name(), name) != 0)
            LogErrorF("name != m_OldBaseType.Name ()");
        m_Stack.push_back(Entry{m_OldBaseType, typeName, m_Start, 1, m_OldBaseType.FirstChild(), m_Start});
        return 1;
    }

    size_t top = m_Stack.size() - 1;
    TypeTreeIterator match;
    uint64_t position = 0;
    {
        Entry& parent = m_Stack[top];
        uint64_t p = parent.childPosition;
        for (TypeTreeIterator c = parent.child; !c.IsNull(); c = c.NextSibling())
        {
            if (std::strcmp(c.Name(), name) == 0)
            {
                match = c;
                position = p;
                break;
            }
            p = Extent(c, p, 0);
        }
    }
    if (match.IsNull())
    {
        // Not after the cursor: search again from the first child, also under older names.
        const Entry& parent = m_Stack[top];
        uint64_t p = parent.position;
        for (TypeTreeIterator c = parent.node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        {
            if (Matches(parent.expectedTypeName, name, c.Name()))
            {
                match = c;
                position = p;
                break;
            }
            p = Extent(c, p, 0);
        }
    }
    if (match.IsNull())
        return 0;

    Entry& parent = m_Stack[top];
    parent.child = match;
    parent.childPosition = position;

    if (parent.node.Node().isArray && !(match == parent.node.FirstChild()))
    {
        ArrayEntry* array = m_ArrayStack.empty() ? nullptr : &m_ArrayStack.back();
        int32_t e = array != nullptr ? array->nextIndex : 0;
        const TypeTreeNode& element = match.Node();
        if (IsFixedLayout(element))
            position += uint64_t(e) * uint64_t(element.byteSize);
        else if (array != nullptr)
        {
            int32_t index = 0;
            if (e >= array->rememberedIndex && array->rememberedPosition >= 0)
            {
                index = array->rememberedIndex;
                position = uint64_t(array->rememberedPosition);
            }
            for (; index < e && !m_Cache.IsOutOfBounds(); ++index)
                position = Extent(match, position, 0);
            array->rememberedIndex = e;
            array->rememberedPosition = int64_t(position);
        }
        if (array != nullptr)
            ++array->nextIndex;
    }

    m_Stack.push_back(Entry{match, typeName, position, 1, match.FirstChild(), position});

    if ((flags & kAnyStoredTypeName) || std::strcmp(match.TypeName(), typeName) == 0)
        return IsFixedLayout(match.Node()) ? 2 : 1;
    if (conversion != nullptr)
        *conversion = FindConversion(match.TypeName(), typeName);
    return -1;
}

void ConvertingReadTransfer::EndField()
{
    if (!m_Stack.empty())
        m_Stack.pop_back();
}

bool ConvertingReadTransfer::BeginArray(const char* name, const char* typeName, int32_t& count)
{
    int result = BeginField(name, typeName, nullptr, kAnyStoredTypeName);
    if (result == 0)
    {
        count = 0;
        return false;
    }
    if (!m_Stack.back().node.Node().isArray)
    {
        EndField();
        count = 0;
        return false;
    }
    int32_t stored = 0;
    ConversionFunction* conversion = nullptr;
    int sizeResult = BeginField("size", "int", &conversion, 0);
    if (sizeResult > 0)
        ReadCount(GetCurrentPosition(), stored);
    else if (sizeResult < 0 && conversion != nullptr)
    {
        conversion(&stored, *this);
        uint64_t limit = std::min(m_Cache.GetMaxPosition(), m_Cache.GetCacher()->FileLength());
        uint64_t at = GetCurrentPosition();
        if (stored < 0 || at > limit || uint64_t(stored) > limit - at)
        {
            m_Cache.ReportCorrupted();
            stored = 0;
        }
    }
    if (sizeResult != 0)
        EndField();
    count = stored;
    m_ArrayStack.push_back(ArrayEntry{0, -1, INT32_MAX});
    return true;
}

void ConvertingReadTransfer::EndArray()
{
    if (!m_ArrayStack.empty())
        m_ArrayStack.pop_back();
    EndField();
}

void ConvertingReadTransfer::SetVersion(int version)
{
    if (!m_Stack.empty())
        m_Stack.back().expectedVersion = version;
}

bool ConvertingReadTransfer::IsExpectedVersion() const
{
    return m_Stack.empty() || m_Stack.back().node.Node().version == m_Stack.back().expectedVersion;
}

bool ConvertingReadTransfer::IsCurrentVersion(int version) const
{
    return !m_Stack.empty() && m_Stack.back().node.Node().version == version;
}

bool ConvertingReadTransfer::IsStoredVersionAtMost(int version) const
{
    return !m_Stack.empty() && m_Stack.back().node.Node().version <= version;
}

void ConvertingReadTransfer::SetExpectedTypeName(const char* typeName)
{
    if (!m_Stack.empty())
        m_Stack.back().expectedTypeName = typeName;
}

void ConvertingReadTransfer::ReadString(std::string& data)
{
    int32_t count = 0;
    if (!BeginArray("Array", "Array", count))
        return;
    data.resize(size_t(count));
    TypeTreeIterator element = m_Stack.back().node.ArrayElement();
    if (!element.IsNull() && element.Node().byteSize == 1 && element.FirstChild().IsNull())
    {
        // Plain bytes at a stride of one: one run.
        if (count > 0)
            m_Cache.Read(&data[0], size_t(count));
    }
    else
    {
        // Stored elements of another kind: each element on its own, through
        // the converter where its type differs; absent ones keep their byte.
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            char c = data[size_t(i)];
            Transfer(c, "data");
            data[size_t(i)] = c;
        }
    }
    EndArray();
}

void ConvertingReadTransfer::TransferTypeless(dynamic_array<uint8_t>& data, const char* name, uint32_t)
{
    int32_t count = 0;
    bool present = BeginArray(name, "TypelessData", count);
    if (!present)
        return;
    data.resize_uninitialized(size_t(count));
    if (count > 0 && data.size() == size_t(count))
        m_Cache.Read(data.data(), size_t(count));
    EndArray();
}

// ---- field renames -------------------------------------------------------

FieldRenameTable::FieldRenameTable(MemLabelIdentifier label) : m_Entries(label) {}

FieldRenameTable::~FieldRenameTable()
{
    Clear();
}

void FieldRenameTable::Clear()
{
    for (Entry* e : m_Entries)
        delete e;
    m_Entries.clear();
}

void FieldRenameTable::Add(const char* className, const char* oldName, const char* newName)
{
    for (Entry* e : m_Entries)
        if (e->className == className && e->newName == newName && e->oldName == oldName)
            return;
    m_Entries.push_back(new Entry{className, newName, oldName});
}

bool FieldRenameTable::IsOldName(const char* className, const char* newName, const char* storedName) const
{
    if (className == nullptr)
        return false;
    for (const Entry* e : m_Entries)
        if (e->oldName == storedName && e->newName == newName && e->className == className)
            return true;
    return false;
}

bool FieldRenameTable::HasEntry(const char* className, const char* newName) const
{
    for (const Entry* e : m_Entries)
        if (e->newName == newName && e->className == className)
            return true;
    return false;
}
