/*
 * Exercises the two-way links between motions and the controllers that depend on them, inside a
 * small object world that the fixture builds and tears down around each of its tests. A controller
 * lists clip ids, RegisterClipDependencies turns them into links, and a message sent to a motion's
 * users arrives in OnMotionChanged, which logs the receiver in g_Received and can change links
 * while the sender is still walking them. The tests then compare both ends of the links and the
 * order of delivery. The last test drives UserList and UserListNode directly, without objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A concrete motion and controller, standing in for the clip and the
// controller asset.
class TestMotion : public Motion
{
    DECLARE_OBJECT_CLASS(TestMotion)
public:
    using Motion::Motion;
};

class TestController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(TestController)
public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    // Hands back the ids exactly as a test set them, with duplicates, zero and ids of destroyed
    // clips left in, so that the linking code has to cope with them.
    dynamic_array<int32_t> GetDependencyClips() const override
    {
        dynamic_array<int32_t> out(kMemDynamicArray);
        for (int32_t id : clips)
            out.push_back(id);
        return out;
    }
    std::vector<int32_t> clips;
    int modified = 0, deleted = 0;
    // Leaves the clip's users while the message is delivered.
    bool leaveOnMessage = false;
    // Unlinks another user, not reached yet, while the message is delivered.
    TestController* dropOnMessage = nullptr;
};

std::vector<int32_t> g_Received;

// The cast relies on AddCallbacks registering this function for TestController alone. The id is
// logged before any list is touched, so g_Received shows the true order even when a receiver
// unlinks itself.
void OnMotionChanged(Object* receiver, int messageIndex, MessageData&)
{
    TestController* c = static_cast<TestController*>(receiver);
    g_Received.push_back(c->GetInstanceID());
    if (messageIndex == kOnDidDeleteMotion.messageId)
        ++c->deleted;
    else
        ++c->modified;
    if (c->leaveOnMessage)
        c->GetClipDependencies().Clear();
    if (c->dropOnMessage != nullptr)
        c->dropOnMessage->GetClipDependencies().Clear();
}

void AddCallbacks(MessageHandler& handler)
{
    handler.RegisterMessageCallback(TypeOf<TestController>(), kOnDidModifyMotion, &OnMotionChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<TestController>(), kOnDidDeleteMotion, &OnMotionChanged, nullptr);
}

class MotionBases : public testing::Test
{
protected:
    // g_Received is global and outlives a test, so it is emptied here. Base classes are registered
    // before the classes that derive from them, and the callbacks are handed over last, once
    // TestController is registered.
    void SetUp() override
    {
        g_Received.clear();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Motion::RegisterClass();
        RuntimeAnimatorController::RegisterClass();
        RegisterObjectClass<TestMotion, Motion>("TestMotion", "", 100207, false);
        RegisterObjectClass<TestController, RuntimeAnimatorController>("TestController", "", 100093, false);
        FinishTestObjectWorld(&AddCallbacks);
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

TEST_F(MotionBases, AbstractBasesAreRegisteredWithoutFactory)
{
    for (int32_t id : {207, 93})
    {
        const TypeRecord* type = TypeRegistry::FindTypeByPersistentID(id);
        ASSERT_NE(type, nullptr) << id;
        // A type without a factory yields null instead of an object, although its record can still
        // be looked up.
        EXPECT_EQ(Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault), nullptr) << id;
    }
    EXPECT_STREQ(TypeRegistry::FindTypeByPersistentID(207)->className, "Motion");
    EXPECT_STREQ(TypeRegistry::FindTypeByPersistentID(93)->className, "RuntimeAnimatorController");
}

TEST_F(MotionBases, DestroyingAClipTellsItsControllerAndLeavesNoLink)
{
    TestMotion* clip = NewTestObject<TestMotion>();
    TestController* controller = NewTestObject<TestController>();
    controller->clips = {clip->GetInstanceID()};
    controller->RegisterClipDependencies();
    ASSERT_EQ(controller->GetClipDependencies().Size(), 1u);
    EXPECT_TRUE(clip->GetUsers().HasUser(controller));

    clip->SendToUsers(kOnDidModifyMotion);
    EXPECT_EQ(controller->modified, 1);

    DestroySingleObject(clip);
    EXPECT_EQ(controller->deleted, 0); // the base itself sends no delete message
    EXPECT_EQ(controller->GetClipDependencies().Size(), 0u);
}

TEST_F(MotionBases, ReRegisteringAfterTheClipListShrankLeavesOneLinkPerLiveClip)
{
    TestMotion* a = NewTestObject<TestMotion>();
    TestMotion* b = NewTestObject<TestMotion>();
    TestMotion* c = NewTestObject<TestMotion>();
    TestController* controller = NewTestObject<TestController>();
    // a is listed twice and gets two links, hence a size of 4 for three clips.
    controller->clips = {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID(), a->GetInstanceID()};
    controller->RegisterClipDependencies();
    EXPECT_EQ(controller->GetClipDependencies().Size(), 4u);

    // The id has to be read before the clip is destroyed, since c can't be used afterwards.
    int32_t gone = c->GetInstanceID();
    DestroySingleObject(c);
    // Of these four entries only the first names a live clip: gone was destroyed, and 0 and -12345
    // belong to no clip. One link remains, and both old links to a disappear.
    controller->clips = {b->GetInstanceID(), gone, 0, -12345};
    controller->RegisterClipDependencies();
    EXPECT_EQ(controller->GetClipDependencies().Size(), 1u);
    EXPECT_EQ(a->GetUsers().Size(), 0u);
    EXPECT_EQ(b->GetUsers().Size(), 1u);

    // Destroying the controller unlinks it from the clip.
    DestroySingleObject(controller);
    EXPECT_EQ(b->GetUsers().Size(), 0u);
}

// Users are walked from the last link to the first, so controller 3 hears first. Controllers 3 and
// 1 remove themselves during their own turn, and the walk still has to reach 2 and 0.
TEST_F(MotionBases, AUserLeavingInsideAMessageDoesNotStopTheOthers)
{
    TestMotion* clip = NewTestObject<TestMotion>();
    std::vector<TestController*> controllers;
    for (int i = 0; i < 4; ++i)
    {
        TestController* c = NewTestObject<TestController>();
        c->clips = {clip->GetInstanceID()};
        c->RegisterClipDependencies();
        controllers.push_back(c);
    }
    controllers[3]->leaveOnMessage = true; // walked first
    controllers[1]->leaveOnMessage = true;
    clip->SendToUsers(kOnDidModifyMotion);
    // Stops here on a wrong count, because the loop below indexes four entries.
    ASSERT_EQ(g_Received.size(), 4u);
    // Last link first, each once.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(g_Received[i], controllers[3 - i]->GetInstanceID());
    EXPECT_EQ(clip->GetUsers().Size(), 2u);
    EXPECT_TRUE(clip->GetUsers().HasUser(controllers[0]));
    EXPECT_TRUE(clip->GetUsers().HasUser(controllers[2]));

    // The compacted list still unlinks cleanly from both sides.
    DestroySingleObject(controllers[2]);
    EXPECT_EQ(clip->GetUsers().Size(), 1u);
    DestroySingleObject(clip);
    EXPECT_EQ(controllers[0]->GetClipDependencies().Size(), 0u);
}
} // namespace

TEST_F(MotionBases, AUserUnlinkingAnotherBeforeItsTurnIsNotSentTo)
{
    TestMotion* clip = NewTestObject<TestMotion>();
    std::vector<TestController*> controllers;
    for (int i = 0; i < 4; ++i)
    {
        TestController* c = NewTestObject<TestController>();
        c->clips = {clip->GetInstanceID()};
        c->RegisterClipDependencies();
        controllers.push_back(c);
    }
    // Controller 3 is first in the walk and cuts controller 1 loose before its turn. The expected
    // order is therefore 3, 2, 0, and three users stay linked.
    controllers[3]->dropOnMessage = controllers[1];
    ObjectLinkList& users = clip->GetUsers();
    users.SendMessage(kOnDidModifyMotion);
    const std::vector<int32_t> expected = {controllers[3]->GetInstanceID(), controllers[2]->GetInstanceID(),
                                           controllers[0]->GetInstanceID()};
    EXPECT_EQ(g_Received, expected);
    EXPECT_EQ(users.Size(), 3u);
    EXPECT_FALSE(users.HasUser(controllers[1]));

    // After the walk the list is whole again: a second send reaches the three.
    g_Received.clear();
    users.SendMessage(kOnDidModifyMotion);
    EXPECT_EQ(g_Received.size(), 3u);
}

TEST(UserList, NodeLinksAreDroppedFromEitherSide)
{
    UserList list(nullptr);
    {
        // The inner scope ends the lives of a and b while list still exists, which the size check
        // after it relies on.
        UserListNode a(nullptr), b(nullptr);
        list.AddUser(a);
        list.AddUser(b);
        EXPECT_TRUE(a.IsConnected());
        EXPECT_EQ(list.Size(), 2u);
        a.Clear();
        EXPECT_EQ(list.Size(), 1u);
        list.AddUser(b); // re-joining replaces the old link
        EXPECT_EQ(list.Size(), 1u);
    }
    EXPECT_EQ(list.Size(), 0u); // destroyed nodes unlink
    UserListNode c(nullptr);
    list.AddUser(c);
    // Clearing from the list side has to reset the node too, or c would still count itself as part
    // of the list.
    list.Clear();
    EXPECT_FALSE(c.IsConnected());
}
