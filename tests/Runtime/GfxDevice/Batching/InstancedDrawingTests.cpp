// Instanced drawing on a recording device: layouts from per-instance
// constant buffers, which node sheets may be instanced, batches and draw
// runs with their base instances, the per-batch sheets' contents, and one
// mesh drawn from caller arrays padded with the material's values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Runs the instancing code against a device that records sheet uploads and draws instead of
// rendering, then checks their order and contents. PassParams describes a pass's shader
// parameters, BuildInstancingLayout turns them into a layout, and DrawRenderNodesInstanced or
// DrawMeshInstanced feeds the device, whose event list the tests read back. The fixture owns the
// node records and property sheets that tests create and frees them in TearDown. Id turns names
// into property ids, so the name registry must exist first; SetUpTestSuite sees to that.
int Id(const char* name)
{
    return PropertyNameToID(name);
}

// Uploads and draws go into one list rather than one list per kind, so a test can check which
// sheet upload came before which draw.
class InstancingDevice : public RecordingGfxDevice
{
public:
    struct Event
    {
        char kind; // 's' shared sheet, 'c' copied sheet, 'd' draw
        // Null for draw events, so BaseInstance and other sheet readers may be given 's' and 'c'
        // events but not 'd'.
        std::shared_ptr<ShaderPropertySheet> sheet;
        uint32_t instances = 0;
        uint32_t firstIndexByte = 0;
    };
    std::vector<Event> events;
    void SetShaderPropertiesShared(const ShaderPropertySheet& p) override
    {
        // The event owns a new sheet built from p, because the tests read it after the drawing
        // call has returned.
        events.push_back({'s', std::make_shared<ShaderPropertySheet>(kMemShader, p)});
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& p) override
    {
        events.push_back({'c', std::make_shared<ShaderPropertySheet>(kMemShader, p)});
    }
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int,
                     VertexDeclaration*) override
    {
        // Just the first range is kept; a call with several ranges would still show up as one
        // event with the counts of ranges[0].
        events.push_back({'d', nullptr, ranges[0].instanceCount, ranges[0].firstIndexByte});
    }
    // Gives one letter per event in call order. "scdcd" means one shared sheet followed by two
    // draws, with a copied sheet ahead of each.
    std::string Kinds() const
    {
        std::string s;
        for (const Event& e : events)
            s += e.kind;
        return s;
    }
    // The pointers lead into the events vector, so collect them after the drawing call: another
    // recorded event may reallocate the vector and leave them dangling.
    std::vector<const Event*> Of(char kind) const
    {
        std::vector<const Event*> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(&e);
        return out;
    }
};

// A missing property gives an empty vector, so a comparison fails instead of reading through null.
// The lookup is for float properties; vector and matrix arrays are read directly in the tests.
std::vector<float> FloatArray(const ShaderPropertySheet& sheet, const char* name)
{
    const int index = sheet.FindProperty(Id(name), kShaderPropFloat);
    int count = 0;
    const float* data = index >= 0 ? static_cast<const float*>(sheet.GetArray(index, count)) : nullptr;
    return data != nullptr ? std::vector<float>(data, data + count) : std::vector<float>();
}

// Returns -1 when the sheet has no base instance, a value no test expects. Node draws expect the
// first instance's index plus 0.5, while the caller-array path expects exactly 0.
float BaseInstance(const InstancingDevice::Event& e)
{
    const int index = e.sheet->FindProperty(Id("zazav_BaseInstanceID"), kShaderPropFloat);
    return index >= 0 ? e.sheet->GetFloat(index) : -1.0f;
}

// A pass: "ZazavInstancing" arrays of the given sizes, "_Color" also per
// instance, "_Tint" global.
struct PassParams
{
    GpuProgramParamSet vertex, fragment;
    // Points at this object's own vertex and fragment sets. A copied PassParams would still point
    // at the sets of the one it was copied from, so use it in place.
    const GpuProgramParamSet* stages[6] = {&vertex, nullptr, nullptr, nullptr, &fragment, nullptr};
    // size is the length of the vertex matrix arrays and otherSize that of the fragment arrays.
    // They differ on purpose in some tests, since the smaller one limits the batch: 500 and 250
    // give 250.
    PassParams(int size, int otherSize, bool worldToObject = false, bool lodFade = false)
    {
        // 64 bytes is one 4x4 float matrix; the fragment buffer below counts 16 bytes per
        // four-float vector.
        const int cb = vertex.AddConstantBuffer("ZazavInstancingProps", 64 * size, 1);
        vertex.AddMatrixParam("zazav_ObjectToWorldArray", 0, size, 0, 4, 4, cb, nullptr);
        if (worldToObject)
            vertex.AddMatrixParam("zazav_WorldToObjectArray", 0, size, 0, 4, 4, cb, nullptr);
        if (lodFade)
            vertex.AddVectorParam("zazav_LODFadeArray", 0, size, 0, 1, cb, nullptr);
        const int other = fragment.AddConstantBuffer("ZazavInstancingColors", 16 * otherSize, 2);
        fragment.AddVectorParam("_Color", 0, otherSize, 0, 4, other, nullptr);
        fragment.AddVectorParam("_Size", 0, otherSize, 0, 1, other, nullptr);
        // Array size 0 and -1 in place of a buffer index keep _Tint out of the instancing buffers,
        // so a node sheet that sets it rules out instancing.
        fragment.AddVectorParam("_Tint", 0, 0, 0, 4, -1, nullptr);
        fragment.AddVectorParam("_Color", 4, 0, 0, 4, -1, nullptr); // also global: stays per instance
    }
};

class InstancedDrawingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The registry is shared by the whole process, so another suite in the same run may
        // already have created it.
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        InitializeInstancing();
    }
    void SetUp() override
    {
        scope = new ScopedTestGfxDevice(device);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        FinishTestObjectWorld();
    }
    // Tears down in reverse: records and sheets go before the test objects, since the records were
    // filled from meshes, and the device scope goes last so that it covers all of that cleanup.
    void TearDown() override
    {
        for (MeshNodeRenderData* d : records)
        {
            // Release gives up what Fill took, then delete frees the record, which Nodes made with
            // new.
            d->Release();
            delete d;
        }
        for (ShaderPropertySheet* s : sheets)
            s->Release(kMemShader);
        DestroyAllTestObjects();
        EndTestObjectWorld();
        delete scope;
    }
    // The two triangles share no vertices or indices. Sub-mesh 1 starts after three 16-bit
    // indices, which is why a draw of it is expected at byte 6.
    Mesh* TwoSubMeshes()
    {
        Mesh* mesh = NewTestObject<Mesh>();
        const Vector3f p[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
        EXPECT_TRUE(mesh->SetVertices(p, 6));
        mesh->SetSubMeshCount(2, false);
        const int32_t a[3] = {0, 1, 2}, b[3] = {3, 4, 5};
        EXPECT_TRUE(mesh->SetIndicesFromInt32(a, 3, 0, kMeshTopologyTriangles, false));
        EXPECT_TRUE(mesh->SetIndicesFromInt32(b, 3, 1, kMeshTopologyTriangles, false));
        mesh->UploadToGfxDevice();
        return mesh;
    }
    std::vector<RenderNode> Nodes(Mesh* mesh, int count)
    {
        std::vector<RenderNode> nodes(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            RenderNode& node = nodes[size_t(i)];
            // Zeroes the whole node first, so fields not set below, such as lodFade and
            // customProperties, start as zero or null. It must stay ahead of the assignments.
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            // Node i sits at x = i, so element 12 of an uploaded matrix tells which node it came
            // from.
            node.worldMatrix.SetTRS(Vector3f(float(i), 0, 0), Quaternionf::identity(), Vector3f(1, 1, 1));
            node.flags = 1;
            node.batchFlag = 3;
            MeshNodeRenderData* d = new MeshNodeRenderData;
            d->Fill(*mesh, nullptr, i);
            // The fixture keeps ownership, so nodes can be copied between vectors without a record
            // being freed twice.
            records.push_back(d);
            node.typeRecord = d;
            node.rendererData = mesh->GetRenderID();
        }
        return nodes;
    }
    ShaderPropertySheet* Sheet()
    {
        // The vector holds pointers, so sheets handed out earlier stay valid as it grows.
        sheets.push_back(new ShaderPropertySheet(kMemShader));
        return sheets.back();
    }
    // Item i refers to node i, so the items' order is also the nodes' order.
    static std::vector<RenderNodeBatchItem> Items(int count, int subMesh = 0)
    {
        std::vector<RenderNodeBatchItem> items(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            items[size_t(i)] = {i, subMesh};
        return items;
    }
    RenderNodeBatchPass Pass(const InstancingLayout& layout)
    {
        RenderNodeBatchPass pass;
        pass.channelMask = 1;
        // Stores the layout's address, so the layout must outlive the returned pass.
        pass.instancing = &layout;
        return pass;
    }

    InstancingDevice device;
    ScopedTestGfxDevice* scope = nullptr;
    std::vector<MeshNodeRenderData*> records;
    std::vector<ShaderPropertySheet*> sheets;
};
} // namespace

TEST_F(InstancedDrawingTest, LayoutsTakeTheSmallestArrayAndKeepPerInstanceKinds)
{
    PassParams params(500, 250, true, true);
    InstancingLayout layout;
    BuildInstancingLayout(layout, params.stages);
    EXPECT_EQ(layout.maxInstances, 250);
    EXPECT_TRUE(layout.usesObjectToWorld);
    EXPECT_TRUE(layout.usesWorldToObject);
    EXPECT_TRUE(layout.usesLODFade);
    // _Color vector, _Size float, _Tint outside; the fixed arrays unlisted.
    std::vector<std::pair<int, int>> expected = {
        {Id("_Color"), kInstancingVector}, {Id("_Size"), kInstancingFloat}, {Id("_Tint"), kInstancingNotPerInstance}};
    // Ids depend on registration order, so the expected list is sorted by id. The layout's own
    // list is compared unsorted, which means it must already be in ascending id order.
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<int, int>> got;
    for (const InstancingLayout::Property& p : layout.properties)
        got.push_back({p.nameId, p.kind});
    EXPECT_EQ(got, expected);
    // Two material properties plus three built-in arrays: object-to-world, world-to-object and LOD
    // fade.
    EXPECT_EQ(layout.perInstanceCount, 2u + 3u);
    EXPECT_EQ(layout.perInstanceSize, 16u + 4u + 64u + 64u + 4u);

    // Without per-instance arrays the pass is not instanced.
    GpuProgramParamSet plain;
    plain.AddVectorParam("_Tint", 0, 0, 0, 4, -1, nullptr);
    const GpuProgramParamSet* stages[6] = {&plain};
    // Reuses the filled layout on purpose: building must clear the earlier properties and limit,
    // not add to them.
    BuildInstancingLayout(layout, stages);
    EXPECT_EQ(layout.maxInstances, 0);
    EXPECT_TRUE(layout.properties.empty());
}

TEST_F(InstancedDrawingTest, NodeSheetsWithTexturesArraysOrSharedNamesAreNotInstanced)
{
    PassParams params(100, 100);
    InstancingLayout layout;
    BuildInstancingLayout(layout, params.stages);
    const float v[4] = {1, 2, 3, 4};
    struct Case
    {
        const char* what;
        std::function<void(ShaderPropertySheet&)> fill;
        bool compatible;
    } cases[] = {
        {"per-instance vector", [&](ShaderPropertySheet& s) { s.SetVector(Id("_Color"), v); }, true},
        {"unknown float", [&](ShaderPropertySheet& s) { s.SetFloat(Id("_Unrelated"), 1); }, true},
        {"texture", [&](ShaderPropertySheet& s) { s.SetTextureRaw(Id("_MainTex"), 3, 2, 0); }, false},
        {"array", [&](ShaderPropertySheet& s) { s.SetArray(Id("_Other"), kShaderPropFloat, v, 4, 4); }, false},
        {"used outside", [&](ShaderPropertySheet& s) { s.SetVector(Id("_Tint"), v); }, false},
        {"wrong kind", [&](ShaderPropertySheet& s) { s.SetFloat(Id("_Color"), 1); }, false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet* sheet = Sheet();
        c.fill(*sheet);
        EXPECT_EQ(IsInstancingCompatible(layout, sheet), c.compatible) << c.what;
    }
    // A node without a sheet of its own has nothing that could conflict, so null counts as
    // compatible.
    EXPECT_TRUE(IsInstancingCompatible(layout, nullptr));
}

TEST_F(InstancedDrawingTest, LODFadesSnapToSixteenths)
{
    // 0.99 is 15.84 sixteenths and becomes 15. A full 1.0 also gives 15/16, so the result stays
    // below one, and -0.25 comes out as positive 0.25.
    for (auto [in, out] :
         {std::pair{0.99f, 15.0f / 16.0f}, {0.5f, 8.0f / 16.0f}, {-0.25f, 0.25f}, {1.0f, 15.0f / 16.0f}, {0.0f, 0.0f}})
        EXPECT_FLOAT_EQ(QuantizeLODFade(in), out) << in;
}

TEST_F(InstancedDrawingTest, SixHundredNodesDrawInThreeBatchesFromBaseZero)
{
    // Here the vertex arrays are the shorter ones, so the limit is 250 and 600 nodes split into
    // 250, 250 and 100.
    PassParams params(250, 500);
    InstancingLayout layout;
    BuildInstancingLayout(layout, params.stages);
    Mesh* mesh = TwoSubMeshes();
    std::vector<RenderNode> nodes = Nodes(mesh, 600);
    DrawRenderNodesInstanced(layout, nodes.data(), Items(600).data(), 600, Pass(layout));
    EXPECT_EQ(device.Kinds(), "scdscdscd");
    const auto draws = device.Of('d');
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->instances, 250u);
    EXPECT_EQ(draws[1]->instances, 250u);
    EXPECT_EQ(draws[2]->instances, 100u);
    // Instance numbering restarts with each batch's sheet, so the second and third batches also
    // begin at instance 0, not at 250 and 500.
    for (const auto* c : device.Of('c'))
        EXPECT_EQ(BaseInstance(*c), 0.5f);
    // The last batch's sheet holds 100 matrices: nodes 500 to 599.
    const ShaderPropertySheet& last = *device.Of('s')[2]->sheet;
    const int index = last.FindProperty(Id("zazav_ObjectToWorldArray"), kShaderPropMatrix);
    int count = 0;
    const float* m = static_cast<const float*>(last.GetArray(index, count));
    // Must stop the test on a mismatch, because the reads below go as far as matrix 99.
    ASSERT_EQ(count, 100);
    EXPECT_EQ(m[12], 500.0f);
    EXPECT_EQ(m[99 * 16 + 12], 599.0f);
}

TEST_F(InstancedDrawingTest, ASubMeshChangeDrawsTwiceFromOneSheetWithPerNodeValues)
{
    // A limit of 64 leaves room for all 30 nodes, so the sub-mesh change is the one thing that can
    // split the draw.
    PassParams params(64, 64, false, true);
    InstancingLayout layout;
    BuildInstancingLayout(layout, params.stages);
    ShaderPropertySheet* material = Sheet();
    material->SetFloat(Id("_Size"), 7.0f);
    layout.materialSheet = material;
    Mesh* mesh = TwoSubMeshes();
    std::vector<RenderNode> nodes = Nodes(mesh, 30);
    std::vector<RenderNodeBatchItem> items = Items(30);
    for (int i = 10; i < 30; ++i)
        items[size_t(i)].subMeshIndex = 1;
    const float fades[3] = {0.99f, 0.5f, -0.25f};
    for (int i = 0; i < 3; ++i)
        nodes[size_t(i)].lodFade = fades[i];
    DrawRenderNodesInstanced(layout, nodes.data(), items.data(), 30, Pass(layout));
    // One sheet carries all 30 instances; the sub-mesh change adds a base instance upload and a
    // draw, not a second batch.
    EXPECT_EQ(device.Kinds(), "scdcd");
    const auto draws = device.Of('d');
    EXPECT_EQ(draws[0]->instances, 10u);
    EXPECT_EQ(draws[1]->instances, 20u);
    EXPECT_EQ(draws[1]->firstIndexByte, 6u);
    EXPECT_EQ(BaseInstance(*device.Of('c')[0]), 0.5f);
    // The second run starts at node 10 in the same arrays, hence 10 plus 0.5.
    EXPECT_EQ(BaseInstance(*device.Of('c')[1]), 10.5f);
    const ShaderPropertySheet& batch = *device.Of('s')[0]->sheet;
    const std::vector<float> lod = FloatArray(batch, "zazav_LODFadeArray");
    ASSERT_EQ(lod.size(), 30u);
    EXPECT_FLOAT_EQ(lod[0], 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(lod[1], 0.5f);
    EXPECT_FLOAT_EQ(lod[2], 0.25f);
    // No node sets _Size: the material's value fills every instance.
    EXPECT_EQ(FloatArray(batch, "_Size"), std::vector<float>(30, 7.0f));
}

TEST_F(InstancedDrawingTest, MeshesWithoutRenderIdsStillDrawApart)
{
    // Meshes made by code have render id 0; their nodes still must not
    // share an instanced draw.
    PassParams params(64, 64, false, true);
    InstancingLayout layout;
    BuildInstancingLayout(layout, params.stages);
    Mesh* a = TwoSubMeshes();
    Mesh* b = TwoSubMeshes();
    // Pins the precondition: with different ids, the draws could be split by id alone and the test
    // would prove nothing.
    ASSERT_EQ(a->GetRenderID(), b->GetRenderID());
    std::vector<RenderNode> nodes = Nodes(a, 6);
    std::vector<RenderNode> others = Nodes(b, 6);
    // Nodes 3 to 5 now carry records filled from the second mesh, while rendererData is the same
    // in all six.
    for (int i = 3; i < 6; ++i)
        nodes[size_t(i)] = others[size_t(i)];
    DrawRenderNodesInstanced(layout, nodes.data(), Items(6).data(), 6, Pass(layout));
    const auto draws = device.Of('d');
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->instances, 3u);
    EXPECT_EQ(draws[1]->instances, 3u);
    // Both runs share one batch's arrays, so the second mesh starts at instance 3.
    EXPECT_EQ(BaseInstance(*device.Of('c')[1]), 3.5f);
}

TEST_F(InstancedDrawingTest, NodeValuesComeFromEachNodesOwnSheet)
{
    PassParams params(16, 16);
    InstancingLayout layout;
    BuildInstancingLayout(layout, params.stages);
    Mesh* mesh = TwoSubMeshes();
    std::vector<RenderNode> nodes = Nodes(mesh, 4);
    for (int i = 0; i < 4; ++i)
    {
        ShaderPropertySheet* own = Sheet();
        own->SetFloat(Id("_Size"), float(i) * 2.0f);
        // Different sheets must not split the draw, as _Size is per instance: the values are
        // gathered into one array instead.
        nodes[size_t(i)].customProperties = own;
    }
    DrawRenderNodesInstanced(layout, nodes.data(), Items(4).data(), 4, Pass(layout));
    // Each node has its own sheet: four property runs, one batch sheet.
    ASSERT_EQ(device.Of('s').size(), 1u);
    EXPECT_EQ(FloatArray(*device.Of('s')[0]->sheet, "_Size"), (std::vector<float>{0, 2, 4, 6}));
    EXPECT_EQ(device.Of('d').size(), 1u);
}

TEST_F(InstancedDrawingTest, CallerArraysShorterThanTheBatchArePaddedWithTheMaterialValue)
{
    PassParams params(250, 250, true);
    InstancingLayout layout;
    BuildInstancingLayout(layout, params.stages);
    ShaderPropertySheet* material = Sheet();
    const float red[4] = {1, 0, 0, 1};
    material->SetVector(Id("_Color"), red);
    material->SetFloat(Id("_Size"), 3.0f);
    layout.materialSheet = material;

    ShaderPropertySheet* caller = Sheet();
    std::vector<Matrix4x4f> matrices(300);
    // Scale 2 and x = i make the inverse easy to predict: its scale is 0.5 and its x translation
    // is -i / 2.
    for (int i = 0; i < 300; ++i)
        matrices[size_t(i)].SetTRS(Vector3f(float(i), 1, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    caller->SetArray(Id("zazav_ObjectToWorldArray"), kShaderPropMatrix, matrices.data(), 64, 300);
    // Covers 100 of the 300 instances, in a grey that differs from the material's red, so the
    // padding can be told apart.
    std::vector<float> colors(100 * 4, 0.5f);
    caller->SetArray(Id("_Color"), kShaderPropVector, colors.data(), 16, 100);

    MeshBuffers buffers;
    DrawBuffersRange range;
    range.indexCount = 3;
    // Expected uploads are the base instance and the _Size array once for the whole call, then a
    // sheet and a draw for each batch.
    DrawMeshInstanced(layout, *caller, buffers, range, 0);
    // Base 0; the absent _Size from the material; two batches.
    EXPECT_EQ(device.Kinds(), "cssdsd");
    const auto draws = device.Of('d');
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->instances, 250u);
    EXPECT_EQ(draws[1]->instances, 50u);
    EXPECT_EQ(BaseInstance(*device.Of('c')[0]), 0.0f);
    const auto shared = device.Of('s');
    ASSERT_EQ(shared.size(), 3u);
    // Filled to the full limit of 250, so the same array also serves the smaller second batch of
    // 50.
    EXPECT_EQ(FloatArray(*shared[0]->sheet, "_Size"), std::vector<float>(250, 3.0f));
    // First batch: 100 caller colours, then the material's red.
    const ShaderPropertySheet& first = *shared[1]->sheet;
    int count = 0;
    const float* c =
        static_cast<const float*>(first.GetArray(first.FindProperty(Id("_Color"), kShaderPropVector), count));
    ASSERT_EQ(count, 250);
    // Index 99 is the last caller colour and index 100 the first padded one.
    EXPECT_EQ(c[99 * 4], 0.5f);
    EXPECT_EQ(c[100 * 4], 1.0f);
    EXPECT_EQ(c[100 * 4 + 1], 0.0f);
    // Second batch: matrices 250 on, and their inverses.
    const ShaderPropertySheet& second = *shared[2]->sheet;
    const float* m = static_cast<const float*>(
        second.GetArray(second.FindProperty(Id("zazav_ObjectToWorldArray"), kShaderPropMatrix), count));
    ASSERT_EQ(count, 50);
    EXPECT_EQ(m[12], 250.0f);
    const float* inv = static_cast<const float*>(
        second.GetArray(second.FindProperty(Id("zazav_WorldToObjectArray"), kShaderPropMatrix), count));
    ASSERT_EQ(count, 50);
    // The caller gave no inverse matrices, so these were derived from its own: matrix 250 has x =
    // 250 and scale 2, giving 0.5 and -125.
    EXPECT_FLOAT_EQ(inv[0], 0.5f);
    EXPECT_FLOAT_EQ(inv[12], -125.0f);
}
