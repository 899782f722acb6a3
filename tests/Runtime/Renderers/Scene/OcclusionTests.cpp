// Occlusion: the module over our kit (tomes, gate states, combining
// visibility), the data, settings and portal objects, and the renderer
// scene's static part culled behind closed and open portals.

#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/OcclusionCulling.h"
#include "Runtime/Renderers/UmbraModule.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "platform/occlusion/OcclusionKit.h"
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using occlusion_kit::Box;
using occlusion_kit::TomeBuilder;

// This text is compared in full with the captured log in LoadingTomes, so it has to change
// together with the message the module logs.
const char kDeprecated[] = "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";

// Both rooms reach from -10 to 10 in y and z and differ only in x, so cells built with a common x
// value meet in a full face.
Box MakeBox(float x0, float x1)
{
    return Box{{x0, -10, -10}, {x1, 10, 10}};
}

// Two rooms along x, [0, 10] and [10, 20], joined by one portal (user id
// `portalUser`); one static object per room, user ids 0 and 1.
std::vector<uint8_t> TwoRooms(uint32_t portalUser = 2, uint32_t version = occlusion_kit::kTomeVersion)
{
    // The builder is static and therefore shared by every call. The assignment below resets it, so
    // a portal id, version or count from an earlier call can't leak into the next tome. Calls must
    // not overlap.
    static TomeBuilder b;
    b = TomeBuilder();
    b.version = version;
    b.cells[0] = MakeBox(0, 10);
    b.cells[1] = MakeBox(10, 20);
    b.cellCount = 2;
    // Array slot and user id are the same number here. User id 1 is the object at x 14 to 16,
    // inside the second cell, and the culling tests rely on that pairing when they list static
    // renderers in order.
    b.objects[0] = {0, Box{{4, -1, -1}, {6, 1, 1}}};
    b.objects[1] = {1, Box{{14, -1, -1}, {16, 1, 1}}};
    b.objectCount = 2;
    // The door's box straddles the shared face at x = 10, from 9.5 to 10.5, and names cells 0 and
    // 1 as the two sides it joins.
    b.portals[0] = {portalUser, 0, 1, Box{{9.5f, -1, -1}, {10.5f, 1, 1}}};
    b.portalCount = 1;
    b.items[0] = Box{{15, 0, 0}, {15.5f, 1, 1}};
    b.itemCount = 1;
    // The size is asked for only once all arrays and counts are filled in, because it fixes how
    // many bytes Write gets to work with.
    std::vector<uint8_t> bytes(b.Size());
    b.Write(bytes.data(), bytes.size());
    return bytes;
}

// Stands in for settings saved in the old layout, where the bytes sat inside the settings object.
// The type string is that of the current class, so the stream and type tree made from it can be
// read into a real OcclusionCullingSettings.
struct OldSettings
{
    dynamic_array<uint8_t> pvs{kMemTempAlloc};
    static const char* GetTypeString() { return "OcclusionCullingSettings"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(pvs, "m_PVSData");
    }
};

// The scene tests share these helpers: MakePortal builds a door, MakeSettings ties renderers and
// door to the two-room tome and installs the result as manager, and VisibleStatics culls and
// reports what is left of the static part.
class OcclusionTest : public RendererSceneTest
{
protected:
    IUmbra& Umbra() { return *GetIUmbra(); }

    // Data of one scene holding both rooms' renderers and the portal, and
    // the settings naming it in slot 24.
    OcclusionCullingSettings* MakeSettings(const std::vector<MeshRenderer*>& statics, OcclusionPortal* portal)
    {
        std::vector<uint8_t> bytes = TwoRooms();
        OcclusionCullingData* data = NewTestObject<OcclusionCullingData>();
        data->SetBytes(bytes.data(), bytes.size());
        OcclusionScene scene;
        // These counts match the tome: two objects and one portal. The start indices stay at their
        // defaults, and the last test breaks the renderer range on purpose.
        scene.sizeRenderers = 2;
        scene.sizePortals = 1;
        // The same value goes into the settings' m_SceneGUID below. The two must agree, as a
        // scene's entry in the data is found by its GUID.
        scene.scene.value.data[0] = 77;
        data->GetScenes().push_back(scene);
        OcclusionCullingSettings* settings = NewTestObject<OcclusionCullingSettings>();
        settings->m_SceneGUID.data[0] = 77;
        settings->m_OcclusionCullingData = PPtr<OcclusionCullingData>(data->GetInstanceID());
        // A null renderer still takes an entry, with instance id 0, so the ones after it keep the
        // position that corresponds to their user id in the tome. {near, nullptr} gives two
        // entries.
        for (MeshRenderer* r : statics)
            settings->m_StaticRenderers.push_back(PPtr<Renderer>(r != nullptr ? r->GetInstanceID() : 0));
        // With no portal the list stays empty, although the scene entry still counts one.
        if (portal != nullptr)
            settings->m_Portals.push_back(PPtr<OcclusionPortal>(portal->GetInstanceID()));
        SetManagerInSlot(kManagerOcclusionCullingSettings, settings);
        settings->AfterLoad(0);
        return settings;
    }

    // The portal is attached to a game object because IsOpen depends on that object being active
    // as well as on the portal's own flag.
    OcclusionPortal* MakePortal(bool open)
    {
        GameObject* go = MakeTestGameObject("Door");
        OcclusionPortal* portal = NewTestObject<OcclusionPortal>();
        go->AddComponentInternal(portal);
        portal->SetOpen(open);
        return portal;
    }

    // Visible entries are node indices, not renderers, so they are resolved through the scene
    // while the results are still alive. Dynamic renderers never show up here, and the order is
    // that of the visible list.
    std::vector<BaseRenderer*> VisibleStatics(const FakeCullingCamera& camera)
    {
        CullResults results;
        camera.Cull(results);
        std::vector<BaseRenderer*> out;
        const IndexList& list = results.output.visible[kCullStaticRenderers];
        for (int i = 0; i < list.count; ++i)
            out.push_back(Scene().GetNode(list.indices[i]).renderer);
        return out;
    }
};
} // namespace

TEST_F(OcclusionTest, LoadingTomes)
{
    LogCapture log;
    EXPECT_EQ(Umbra().LoadTome(nullptr, 10), nullptr);
    std::vector<uint8_t> bytes = TwoRooms();
    EXPECT_EQ(Umbra().LoadTome(bytes.data(), 0), nullptr);
    // Null bytes and a zero size are refused silently. This is checked before the old version is
    // loaded, since that load does log.
    EXPECT_TRUE(log.Entries().empty());
    std::vector<uint8_t> old = TwoRooms(2, occlusion_kit::kDeprecatedTomeVersion);
    EXPECT_EQ(Umbra().LoadTome(old.data(), old.size()), nullptr);
    EXPECT_EQ(log.Count(kDeprecated), 1u);
    UmbraTome* tome = Umbra().LoadTome(bytes.data(), bytes.size());
    ASSERT_NE(tome, nullptr);
    EXPECT_EQ(Umbra().GetStaticObjectCount(tome), 2);
    EXPECT_EQ(Umbra().GetStaticObjectUserID(tome, 1), 1u);
    EXPECT_EQ(Umbra().GetTomeSize(tome), int32_t(bytes.size()));
    Umbra().UnloadTome(tome);
}

TEST_F(OcclusionTest, PortalStateIndexIsChecked)
{
    std::vector<uint8_t> bytes = TwoRooms();
    UmbraTome* tome = Umbra().LoadTome(bytes.data(), bytes.size());
    // One byte per portal, nonzero for open. The tome has one portal, so index 0 is the only valid
    // one; index 1 must log and leave the byte at 1.
    uint8_t gates[1] = {1};
    LogCapture log;
    Umbra().SetPortalState(tome, gates, 1, false);
    EXPECT_EQ(log.Count("Invalid portal index"), 1u);
    EXPECT_EQ(gates[0], 1);
    Umbra().SetPortalState(tome, gates, 0, false);
    EXPECT_EQ(gates[0], 0);
    Umbra().UnloadTome(tome);
}

TEST_F(OcclusionTest, CombiningKeepsEachObjectOnceFirstResultFirst)
{
    std::vector<uint8_t> bytes = TwoRooms();
    UmbraTome* tome = Umbra().LoadTome(bytes.data(), bytes.size());
    UmbraVisibility* a = Umbra().CreateVisibility(tome, nullptr, kMemTempJobAlloc);
    UmbraVisibility* b = Umbra().CreateVisibility(tome, nullptr, kMemTempJobAlloc);
    UmbraVisibility* combined = Umbra().CreateVisibility(tome, nullptr, kMemTempJobAlloc);
    // The lists are filled by hand instead of by a query, so the outcome depends on the combining
    // alone.
    a->objects.indices[0] = 1;
    a->objects.count = 1;
    b->objects.indices[0] = 0;
    b->objects.indices[1] = 1;
    b->objects.count = 2;
    UmbraVisibility* one[1] = {a};
    Umbra().CombineVisibility(*combined, tome, one, 1);
    EXPECT_EQ(combined->objects.count, 1);
    UmbraVisibility* two[2] = {a, b};
    // The first list gives 1. The second gives 0, then 1 again, which is skipped as already
    // present. The result is 1, 0: order of first appearance, not sorted by index.
    Umbra().CombineVisibility(*combined, tome, two, 2);
    ASSERT_EQ(combined->objects.count, 2);
    EXPECT_EQ(combined->objects.indices[0], 1);
    EXPECT_EQ(combined->objects.indices[1], 0);
    // The visibilities were created against the tome, so they are destroyed before it is unloaded.
    for (UmbraVisibility* v : {a, b, combined})
        Umbra().DestroyVisibility(v, true, kMemTempJobAlloc);
    Umbra().UnloadTome(tome);
}

TEST_F(OcclusionTest, CullingObjectsKeepsFlaggedSurvivorsFirst)
{
    std::vector<uint8_t> bytes = TwoRooms();
    UmbraTome* tome = Umbra().LoadTome(bytes.data(), bytes.size());
    UmbraVisibility* v = Umbra().CreateVisibility(tome, nullptr, kMemTempJobAlloc);
    SceneCullingParameters p;
    // x = 5 lies in the first room, so the query has a cell to start from, and the single gate of
    // 0 closes the only way to the second.
    p.position = Vector3f(5, 0, 0);
    uint8_t gates[1] = {0};
    p.gateStates = gates;
    // False is the result of a query that worked: the list is filled and holds the near room's
    // object.
    EXPECT_FALSE(Umbra().QueryPortalVisibility(*v, p, 0));
    EXPECT_EQ(v->objects.count, 1); // the far room is behind the closed door
    // Spheres: near unflagged, far (hidden), near flagged, outside every room.
    float spheres[16] = {3, 0, 0, 1, 15, 0, 0, 1, 6, 0, 0, 1, 50, 0, 0, 1};
    // Each sphere is x, y, z and radius, and the flag at the same index belongs to it. Spheres 1
    // and 2 carry 0x80, the bit passed as the mask below.
    uint8_t flags[4] = {0, 0x80, 0x80, 0};
    int storage[4] = {0, 1, 2, 3};
    IndexList list{storage, 4, 4};
    // The index list is compacted in place. Sphere 1 at x = 15 is dropped, flagged sphere 2 moves
    // to the front, then 0 and 3 follow in their old order. Sphere 3 at x = 50 lies in no room and
    // is kept, not culled.
    Umbra().CullObjects(v, spheres, flags, 0x80, list);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(storage[0], 2);
    EXPECT_EQ(storage[1], 0);
    EXPECT_EQ(storage[2], 3);
    // Hidden sphere 1 starts out marked, so the two calls differ on it: with the last argument
    // false its bit stays, with true it is removed.
    uint8_t marks[4] = {0, 0x80, 0, 0};
    Umbra().MarkVisible(spheres, *v->buffer, 0, 4, marks, 0x80, false);
    EXPECT_EQ(marks[1], 0x80); // clear off never clears
    Umbra().MarkVisible(spheres, *v->buffer, 0, 4, marks, 0x80, true);
    EXPECT_EQ(marks[1], 0);
    EXPECT_EQ(marks[0], 0x80);
    Umbra().DestroyVisibility(v, true, kMemTempJobAlloc);
    Umbra().UnloadTome(tome);
}

TEST_F(OcclusionTest, DataCountsItsScenesAndFindsThemByGUID)
{
    OcclusionCullingData* data = NewTestObject<OcclusionCullingData>();
    // The ranges follow each other: the first scene has renderers 0 to 9, the second 10 to 14,
    // which makes 15. The GUIDs differ only in data[3], so a lookup has to compare that word too.
    OcclusionScene first, second;
    first.sizeRenderers = 10;
    first.scene.value.data[3] = 1;
    second.indexRenderers = 10;
    second.sizeRenderers = 5;
    second.scene.value.data[3] = 2;
    data->GetScenes().push_back(first);
    data->GetScenes().push_back(second);
    EXPECT_EQ(data->GetStaticRendererCount(), 15);
    GUID g;
    g.data[3] = 2;
    ASSERT_NE(data->FindScene(g), nullptr);
    EXPECT_EQ(data->FindScene(g)->indexRenderers, 10);
    g.data[3] = 3;
    EXPECT_EQ(data->FindScene(g), nullptr);

    // The bytes travel through every reader; empty bytes drop the old data.
    std::vector<uint8_t> bytes = TwoRooms();
    data->SetBytes(bytes.data(), bytes.size());
    // The check runs on the copy made by each reader. A tome with two objects shows that the bytes
    // arrived whole and were loaded again, and the count of 15 that the scene ranges did too.
    ExpectObjectRoundTrips<OcclusionCullingData>(*data, [](OcclusionCullingData& copy, RoundTripReader)
    {
        ASSERT_NE(copy.GetTome(), nullptr);
        EXPECT_EQ(GetIUmbra()->GetStaticObjectCount(copy.GetTome()), 2);
        EXPECT_EQ(copy.GetStaticRendererCount(), 15);
    });
    data->SetBytes(nullptr, 0);
    EXPECT_EQ(data->GetTome(), nullptr);
}

TEST_F(OcclusionTest, OldSettingsWithEmbeddedBytesAskForARebake)
{
    // With 0 bytes there was nothing baked, so no message is due; with 3 bytes exactly one is.
    // Neither case leaves usable data.
    for (size_t n : {size_t(0), size_t(3)})
    {
        OldSettings old;
        old.pvs.resize_initialized(n, 7);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(old, "OcclusionCullingSettings");
        // The writer is cached, so its writing has to be completed before the byte array is read
        // back.
        writer.GetCachedWriter().CompleteWriting();
        TypeTree tree;
        // The tree describes the old layout. The converting reader uses it to find m_PVSData in a
        // stream that does not match the current class.
        BuildTypeTreeOf(old, "OcclusionCullingSettings", tree, 0);
        OcclusionCullingSettings* settings = NewTestObject<OcclusionCullingSettings>();
        LogCapture log;
        MemoryCacheReader source(bytes);
        ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
        settings->VirtualRedirectTransfer(transfer);
        EXPECT_EQ(log.Count("Occlusion culling data is out of date. Please rebake"), n > 0 ? 1u : 0u);
        EXPECT_FALSE(settings->HasData());
        DestroySingleObject(settings);
    }
}

TEST_F(OcclusionTest, PortalOnAnInactiveObjectCountsAsOpen)
{
    OcclusionPortal* portal = MakePortal(false);
    EXPECT_FALSE(portal->IsOpen());
    portal->GetGameObject().Deactivate();
    // The portal's own flag is still closed; being on an inactive object overrides it, so a
    // switched-off door can't hide anything.
    EXPECT_TRUE(portal->IsOpen());
    OcclusionArea* area = NewTestObject<OcclusionArea>();
    area->Reset();
    EXPECT_TRUE(area->m_IsViewVolume);
    EXPECT_EQ(area->m_Size, Vector3f(1, 1, 1));
}

TEST_F(OcclusionTest, StaticPartFollowsTheDataAndPortalsGateVisibility)
{
    MeshRenderer* near = RendererOf(MakeRendererObject("Near", Vector3f(5, 0, 0)));
    MeshRenderer* far = RendererOf(MakeRendererObject("Far", Vector3f(15, 0, 0)));
    // This one stands where the far renderer does but is left out of the settings, so it becomes
    // dynamic and gets handle 2, after the two static ones.
    MeshRenderer* moving = RendererOf(MakeRendererObject("Moving", Vector3f(15, 0, 0)));
    OcclusionPortal* door = MakePortal(false);
    // The order of this list decides the static handles and must follow the tome's user ids: near
    // is 0, far is 1.
    OcclusionCullingSettings* settings = MakeSettings({near, far}, door);
    FakeCullingCamera camera;
    camera.position = Vector3f(2, 0, 0);
    // The cull comes before the handle checks because the static part is laid out on the way to
    // it.
    std::vector<BaseRenderer*> visible = VisibleStatics(camera);
    ASSERT_EQ(Scene().GetStaticCount(), 2);
    EXPECT_EQ(near->GetSceneHandle(), 0);
    EXPECT_EQ(far->GetSceneHandle(), 1);
    EXPECT_EQ(moving->GetSceneHandle(), 2);
    EXPECT_EQ(door->GetPortalIndex(), 0);
    // The far room is hidden behind the closed door.
    EXPECT_EQ(visible, (std::vector<BaseRenderer*>{near}));
    // The new gate state reaches the next cull without another AfterLoad.
    door->SetOpen(true);
    visible = VisibleStatics(camera);
    EXPECT_EQ(visible, (std::vector<BaseRenderer*>{near, far}));
    // A camera outside every cell culls without occlusion.
    door->SetOpen(false);
    camera.position = Vector3f(-50, 0, 0);
    EXPECT_EQ(VisibleStatics(camera).size(), 2u);

    // Unloading the settings makes every renderer dynamic again.
    SetManagerInSlot(kManagerOcclusionCullingSettings, nullptr);
    // The manager slot is emptied first, so it never refers to a destroyed object.
    DestroySingleObject(settings);
    FakeCullingCamera again;
    CullFrame(again);
    EXPECT_EQ(Scene().GetStaticCount(), 0);
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(door->GetPortalIndex(), -1);
}

TEST_F(OcclusionTest, QueryJobsFeedTheStaticListAndTurnOcclusionOffWhenTheCameraIsOutside)
{
    MeshRenderer* near = RendererOf(MakeRendererObject("Near", Vector3f(5, 0, 0)));
    MeshRenderer* far = RendererOf(MakeRendererObject("Far", Vector3f(15, 0, 0)));
    MakeSettings({near, far}, MakePortal(false));
    FakeCullingCamera camera;
    camera.position = Vector3f(2, 0, 0);
    CullFrame(camera); // lays out the static part
    for (float x : {2.0f, -50.0f})
    {
        camera.position = Vector3f(x, 0, 0);
        CullResults results;
        // These steps are done by hand because the test schedules the jobs itself: pending
        // renderers go in first, then the scene is prepared, and only then are the camera's
        // parameters set up.
        Renderer::ProcessPendingRenderers(false);
        Scene().PrepareForCamera();
        camera.SetUpParameters(results);
        // This holds even for the camera at x = -50. Setting up does not find out that it is
        // outside; only the query does.
        ASSERT_TRUE(results.output.useOcclusion);
        UmbraVisibility* query = Umbra().CreateVisibility(results.parameters.umbraTome, nullptr, kMemTempJobAlloc);
        // The query object has to be in the output before the job that fills it is scheduled.
        results.output.occlusionQuery = query;
        JobFence queried;
        Scene().ScheduleOcclusionQuery(queried, results.parameters, results.output);
        // Culling depends on the query's fence, so it reads the visibility and the occlusion
        // switch only after the query has finished.
        Scene().ScheduleCulling(results.cullingFence, queried, results.parameters, results.output);
        SyncJobFence(results.cullingFence);
        const IndexList& list = results.output.visible[kCullStaticRenderers];
        if (x > 0)
        {
            EXPECT_TRUE(results.output.useOcclusion);
            ASSERT_EQ(list.count, 1);
            EXPECT_EQ(list.indices[0], near->GetSceneHandle());
        }
        else
        {
            // The failed query turns occlusion off for this cull: the frustum decides.
            EXPECT_FALSE(results.output.useOcclusion);
            EXPECT_EQ(list.count, 2);
        }
        // The test owns the query object and frees it only after the sync above, when no job can
        // still be using it.
        Umbra().DestroyVisibility(query, true, kMemTempJobAlloc);
    }
}

TEST_F(OcclusionTest, MissingStaticRenderersGetPlaceholdersAndBadRangesAreIgnored)
{
    MeshRenderer* near = RendererOf(MakeRendererObject("Near", Vector3f(5, 0, 0)));
    OcclusionCullingSettings* settings = MakeSettings({near, nullptr}, nullptr);
    FakeCullingCamera camera;
    camera.position = Vector3f(2, 0, 0);
    CullFrame(camera);
    ASSERT_EQ(Scene().GetStaticCount(), 2);
    // The missing renderer's node is kept with a null renderer, so later static indices don't
    // shift. It counts as static and as a node, so code that walks nodes must expect null.
    EXPECT_EQ(Scene().GetNode(1).renderer, nullptr);
    EXPECT_EQ(Scene().GetNodeCount(), 2);

    // A range past the id table from a broken file lays nothing.
    settings->GetData()->GetScenes()[0].indexRenderers = 1000;
    // AfterLoad makes the settings take up the changed range; the next cull then lays out the
    // scene anew.
    settings->AfterLoad(0);
    CullFrame(camera);
    EXPECT_EQ(Scene().GetStaticCount(), 2);
    EXPECT_EQ(Scene().GetNode(0).renderer, nullptr);
    EXPECT_EQ(Scene().GetNode(1).renderer, nullptr);
    // Both static slots are now placeholders, and the near renderer is treated as dynamic: it
    // moves from index 0 to 2, the first one after the static part.
    EXPECT_EQ(near->GetSceneHandle(), 2);
}
