/*
 * Exercises projectors from their settings to the draw calls they cause. The tests cover value
 * clamping, the stored form including former field names, ordering in the render manager, the
 * projection matrices, the nodes added during culling, and drawing over receivers. The fixture
 * builds shaders, materials, cubes and projectors on top of the camera fixture. Draws are observed
 * in two ways: a draw function that logs submesh indices, and a device callback that samples the
 * matrices at each draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
const int kProjectorMatrix = 11; // "zazav_Projector" in the device's built-ins

// Shared through a function-level static because a node's draw function is a plain function
// pointer and cannot capture a local list. It keeps its content between draws, so a test clears it
// before each one it checks.
std::vector<int>& DrawnSubsets()
{
    static std::vector<int> subsets;
    return subsets;
}

// Stands in for a mesh draw: it has the signature a node's drawFunction expects and logs only
// which submesh was asked for.
void RecordSubset(const RenderNode&, const ChannelAssigns&, int subset)
{
    DrawnSubsets().push_back(subset);
}

// Applies the matrix with the perspective divide, so results can be compared directly as texture
// coordinates. A point that cannot be divided fails the test here.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    EXPECT_TRUE(m.PerspectiveMultiplyPoint3(p, out));
    return out;
}

class ProjectorTest : public CameraTest
{
protected:
    // Loads a one-pass shader from its serialized form. The runtime shader is checked because a
    // test later dereferences it to set a flag.
    Shader* MakeShader(const char* name)
    {
        SerializedShader parsed = GlslOnePassShader(name);
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShader(name, parsed, {{GlslColorText("_Color"), {}, ""}}), 0);
        shader->AfterLoad(0);
        EXPECT_NE(shader->GetRuntimeShader(), nullptr);
        return shader;
    }

    // A negative queue leaves the material on its shader's own queue; zero or more overrides it.
    // The materials made here share one shader, so a test that needs a different shader has to
    // build its own.
    Material* MakeMaterial(int queue = -1)
    {
        if (m_Shader == nullptr)
            m_Shader = MakeShader("Test/Projected");
        Material* material = Material::CreateMaterial(m_Shader, 0);
        if (queue >= 0)
            material->SetCustomRenderQueue(queue);
        return material;
    }

    // An enabled projector at `position` looking down +z.
    Projector* MakeProjector(const Vector3f& position, Material* material, float fieldOfView = 10.0f)
    {
        Projector* projector = NewTestObject<Projector>();
        projector->Reset();
        // The material is set before the GameObject is made below. The manager takes its sorting
        // key when the projector is enabled, so a material assigned later would not count towards
        // the order.
        projector->SetMaterial(material);
        projector->SetNearClipPlane(1);
        projector->SetFarClipPlane(20);
        projector->SetFieldOfView(fieldOfView);
        GameObject* go = MakeTestGameObject("Projector", nullptr, projector);
        go->GetTransform()->SetPosition(position);
        return projector;
    }

    GameObject* MakeShadedCube(const char* name, const Vector3f& position, int queue = -1)
    {
        GameObject* cube = MakeCube(name, position);
        cube->QueryComponent<MeshRenderer>()->SetMaterial(MakeMaterial(queue)->GetInstanceID(), 0);
        return cube;
    }

    // Created by the first MakeMaterial call and reused for the rest of the test.
    Shader* m_Shader = nullptr;
};

// The table fixes these rules: a perspective near plane is at least 0.01, near and far stay at
// least 0.01 apart, and a zero or tiny field of view or aspect ratio becomes 1e-8 in size with its
// sign kept.
TEST_F(ProjectorTest, ConsistencyKeepsTheFrustumOpenAndTheLensNonZero)
{
    struct Case
    {
        bool orthographic;
        float nearIn, farIn, fovIn;
        float nearOut, farOut, fovOut;
    };
    // In the first row near rises from 0 to 0.01 and far then moves to 0.01 + 0.01 = 0.02, so near
    // has to be settled first. In the fourth row far lies 0.005 below near; an orthographic range
    // may run backwards, so far is pushed out on its own side to 5 - 0.01 = 4.99.
    const Case cases[] = {
        {false, 0.0f, 0.0f, 60.0f, 0.01f, 0.02f, 60.0f},   // perspective near 0
        {false, 2.0f, 1.0f, 0.0f, 2.0f, 2.01f, 1e-8f},     // far behind near, zero lens
        {true, 5.0f, 5.0f, -1e-9f, 5.0f, 5.01f, -1e-8f},   // orthographic, empty range
        {true, 5.0f, 4.995f, 60.0f, 5.0f, 4.99f, 60.0f},   // orthographic, reversed
        {true, -3.0f, 7.0f, 60.0f, -3.0f, 7.0f, 60.0f},    // orthographic may start behind
    };
    for (const Case& c : cases)
    {
        Projector* p = NewTestObject<Projector>();
        p->Reset();
        p->SetOrthographic(c.orthographic);
        p->SetNearClipPlane(c.nearIn);
        p->SetFarClipPlane(c.farIn);
        p->SetFieldOfView(c.fovIn);
        p->SetAspectRatio(0.0f);
        p->CheckConsistency();
        EXPECT_FLOAT_EQ(p->GetNearClipPlane(), c.nearOut) << c.nearIn << " " << c.farIn;
        // Far can be the result of adding to or subtracting from near, so it gets an absolute
        // tolerance in place of the tighter float comparison.
        EXPECT_NEAR(p->GetFarClipPlane(), c.farOut, 1e-5f) << c.nearIn << " " << c.farIn;
        EXPECT_FLOAT_EQ(p->GetFieldOfView(), c.fovOut);
        EXPECT_FLOAT_EQ(p->GetAspectRatio(), 1e-8f);
    }
}

// A projector of an older version, with the orthographic fields' former names.
struct OldProjectorData
{
    float nearPlane = 2, farPlane = 30;
    bool orthographic = true;
    float size = 7;
    // Reports the current class's type name, so the renames registered for that type apply to this
    // data too.
    static const char* GetTypeString() { return "Projector"; }
    // One template serves both the writer and the type tree builder, which keeps the old bytes and
    // the tree describing them in agreement.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nearPlane, "m_NearClipPlane");
        transfer.Transfer(farPlane, "m_FarClipPlane");
        transfer.Transfer(orthographic, "m_IsOrthoGraphic");
        // Two floats and the bool end at byte 9; the padding puts the size field at byte 12.
        transfer.Align();
        transfer.Transfer(size, "m_OrthoGraphicSize");
    }
};

// Covers two ways of reading: current bytes straight into a new object, and older bytes matched by
// name through their own type tree.
TEST_F(ProjectorTest, StoredFormRoundTripsAndReadsFormerNames)
{
    Projector* p = MakeProjector(Vector3f(0, 0, 0), MakeMaterial());
    p->SetOrthographic(true);
    p->SetOrthographicSize(3);
    p->SetAspectRatio(1.5f);
    p->SetIgnoreLayers(0x30);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*p, bytes, 0);
    Projector* copy = NewTestObject<Projector>();
    copy->Reset();
    ReadObjectFromBuffer(*copy, bytes, 0);
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_FLOAT_EQ(copy->GetOrthographicSize(), 3);
    EXPECT_FLOAT_EQ(copy->GetAspectRatio(), 1.5f);
    EXPECT_EQ(copy->GetIgnoreLayers(), 0x30u);
    EXPECT_EQ(copy->GetMaterial(), p->GetMaterial());

    TypeTree tree;
    BuildTypeTreeOf(*p, "Projector", tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator c = tree.Root().FirstChild(); c; c = c.NextSibling())
        names.push_back(c.Name());
    const std::vector<std::string> tail = {"m_NearClipPlane", "m_FarClipPlane", "m_FieldOfView", "m_AspectRatio",
                                           "m_Orthographic",  "m_OrthographicSize", "m_Material", "m_IgnoreLayers"};
    ASSERT_GE(names.size(), tail.size());
    // Only the last eight names are compared, because the fields in front of them come from base
    // classes. The cast keeps the iterator offset signed.
    EXPECT_EQ(std::vector<std::string>(names.end() - long(tail.size()), names.end()), tail);
    EXPECT_EQ(tree.Root().Node().version, 2);

    // The renames must be registered before the converting read, which relies on them to bring
    // m_IsOrthoGraphic and m_OrthoGraphicSize to their present names.
    RegisterEngineFieldRenames();
    OldProjectorData old;
    dynamic_array<uint8_t> oldBytes(kMemTempAlloc);
    MemoryCacheWriter sink(oldBytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "Projector");
    // Finishes the cached writer, so the byte array is complete before its size and content are
    // used below.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree oldTree;
    BuildTypeTreeOf(old, "Projector", oldTree, 0);
    MemoryCacheReader source(oldBytes);
    ConvertingReadTransfer transfer(source, 0, oldBytes.size(), oldTree.Root(), 0);
    // From the first read the copy holds size 3 and far plane 20, so finding 7 and 30 afterwards
    // shows that the old data really arrived.
    copy->VirtualRedirectTransfer(transfer);
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_FLOAT_EQ(copy->GetOrthographicSize(), 7);
    EXPECT_FLOAT_EQ(copy->GetFarClipPlane(), 30);
}

// A queue of 2500 or 3000 is used as the key unchanged, while the material at 2000 and the missing
// material both get 2501. Equal keys keep the order of creation, so geometry comes before none.
TEST_F(ProjectorTest, TheManagerOrdersProjectorsByTheirMaterialsQueue)
{
    Projector* late = MakeProjector(Vector3f(0, 0, 0), MakeMaterial(3000));
    Projector* geometry = MakeProjector(Vector3f(0, 0, 0), MakeMaterial(2000));
    Projector* none = MakeProjector(Vector3f(0, 0, 0), nullptr);
    Projector* early = MakeProjector(Vector3f(0, 0, 0), MakeMaterial(2500));
    std::vector<std::pair<int32_t, Projector*>> order(GetRenderManager().GetProjectors().begin(),
                                                      GetRenderManager().GetProjectors().end());
    const std::vector<std::pair<int32_t, Projector*>> expected = {
        {2500, early}, {2501, geometry}, {2501, none}, {3000, late}};
    EXPECT_EQ(order, expected);

    // The key is taken on enable: a new material does not move it.
    geometry->SetMaterial(MakeMaterial(1000));
    EXPECT_EQ(GetRenderManager().GetProjectors().begin()->second, early);
    // Deactivating the GameObject takes its projector out of the manager, leaving three of the
    // four.
    geometry->GetGameObject().Deactivate();
    EXPECT_EQ(GetRenderManager().GetProjectorCount(), 3);
}

// The projector sits at z = 3 with planes at 1 and 11, so a point at z = 9 has depth 6. The
// expected numbers below follow from that depth.
TEST_F(ProjectorTest, MatricesMapTheFrustumToTextureSpaceAndDepthRanges)
{
    Projector* p = MakeProjector(Vector3f(1, 2, 3), MakeMaterial(), 90.0f);
    // Scale on the projector does not stretch what it projects.
    p->GetGameObject().GetTransform()->SetLocalScale(Vector3f(2, 3, 4));
    p->SetNearClipPlane(1);
    p->SetFarClipPlane(11);
    ProjectorRecord record;
    p->CalculateMatrices(record);

    const Vector3f centre = Project(record.projectorMatrix, Vector3f(1, 2, 9));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    // 90 degrees: at depth 6 the frustum's right and top edges are 6 away.
    const Vector3f corner = Project(record.projectorMatrix, Vector3f(7, 8, 9));
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    // Distance is measured from the projector and divided by the far plane, hence 6 / 11.
    EXPECT_NEAR(record.distanceMatrix.MultiplyPoint3(Vector3f(1, 2, 9)).x, 6.0f / 11.0f, 1e-5f);
    // The clip value runs from 0 at the near plane to 1 at the far plane: depth 6 gives (6 - 1) /
    // (11 - 1) = 0.5, and z = 4 has depth 1 and gives 0.
    EXPECT_NEAR(record.clipMatrix.MultiplyPoint3(Vector3f(1, 2, 9)).x, 0.5f, 1e-5f);
    EXPECT_NEAR(record.clipMatrix.MultiplyPoint3(Vector3f(1, 2, 4)).x, 0.0f, 1e-5f);

    p->SetOrthographic(true);
    p->SetOrthographicSize(2);
    p->SetAspectRatio(2);
    p->CalculateMatrices(record);
    // The orthographic size is half the height, and the aspect ratio of 2 makes the half width 4.
    // Four to the right and two down is therefore the bottom right corner, at texture coordinate
    // (1, 0).
    const Vector3f edge = Project(record.projectorMatrix, Vector3f(1 + 4, 2 - 2, 9));
    EXPECT_NEAR(edge.x, 1.0f, 1e-5f);
    EXPECT_NEAR(edge.y, 0.0f, 1e-5f);
}

// Sets up one projector that should get a node and three that should not, each for a different
// reason: nothing in its frustum, no material, or a layer the camera leaves out.
TEST_F(ProjectorTest, AFillGivesANodeOnlyToProjectorsThatReachAReceiver)
{
    GameObject* hit = MakeShadedCube("Hit", Vector3f(0, 0, 10));
    // With the default 10 degree lens the half height at depth 10 is 10 * tan(5°), about 0.87,
    // while this cube only starts at x = 3.5. The camera still sees it, so it counts as a renderer
    // node but not as a receiver.
    MakeShadedCube("Beside", Vector3f(4, 0, 10));
    GameObject* ignored = MakeShadedCube("Ignored", Vector3f(0, 0, 12));
    ignored->SetLayer(8);
    Projector* projector = MakeProjector(Vector3f(0, 0, 0), MakeMaterial());
    // The third cube is inside the frustum, so only this layer bit keeps it off the receiver list.
    projector->SetIgnoreLayers(1u << 8);
    Projector* blind = MakeProjector(Vector3f(0, 50, 0), MakeMaterial()); // sees nothing
    (void)blind;
    MakeProjector(Vector3f(0, 0, 0), nullptr);                          // no material
    Projector* hidden = MakeProjector(Vector3f(0, 0, 0), MakeMaterial()); // layer the camera skips
    hidden->GetGameObject().SetLayer(5);

    Camera* camera = MakeCamera("Main");
    // Clears only bit 5, the layer given to the hidden projector. The cubes on other layers stay
    // visible.
    camera->SetCullingMask(~(1u << 5));
    GetRenderManager().SetCurrentCamera(camera);
    CameraCullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isCulled);
    RenderNodeQueue& queue = results.GetSharedRendererScene()->nodeQueue;
    ASSERT_EQ(queue.GetRendererNodeCount(), 3);
    ASSERT_EQ(queue.GetProjectorNodeCount(), 1);
    ASSERT_EQ(queue.GetNodeCount(), 4);
    // Projector nodes follow the renderer nodes, so with three cubes at 0 to 2 the projector is at
    // index 3.
    const RenderNode& node = queue.GetNode(3);
    EXPECT_TRUE(node.IsCallbackNode());
    // The material has no queue of its own set, and its projector is placed at 2501 like one
    // without a material.
    EXPECT_EQ(node.GetCallbackQueue(), 2501);
    // typeRecord is untyped, so this cast is valid only for a projector's callback node. The
    // receivers in the record are indices into the same queue.
    const ProjectorRecord& record = *static_cast<const ProjectorRecord*>(node.typeRecord);
    ASSERT_EQ(record.receiverCount, 1);
    EXPECT_EQ(queue.GetNode(record.receivers[0]).renderer, hit->QueryComponent<MeshRenderer>());
    EXPECT_EQ(record.passCount, 1);
    EXPECT_EQ(record.material, projector->GetMaterial());
    for (int i = 0; i < queue.GetRendererNodeCount(); ++i)
        EXPECT_FALSE(queue.GetNode(i).IsCallbackNode());
}

// Uses a cube straight ahead of the projector, an arrangement that otherwise yields a projector
// node, so the count of zero comes from the replacement shader.
TEST_F(ProjectorTest, ReplacementShaderCamerasGetNoProjectorNodes)
{
    MakeShadedCube("Hit", Vector3f(0, 0, 10));
    MakeProjector(Vector3f(0, 0, 0), MakeMaterial());
    Camera* camera = MakeCamera("Main");
    camera->SetReplacementShader(MakeShader("Test/Replacement"), "");
    GetRenderManager().SetCurrentCamera(camera);
    CameraCullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isCulled);
    EXPECT_EQ(results.GetSharedRendererScene()->nodeQueue.GetProjectorNodeCount(), 0);
}

// Builds the queue by hand instead of culling, which gives exact control over material slots and
// static-batch submeshes.
TEST_F(ProjectorTest, DrawingCoversEveryMaterialSlotOfAReceiverButIgnoringOnes)
{
    Projector* projector = MakeProjector(Vector3f(0, 0, 0), MakeMaterial());
    Shader* ignoring = MakeShader("Test/IgnoresProjectors");
    // Set on this shader's runtime data alone; the shared shader behind the plain material is a
    // different object and still accepts projectors.
    ignoring->GetRuntimeShader()->ignoreProjector = true;
    Material* plain = MakeMaterial();
    Material* skipping = Material::CreateMaterial(ignoring, 0);

    struct Case
    {
        Material* slots[3];
        std::vector<int> subsets;
    };
    // Slot i draws submesh 4 + min(i, 1), since the batch has two submeshes: slots 0, 1 and 2 give
    // 4, 5 and 5. Skipping the middle slot does not renumber the others, so the last one still
    // draws 5.
    const Case cases[] = {
        {{plain, plain, plain}, {4, 5, 5}},     // three slots on two static-batch submeshes
        {{plain, skipping, plain}, {4, 5}},     // the middle slot's shader refuses projectors
    };
    for (const Case& c : cases)
    {
        // The queue releases the slots' references, so it goes first.
        RenderNodeMaterial materials[3];
        RenderNodeQueue queue(kMemTempAlloc);
        dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
        nodes.resize_uninitialized(1);
        RenderNode& receiver = nodes[0];
        // The array was resized without initialising, so the node is zeroed before the few fields
        // this test needs are filled in.
        std::memset(&receiver, 0, sizeof receiver);
        receiver.worldMatrix.SetTranslate(Vector3f(0, 0, 10));
        receiver.worldAABB = AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
        receiver.staticBatchInfo.firstSubMesh = 4;
        receiver.staticBatchInfo.subMeshCount = 2;
        receiver.materialCount = 3;
        for (int i = 0; i < 3; ++i)
            materials[i] = RenderNodeMaterial{c.slots[i]->AcquireSharedMaterialData(), -1, 0};
        receiver.materials = materials;
        receiver.drawFunction = &RecordSubset;
        // Marks node 0 as the one renderer node, and so as a possible receiver, before the
        // projector's node is added behind it.
        queue.SetRendererNodeCount(1);
        // Growing the array may move its storage, so the receiver reference above must not be used
        // from here on.
        nodes.resize_uninitialized(2);
        PagedBuffer storage(queue.GetPageStorage());
        ASSERT_EQ(Projector::AddRenderNode(2501, 1, *projector, queue, storage), 1);

        DrawnSubsets().clear();
        // Cleared first, so the matrix examined below can only have been set by this draw.
        device.GetBuiltinValues().matrices[kProjectorMatrix].SetZero();
        Projector::DrawNode(queue, 1, GetDefaultPassContext());
        EXPECT_EQ(DrawnSubsets(), c.subsets);
        // The projector matrix the receiver drew with includes its placement.
        const Vector3f centre = Project(device.GetBuiltinValues().matrices[kProjectorMatrix], Vector3f(0, 0, 0));
        EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    }
}

// Renders a whole frame and checks both the order of the draws and the projector matrix in force
// at each of them.
TEST_F(ProjectorTest, ProjectorsDrawAtTheirQueueBetweenTheScenesObjects)
{
    GameObject* receiver = MakeShadedCube("Receiver", Vector3f(0, 0, 10));
    GameObject* glass = MakeShadedCube("Glass", Vector3f(3, 0, 10), 2600);
    MakeProjector(Vector3f(0, 0, 0), MakeMaterial(2500));
    // The small upward shift gives this projector a different matrix from the first, so their
    // draws can be told apart while both still reach the receiver.
    MakeProjector(Vector3f(0, 0.1f, 0), MakeMaterial(3000));
    Camera* camera = MakeCamera("Main");

    struct Seen
    {
        Vector3f position;
        Matrix4x4f projector;
    };
    std::vector<Seen> seen;
    device.GetBuiltinValues().matrices[kProjectorMatrix].SetZero();
    // Samples the state during each draw, because later draws overwrite it. The callback refers to
    // locals of this test and is removed right after the render.
    device.onDraw = [&] {
        seen.push_back(Seen{device.GetWorldMatrix().GetPosition(),
                            device.GetBuiltinValues().matrices[kProjectorMatrix]});
    };
    camera->StandaloneRender(0, nullptr, "");
    device.onDraw = nullptr;

    const Vector3f r = receiver->GetTransform()->GetPosition(), g = glass->GetTransform()->GetPosition();
    ASSERT_EQ(seen.size(), 4u);
    // The receiver, the 2500 projector over it, the transparent glass, the
    // 3000 projector over the receiver again.
    EXPECT_EQ(seen[0].position, r);
    EXPECT_EQ(seen[1].position, r);
    EXPECT_EQ(seen[2].position, g);
    EXPECT_EQ(seen[3].position, r);
    Matrix4x4f zero;
    zero.SetZero();
    // The first draw comes before any projector has run, so it still sees the zeroed matrix.
    EXPECT_TRUE(CompareApproximately(seen[0].projector, zero, 0));
    EXPECT_FALSE(CompareApproximately(seen[1].projector, zero, 1e-6f));
    // The glass draws after the first projector and sees exactly its matrix: the built-in value
    // stays in place until the next projector replaces it, as the final check shows.
    EXPECT_TRUE(CompareApproximately(seen[2].projector, seen[1].projector, 0));
    EXPECT_FALSE(CompareApproximately(seen[3].projector, seen[1].projector, 1e-6f));
}
} // namespace
