#pragma once

// Transfers of engine objects: PPtr fields, the six per-class entry points,
// and the whole-object operations (write to and read from a byte array, copy
// one object's data into another, collect the objects a graph of strong
// references reaches).
//
// A class with serialized fields declares DECLARE_OBJECT_SERIALIZE() in its
// body and IMPLEMENT_OBJECT_SERIALIZE(Class) in its .cpp, beside a member
// `template <class TF> void Transfer(TF& transfer)`.

#include <cstdint>
#include <string>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

class TypeTree;

const char* MakePPtrTypeName(const TypeRecord* type, std::string& storage);

template <class T>
struct SerializeTraits<PPtr<T>>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString()
    {
        static std::string name;
        return MakePPtrTypeName(TypeOf<T>(), name);
    }
    static int32_t GetInstanceID(const PPtr<T>& p) { return p.GetInstanceID(); }
    template <class TF>
    static void SetInstanceID(PPtr<T>& p, int32_t id, TF&)
    {
        p = PPtr<T>(id);
    }
};

// The object a reference read from a stream stands for. In file mode (flag
// 0x1) the persistent manager is in the middle of a read, which must never
// start another: the referenced object is produced without reading and is
// read in its own turn (flag 0x800000 asks for the same explicitly). In
// memory mode it is the instance id itself, loaded on demand.
inline Object* ResolveTransferredReference(int32_t instanceID, uint32_t transferFlags)
{
    if (transferFlags & kReadWriteFromSerializedFile)
        return ResolveLoadedReference(instanceID, true);
    return DereferenceInstanceID(instanceID);
}

// A field holding an object pointer travels as a reference; reading resolves
// it at once, and an object of another class reads as null.
template <class T>
struct SerializeTraits<T*>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString()
    {
        static std::string name;
        return MakePPtrTypeName(TypeOf<T>(), name);
    }
    static int32_t GetInstanceID(T* const& p) { return p != nullptr ? p->GetInstanceID() : 0; }
    template <class TF>
    static void SetInstanceID(T*& p, int32_t id, TF& transfer)
    {
        Object* object = id != 0 ? ResolveTransferredReference(id, transfer.GetFlags()) : nullptr;
        p = object != nullptr && object->Is(TypeOf<T>()) ? static_cast<T*>(object) : nullptr;
    }
};

// A class travels as its persistent id ("Type*"), -1 for none; an id this
// build does not know reads as the registry's placeholder for it.
template <>
struct SerializeTraits<const TypeRecord*>
{
    static constexpr SerializeKind kKind = kSerializeScalarProxy;
    typedef int32_t proxy_type;
    static const char* GetTypeString() { return "Type*"; }
    static int32_t ToProxy(const TypeRecord* type) { return type != nullptr ? type->persistentId : -1; }
    static void FromProxy(const TypeRecord*& type, int32_t id)
    {
        if (id == -1)
        {
            type = nullptr;
            return;
        }
        type = TypeRegistry::FindTypeByPersistentID(id);
        if (type == nullptr)
            type = TypeRegistry::FindOrCreateUnregisteredType(id);
    }
};

// Needs the backends' headers (StreamTransfers.h, TypeTreeBuildTransfer.h,
// ConvertingReadTransfer.h) where it is used.
#define ZZ_OBJECT_REDIRECT(T, Backend)                                                                                 \
    void T::VirtualRedirectTransfer(Backend& transfer) { transfer.TransferRoot(*this, GetTypeRecord()->className); }
#define IMPLEMENT_OBJECT_SERIALIZE(T)                                                                                  \
    ZZ_OBJECT_REDIRECT(T, StreamWriteTransfer)                                                                         \
    ZZ_OBJECT_REDIRECT(T, StreamReadTransfer)                                                                          \
    ZZ_OBJECT_REDIRECT(T, RemapReferencesTransfer)                                                                     \
    ZZ_OBJECT_REDIRECT(T, TypeTreeBuildTransfer)                                                                       \
    ZZ_OBJECT_REDIRECT(T, SwappedStreamReadTransfer)                                                                   \
    ZZ_OBJECT_REDIRECT(T, ConvertingReadTransfer)

// Logs "Error while writing serialized data." when the writing fails or
// ends elsewhere than at the array's size.
void WriteObjectToBuffer(Object& object, dynamic_array<uint8_t>& bytes, uint32_t flags);
// Logs "Error while reading serialized data." when the read ends past the array.
void ReadObjectFromBuffer(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t flags);
// Copies the data of one live object into another of the same class.
void CopyObjectData(Object& source, Object& destination);
// Rebuilds the tree from the object's class.
void BuildTypeTree(Object& object, TypeTree& tree, uint32_t flags);

// A set of instance ids, kept sorted.
class InstanceIDSet
{
public:
    explicit InstanceIDSet(MemLabelIdentifier label = kMemTempAlloc) : m_IDs(label) {}
    // False when the id was there already.
    bool Insert(int32_t id);
    bool Contains(int32_t id) const;
    size_t Size() const { return m_IDs.size(); }
    const dynamic_array<int32_t>& IDs() const { return m_IDs; }

private:
    dynamic_array<int32_t> m_IDs;
};

// Follows references marked kStrongPPtrMask, collecting each object once.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet* ids) : m_IDs(ids) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    InstanceIDSet* m_IDs;
};

void CollectReferencedObjects(Object& object, InstanceIDSet& ids);
