#pragma once

// An object world with the 2D classes, the world made by the settings
// class's initialisation, the settings in slot 16 and the manager; a
// listener component recording the 2D messages it receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

class Listener2D : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Listener2D)
public:
    explicit Listener2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Zazav::Component(label, mode)
    {
    }
    struct Received
    {
        std::string message;
        Collision2D record;            // collision messages
        Collider2D* other = nullptr;   // trigger messages
        Zazav::Component* joint = nullptr; // "OnJointBreak2D"
        bool jointAlive = false;       // the joint still on its game object then
        bool destroyRefused = false;   // an immediate destroy tried in the handler
        int destroyRestriction = 0;
    };
    // "OnJointBreak2D" tries to destroy the joint at once.
    bool destroyJointInBreak = false;
    std::vector<Received> received;
    size_t CountOf(const std::string& message) const
    {
        size_t n = 0;
        for (const Received& r : received)
            n += r.message == message ? 1 : 0;
        return n;
    }
};

class Physics2DTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object at `position` with a Rigidbody2D of `bodyType` (none
    // when negative) and the collider `C`.
    template <class C> C* Make(const char* name, const Vector3f& position, int bodyType, GameObject* parent = nullptr)
    {
        GameObject* go = MakeObject(name, position, bodyType, parent);
        C* c = NewCollider<C>();
        go->AddComponentInternal(c);
        return c;
    }
    template <class C> C* NewCollider();
    GameObject* MakeObject(const char* name, const Vector3f& position, int bodyType, GameObject* parent = nullptr);
    Listener2D* Listen(GameObject& go);
    void Step(int count = 1);

    Physics2DSettings* m_Settings = nullptr;
    Physics2DManager* m_Manager = nullptr;
};

Rigidbody2D* BodyOf(Zazav::Component& c);

void BeginPhysics2DWorld();
void EndPhysics2DWorld();

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

// Writes `old` with the stream writer and reads it into `target` through
// the tree of `old`, as a file of an older version is read.
template <class Old> void ReadAsStored2D(Old& old, const char* rootType, Object& target)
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
