// Batching on the OpenGL ES device over Mesa (llvmpipe), each against its
// baseline in this binary: 64 meshes of 300 vertices as one dynamic batch
// against 64 single DrawBuffers, and 250 nodes as one instanced call against
// 250 draws. A 16 x 16 viewport keeps rasterising out of the numbers.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Times two batching paths on an OpenGL ES device, each against drawing the same nodes one by one.
// GetWorld sets up the device, programs, meshes and nodes once, and all four benchmarks share
// them. Each benchmark binds its program first; every iteration then draws, waits in Finish so
// that the rendering is part of the measured time, and moves on with NextFrame. A node's instance
// id is its index in g_Meshes, so the World constructor has to append meshes and number nodes in
// step.
const char kLitProgram[] = "#version 300 es\n"
                           "#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
                           "uniform highp mat4 glstate_matrix_mvp;\nout highp vec3 n;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; n = _glesNormal; }\n#endif\n"
                           "#ifdef FRAGMENT\nin highp vec3 n;\nout mediump vec4 c;\n"
                           "void main() { c = vec4(n, 1.0); }\n#endif\n";

// The array length, the number of instanced nodes and the maxInstances check in World must all
// stay at 250. A std140 mat4 takes 64 bytes, so the block is 16,000 bytes, just under the 16,384
// that OpenGL ES 3.0 guarantees for a uniform block.
const char kInstancedProgram[] =
    "#version 300 es\n"
    "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp float zazav_BaseInstanceID;\n"
    "uniform highp mat4 glstate_matrix_vp;\n"
    "layout(std140) uniform ZazavInstancingProps { highp mat4 zazav_ObjectToWorldArray[250]; };\n"
    "void main() { gl_Position = glstate_matrix_vp * (zazav_ObjectToWorldArray[gl_InstanceID + "
    "int(zazav_BaseInstanceID)] * _glesVertex); }\n#endif\n"
    "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";

// Gives the same constant colour as the instanced program but takes one combined matrix per draw,
// so the pair differs in how the transforms arrive.
const char kSingleProgram[] = "#version 300 es\n"
                              "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                              "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";

// Keeps a GPU program together with the parameter set and value stream that must be passed along
// whenever it is bound.
struct Program
{
    GpuProgramParamSet params;
    GlslGpuProgramGLES* program = nullptr;
    uint32_t channelMask = 0;
    std::vector<uint8_t> stream;
    Program(const char* text, size_t size, GfxDevice& device)
    {
        CreateGpuProgramOutput output;
        // Has to be set before the program is created, so that the parameters end up in this
        // object, where WriteValues and BuildInstancingLayout read them.
        output.params = &params;
        program = new GlslGpuProgramGLES(text, size, output);
        channelMask = output.channelMask;
        // The values are written once; Use then passes these same bytes at every bind.
        params.WriteValues(nullptr, nullptr, stream, 0, nullptr, nullptr, &device);
    }
    void Use(GfxDeviceGLES& device)
    {
        // All slots start as null and only the vertex slot is filled, because one GLSL text
        // carries both stages, split by VERTEX and FRAGMENT.
        GpuProgram* programs[kShaderTypeCount] = {};
        GpuProgramParamSet* sets[kShaderTypeCount] = {};
        const uint8_t* streams[kShaderTypeCount] = {};
        programs[kShaderVertex] = program;
        sets[kShaderVertex] = &params;
        streams[kShaderVertex] = stream.data();
        device.SetShadersThreadable(programs, sets, streams);
    }
};

std::vector<Mesh*> g_Meshes; // by node instance id

// Draw callback stored in every node. The node's state is applied before the mesh is drawn. The id
// is used as an index without a check: 0 to 63 are the batch meshes, 64 to 313 the shared small
// one.
void DrawNodeMesh(const RenderNode& node, const ChannelAssigns& channels, int subMesh)
{
    ApplyNodeRendererState(GetGfxDevice(), node);
    DrawMeshSubMesh(channels, *g_Meshes[size_t(node.instanceID)], subMesh);
}

struct World
{
    GfxDeviceGLES* device = nullptr;
    Program* lit = nullptr;
    Program* instanced = nullptr;
    Program* single = nullptr;
    std::vector<RenderNode> batchNodes, instanceNodes;
    std::vector<MeshNodeRenderData*> records;
    InstancingLayout layout;

    World()
    {
        // Must come before the device is created. The last argument, 0, keeps a value already set
        // in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        device = CreateGfxDeviceGLESAtLevel(2);
        if (device == nullptr)
            std::abort();
        // Has to precede the drawing, since DrawNodeMesh gets its device through GetGfxDevice.
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        // The classes are registered between Begin and Finish, and the first mesh is created only
        // after both.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        FinishTestObjectWorld();
        InitializeInstancing();
        // Leaves a frame open on purpose: NextFrame begins by ending the current one.
        device->BeginFrame();
        device->SetViewport(RectInt{0, 0, 16, 16});
        // With identity view and projection, the node positions below are already clip-space
        // coordinates, which run from -1 to 1.
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        // The size leaves out the terminating zero of the text.
        lit = new Program(kLitProgram, sizeof(kLitProgram) - 1, *device);
        instanced = new Program(kInstancedProgram, sizeof(kInstancedProgram) - 1, *device);
        single = new Program(kSingleProgram, sizeof(kSingleProgram) - 1, *device);

        // 64 meshes of 300 vertices (100 small triangles each), then one
        // small mesh for the 250 instanced nodes.
        for (int m = 0; m < 64; ++m)
        {
            std::vector<Vector3f> p, n;
            std::vector<int32_t> indices;
            for (int v = 0; v < 300; ++v)
            {
                // Ten vertices to a row: v = 137 lands at x = 0.07 and y = 0.13 + 0.01 = 0.14.
                p.push_back(Vector3f(float(v % 10) * 0.01f, float(v / 10) * 0.01f + float(v % 3) * 0.005f, 0));
                n.push_back(Vector3f(0, 0, 1));
                // No vertex is shared, so 300 indices make the 100 triangles.
                indices.push_back(v);
            }
            Mesh* mesh = NewTestObject<Mesh>();
            mesh->SetVertices(p.data(), 300);
            mesh->SetNormals(n.data(), 300);
            mesh->SetIndicesFromInt32(indices.data(), 300, 0, kMeshTopologyTriangles, false);
            mesh->AfterLoad(0);
            g_Meshes.push_back(mesh);
            // Places the meshes on an 8 by 8 grid: m = 10 is column 2, row 1, at x = -0.4, y =
            // -0.6.
            batchNodes.push_back(Node(mesh, m, float(m % 8) * 0.2f - 0.8f, float(m / 8) * 0.2f - 0.8f));
        }
        Mesh* small = NewTestObject<Mesh>();
        const Vector3f tri[3] = {{0, 0, 0}, {0, 0.05f, 0}, {0.05f, 0, 0}};
        const int32_t triIndices[3] = {0, 1, 2};
        small->SetVertices(tri, 3);
        small->SetIndicesFromInt32(triIndices, 3, 0, kMeshTopologyTriangles, false);
        small->AfterLoad(0);
        for (int i = 0; i < 250; ++i)
        {
            // Adds the same mesh again for each node, so that the lookup by instance id also works
            // here.
            g_Meshes.push_back(small);
            // Ids go on after the 64 batch meshes. Node i = 20 gets id 84 and stands in column 4,
            // row 1 of a 16-wide grid, at x = -0.4, y = -0.7.
            instanceNodes.push_back(Node(small, 64 + i, float(i % 16) * 0.1f - 0.8f, float(i / 16) * 0.1f - 0.8f));
        }
        const GpuProgramParamSet* stages[6] = {};
        stages[kShaderVertex] = &instanced->params;
        BuildInstancingLayout(layout, stages);
        // With any other capacity the layout would no longer match the 250 nodes that are meant to
        // go out in one call.
        if (layout.maxInstances != 250)
            std::abort();
    }
    // Fills in a node by hand. The node only points at its MeshNodeRenderData, which is kept in
    // records and must live as long as the node does.
    RenderNode Node(Mesh* mesh, int id, float x, float y)
    {
        RenderNode node;
        // Clears the fields that are not set below, so it must come before the assignments.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.worldMatrix.SetTRS(Vector3f(x, y, 0), Quaternionf::identity(), Vector3f(1, 1, 1));
        node.flags = 1;
        node.batchFlag = 1 | 2;
        node.instanceID = id;
        node.drawFunction = &DrawNodeMesh;
        MeshNodeRenderData* r = new MeshNodeRenderData;
        r->Fill(*mesh, nullptr, id);
        records.push_back(r);
        node.typeRecord = r;
        node.rendererData = mesh->GetRenderID();
        return node;
    }
};

// Ends the frame as the player loop does (the buffer pool and the dynamic
// buffer recycle per frame) and starts the next, keeping the state.
void NextFrame(GfxDeviceGLES& device)
{
    device.EndFrame();
    device.GetDynamicVBO().BeginFrame(DynamicVBOFrameCounter());
    device.BeginFrame();
    device.SetViewport(RectInt{0, 0, 16, 16});
}

// Built on the first call. The benchmarks call it ahead of their loops, which keeps the setup out
// of the timings.
World& GetWorld()
{
    static World world;
    return world;
}

// Lists nodes 0 to count - 1 in order, so an item's place equals its node's index.
std::vector<RenderNodeBatchItem> Items(size_t count)
{
    std::vector<RenderNodeBatchItem> items(count);
    for (size_t i = 0; i < count; ++i)
        items[i] = {int(i), 0};
    return items;
}

// Both variants use the same nodes, program and items; only pass.dynamicBatching differs.
void RunBatch(benchmark::State& state, bool dynamic)
{
    World& w = GetWorld();
    w.lit->Use(*w.device);
    const std::vector<RenderNodeBatchItem> items = Items(w.batchNodes.size());
    RenderNodeBatchPass pass;
    pass.channelMask = w.lit->channelMask;
    pass.dynamicBatching = dynamic;
    int64_t calls = 0, vertices = 0;
    for (auto _ : state)
    {
        // Must be a copy: the counters go on rising while the meshes are drawn, and a reference
        // would make the differences below zero.
        const GfxDrawStats before = w.device->GetFrameStats().draw;
        RenderMultipleMeshes(w.batchNodes.data(), items.data(), int(items.size()), pass);
        w.device->Finish();
        // Read before NextFrame, while the frame that was just drawn is still the current one.
        const GfxDrawStats& after = w.device->GetFrameStats().draw;
        calls += after.calls - before.calls;
        vertices += after.vertices - before.vertices;
        NextFrame(*w.device);
    }
    // What one iteration drew, to show both draw the same geometry.
    state.counters["calls"] = double(calls) / double(state.iterations());
    state.counters["vertices"] = double(vertices) / double(state.iterations());
}

void BM_DynamicBatch64Meshes300Vertices(benchmark::State& state)
{
    RunBatch(state, true);
}
BENCHMARK(BM_DynamicBatch64Meshes300Vertices)->Unit(benchmark::kMicrosecond);

void BM_Baseline_64SingleDrawBuffers(benchmark::State& state)
{
    RunBatch(state, false);
}
BENCHMARK(BM_Baseline_64SingleDrawBuffers)->Unit(benchmark::kMicrosecond);

void BM_Instanced250InOneCall(benchmark::State& state)
{
    World& w = GetWorld();
    w.instanced->Use(*w.device);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The instanced program takes each node's transform from its matrix array, so the device's own
    // world matrix is left neutral.
    w.device->SetWorldMatrix(identity);
    const std::vector<RenderNodeBatchItem> items = Items(w.instanceNodes.size());
    RenderNodeBatchPass pass;
    pass.channelMask = w.instanced->channelMask;
    pass.instancing = &w.layout;
    for (auto _ : state)
    {
        DrawRenderNodesInstanced(w.layout, w.instanceNodes.data(), items.data(), int(items.size()), pass);
        w.device->Finish();
        NextFrame(*w.device);
    }
}
BENCHMARK(BM_Instanced250InOneCall)->Unit(benchmark::kMicrosecond);

void BM_Baseline_250Draws(benchmark::State& state)
{
    World& w = GetWorld();
    w.single->Use(*w.device);
    const ChannelAssigns channels{w.single->channelMask};
    for (auto _ : state)
    {
        // Calls each node's callback directly, which gives one mesh draw per node and bypasses the
        // batching code.
        for (const RenderNode& node : w.instanceNodes)
            node.drawFunction(node, channels, 0);
        w.device->Finish();
        NextFrame(*w.device);
    }
}
BENCHMARK(BM_Baseline_250Draws)->Unit(benchmark::kMicrosecond);
} // namespace
