// The terrain data asset: its registration and stored form, its users and
// their notifications around load and destruction, and the shutdown path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// What happened, in order, across listeners and colliders.
std::vector<std::string> g_Events;

// The listening end of the notifications: a component whose class is registered with the change
// message, so a notified game object that carries one adds an entry to g_Events.
class TerrainListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(TerrainListener)
public:
    explicit TerrainListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Zazav::Component(label, mode)
    {
    }
    // A texture whose life is checked when 256 arrives.
    int32_t watchedTexture = 0;
};

// Writes one entry made of the game object's name and the flags, "A 5" for flags 5 sent to user A.
// The static cast relies on AddCallbacks registering this function for TerrainListener alone.
void OnTerrainChanged(Object* receiver, int, MessageData& data)
{
    TerrainListener* listener = static_cast<TerrainListener*>(receiver);
    std::string event = std::string(listener->GetGameObject().GetName()) + " " + std::to_string(int(data.data));
    // The texture is looked up by instance ID instead of through a pointer, so the check still
    // works after the texture has been destroyed. An ID of 0 means nothing is watched and the
    // entry stays short.
    if (listener->watchedTexture != 0)
        event += DereferenceInstanceID(listener->watchedTexture) != nullptr ? " texture alive" : " texture gone";
    g_Events.push_back(event);
}

void AddCallbacks(MessageHandler& handler)
{
    // The callback is bound to the listener's type and to an int payload, which is where the flags
    // travel. SetUp passes this function to FinishTestObjectWorld, after the listener class has
    // been registered.
    handler.RegisterMessageCallback(TypeOf<TerrainListener>(), kOnTerrainChanged, &OnTerrainChanged, TypeOf<int>());
}

// Records into the same list as the listeners, so a test can compare the order of collider
// rebuilds and messages directly.
class RecordingCollider : public HeightmapUser
{
public:
    void RebuildShape(Heightmap&) override { g_Events.push_back("collider rebuilt"); }
};

class TerrainDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The list is a global and outlives a test, so entries left by an earlier one would break
        // the exact comparisons.
        g_Events.clear();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        TerrainData::RegisterClass();
        RegisterObjectClass<TerrainListener, Zazav::Component>("TerrainListener", "", 4313, false);
        FinishTestObjectWorld(&AddCallbacks);
    }
    void TearDown() override
    {
        // The users' hierarchies go before the terrain data, so no listener is left to add entries
        // during the cleanup below.
        DestroyRootHierarchies();
        // First: each destroys the base maps it built, which the sweep would meet again.
        TerrainData::DestroyAll();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // Builds a game object with a listener and registers it with the data. The user is the
    // object's instance ID, not the listener's and not a pointer, so the data can hold an ID that
    // no longer resolves.
    GameObject* MakeUser(const char* name, TerrainData& data)
    {
        TerrainListener* listener = NewTestObject<TerrainListener>();
        GameObject* go = MakeTestGameObject(name, nullptr, listener);
        data.AddUser(go->GetInstanceID());
        return go;
    }
};
} // namespace

TEST_F(TerrainDataTest, RegisteredAs156AndStoredFormRoundTrips)
{
    EXPECT_EQ(GetPersistentIDByClassName("TerrainData"), 156);
    TerrainData* data = NewTestObject<TerrainData>();
    // Heightmap, splats, details and trees each receive a value that is checked after the round
    // trip, so losing one part fails its own expectation.
    data->GetHeightmap().Resize(0);
    data->GetHeightmap().SetSample(4, 4, 1000);
    data->GetHeightmap().m_Scale = Vector3f(2, 50, 2);
    data->GetSplatDatabase().m_Splats.resize(1);
    data->GetDetailDatabase().m_PatchSamples = 4;
    data->GetTreeDatabase().m_TreePrototypes.resize(2);
    data->GetTreeDatabase().m_TreeInstances.resize(1);
    // Index 1 is the last valid one for the two prototypes above, so the tree refers to an
    // existing prototype.
    data->GetTreeDatabase().m_TreeInstances[0].index = 1;
    TypeTree tree;
    BuildTypeTree(*data, tree, 0);
    ExpectObjectRoundTrips<TerrainData>(*data,
                                        [](TerrainData& copy, RoundTripReader)
                                        {
                                            EXPECT_EQ(copy.GetHeightmap().GetSample(4, 4), 1000);
                                            EXPECT_EQ(copy.GetHeightmap().m_Scale.y, 50.0f);
                                            EXPECT_EQ(copy.GetSplatDatabase().m_Splats.size(), 1u);
                                            EXPECT_EQ(copy.GetDetailDatabase().m_PatchSamples, 4);
                                            EXPECT_EQ(copy.GetTreeDatabase().m_TreeInstances.at(0).index, 1);
                                        });
}

TEST_F(TerrainDataTest, UsersSortedAndNotifiedInAscendingOrder)
{
    TerrainData* data = NewTestObject<TerrainData>();
    GameObject* a = MakeUser("A", *data);
    GameObject* b = MakeUser("B", *data);
    // Registration order does not matter; a second insert keeps one entry.
    data->RemoveUser(a->GetInstanceID());
    data->RemoveUser(b->GetInstanceID());
    // B goes in before A, and A twice, so neither the insertion order nor the number of calls can
    // produce the expected list by accident.
    data->AddUser(b->GetInstanceID());
    data->AddUser(a->GetInstanceID());
    data->AddUser(a->GetInstanceID());
    data->AddUser(12345678); // resolves to nothing: skipped
    // Three entries are A, B and the unresolvable 12345678: an ID is kept in the list even when no
    // object answers to it, and is passed over when the users are notified.
    ASSERT_EQ(data->GetUsers().size(), 3u);
    EXPECT_LT(data->GetUsers()[0], data->GetUsers()[1]);
    data->NotifyUsers(5);
    // The test does not assume that instance IDs grow with creation. It compares the two real IDs
    // and builds the expected order from the result.
    const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
    EXPECT_EQ(g_Events, (std::vector<std::string>{aFirst ? "A 5" : "B 5", aFirst ? "B 5" : "A 5"}));

    // Each user's terrain hears first, then the object's components.
    g_Events.clear();
    // The handler is shared beyond this data object, so the previous one is kept and put back
    // after the call; otherwise later tests would record "terrain" entries too.
    const TerrainDataChangedHandler previous = SetTerrainDataChangedHandler(
        [](GameObject& go, int flags) { g_Events.push_back(std::string("terrain ") + go.GetName() + " " + std::to_string(flags)); });
    data->NotifyUsers(1);
    SetTerrainDataChangedHandler(previous);
    const char* first = aFirst ? "A" : "B";
    const char* second = aFirst ? "B" : "A";
    // The order is interleaved per user: terrain A, components of A, terrain B, components of B
    // when A has the lower ID. Two separate passes over the users would fail here.
    EXPECT_EQ(g_Events, (std::vector<std::string>{std::string("terrain ") + first + " 1", std::string(first) + " 1",
                                                  std::string("terrain ") + second + " 1", std::string(second) + " 1"}));
}

TEST_F(TerrainDataTest, AfterLoadNotifiesTwiceBeforeCollidersRebuild)
{
    TerrainData* data = NewTestObject<TerrainData>();
    data->GetHeightmap().Resize(0);
    RecordingCollider collider;
    data->GetHeightmap().AddUser(collider);
    MakeUser("T", *data);
    data->CheckConsistency();
    data->AfterLoad(0);
    // The list is not cleared after CheckConsistency, so these three entries cover both calls
    // together. The collider comes last, once both messages with flags 8 have gone out.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"T 8", "T 8", "collider rebuilt"}));
    // The collider is a local variable. It has to leave the heightmap's users before the scope
    // ends, or a pointer to a dead object would stay behind.
    Heightmap::RemoveUser(collider);
}

TEST_F(TerrainDataTest, DestructionNotifiesBeforeTexturesGoAndDestroyAllNotifiesNobody)
{
    for (bool destroyAll : {false, true})
    {
        SCOPED_TRACE(destroyAll);
        g_Events.clear();
        TerrainData* data = NewTestObject<TerrainData>();
        Texture2D* baseMap = NewTestObject<Texture2D>();
        Texture2D* atlas = NewTestObject<Texture2D>();
        // The IDs are taken while the textures exist, because the pointers must not be used once
        // the data has been destroyed.
        const int32_t baseID = baseMap->GetInstanceID(), atlasID = atlas->GetInstanceID();
        data->GetSplatDatabase().m_BaseMap = baseMap;
        data->GetDetailDatabase().m_AtlasTexture = atlas;
        GameObject* user = MakeUser("T", *data);
        // With the base map watched, the entry itself tells whether the texture still existed when
        // the message arrived, which a check after the destruction could not show.
        user->QueryComponent<TerrainListener>()->watchedTexture = baseID;
        if (destroyAll)
            GetGlobalCallbacks().engineCleanupBegin.Invoke(); // the class's shutdown entry
        else
            DestroySingleObject(data);
        // Single destruction sends flags 256 once, with the texture still alive. The shutdown path
        // leaves the list empty although the user is still registered.
        EXPECT_EQ(g_Events, destroyAll ? std::vector<std::string>{} : std::vector<std::string>{"T 256 texture alive"});
        // Either way the run-time textures are freed with the data.
        EXPECT_EQ(DereferenceInstanceID(baseID), nullptr);
        EXPECT_EQ(DereferenceInstanceID(atlasID), nullptr);
    }
}
