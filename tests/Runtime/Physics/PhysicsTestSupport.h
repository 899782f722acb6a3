#pragma once

// An object world with the physics classes, the kit started by the
// manager's class initialisation, a job queue for the kit's tasks, and the
// manager in its context slot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Physics/CollisionReports.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

#include "Runtime/Objects/GameObject.h"

// A component whose scripts handle collision messages: bit 0 is
// "OnCollisionStay", bit 1 "OnCollisionEnter" or "OnCollisionExit".
class CollisionListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(CollisionListener)
public:
    explicit CollisionListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Zazav::Component(label, mode)
    {
    }
    uint32_t SupportedMessageMask() const override { return mask; }
    uint32_t mask = 0;
    // Velocities received with "OnDidVelocityChange".
    std::vector<Vector3f> velocities;
    // Trigger and collision messages received, in order.
    struct Received
    {
        std::string message;
        Collider* collider = nullptr; // the trigger message's argument
        Collision collision;          // the collision message's record as told
        int destroyRestriction = 0;   // the immediate-destroy word meanwhile
        void* managed = nullptr;      // a controller hit's managed record
        float value = 0;              // a joint break's force
    };
    std::vector<Received> received;
    size_t CountOf(const std::string& message) const
    {
        size_t n = 0;
        for (const Received& r : received)
            n += r.message == message ? 1 : 0;
        return n;
    }
};

class GameObject;
class Rigidbody;
class BoxCollider;

class PhysicsTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object at `position` with a box collider of `size`, and a
    // rigid body when `dynamic`.
    GameObject* MakeBox(const char* name, const Vector3f& position, const Vector3f& size, bool dynamic,
                        GameObject* parent = nullptr);
    void Step(int count = 1);

    PhysicsManager* m_Manager = nullptr;
};

// Writes `old` with the stream writer and reads it into `target` through
// the tree of `old`, as a file of an older version is read.
template <class Old> void ReadAsStored(Old& old, const char* rootType, Object& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, rootType);
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(old, rootType, tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    target.VirtualRedirectTransfer(transfer);
}

// Starts and stops the object world and the kit around a test that
// controls the start-up itself.
void BeginPhysicsWorld();
void EndPhysicsWorld();
