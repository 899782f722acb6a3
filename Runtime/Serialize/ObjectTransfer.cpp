/*
 * Runs whole objects through the transfer backends: to bytes, from bytes, into a type tree, or
 * over their references. Each operation sets up a backend and passes it to the object's
 * VirtualRedirectTransfer, which walks the fields. Copying an object is a write into a temporary
 * array followed by a read into the destination.
 */
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

// Callers pass a static string for each type, so the pointer stays valid. While the class name is
// unknown the storage stays empty, and a later call tries again.
const char* MakePPtrTypeName(const TypeRecord* type, std::string& storage)
{
    // Class names are known only once the class has registered.
    if (storage.empty() && type != nullptr && type->className != nullptr && type->className[0] != 0)
        storage = std::string("PPtr<") + type->className + ">";
    return storage.empty() ? "PPtr<>" : storage.c_str();
}

void WriteObjectToBuffer(Object& object, dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(flags, kTargetPlatformPlayer);
    writer.GetCachedWriter().InitWrite(sink);
    object.VirtualRedirectTransfer(writer);
    // Taken before completion, which trims the array; afterwards both must agree.
    uint64_t position = writer.GetCachedWriter().GetPosition();
    bool ok = writer.GetCachedWriter().CompleteWriting();
    if (!ok || position != bytes.size())
        WriteLogMessage("Error while writing serialized data.", 0, "", 0, kLogError, object.GetInstanceID());
}

void ReadObjectFromBuffer(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader source(bytes);
    StreamReadTransfer reader(flags, object.GetMemoryLabel());
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    uint64_t end = reader.GetCachedReader().End();
    if (end > bytes.size())
        WriteLogMessage("Error while reading serialized data.", 0, "", 0, kLogError, object.GetInstanceID());
}

void BuildTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Reset();
    const TypeRecord* type = object.GetTypeRecord();
    size_t size = type != nullptr && type->instanceSize > 0 ? size_t(type->instanceSize) : 0;
    TypeTreeBuildTransfer builder(tree, flags, &object, size);
    object.VirtualRedirectTransfer(builder);
}

void CopyObjectData(Object& source, Object& destination)
{
    // The bytes carry no layout of their own, so reading them into another class would misplace
    // every field.
    if (source.GetRuntimeTypeIndex() != destination.GetRuntimeTypeIndex())
    {
        WriteLogMessage("Source and Destination Types do not match", 0, "", 0, kLogError, source.GetInstanceID());
        return;
    }
    // Objects of one class may still differ in layout; the trees are then compared before the
    // destination is touched.
    if (source.CopyNeedsTypeTree(destination))
    {
        TypeTree a(kMemTypeTree), b(kMemTypeTree);
        BuildTypeTree(source, a, kPerformUnloadDependencyTracking);
        BuildTypeTree(destination, b, kPerformUnloadDependencyTracking);
        if (!CompareTypeTrees(a, b))
        {
            WriteLogMessage("Source and Destination Types do not match", 0, "", 0, kLogError,
                            source.GetInstanceID());
            return;
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(source, bytes, kPerformUnloadDependencyTracking);
    ReadObjectFromBuffer(destination, bytes, kPerformUnloadDependencyTracking);
    // The destination gets the same two calls in the same order as an object loaded from a file.
    destination.CheckConsistency();
    destination.AfterLoad(0);
}

bool InstanceIDSet::Insert(int32_t id)
{
    int32_t* at = std::lower_bound(m_IDs.begin(), m_IDs.end(), id);
    if (at != m_IDs.end() && *at == id)
        return false;
    // Inserting at the lower bound keeps the array sorted, which both binary searches depend on.
    m_IDs.insert(at, id);
    return true;
}

bool InstanceIDSet::Contains(int32_t id) const
{
    const int32_t* at = std::lower_bound(m_IDs.begin(), m_IDs.end(), id);
    return at != m_IDs.end() && *at == id;
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    // A reference without the strong bits is neither collected nor followed.
    if ((metaFlags & kStrongPPtrMask) == 0)
        return instanceID;
    Object* object = DereferenceInstanceID(instanceID);
    // The id goes into the set before the object is visited, which ends cycles: with A to B to A,
    // the second A is already there and the walk stops.
    if (object != nullptr && m_IDs->Insert(instanceID))
    {
        RemapReferencesTransfer visit(*this, false, 0);
        object->VirtualRedirectTransfer(visit);
    }
    // The id goes back unchanged, so the visit leaves the references as they were.
    return instanceID;
}

void CollectReferencedObjects(Object& object, InstanceIDSet& ids)
{
    IDCollectorFunctor collector(&ids);
    // Passing the root as a strong reference puts its own id in the set too.
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}
