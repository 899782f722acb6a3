#pragma once

// ConvertingReadTransfer: reads an object through the type tree stored with
// its data. Each requested field is found by name among the stored children
// (also under an older registered name); fields no longer requested are
// skipped; absent fields keep their values; a field whose stored type differs
// goes through a registered conversion function, or is left unchanged.
//
// BeginField answers 0 (absent), 1 (present: read field by field), 2 (present
// with a fixed size and no alignment: one positioned read) or -1 (stored type
// differs).

#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class ConvertingReadTransfer;
class FieldRenameTable;

typedef bool ConversionFunction(void* data, ConvertingReadTransfer& transfer);

// Registry of (stored type name, requested type name) -> conversion. Names
// are compared as text and must outlive their entries (literals).
void RegisterConversion(const char* storedTypeName, const char* requestedTypeName, ConversionFunction* function);
ConversionFunction* FindConversion(const char* storedTypeName, const char* requestedTypeName);
void ClearConversions();
size_t GetConversionCount();
// Whether the table exists (the start-up records create it, the cleanup
// records destroy it).
bool ConversionTableExists();

// Field renames: (class or structure type name, current name) -> older names.
class FieldRenameTable
{
public:
    explicit FieldRenameTable(MemLabelIdentifier label = kMemSerialization);
    ~FieldRenameTable();
    void Add(const char* className, const char* oldName, const char* newName);
    // Whether `storedName` is an older name of (className, newName).
    bool IsOldName(const char* className, const char* newName, const char* storedName) const;
    bool HasEntry(const char* className, const char* newName) const;
    size_t Count() const { return m_Entries.size(); }
    void Clear();

private:
    struct Entry
    {
        std::string className, newName, oldName;
    };
    dynamic_array<Entry*> m_Entries;
};

FieldRenameTable& GetFieldRenameTable();
void RegisterFieldRename(const char* className, const char* oldName, const char* newName);
// Under every non-abstract class derived from the named one (itself
// included); a name the type registry does not know registers nothing.
void RegisterFieldRenameForDerived(const char* className, const char* oldName, const char* newName);
// The renames of the engine's classes that this build does not register
// from the classes themselves yet (the derived ones need the type registry
// numbered).
void RegisterEngineFieldRenames();

class ConvertingReadTransfer : public TransferBase
{
public:
    enum
    {
        kAnyStoredTypeName = 1, // BeginField flag
    };
    // Reads [position, position + byteSize) of the source through the stored
    // tree whose root is `oldBaseType`.
    ConvertingReadTransfer(CacheReaderBase& source, uint64_t position, uint64_t byteSize, TypeTreeIterator oldBaseType,
                           uint32_t flags, MemLabelIdentifier label = kMemDefault);
    ~ConvertingReadTransfer();

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }

    int BeginField(const char* name, const char* typeName, ConversionFunction** conversion, int flags);
    void EndField();
    bool BeginArray(const char* name, const char* typeName, int32_t& count);
    void EndArray();
    void SetVersion(int version);
    bool IsExpectedVersion() const;
    bool IsCurrentVersion(int version) const;
    bool IsCurrentVersion() const { return IsExpectedVersion(); }
    bool IsStoredVersionAtMost(int version) const;
    bool IsVersionSmallerOrEqual(int version) const { return IsStoredVersionAtMost(version); }
    void SetExpectedTypeName(const char* typeName);
    void Align() {}
    // A rename table of this transfer's own, consulted beside the global one.
    void SetRenameTable(const FieldRenameTable* table) { m_Renames = table; }

    CachedReader& GetCachedReader() { return m_Cache; }
    // Stored position and node of the field being read.
    uint64_t GetCurrentPosition() const;
    TypeTreeIterator GetCurrentNode() const;
    // Final position; the reader is closed.
    uint64_t End();

    template <class T>
    void ReadAtCurrent(T& value)
    {
        m_Cache.ReadAt(value, GetCurrentPosition());
        if (ConvertEndianess())
            SwapEndianBytes(value);
    }
    // A stored byte other than 0 reads as true (a bool holds only 0 and 1).
    void ReadAtCurrent(bool& value)
    {
        uint8_t b = 0;
        m_Cache.ReadAt(b, GetCurrentPosition());
        value = b != 0;
    }

    template <class T>
    void TransferRoot(T& data, const char* typeName)
    {
        if (BeginField("Base", typeName, nullptr, kAnyStoredTypeName) == 0)
            return;
        data.Transfer(*this);
        EndField();
    }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t = 0)
    {
        typedef SerializeTraits<T> Traits;
        ConversionFunction* conversion = nullptr;
        int flags = 0;
        if constexpr (requires { T::kAcceptAnyStoredTypeName; })
            flags = T::kAcceptAnyStoredTypeName ? kAnyStoredTypeName : 0;
        int result = BeginField(name, Traits::GetTypeString(), &conversion, flags);
        if (result == 0)
            return;
        if (result < 0)
        {
            if (conversion != nullptr)
                conversion(&data, *this);
        }
        else if constexpr (Traits::kKind == kSerializeScalar)
            ReadAtCurrent(data);
        else if constexpr (Traits::kKind == kSerializeString)
        {
            if constexpr (std::is_same_v<T, std::string>)
                ReadString(data);
            else
            {
                // Absent characters leave the old value.
                std::string text(Traits::Data(data), Traits::Size(data));
                ReadString(text);
                AssignReadString(data, text);
            }
        }
        else if constexpr (Traits::kKind == kSerializeArray)
            TransferSTLStyleArray(data);
        else if constexpr (Traits::kKind == kSerializeReference)
            ReadReference(data);
        else if constexpr (Traits::kKind == kSerializeMap)
            ReadMap(data);
        else if constexpr (Traits::kKind == kSerializeScalarProxy)
        {
            typename Traits::proxy_type stored{};
            ReadAtCurrent(stored);
            Traits::FromProxy(data, stored);
        }
        else
            data.Transfer(*this);
        EndField();
    }

    template <class T>
    void TransferSTLStyleArray(T& data, uint32_t = 0)
    {
        int32_t count = 0;
        if (!BeginArray("Array", "Array", count))
            return;
        SerializeTraits<T>::Resize(data, size_t(count));
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
            Transfer(data[size_t(i)], "data");
        EndArray();
    }

    // Entries read one by one into the emptied container.
    template <class T>
    void ReadMap(T& data)
    {
        typedef SerializeTraits<T> Traits;
        int32_t count = 0;
        if (!BeginArray("Array", "Array", count))
            return;
        Traits::Clear(data);
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            typename Traits::value_type entry;
            Transfer(entry, "data");
            Traits::Insert(data, entry);
        }
        EndArray();
    }

    // Byte block: the count, then the bytes from the cursor behind it.
    void TransferTypeless(dynamic_array<uint8_t>& data, const char* name, uint32_t = 0);

private:
    struct Entry
    {
        TypeTreeIterator node;
        const char* expectedTypeName;
        uint64_t position;
        int expectedVersion;
        TypeTreeIterator child;
        uint64_t childPosition;
    };
    struct ArrayEntry
    {
        int32_t nextIndex;
        int64_t rememberedPosition;
        int32_t rememberedIndex;
    };

    uint64_t Extent(const TypeTreeIterator& node, uint64_t position, int depth);
    bool ReadCount(uint64_t position, int32_t& count);
    bool Matches(const char* className, const char* requested, const char* stored) const;
    void ReadString(std::string& data);
    template <class T>
    void ReadReference(T& data)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        int32_t instanceID = fileID;
        if (NeedsInstanceIDRemapping())
        {
            SerializedReferenceResolver* resolver = GetSerializedReferenceResolver();
            instanceID = resolver != nullptr ? resolver->LocalToInstanceID(fileID, pathID) : 0;
        }
        SerializeTraits<T>::SetInstanceID(data, instanceID, *this);
    }

    // The stacks start in storage of their own (a transfer per object read
    // should not allocate) and move to TempAlloc memory when they outgrow it.
    enum { kInlineDepth = 32 };
    CachedReader m_Cache;
    uint64_t m_Start;
    TypeTreeIterator m_OldBaseType;
    Entry m_InlineStack[kInlineDepth];
    ArrayEntry m_InlineArrays[kInlineDepth];
    dynamic_array<Entry> m_Stack;
    dynamic_array<ArrayEntry> m_ArrayStack;
    const FieldRenameTable* m_Renames = nullptr;
};

// Reads a plain structure through a stored tree (root type name `typeName`).
template <class T>
void ReadConvertedOf(T& data, const char* typeName, CacheReaderBase& source, uint64_t position, uint64_t size,
                     TypeTree& storedTree, uint32_t flags)
{
    ConvertingReadTransfer transfer(source, position, size, storedTree.Root(), flags);
    transfer.TransferRoot(data, typeName);
    transfer.End();
}
