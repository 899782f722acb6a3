#pragma once

// Object cloning: a live copy of an asset-like object, or, for a game object
// or a component on one, of the whole hierarchy below its game object with
// every component. Three phases: (1) an empty clone per object, recorded as
// (source id, clone id) pairs, with the transform tree copied node by node in
// the hierarchy storage; (2) each clone's data written from its source and
// read back through 256-byte blocks, then every reference into the copied set
// remapped to the matching clone; (3) all clones woken together, so that an
// after-load step sees a complete copy. Main thread only; phase 1 holds the
// object mutex.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"

class Object;
class Transform;
struct Vector3f;
struct Quaternionf;

struct CloneRemapPair
{
    int32_t sourceID;
    int32_t cloneID;
};
typedef dynamic_array<CloneRemapPair> CloneRemapTable;

// References to objects of the copied set become references to their
// clones; all others keep pointing at their sources. The table must be
// sorted by source id.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneRemapTable* table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    const CloneRemapTable* m_Table;
};

// Entry points: the clone of `source`, named with "(Clone)" appended, or null.
Object* CloneObject(Object& source);
// The clone root becomes the parent's last child, keeping the source's
// local values, or its world pose with worldPositionStays.
Object* CloneObjectWithParent(Object& source, Transform& parent, bool worldPositionStays);
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation);

// Building blocks.
Object* ProduceCloneObject(Object& source);
void CollectAndProduceClones(Object& source, Transform* parent, CloneRemapTable& table);
void CloneTransformSubtree(Transform& source, Transform* parent, CloneRemapTable& table);
Object* CloneObjectImpl(Object& source, Transform* parent, CloneRemapTable& table);
Object* InstantiateObjectImpl(Object& source, Transform* parent, const Vector3f& position,
                              const Quaternionf& rotation, CloneRemapTable& table);
void AwakeClonedObjects(CloneRemapTable& table);
void CopyWorldPose(Object& source, Object& target);
// The Transform of a game object, of a component's game object, or null.
Transform* GetTransformOfObject(Object& object);
