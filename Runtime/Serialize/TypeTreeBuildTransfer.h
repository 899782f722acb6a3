/*
 * Runs an object's Transfer routine without any stream and keeps only the layout. TransferRoot
 * opens the root, Transfer opens a node per field, and TransferContents fills it according to the
 * type's kind, recursing into structures. BuildTypeTreeOf resets the tree first, because the
 * builder fills node 0 and appends the rest after it.
 */
#pragma once

// TypeTreeBuildTransfer: runs a transfer routine to describe it, one node
// per field, recording each field's offset inside the object.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeBuildTransfer : public TransferBase
{
public:
    // A null objectData turns offset recording off altogether, for the second block as well.
    TypeTreeBuildTransfer(TypeTree& tree, uint32_t flags, const void* objectData = nullptr, size_t objectSize = 0,
                          const void* secondData = nullptr, size_t secondSize = 0);

    // Being neither reader nor writer, the builder makes routines skip steps such as copying read
    // values back into the object.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    // Version checks answer as for current data, so branches for older layouts are not described.
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return true; }

    void BeginField(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags);
    void EndField();
    void BeginArray(const char* name, const char* typeName, const void* sizeAddress, uint32_t metaFlags);
    void EndArray();
    void Align();
    void SetVersion(int version);
    TypeTreeIterator Current() const { return m_Current; }
    // Needs an open field, since m_Current is dereferenced unchecked.
    void SetCurrentByteSize(int32_t size) { m_Current.Node().byteSize = size; }

    template <class T>
    void TransferRoot(T& data, const char* typeName)
    {
        BeginField("Base", typeName, &data, 0);
        data.Transfer(*this);
        EndField();
    }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        typedef SerializeTraits<T> Traits;
        BeginField(name, Traits::GetTypeString(), &data, metaFlags);
        TransferContents(data);
        EndField();
    }

    template <class T>
    void TransferSTLStyleArray(T& data, uint32_t metaFlags = 0)
    {
        // One default element stands for them all, so an empty list yields the same layout as a
        // full one.
        typedef typename SerializeTraits<T>::value_type Element;
        BeginArray("Array", "Array", nullptr, metaFlags);
        Element element{};
        // Offsets of a temporary element mean nothing.
        Transfer(element, "data");
        EndArray();
    }

    void TransferTypeless(dynamic_array<uint8_t>& data, const char* name, uint32_t metaFlags = 0);

private:
    template <class T>
    void TransferContents(T& data)
    {
        // Scalars take their size from sizeof, proxies from the stored proxy type rather than T;
        // the other kinds add child nodes and let EndField sum them.
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kKind == kSerializeScalar)
            SetCurrentByteSize(int32_t(sizeof(T)));
        else if constexpr (Traits::kKind == kSerializeString)
            DescribeString();
        else if constexpr (Traits::kKind == kSerializeArray)
            TransferSTLStyleArray(data);
        else if constexpr (Traits::kKind == kSerializeReference)
            DescribeReference();
        else if constexpr (Traits::kKind == kSerializeMap)
        {
            // A map is laid out as an array of its pairs.
            BeginArray("Array", "Array", nullptr, 0);
            typename Traits::value_type element;
            Transfer(element, "data");
            EndArray();
        }
        else if constexpr (Traits::kKind == kSerializeScalarProxy)
            SetCurrentByteSize(int32_t(sizeof(typename Traits::proxy_type)));
        else
            data.Transfer(*this);
    }
    void DescribeString();
    void DescribeReference();

    // Borrowed: the tree must outlive the builder.
    TypeTree* m_Tree;
    // The innermost open field; null before the root opens and after it closes.
    TypeTreeIterator m_Current;
    const uint8_t* m_ObjectData;
    size_t m_ObjectSize;
    const uint8_t* m_SecondData;
    size_t m_SecondSize;
    // Counts up in the order fields open, so the root gets 0 unless it is ignored.
    int32_t m_NextIndex = 0;
};

// Describes a plain structure's routine under a root of the given type name.
template <class T>
void BuildTypeTreeOf(T& data, const char* typeName, TypeTree& tree, uint32_t flags)
{
    tree.Reset();
    TypeTreeBuildTransfer builder(tree, flags, &data, sizeof(T));
    builder.TransferRoot(data, typeName);
}
