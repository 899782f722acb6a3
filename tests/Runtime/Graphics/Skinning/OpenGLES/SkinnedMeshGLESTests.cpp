// A skinned quad on Mesa: its vertices skinned on the CPU and by transform
// feedback, read back from the device buffer and compared with a reference
// skin; and its render node drawn with the skinned buffer as stream 0,
// covering the pixels its skinned corners predict.

#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"

#include <GLES3/gl32.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/DrawBuffersGLES.h"
#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace glestest;

namespace
{
// Fixture for tests on a real GLES device. A test calls Start first, which builds the device, the
// object world and the fixed render state, and then makes bones, a quad and a renderer with the
// helpers. This work is not in SetUp, so TearDown tells from scope whether there is a world to
// take down.
class SkinnedMeshGLESTest : public GLSLDeviceTest
{
protected:
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(2);
        scope = new ScopedTestGfxDevice(d);
        // The vertex format manager is torn down and started again with the new device current, so
        // that it begins empty for this test.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        // Classes are registered between Begin and Finish; objects such as the player settings are
        // made after Finish.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        PlayerSettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        SkinnedMeshRenderer::RegisterClass();
        FinishTestObjectWorld();
        CreateRendererScene();
        player = NewTestObject<PlayerSettings>();
        // The player setting stays on, which leaves the choice between the CPU and the GPU path to
        // the caps that a test sets.
        player->gpuSkinning = true;
        SetManagerInSlot(kManagerPlayerSettings, player);
        d.BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        d.SetViewport(RectInt{0, 0, width, height});
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        d.SetDepthState(d.CreateDepthState(depth));
        GfxRasterState raster;
        d.SetRasterState(d.CreateRasterState(raster));
        d.SetBlendState(d.CreateBlendState(GfxBlendState{}));
        // With identity view, projection and world matrices a skinned position is also its clip
        // position: x = 0.25 lands at (0.25 + 1) / 2 = 0.625 of the width.
        Matrix4x4f identity;
        identity.SetIdentity();
        d.SetViewMatrix(identity);
        d.SetProjectionMatrix(identity);
        d.SetWorldMatrix(identity);
        return d;
    }
    void TearDown() override
    {
        // Objects go before the managers, the scene and the world they live in, and the device
        // scope goes after those. The base class comes last, since the device was made through it.
        if (scope != nullptr)
        {
            DestroyRootHierarchies();
            DestroyAllTestObjects();
            ClearManagerContext();
            DestroyRendererScene();
            EndTestObjectWorld();
            delete scope;
            scope = nullptr;
        }
        GLSLDeviceTest::TearDown();
    }

    // A square of side 1/4 at the origin, both triangles wound the same way:
    // vertices 0 and 1 follow bone 0, 2 and 3 bone 1, every vertex also half
    // of the other bone when `blend`.
    Mesh* SkinnedQuad(bool blend)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        const float s = 0.25f;
        const Vector3f p[4] = {{0, 0, 0}, {0, s, 0}, {s, s, 0}, {s, 0, 0}};
        // Vertex 2 has a tilted normal because the bones turn about z, which leaves (0, 0, 1)
        // unchanged. Only (0, 0.5, 1) comes out different, so it alone shows whether normals are
        // rotated at all. It is not of unit length.
        const Vector3f n[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0.5f, 1}, {0, 0, 1}};
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(p, 4));
        EXPECT_TRUE(mesh->SetNormals(n, 4));
        EXPECT_TRUE(mesh->SetIndicesFromInt32(indices, 6, 0, kMeshTopologyTriangles, true));
        // Identity bind poses make a bone's skinning matrix its plain local-to-world matrix while
        // the renderer's object stays at the origin, so Reference can take the bones' world
        // matrices as they are.
        const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
        mesh->SetBindposes(poses, 2);
        BoneInfluence w[4];
        for (int i = 0; i < 4; ++i)
        {
            const int bone = i < 2 ? 0 : 1;
            w[i].boneIndex[0] = bone;
            // The second influence names the other bone even without blending, where its weight is
            // 0; the weights add up to 1 either way.
            w[i].boneIndex[1] = 1 - bone;
            w[i].weight[0] = blend ? 0.5f : 1.0f;
            w[i].weight[1] = blend ? 0.5f : 0.0f;
        }
        EXPECT_TRUE(mesh->SetBoneWeights(w, 4));
        mesh->RecalculateBounds();
        mesh->AfterLoad(0);
        return mesh;
    }
    // The bones go in by instance id in bind pose order, so bone0 answers boneIndex 0. AfterLoad
    // makes the pose buffer that GPU skinning needs, so a test sets the caps before calling this.
    SkinnedMeshRenderer* MakeRenderer(Mesh* mesh, Transform* bone0, Transform* bone1)
    {
        GameObject* go = MakeTestGameObject("Skinned");
        SkinnedMeshRenderer* r = NewTestObject<SkinnedMeshRenderer>();
        go->AddComponentInternal(r);
        r->SetMaterialCount(1);
        r->SetMesh(mesh);
        dynamic_array<PPtr<Transform>> bones;
        bones.push_back(PPtr<Transform>(bone0->GetInstanceID()));
        bones.push_back(PPtr<Transform>(bone1->GetInstanceID()));
        r->SetBones(bones);
        r->AfterLoad(0);
        return r;
    }
    Transform* Bone(const Vector3f& position, float angleZ)
    {
        GameObject* go = MakeTestGameObject("Bone");
        go->GetTransform()->SetPosition(position);
        // A turn by angleZ radians about z as a quaternion, which takes half the angle: 0.3 gives
        // z = sin(0.15), about 0.149, and w = cos(0.15), about 0.989.
        go->GetTransform()->SetRotation(Quaternionf(0, 0, std::sin(angleZ / 2), std::cos(angleZ / 2)));
        return go->GetTransform();
    }
    std::vector<float> ReadBack(GfxDeviceGLES& d, GfxBuffer* buffer, size_t floats)
    {
        // The result has the requested length in each case, so callers can index it freely. A
        // missing buffer or a failed map leaves -999 behind, which fails the comparison, where
        // zeros might pass for real coordinates.
        std::vector<float> out(floats, -999.0f);
        DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
        if (b == nullptr || b->data == nullptr)
            return out;
        const auto& gl = d.Wrapper().gl;
        // The copy-read target is used so that the vertex and index bindings the device relies on
        // are left alone.
        gl.glBindBuffer(GL_COPY_READ_BUFFER, b->data->GetName());
        // The range must fit the buffer: four vertices of 24 bytes are 96 bytes, or 24 floats.
        const void* mapped = gl.glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(floats * 4), GL_MAP_READ_BIT);
        if (mapped != nullptr)
            std::memcpy(out.data(), mapped, floats * 4);
        gl.glUnmapBuffer(GL_COPY_READ_BUFFER);
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return out;
    }
    // Position and normal of each vertex by the weighted bone matrices.
    static std::vector<float> Reference(Mesh& mesh, const Matrix4x4f bones[2])
    {
        std::vector<Vector3f> p(mesh.GetVertexCount());
        mesh.GetVertices(p.data());
        std::vector<float> out;
        for (size_t v = 0; v < p.size(); ++v)
        {
            const BoneInfluence& w = mesh.GetBoneWeights()[v];
            Matrix4x4f m;
            // The matrices are blended element by element before they are applied. Two influences
            // are enough here because SkinnedQuad fills no more than two.
            for (int e = 0; e < 16; ++e)
                m.m_Data[e] = bones[w.boneIndex[0]].m_Data[e] * w.weight[0] + bones[w.boneIndex[1]].m_Data[e] * w.weight[1];
            float n[3];
            std::memcpy(n, mesh.GetVertexData().GetChannelPointer(kShaderChannelNormal) +
                               v * mesh.GetVertexData().GetChannelStride(kShaderChannelNormal),
                        12);
            // The normal is turned without translation and is not normalised afterwards, so the
            // comparison also expects the skinning code to keep its length; vertex 2 stays at
            // sqrt(1.25).
            const Vector3f tp = m.MultiplyPoint3(p[v]), tn = m.MultiplyVector3(Vector3f(n[0], n[1], n[2]));
            // Six floats per vertex, position then normal, in the layout of the 24-byte stream, so
            // index i means the same value here and in a buffer read back.
            out.insert(out.end(), {tp.x, tp.y, tp.z, tn.x, tn.y, tn.z});
        }
        return out;
    }

    // Owned by the fixture and set by Start; null means that no world was built.
    ScopedTestGfxDevice* scope = nullptr;
    PlayerSettings* player = nullptr;
    int width = 0, height = 0;
};
} // namespace

// Skins one mesh with the same two bones twice, on the CPU and on the GPU. The CPU result is held
// against the reference and the GPU result against the CPU result.
TEST_F(SkinnedMeshGLESTest, GpuSkinningMatchesTheCpuSkinWithinOneHundredThousandth)
{
    GfxDeviceGLES& d = Start();
    Transform* b0 = Bone(Vector3f(0.5f, -0.25f, 0), 0.3f);
    Transform* b1 = Bone(Vector3f(-0.125f, 0.5f, 0.25f), -0.7f);
    Mesh* mesh = SkinnedQuad(true);
    ASSERT_EQ(mesh->GetVertexData().GetStream(0).stride, 24u) << "position and normal share stream 0";
    Matrix4x4f bones[2];
    b0->GetLocalToWorldMatrix(bones[0]);
    b1->GetLocalToWorldMatrix(bones[1]);
    const std::vector<float> expected = Reference(*mesh, bones);

    // The CPU skin first: GPU skinning is off.
    GetGLESCaps().hasGPUSkinning = false;
    GetGraphicsCaps().hasGPUSkinning = false;
    SkinnedMeshRenderer* cpu = MakeRenderer(mesh, b0, b1);
    ASSERT_TRUE(cpu->SkinNow());
    const std::vector<float> cpuRead = ReadBack(d, cpu->GetSkinnedBuffer()->GetBuffer(), 24);

    GetGLESCaps().hasGPUSkinning = true;
    GetGraphicsCaps().hasGPUSkinning = true;
    // A second renderer on the same mesh has a skinned buffer of its own, so both kinds of buffer
    // can be checked below.
    SkinnedMeshRenderer* gpu = MakeRenderer(mesh, b0, b1);
    // Checked first because SkinNow also succeeds on the CPU; without this the test could end up
    // comparing the CPU skin with itself.
    ASSERT_TRUE(gpu->CanUseGPUSkinning());
    ASSERT_TRUE(gpu->SkinNow());
    EXPECT_EQ(gpu->GetSkinnedBuffer()->usage, 3); // the transform-feedback destination
    EXPECT_EQ(cpu->GetSkinnedBuffer()->usage, 1);
    const std::vector<float> gpuRead = ReadBack(d, gpu->GetSkinnedBuffer()->GetBuffer(), 24);
    // The caps are global, so they are switched off again and do not carry over into other tests.
    GetGLESCaps().hasGPUSkinning = false;
    GetGraphicsCaps().hasGPUSkinning = false;

    float cpuWorst = 0, gpuWorst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        cpuWorst = std::max(cpuWorst, std::fabs(cpuRead[i] - expected[i]));
        gpuWorst = std::max(gpuWorst, std::fabs(gpuRead[i] - cpuRead[i]));
    }
    // The GPU gets ten times the tolerance, as shader arithmetic may round differently from the
    // CPU's.
    EXPECT_LE(cpuWorst, 1e-6f);
    EXPECT_LE(gpuWorst, 1e-5f);
}

TEST_F(SkinnedMeshGLESTest, TheSkinnedNodeCoversThePixelsOfItsSkinnedCorners)
{
    GfxDeviceGLES& d = Start();
    TestProgram p(ColorProgramText());
    ASSERT_TRUE(p.program->IsSupported());
    ShaderPropertySheet sheet;
    const float red[4] = {1, 0, 0, 1};
    sheet.SetVector(Id("_Color"), red);
    p.Apply(d, &sheet);
    // Bone 0 moves the left edge to x = 0.25, bone 1 the right edge to
    // x = 0.75: the quad becomes [0.25, 1.0] x [0, 0.25] in clip space.
    Transform* b0 = Bone(Vector3f(0.25f, 0, 0), 0);
    Transform* b1 = Bone(Vector3f(0.75f, 0, 0), 0);
    // Without blending each side follows one bone and the quad is stretched. With blending all
    // corners would move by (0.25 + 0.75) / 2 = 0.5, and the square would merely shift to [0.5,
    // 0.75].
    SkinnedMeshRenderer* r = MakeRenderer(SkinnedQuad(false), b0, b1);

    // The allocator and the pages are declared before the queue so that they are destroyed after
    // it; the queue's node points into the pages.
    PageAllocator allocator(kMemTempJobAlloc, "skinned node");
    PagedBuffer pages(allocator);
    RenderNodeQueue queue;
    dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
    nodes.resize_uninitialized(1);
    RenderNodeFlattenRequest request{r, 1.0f, 0, &pages};
    // No SkinNow is needed before this: flattening skins the mesh itself and fills the node, whose
    // memory is uninitialised until then.
    ASSERT_EQ(r->FlattenToRenderNode(nodes.data(), request), 0);
    const float black[4] = {0, 0, 0, 0};
    d.Clear(kGfxClearAll, black, 1.0f, 0);
    RenderNodeBatchItem item{0, 0};
    RenderNodeBatchPass pass;
    pass.channelMask = p.channelMask;
    RenderMultipleMeshes(nodes.data(), &item, 1, pass);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    ASSERT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
    // Gives back the node's reference to the skinned buffer, so it has to wait until the draw is
    // done.
    nodes[0].cleanupFunction(queue, 0);

    // Clip x in [0.25, 1] and y in [0, 0.25]: window columns from
    // 5/8 width to the right edge, rows from half height to 5/8 height.
    size_t lit = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const bool on = pixels[(size_t(y) * width + x) * 4] != 0;
            // Pixel centres are what the rasteriser tests for coverage, hence the added half.
            const double cx = x + 0.5, cy = y + 0.5;
            const bool inside = cx > 0.625 * width && cx < width && cy > 0.5 * height && cy < 0.625 * height;
            // Pixels within one of the left, lower or upper edge count for neither side, since
            // rounding may light them or not. The right edge is the frame's own border and needs
            // no such margin.
            const bool edge = std::fabs(cx - 0.625 * width) < 1 || std::fabs(cy - 0.5 * height) < 1 ||
                              std::fabs(cy - 0.625 * height) < 1;
            if (edge)
                continue;
            lit += on && inside;
            outside += on && !inside;
        }
    // The quad covers 3/64 of the frame and half of that is asked for. At 256 x 256 that means
    // more than 1536 of about 3072 pixels, which leaves room for the skipped edges.
    EXPECT_GT(lit, size_t(width) * height * 3 / 128); // most of the 3/8 x 1/8 of the frame
    EXPECT_EQ(outside, 0u);
    // The unskinned square (clip [0, 0.25] x [0, 0.25]) left of x = 0.25 stays dark.
    const int x = int(0.56 * width), y = int(0.56 * height);
    // 0.56 of the frame is clip 2 * 0.56 - 1 = 0.12, near the middle of the unskinned square; a
    // draw from the mesh's own vertices would light it.
    EXPECT_EQ(pixels[(size_t(y) * width + x) * 4], 0);
}
