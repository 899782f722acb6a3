// GL immediate mode and matrix stacks, plane extraction and box tests, the
// inert gizmos, the managed GL, Gizmos, GeometryUtility and Graphics classes
// over them, the mesh bindings and the sorting-layer query.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "engine-api/GL.h"
#include "engine-api/GeometryUtility.h"
#include "engine-api/Gizmos.h"
#include "engine-api/Graphics.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Runtime/Objects/Managers/RecordingTransfer.h"
#include "tests/Runtime/Scripting/Bindings/Rendering/RenderingBindingsWorld.h"

// Drives the GL, Gizmos, GeometryUtility, Graphics, Mesh and SortingLayer script calls and
// compares their effect with the recording device, the log, or values worked out by hand. Some
// tests go through the managed classes and others fetch a binding by name and call it with raw
// wrappers and arrays. Refused input is checked twice where it matters: for the message or
// exception, and for state that must not have changed. The matrix stacks are shared state that the
// device does not show, so their depth is read through the engine function declared here.
int GetGLMatrixStackDepth();

namespace
{
using Obj = ScriptingObjectPtr;
using ZazavEngine::Bounds;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Vector3;

// Adds nothing to the base fixture, as these tests make no native objects that need destroying. It
// gives them a suite name of their own, apart from the mesh tests.
class GraphicsBindings : public RenderingBindingsWorld
{
};

// The offset goes into the fourth column, so the tests read x at (0, 3) and z at (2, 3) to
// recognise a matrix.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// ---------------------------------------------------------------------------
// GL

TEST_F(GraphicsBindings, BeginMapsTheFourModesAndRefusesTheOthers)
{
    // Pairs of script mode and device primitive. The modes are opened in this order, so the second
    // halves are also the exact list the device should have recorded.
    const std::vector<std::pair<int32_t, int>> accepted = {{1, 3}, {4, 0}, {5, 1}, {7, 2}};
    for (const auto& c : accepted)
        ZazavEngine::GL::Begin(c.first);
    std::vector<int> expected;
    for (const auto& c : accepted)
        expected.push_back(c.second);
    EXPECT_EQ(device.begins, expected);
    EXPECT_EQ(device.beginChannels[0], ~0u); // no SetPass yet: the default channels
    // The gaps between the accepted modes and the values on either side of them.
    for (int32_t bad : {0, 2, 3, 6, 8, -1})
        EXPECT_EQ(RaisedBy([&] { ZazavEngine::GL::Begin(bad); }),
                  "ZazavEngine.ZazavException: Invalid mode for GL.Begin")
            << bad;
    // A refused mode raises before it reaches the device, so the count stays at the four accepted
    // ones.
    EXPECT_EQ(device.begins.size(), 4u);
    ZazavEngine::GL::Vertex3(0, 0, 0);
    ZazavEngine::GL::End();
    EXPECT_EQ(device.vertices, 1);
    EXPECT_EQ(device.ends, 1);
}

// A stack starts with one entry and holds sixteen, so fifteen pushes fit and the next is refused.
// A push or pop acts on three stacks at once, which is why each refusal is logged three times.
TEST_F(GraphicsBindings, MatrixStacksSaveFifteenAndRestoreInPairs)
{
    // Six different numbers, so a value read back tells which matrix and which axis it came from.
    const Matrix4x4f view = Translation(1, 2, 3), world = Translation(4, 5, 6);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    LogCapture log;
    for (int i = 0; i < 15; ++i)
        ZazavEngine::GL::PushMatrix();
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 0u);
    ZazavEngine::GL::PushMatrix();
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 3u); // once per stack
    // The refused push added nothing.
    EXPECT_EQ(GetGLMatrixStackDepth(), 16);

    // The pair that saved (view, world) gives them back after the device moved on.
    for (int i = 0; i < 14; ++i)
        ZazavEngine::GL::PopMatrix();
    // After fourteen pops the depth is 16 - 14 = 2. The device is changed now so that the last pop
    // has something to undo; without this the checks below would pass even if it restored nothing.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    ZazavEngine::GL::PopMatrix();
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 1.0f);
    EXPECT_EQ(device.GetWorldMatrix().Get(2, 3), 6.0f);
    EXPECT_EQ(GetGLMatrixStackDepth(), 1);

    log.Clear();
    // The bottom entry cannot be popped: the call is logged and the depth stays at 1.
    ZazavEngine::GL::PopMatrix();
    EXPECT_EQ(log.Count("Matrix stack empty"), 3u);
    EXPECT_EQ(GetGLMatrixStackDepth(), 1);
}

// Covers three calls in turn, with the view moved away from identity before each load so that its
// reset can be seen.
TEST_F(GraphicsBindings, OrthoIdentityAndProjectionConversion)
{
    device.SetViewMatrix(Translation(3, 3, 3));
    ZazavEngine::GL::LoadOrtho();
    Matrix4x4f ortho;
    // The expected projection: the unit square across the target, with a depth range from -1 to
    // 100.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetProjectionMatrix()[i], ortho[i]) << i;
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 0.0f);

    device.SetViewMatrix(Translation(3, 3, 3));
    ZazavEngine::GL::LoadIdentity();
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 0.0f);

    // Without the clip-space flag the third row becomes (row 2 + row 3) / 2
    // and render-into-texture flips the second row.
    GetGraphicsCaps().usesOpenGLTextureCoords = false;
    // The conversion depends on these global capabilities, so both are set here and not taken from
    // whatever the world started with.
    GetGraphicsCaps().usesReverseZ = false;
    Matrix4x4 p = Matrix4x4::get_identity();
    // Traced from identity: row 2 is (0, 0, 1, 0) and row 3 is (0, 0, 0, 1), so half their sum is
    // (0, 0, 0.5, 0.5), which gives m22 and m23. The flip turns m11 from 1 into -1.
    Matrix4x4 flipped = ZazavEngine::GL::GetGPUProjectionMatrix(p, true);
    EXPECT_EQ(flipped.m11, -1.0f);
    EXPECT_EQ(flipped.m22, 0.5f);
    EXPECT_EQ(flipped.m23, 0.5f);
    GetGraphicsCaps().usesOpenGLTextureCoords = true;
    // With the flag on, the matrix comes back as it went in, even though rendering into a texture
    // is still asked for.
    Matrix4x4 same = ZazavEngine::GL::GetGPUProjectionMatrix(p, true);
    EXPECT_EQ(same.m11, 1.0f);
    EXPECT_EQ(same.m22, 1.0f);
}

// The managed overloads reach the device's clear: depth 1.0 unless given.
TEST_F(GraphicsBindings, ClearOverloadsFillTheDepth)
{
    const ZazavEngine::Color c{0.25f, 0.5f, 0.75f, 1.0f};
    ZazavEngine::GL::Clear(true, true, c);
    ZazavEngine::GL::Clear(false, true, c, 0.5f);
    ASSERT_EQ(device.clears.size(), 2u);
    EXPECT_EQ(device.clears[0].flags, 7u); // colour, depth and stencil
    EXPECT_EQ(device.clears[0].depth, 1.0f);
    EXPECT_EQ(device.clears[0].color[2], 0.75f);
    EXPECT_EQ(device.clears[1].flags, 1u);
    EXPECT_EQ(device.clears[1].depth, 0.5f);
}

// ---------------------------------------------------------------------------
// GeometryUtility

TEST_F(GraphicsBindings, FrustumPlanesAreNormalisedRowSums)
{
    // The matrix is made natively so that its rows can be read below, then copied byte for byte
    // into the managed type, which has the same layout.
    Matrix4x4f native;
    native.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    Matrix4x4 m;
    std::memcpy(&m, native.m_Data, sizeof m);
    script::ArrayOf<ZazavEngine::Plane> planes = ZazavEngine::GeometryUtility::CalculateFrustumPlanes(m);
    ASSERT_EQ(planes.Length(), 6);
    EXPECT_NE(ZazavEngine::GeometryUtility::CalculateFrustumPlanes(m).Get(), planes.Get()); // a new array each time
    for (int i = 0; i < 6; ++i)
    {
        // Planes come in pairs, one pair for each of rows 0 to 2: row 3 plus the row, then row 3
        // minus it. Plane 3, for example, has row 3 / 2 = 1 and an odd index, so it is row 3 - row
        // 1.
        const int row = i / 2;
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        double p[4];
        for (int c = 0; c < 4; ++c)
            p[c] = double(native.Get(3, c)) + sign * double(native.Get(row, c));
        // The length covers the normal alone, but the distance is divided by it too; otherwise the
        // plane would move when its normal is scaled to 1.
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const ZazavEngine::Plane& got = planes[i];
        EXPECT_NEAR(got.m_Normal.x, p[0] / length, 1e-6) << i;
        EXPECT_NEAR(got.m_Normal.y, p[1] / length, 1e-6) << i;
        EXPECT_NEAR(got.m_Normal.z, p[2] / length, 1e-6) << i;
        EXPECT_NEAR(got.m_Distance, p[3] / length, 1e-4) << i;
    }
}

// Six planes do not fit in five elements, and the call must find that out before it stores the
// first one.
TEST_F(GraphicsBindings, ExtractingIntoAShortArrayRaisesBeforeWriting)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    auto five = script::ArrayOf<ZazavEngine::Plane>::New(5);
    // A marker value that the extraction would overwrite.
    for (int i = 0; i < 5; ++i)
        five[i].m_Distance = 42.0f;
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this exception type. The wording after it is left open.
    EXPECT_EQ(RaisedBy([&] { ZazavEngine::GeometryUtility::Internal_ExtractPlanes(five, m); })
                  .rfind("System.ArgumentException: ", 0),
              0u);
    EXPECT_EQ(five[4].m_Distance, 42.0f);
    // A null array is refused with the same exception type as a short one.
    EXPECT_EQ(
        RaisedBy([&]
                 { ZazavEngine::GeometryUtility::Internal_ExtractPlanes(script::ArrayOf<ZazavEngine::Plane>(), m); })
            .rfind("System.ArgumentException: ", 0),
        0u);
}

TEST_F(GraphicsBindings, PlaneBoxTests)
{
    using ZazavEngine::GeometryUtility;
    using ZazavEngine::Plane;
    // Centre and extents, so the box runs from -1 to 1 on each axis.
    const Bounds box{Vector3{0, 0, 0}, Vector3{1, 1, 1}};
    // With no planes there is nothing to reject the box, so it counts as inside.
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(script::ArrayOf<Plane>::New(0), box));

    // x >= 1 touches the box's face exactly: inside. x >= 1.5 leaves it behind.
    auto one = script::ArrayOf<Plane>::New(1);
    // A box passes a plane if its furthest corner along the normal has normal * corner + distance
    // >= 0. Here that is 1 - 1 = 0, which still passes; with -1.5 it is -0.5 and fails.
    one[0] = Plane{Vector3{1, 0, 0}, -1.0f};
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(one, box));
    one[0].m_Distance = -1.5f;
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(one, box));

    // Forty planes that all hold but the last: every one is tested.
    auto many = script::ArrayOf<Plane>::New(40);
    for (int i = 0; i < 40; ++i)
        many[i] = Plane{Vector3{0, 1, 0}, 10.0f};
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(many, box));
    // The furthest corner gives 1 - 5 = -4, so the last plane alone rejects the box.
    many[39] = Plane{Vector3{0, 1, 0}, -5.0f};
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(many, box));
    many[39] = many[0];
    // The last plane holds again and one in the middle of the list fails: the furthest corner is z
    // = -1, which gives 1 - 2 = -1.
    many[33] = Plane{Vector3{0, 0, -1}, -2.0f};
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(many, box));
}

// ---------------------------------------------------------------------------
// Gizmos and Graphics

Vector3 g_LineFrom, g_LineTo;
// Kept in globals because the function below is registered as a plain function pointer and cannot
// carry state of its own.
int g_Lines = 0;
// Stands in for the line drawing call. It copies both points, as it is given only pointers to
// them.
void RecordLine(const Vector3* from, const Vector3* to)
{
    g_LineFrom = *from;
    g_LineTo = *to;
    ++g_Lines;
}

TEST_F(GraphicsBindings, GizmosAreInertAndDrawRayEndsAtFromPlusDirection)
{
    // A colour and a matrix that differ from the defaults, so that reading back white and identity
    // proves the setters had no effect.
    ZazavEngine::Gizmos::set_color(ZazavEngine::Color{0, 0, 0, 0});
    Matrix4x4 moved = Matrix4x4::get_identity();
    moved.m03 = 5;
    ZazavEngine::Gizmos::set_matrix(moved);
    const ZazavEngine::Color color = ZazavEngine::Gizmos::get_color();
    EXPECT_EQ(std::vector<float>({color.r, color.g, color.b, color.a}), std::vector<float>({1, 1, 1, 1}));
    const Matrix4x4 m = ZazavEngine::Gizmos::get_matrix();
    EXPECT_EQ(std::memcmp(&m, &Matrix4x4f::identity, sizeof m), 0);
    ZazavEngine::Gizmos::DrawWireSphere(Vector3{0, 0, 0}, 1);

    // The full name wins over the engine's binding: the line DrawRay asks for.
    script::AddInternalCall("ZazavEngine.Gizmos::INTERNAL_CALL_DrawLine(ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                            &RecordLine);
    ZazavEngine::Gizmos::DrawRay(Vector3{1, 2, 3}, Vector3{0, 1, 0});
    // One ray makes exactly one line. It runs from (1, 2, 3) to (1, 2, 3) + (0, 1, 0) = (1, 3, 3):
    // the second argument is a direction, not an end point.
    ASSERT_EQ(g_Lines, 1);
    EXPECT_EQ(g_LineFrom.y, 2.0f);
    EXPECT_EQ(g_LineTo.x, 1.0f);
    EXPECT_EQ(g_LineTo.y, 3.0f);
    EXPECT_EQ(g_LineTo.z, 3.0f);
}

TEST_F(GraphicsBindings, GraphicsReadsItsInstanceLimitOnFirstUse)
{
    // The limit is read once straight from the binding and once through the managed getter, and
    // both must agree.
    EXPECT_EQ(Binding<int32_t (*)()>("ZazavEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount")(), 1023);
    EXPECT_EQ(ZazavEngine::Graphics::get_maxDrawMeshInstanceCount(), 1023);
}

// ---------------------------------------------------------------------------
// Mesh

class MeshBindings : public RenderingBindingsWorld
{
protected:
    // Makes a mesh through its binding, with vertices in a row along x: three of them lie at x =
    // 0, 1 and 2. The name matters because the bindings put it in their messages.
    Mesh* NewMesh(const char* name, int vertexCount)
    {
        Obj managed = NewManaged("Mesh");
        Binding<void (*)(Obj)>("ZazavEngine.Mesh::Internal_Create")(managed);
        Mesh* mesh = static_cast<Mesh*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)));
        EXPECT_NE(mesh, nullptr);
        mesh->SetName(name);
        std::vector<Vector3f> positions;
        for (int i = 0; i < vertexCount; ++i)
            positions.push_back(Vector3f(float(i), 0, 0));
        // A mesh asked for with no vertices is left as created, and an empty vector's data pointer
        // is never handed over.
        if (vertexCount > 0)
            mesh->SetVertices(positions.data(), uint32_t(vertexCount));
        meshes.push_back(mesh);
        return mesh;
    }
    void TearDown() override
    {
        // The meshes are destroyed before the base class takes the world down.
        for (Mesh* m : meshes)
            DestroySingleObject(m);
        RenderingBindingsWorld::TearDown();
    }
    // The wrapper that the bindings take as their first argument.
    Obj Self(Mesh* mesh) { return static_cast<Obj>(mesh->GetManagedWrapper()); }
    // Copies native vectors into a managed array of 12 byte elements, three floats each. An empty
    // list gives an empty array and skips the copy, since there is no element 0 to take the
    // address of.
    ScriptingArrayPtr Vectors3(const std::vector<Vector3f>& values)
    {
        ScriptingArrayPtr a = ScriptingArrayNew(GetCommonScriptingClasses().vector3, 12, int64_t(values.size()));
        if (!values.empty())
            std::memcpy(ScriptingArrayElementAddress(a, 0, 12), values.data(), values.size() * 12);
        return a;
    }
    // The same for 32 bit integers. The array's length is that of the list, which lets tests pass
    // a count that disagrees with it.
    ScriptingArrayPtr Ints(const std::vector<int32_t>& values)
    {
        ScriptingArrayPtr a = ScriptingArrayNew(GetMonoManager()->GetCommonClasses().int32, 4, int64_t(values.size()));
        if (!values.empty())
            std::memcpy(ScriptingArrayElementAddress(a, 0, 4), values.data(), values.size() * 4);
        return a;
    }
    std::vector<Mesh*> meshes;
};

using SetChannel = void (*)(Obj, int32_t, int32_t, int32_t, ScriptingArrayPtr, int32_t);
using GetChannel = ScriptingArrayPtr (*)(Obj, int32_t, int32_t, int32_t);
using SetTriangles = ScriptingBool (*)(Obj, int32_t, ScriptingArrayPtr, int32_t, ScriptingBool);

// The messages are printed on request, so a readable mesh without vertices will do; only its name
// and the channel number reach the text.
TEST_F(MeshBindings, AccessRefusedMessagesNameTheChannel)
{
    Mesh* mesh = NewMesh("Hull", 0);
    auto print = Binding<void (*)(Obj, int32_t)>("ZazavEngine.Mesh::PrintErrorCantAccessMesh");
    const std::vector<std::pair<int32_t, const char*>> cases = {{0, "vertices"}, {1, "normals"}, {2, "colors"},
                                                                {3, "uv"},       {6, "uv4"},     {7, "tangents"}};
    for (const auto& c : cases)
    {
        // A fresh capture for each channel, so that the count of 1 covers this call alone.
        LogCapture log;
        print(Self(mesh), c.first);
        EXPECT_EQ(log.Count(std::string("Not allowed to access ") + c.second + " on mesh 'Hull'"), 1u) << c.first;
    }
    LogCapture log;
    Binding<void (*)(Obj)>("ZazavEngine.Mesh::PrintErrorCantAccessMeshForIndices")(Self(mesh));
    Binding<void (*)(Obj)>("ZazavEngine.Mesh::PrintErrorBadSubmeshIndexTriangles")(nullptr); // no exception
    EXPECT_EQ(log.Count("Not allowed to access triangles/indices on mesh 'Hull'"), 1u);
    EXPECT_EQ(log.Count("Failed getting triangles. Submesh index is out of bounds."), 1u);
}

// The numbers after the mesh are the channel, the element format and the components per vertex.
// The test writes and reads back normals, converts colours, then tries counts that do not fit the
// array.
TEST_F(MeshBindings, ChannelsRoundTripAndRefuseCountsBeyondTheArray)
{
    Mesh* mesh = NewMesh("Quad", 3);
    auto set = Binding<SetChannel>("ZazavEngine.Mesh::SetArrayForChannelImpl");
    auto get = Binding<GetChannel>("ZazavEngine.Mesh::GetAllocArrayFromChannelImpl");
    auto has = Binding<ScriptingBool (*)(Obj, int32_t)>("ZazavEngine.Mesh::HasChannel");
    const std::vector<Vector3f> normals = {Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)};
    set(Self(mesh), 1, 0, 3, Vectors3(normals), 3);
    ScriptingArrayPtr back = get(Self(mesh), 1, 0, 3);
    ASSERT_EQ(ScriptingArrayLength(back), 3);
    EXPECT_EQ(static_cast<const Vector3f*>(ScriptingArrayElementAddress(back, 0, 12))[1].z, 1.0f);
    EXPECT_EQ(has(Self(mesh), 1), 1);
    EXPECT_EQ(has(Self(mesh), 7), 0);
    // A channel number out of range answers no and does not raise.
    EXPECT_EQ(has(Self(mesh), -1), 0);
    EXPECT_EQ(get(Self(mesh), 3, 0, 5), nullptr); // no managed array of five floats

    // Colours as Color32 from a float channel.
    ScriptingArrayPtr colors = ScriptingArrayNew(GetCommonScriptingClasses().color, 16, 3);
    // Only the third colour is set, to opaque red.
    static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(colors, 0, 16))[2] = ColorRGBAf(1, 0, 0, 1);
    set(Self(mesh), 2, 0, 4, colors, 3);
    // Format 1 asks for bytes where floats were stored. Each colour is then 4 bytes, so the third
    // starts at index 8: red 1.0 reads as 255 and green 0 as 0.
    ScriptingArrayPtr bytes = get(Self(mesh), 2, 1, 4);
    ASSERT_EQ(ScriptingArrayLength(bytes), 3);
    const uint8_t* c32 = static_cast<const uint8_t*>(ScriptingArrayElementAddress(bytes, 0, 4));
    EXPECT_EQ(c32[8], 255);
    EXPECT_EQ(c32[9], 0);

    // A count beyond the array would read past it.
    for (int32_t count : {4, -1})
        EXPECT_EQ(RaisedBy([&] { set(Self(mesh), 1, 0, 3, Vectors3(normals), count); })
                      .rfind("System.ArgumentException: ", 0),
                  0u)
            << count;
    // The same rule for triangles: six indices are claimed but the array holds three.
    EXPECT_EQ(RaisedBy(
                  [&] {
                      Binding<SetTriangles>("ZazavEngine.Mesh::SetTrianglesImpl")(Self(mesh), 0, Ints({0, 1, 2}), 6, 1);
                  })
                  .rfind("System.ArgumentException: ", 0),
              0u);
    // The refused call left the submesh without indices.
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
}

TEST_F(MeshBindings, SubmeshesAndTriangles)
{
    Mesh* mesh = NewMesh("Parts", 4);
    auto setCount = Binding<void (*)(Obj, int32_t)>("ZazavEngine.Mesh::set_subMeshCount");
    auto getCount = Binding<int32_t (*)(Obj)>("ZazavEngine.Mesh::get_subMeshCount");
    setCount(Self(mesh), 3);
    EXPECT_EQ(getCount(Self(mesh)), 3);
    {
        LogCapture log;
        // A negative count is logged and ignored, and the three submeshes stay.
        setCount(Self(mesh), -1);
        EXPECT_EQ(log.Count("subMeshCount can't be set to negative value"), 1u);
        EXPECT_EQ(getCount(Self(mesh)), 3);
    }
    auto setTriangles = Binding<SetTriangles>("ZazavEngine.Mesh::SetTrianglesImpl");
    // Submesh -1 means the mesh as a whole: its triangles replace the three submeshes with one,
    // and reading with -1 returns all of the indices.
    EXPECT_EQ(setTriangles(Self(mesh), -1, Ints({0, 1, 2, 2, 1, 3}), 6, 1), 1);
    EXPECT_EQ(getCount(Self(mesh)), 1);
    ScriptingArrayPtr all =
        Binding<ScriptingArrayPtr (*)(Obj, int32_t)>("ZazavEngine.Mesh::GetTrianglesImpl")(Self(mesh), -1);
    ASSERT_EQ(ScriptingArrayLength(all), 6);
    EXPECT_EQ(static_cast<const int32_t*>(ScriptingArrayElementAddress(all, 0, 4))[5], 3);
    // An index past the vertices is refused by the mesh.
    {
        LogCapture log;
        // The mesh has four vertices, so 9 is out of range, and the call reports failure through
        // its result.
        EXPECT_EQ(setTriangles(Self(mesh), 0, Ints({0, 1, 9}), 3, 1), 0);
    }
    // Only the first count elements are taken.
    EXPECT_EQ(setTriangles(Self(mesh), 0, Ints({0, 1, 2, 77, 77, 77}), 3, 1), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 3u);
}

// Three parts share one two-vertex mesh: bone weights with a wrong, a right and an empty array,
// then bind poses, then the mesh as a source for combining.
TEST_F(MeshBindings, BoneWeightsBindPosesAndCombining)
{
    Mesh* mesh = NewMesh("Skin", 2);
    auto getWeights = Binding<ScriptingArrayPtr (*)(Obj)>("ZazavEngine.Mesh::get_boneWeights");
    auto setWeights = Binding<void (*)(Obj, ScriptingArrayPtr)>("ZazavEngine.Mesh::set_boneWeights");
    // A mesh without weights gives an empty array, not null, so scripts can read its length
    // straight away.
    ScriptingArrayPtr none = getWeights(Self(mesh));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayLength(none), 0);

    ScriptingArrayPtr three = ScriptingArrayNew(GetCommonScriptingClasses().boneWeight, 32, 3);
    {
        LogCapture log;
        // Three weights for two vertices: the call is logged, and the mesh still has no weights
        // afterwards.
        setWeights(Self(mesh), three);
        EXPECT_EQ(log.Count("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                            "Mesh.vertices array."),
                  1u);
    }
    EXPECT_EQ(ScriptingArrayLength(getWeights(Self(mesh))), 0);
    ScriptingArrayPtr two = ScriptingArrayNew(GetCommonScriptingClasses().boneWeight, 32, 2);
    // Marks the second element, so the read-back also shows that the order and the element size
    // are right.
    static_cast<BoneInfluence*>(ScriptingArrayElementAddress(two, 0, 32))[1].weight[0] = 0.5f;
    setWeights(Self(mesh), two);
    ScriptingArrayPtr back = getWeights(Self(mesh));
    ASSERT_EQ(ScriptingArrayLength(back), 2);
    EXPECT_EQ(static_cast<const BoneInfluence*>(ScriptingArrayElementAddress(back, 0, 32))[1].weight[0], 0.5f);
    setWeights(Self(mesh), nullptr); // empty removes them
    EXPECT_EQ(ScriptingArrayLength(getWeights(Self(mesh))), 0);

    ScriptingArrayPtr poses = ScriptingArrayNew(GetCommonScriptingClasses().matrix4x4, 64, 1);
    *static_cast<Matrix4x4f*>(ScriptingArrayElementAddress(poses, 0, 64)) = Translation(0, 7, 0);
    Binding<void (*)(Obj, ScriptingArrayPtr)>("ZazavEngine.Mesh::set_bindposes")(Self(mesh), poses);
    ScriptingArrayPtr posesBack = Binding<ScriptingArrayPtr (*)(Obj)>("ZazavEngine.Mesh::get_bindposes")(Self(mesh));
    ASSERT_EQ(ScriptingArrayLength(posesBack), 1);
    // The 7 set as the y offset comes back from the same cell.
    EXPECT_EQ(static_cast<const Matrix4x4f*>(ScriptingArrayElementAddress(posesBack, 0, 64))->Get(1, 3), 7.0f);

    auto combine =
        Binding<void (*)(Obj, ScriptingArrayPtr, ScriptingBool, ScriptingBool)>("ZazavEngine.Mesh::CombineMeshes");
    Mesh* target = NewMesh("Target", 0);
    LogCapture quiet;
    // A null list raises nothing and leaves the target empty.
    EXPECT_EQ(RaisedBy([&] { combine(Self(target), nullptr, 1, 0); }), "<none>");
    EXPECT_EQ(target->GetVertexCount(), 0u);

    // A source id of another kind of object is not read as a mesh.
    struct CI
    {
        // Mirrors one managed record: two 4 byte integers and sixteen floats, 8 + 64 = 72 bytes,
        // the element size given to the array below. The fields must keep this order and size, or
        // the ids and matrices would be read from the wrong place.
        int32_t id, submesh;
        float m[16];
    };
    ScriptingArrayPtr records =
        ScriptingArrayNew(GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "CombineInstance"), 72, 2);
    CI* ci = static_cast<CI*>(ScriptingArrayElementAddress(records, 0, 72));
    ci[0].id = mesh->GetInstanceID();
    std::memcpy(ci[0].m, Matrix4x4f::identity.m_Data, 64);
    // The id of a live object that is not a mesh, so the lookup finds something and the binding
    // has to check its kind.
    ci[1].id = manager->GetInstanceID();
    std::memcpy(ci[1].m, Matrix4x4f::identity.m_Data, 64);
    // The source needs a triangle to combine, and with two vertices that means using index 1
    // twice.
    Binding<SetTriangles>("ZazavEngine.Mesh::SetTrianglesImpl")(Self(mesh), 0, Ints({0, 1, 1}), 3, 1);
    combine(Self(target), records, 1, 1);
    // Both vertices come from the first record; the second adds none.
    EXPECT_EQ(target->GetVertexCount(), 2u);
}

TEST_F(MeshBindings, ReadabilityGuardsBoundsNormalsAndDynamic)
{
    Mesh* mesh = NewMesh("Locked", 3);
    // From here on the mesh data is closed to scripts, though the native mesh still has its three
    // vertices.
    mesh->SetIsReadable(false);
    EXPECT_EQ(Binding<ScriptingBool (*)(Obj)>("ZazavEngine.Mesh::get_canAccess")(Self(mesh)), 0);
    LogCapture log;
    Binding<void (*)(Obj)>("ZazavEngine.Mesh::RecalculateNormals")(Self(mesh));
    Binding<void (*)(Obj)>("ZazavEngine.Mesh::RecalculateBounds")(Self(mesh));
    EXPECT_EQ(log.Count("Not allowed to call RecalculateNormals() on mesh 'Locked'"), 1u);
    EXPECT_EQ(log.Count("Not allowed to call RecalculateBounds() on mesh 'Locked'"), 1u);
    // Channel 1 holds the normals. It is still absent, so the refused call did no work besides the
    // message.
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(1));
    // The vertex count can be asked for even when the data cannot be read.
    EXPECT_EQ(Binding<int32_t (*)(Obj)>("ZazavEngine.Mesh::get_vertexCount")(Self(mesh)), 3);
    EXPECT_EQ(RaisedBy([&] { Binding<int32_t (*)(Obj)>("ZazavEngine.Mesh::get_vertexCount")(nullptr); }),
              "System.NullReferenceException: ");
}

// ---------------------------------------------------------------------------
// SortingLayer

TEST_F(GraphicsBindings, SortingLayerValuesCountFromTheDefaultLayer)
{
    TagManager* tags = GetTagManagerIfExists();
    ASSERT_NE(tags, nullptr);
    std::vector<FieldNode> elements;
    // A layer's value is its place in the list minus the place of Default. Default is at 1, so
    // Back gives 0 - 1 = -1 and Front 2 - 1 = 1; the ids 7 and 9 play no part in the order.
    for (auto e : std::vector<std::pair<const char*, uint32_t>>{{"Back", 7}, {"Default", 0}, {"Front", 9}})
        elements.push_back(FieldNode::Struct(
            "data", "SortingLayerEntry",
            {FieldNode::String("name", e.first), FieldNode::Int("uniqueID", e.second, "unsigned int")}));
    FieldNode root = FieldNode::Struct("Base", "TagManager", {FieldNode::Vector("m_SortingLayers", elements)});
    root.version = 2;
    // The layers are loaded by handing the tag manager a stored tree and reading it in, just as it
    // would read saved settings.
    RecordingTransfer read(RecordingTransfer::kRead);
    read.SetStored(root);
    read.TransferRoot(*tags, "TagManager");
    auto value = Binding<int32_t (*)(int32_t)>("ZazavEngine.SortingLayer::GetLayerValueFromID");
    EXPECT_EQ(value(0), 0);
    EXPECT_EQ(value(7), -1);
    EXPECT_EQ(value(9), 1);
    // An unknown id gives 0, the same value as the default layer, so callers cannot tell the two
    // apart by it.
    EXPECT_EQ(value(12345), 0);
}
} // namespace
