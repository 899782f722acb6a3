// Mesh drawing, blits and clears through the Graphics and GL bindings,
// frustum planes of a camera, and atlas packing, on the recording device.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "engine-api/GL.h"
#include "engine-api/GeometryUtility.h"
#include "engine-api/Graphics.h"
#include "tests/Runtime/Scripting/Bindings/Rendering/RenderingBindingsWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Obj = ScriptingObjectPtr;

// Sets up and cleans up for tests that call the Graphics, GL, GeometryUtility and Texture2D
// bindings and then read back what the recording device was asked to do. Helpers make native
// objects with managed wrappers and enter them in one list, which TearDown empties of live
// objects. Objects go through Own once at most: a second entry would be destroyed twice, and so
// would one that the test destroys itself.
class DrawBindings : public RenderingBindingsWorld
{
protected:
    void TearDown() override
    {
        // The current camera may be one of the objects destroyed below, so the render manager must
        // let go of it first or it would keep a pointer to a dead camera. The pointer getter
        // allows for there being no manager.
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(nullptr);
        for (Object* o : owned)
            DestroySingleObject(o);
        // The base class comes last, so that the owned objects are destroyed while the world they
        // live in still stands.
        RenderingBindingsWorld::TearDown();
    }
    // Returns its argument, so a creation can be wrapped in place and keep its exact type.
    template <class T> T* Own(T* object)
    {
        owned.push_back(object);
        return object;
    }
    // The managed object comes first and the binding attaches a native texture to it; the native
    // side is then read back from the managed object's cached pointer.
    Texture2D* NewTexture(int width, int height)
    {
        Obj managed = NewManaged("Texture2D");
        Binding<void (*)(Obj, int32_t, int32_t, int32_t, ScriptingBool, ScriptingBool, intptr_t)>(
            "ZazavEngine.Texture2D::Internal_Create")(managed, width, height, 4, 0, 0, 0);
        auto* texture = static_cast<Texture2D*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)));
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a pointer.
        EXPECT_NE(texture, nullptr);
        return Own(texture);
    }
    // Builds a mesh through its create binding and fills it natively. The vertices must be set
    // before the indices, since a mesh refuses indices that point past its vertices.
    Mesh* NewTriangle()
    {
        Obj managed = NewManaged("Mesh");
        Binding<void (*)(Obj)>("ZazavEngine.Mesh::Internal_Create")(managed);
        auto* mesh = static_cast<Mesh*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)));
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 3);
        const int32_t indices[3] = {0, 1, 2};
        mesh->SetIndicesFromInt32(indices, 3, 0, 0, true);
        return Own(mesh);
    }
    // Works the other way round from the texture and mesh helpers: the native camera is made first
    // and a managed object is attached to it afterwards, so that the bindings can be handed a
    // wrapper.
    Camera* NewCamera()
    {
        Camera* camera = Own(NewTestObject<Camera>());
        camera->Reset();
        // A component without a game object gets no wrapper of its own.
        AttachScriptingWrapper(NewManaged("Camera"), camera);
        return camera;
    }
    // Turns a native object into the type that the managed classes take. Null stays null, so
    // optional arguments can pass through as they are.
    ZazavEngine::Object* Managed(Object* object)
    {
        return object != nullptr ? reinterpret_cast<ZazavEngine::Object*>(Wrapper(object)) : nullptr;
    }
    std::vector<Object*> owned;
};

// Puts the offset in the fourth column of an identity matrix: Translation(3, 4, 5) holds 3, 4 and
// 5 at (0, 3), (1, 3) and (2, 3), and so moves a point by that much.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// Compares bytes, not values, so 0.0 and -0.0 would differ. That is strict enough to show a matrix
// was handed on or put back unchanged, but too strict for one that was computed anew.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------------------------------
// DrawMeshNow

using DrawMeshNow2 = void (*)(Obj, const Matrix4x4f*, int32_t);

// Takes one mesh through three states in order: no pass set, a pass set without a camera, and a
// pass set with a current camera. The later steps rely on the pass set in the middle.
TEST_F(DrawBindings, DrawMeshNowNeedsASetPassAndDrawsInTheCurrentCamerasView)
{
    auto draw = Binding<DrawMeshNow2>("ZazavEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2");
    Mesh* mesh = NewTriangle();
    const Matrix4x4f moved = Translation(3, 4, 5);
    const Matrix4x4f view = Translation(0, 0, -7);
    // Neither identity nor the camera's matrix used below, so a view that was restored can be told
    // from one that was merely reset or left behind.
    device.SetViewMatrix(view);
    // The record of the last pass is global and could still hold one from earlier work, in which
    // case the refusal below would not happen.
    GetScriptingLastSetPass() = ScriptingLastSetPass();
    {
        LogCapture log;
        draw(Wrapper(mesh), &moved, 0);
        EXPECT_TRUE(log.Contains("DrawMesh requires material.SetPass before!"));
    }
    EXPECT_TRUE(device.meshDraws.empty());
    // A refused draw must leave the matrices alone as well as draw nothing.
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), Matrix4x4f::identity));

    Material* material = Own(NewMaterial(NewShader("Test/DrawMesh")));
    // This call fills the record emptied above; the draws after it depend on that, hence the
    // ASSERT.
    ASSERT_EQ(Binding<ScriptingBool (*)(Obj, int32_t)>("ZazavEngine.Material::SetPass")(Wrapper(material), 0), 1);
    draw(Wrapper(mesh), &moved, 0);
    ASSERT_EQ(device.meshDraws.size(), 1u);
    EXPECT_TRUE(SameMatrix(device.meshDraws[0].world, moved));
    EXPECT_TRUE(SameMatrix(device.meshDraws[0].view, view)); // no current camera

    Camera* camera = NewCamera();
    const Matrix4x4f cameraView = Translation(-1, -2, -3);
    camera->SetWorldToCameraMatrix(cameraView);
    GetRenderManager().SetCurrentCamera(camera);
    draw(Wrapper(mesh), &moved, 0);
    ASSERT_EQ(device.meshDraws.size(), 2u);
    EXPECT_TRUE(SameMatrix(device.meshDraws[1].view, cameraView));
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view)); // restored
    // The draw ran with the moved world matrix, yet the device has its identity back afterwards.
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), Matrix4x4f::identity));

    // The managed wrapper, and a null mesh.
    ZazavEngine::Graphics::DrawMeshNow(Managed(mesh), ZazavEngine::Matrix4x4::get_identity());
    EXPECT_EQ(device.meshDraws.size(), 3u);
    // The text is the exception type, a colon and the message, which is empty here.
    EXPECT_EQ(RaisedBy([&] { draw(nullptr, &moved, 0); }), "System.NullReferenceException: ");
}

// ---------------------------------------------------------------------------
// Blits

using BlitMaterial = void (*)(Obj, Obj, Obj, int32_t, ScriptingBool);
using BlitMultiTap = void (*)(Obj, Obj, Obj, ScriptingArrayPtr);

// Each row is a call that must raise before any drawing starts. The row with both arguments null
// fixes the order of the checks: the material is reported, not the offsets.
TEST_F(DrawBindings, BlitsRefuseAMissingMaterialOrOffsetsFirst)
{
    auto blit = Binding<BlitMaterial>("ZazavEngine.Graphics::Internal_BlitMaterial");
    auto multiTap = Binding<BlitMultiTap>("ZazavEngine.Graphics::Internal_BlitMultiTap");
    Material* material = Own(NewMaterial(NewShader("Test/BlitRefusals")));
    Material* gone = NewMaterial(NewShader("Test/BlitGone"));
    // The wrapper has to be fetched while the native material is alive. It outlives the material,
    // and the binding must treat such a wrapper like null.
    Obj goneWrapper = Wrapper(gone);
    DestroySingleObject(gone);
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    } cases[] = {
        {"blit, null material", [&] { blit(nullptr, nullptr, nullptr, -1, 1); },
         "System.ArgumentException: material is null"},
        {"blit, destroyed material", [&] { blit(nullptr, nullptr, goneWrapper, -1, 1); },
         "System.ArgumentException: material is null"},
        {"multi-tap, both null", [&] { multiTap(nullptr, nullptr, nullptr, nullptr); },
         "System.ArgumentException: material is null"},
        {"multi-tap, null offsets", [&] { multiTap(nullptr, nullptr, Wrapper(material), nullptr); },
         "System.ArgumentException: offsets is null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedBy(c.call), c.raised) << c.what;
    // Not one of the refused calls got as far as opening a primitive batch.
    EXPECT_TRUE(device.begins.empty());
}

// Follows a blit through the managed overload, then calls the binding directly with a pass index
// that the shader does not have.
TEST_F(DrawBindings, BlitWithAMaterialDrawsAFullTargetQuadFromTheSource)
{
    Texture2D* source = NewTexture(8, 8);
    Obj rtManaged = NewManaged("RenderTexture");
    Binding<void (*)(Obj)>("ZazavEngine.RenderTexture::Internal_CreateRenderTexture")(rtManaged);
    auto* target = Own(static_cast<RenderTexture*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(rtManaged))));
    target->SetWidth(16);
    target->SetHeight(16);
    Material* material = Own(NewMaterial(NewShader("Test/BlitMaterial")));
    const Matrix4x4f view = Translation(0, 0, -7);
    device.SetViewMatrix(view);
    // Programs may have been set before this point, so only the rise from here on counts as the
    // blit's work.
    const int programsBefore = device.setShadersCalls;

    // No pass given: -1 (every pass) and the target set.
    ZazavEngine::Graphics::Blit(Managed(source), Managed(target), Managed(material));
    // The destination stays the active target after the blit; it is not switched back.
    EXPECT_EQ(RenderTexture::GetActive(), target);
    // All passes were asked for and one batch of four vertices came out, so the shader has one
    // pass and pass index 1 below is already out of range.
    EXPECT_EQ(device.begins, std::vector<int>({kPrimitiveQuads}));
    EXPECT_EQ(device.vertices, 4);
    EXPECT_GT(device.setShadersCalls, programsBefore);
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view)); // the ortho setup undone

    // A pass past the shader's draws nothing; without the flag the target stays.
    RenderTexture::SetActive(nullptr);
    Binding<BlitMaterial>("ZazavEngine.Graphics::Internal_BlitMaterial")(Wrapper(source), nullptr, Wrapper(material), 1,
                                                                         0);
    // Still the single batch of the first blit.
    EXPECT_EQ(device.begins.size(), 1u);
    RenderTexture::SetActive(nullptr);
}

// Two offsets give two texture units, each with its own shifted copy of the quad's texture
// coordinates.
TEST_F(DrawBindings, MultiTapShiftsEachUnitByItsOffset)
{
    Texture2D* source = NewTexture(8, 8);
    Material* material = Own(NewMaterial(NewShader("Test/MultiTap")));
    ScriptingArrayPtr offsets = ScriptingArrayNew(GetCommonScriptingClasses().vector2, sizeof(Vector2f), 2);
    // The managed array's elements are written in place as native vectors, which works because
    // both are two packed floats.
    auto* data = static_cast<Vector2f*>(ScriptingArrayElementAddress(offsets, 0, sizeof(Vector2f)));
    data[0] = Vector2f(0.25f, 0.0f);
    data[1] = Vector2f(0.0f, -0.5f);
    Binding<BlitMultiTap>("ZazavEngine.Graphics::Internal_BlitMultiTap")(Wrapper(source), nullptr, Wrapper(material),
                                                                         offsets);
    ASSERT_EQ(device.begins, std::vector<int>({kPrimitiveQuads}));
    // The coordinates come corner by corner with the units in turn, so corner c and unit u sit at
    // index 2 * c + u: entries 4 and 5 are units 0 and 1 of the third corner.
    ASSERT_EQ(device.texCoords.size(), 8u); // two units at four corners
    // The third corner is (1, 1); the offsets are in source texels (8 x 8).
    EXPECT_EQ(device.texCoords[4].unit, 0);
    // A quarter texel of an 8 wide source is 0.25 / 8 = 0.03125, so x becomes 1.03125. The other
    // unit's -0.5 gives y = 1 - 0.0625 = 0.9375.
    EXPECT_FLOAT_EQ(device.texCoords[4].x, 1.0f + 0.25f / 8.0f);
    EXPECT_FLOAT_EQ(device.texCoords[4].y, 1.0f);
    EXPECT_EQ(device.texCoords[5].unit, 1);
    EXPECT_FLOAT_EQ(device.texCoords[5].x, 1.0f);
    EXPECT_FLOAT_EQ(device.texCoords[5].y, 1.0f - 0.5f / 8.0f);
}

// The first blit runs before the copy shader exists and the next ones after it, which also shows
// that a failed lookup is not remembered.
TEST_F(DrawBindings, PlainBlitCopiesWithTheCopyShaderAndKeepsOneMaterial)
{
    Texture2D* source = NewTexture(8, 8);
    auto blit = Binding<void (*)(Obj, Obj)>("ZazavEngine.Graphics::Blit");
    blit(Wrapper(source), nullptr); // no copy shader known: nothing drawn
    EXPECT_TRUE(device.begins.empty());

    NewShader("Hidden/BlitCopy");
    // Counted after the shader is made, so that the copy material is the one new object the next
    // blit can add.
    const size_t objectsBefore = Object::GetLiveObjectCount();
    ZazavEngine::Graphics::Blit(Managed(source), nullptr);
    EXPECT_EQ(device.begins, std::vector<int>({kPrimitiveQuads}));
    // The copy material is made once and kept for later blits.
    EXPECT_EQ(Object::GetLiveObjectCount(), objectsBefore + 1);
    ZazavEngine::Graphics::Blit(Managed(source), nullptr);
    EXPECT_EQ(device.begins.size(), 2u);
    EXPECT_EQ(Object::GetLiveObjectCount(), objectsBefore + 1);
}

// ---------------------------------------------------------------------------
// Clears

using InternalClear = void (*)(ScriptingBool, ScriptingBool, const float*, float);

// The depth flag stands for depth and stencil together (6) and the colour flag for colour (1), so
// both give 7. The last row passes 2 and 5: a non-zero value counts as true whatever it is.
TEST_F(DrawBindings, ClearMapsItsFlagsToColourDepthAndStencil)
{
    auto clear = Binding<InternalClear>("ZazavEngine.GL::INTERNAL_CALL_Internal_Clear");
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const struct
    {
        ScriptingBool depth, colour;
        uint32_t flags;
    } cases[] = {{0, 0, 0u}, {1, 0, 6u}, {0, 1, 1u}, {1, 1, 7u}, {2, 5, 7u}};
    for (const auto& c : cases)
    {
        device.clears.clear();
        clear(c.depth, c.colour, color, 0.5f);
        // Even with both flags off, the call reaches the device once, with flags 0.
        ASSERT_EQ(device.clears.size(), 1u);
        EXPECT_EQ(device.clears[0].flags, c.flags) << c.depth << c.colour;
        EXPECT_EQ(device.clears[0].depth, 0.5f);
        EXPECT_EQ(device.clears[0].stencil, 0);
        EXPECT_EQ(device.clears[0].color[2], 0.75f);
    }
}

// Makes four calls but expects three clears: without a camera and without the depth flag there is
// nothing left to do, and the device is not called.
TEST_F(DrawBindings, ClearWithSkyboxFallsBackToTheCamerasBackground)
{
    Camera* camera = NewCamera();
    camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    auto clear = Binding<void (*)(ScriptingBool, Obj)>("ZazavEngine.GL::ClearWithSkybox");
    clear(1, Wrapper(camera));
    ZazavEngine::GL::ClearWithSkybox(false, Managed(camera));
    clear(1, nullptr); // no camera: depth and stencil only
    clear(0, nullptr); // nothing to clear
    ASSERT_EQ(device.clears.size(), 3u);
    EXPECT_EQ(device.clears[0].flags, 7u);
    EXPECT_EQ(device.clears[0].depth, 1.0f);
    EXPECT_EQ(device.clears[0].color[0], 0.1f);
    EXPECT_EQ(device.clears[0].color[3], 0.4f);
    // With a camera but no depth flag, the background colour is cleared and depth and stencil are
    // kept.
    EXPECT_EQ(device.clears[1].flags, 1u);
    EXPECT_EQ(device.clears[2].flags, 6u);
}

// ---------------------------------------------------------------------------
// Frustum planes of a camera

TEST_F(DrawBindings, CameraFrustumPlanesMatchTheEnginesExtraction)
{
    Camera* camera = NewCamera();
    camera->SetWorldToCameraMatrix(Translation(2, -1, 4));
    Matrix4x4f viewProjection;
    // Projection times view takes world space to clip space, so the planes taken from the product
    // are in world space.
    MultiplyMatrices4x4(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(), viewProjection);
    ZazavEngine::Matrix4x4 m;
    std::memcpy(&m, &viewProjection, sizeof m);
    script::ArrayOf<ZazavEngine::Plane> planes = ZazavEngine::GeometryUtility::CalculateFrustumPlanes(m);
    ASSERT_EQ(planes.Length(), 6);

    Plane engine[6];
    float farOffset = 0;
    // The engine gets the same product as the managed call, so a difference can come from the
    // extraction alone.
    camera->CalculateFrustumPlanes(engine, viewProjection, farOffset, false, camera->GetFar());
    for (int i = 0; i < 6; ++i)
    {
        const ZazavEngine::Plane& p = planes[i];
        EXPECT_NEAR(p.m_Normal.x, engine[i].normal.x, 1e-5f) << i;
        EXPECT_NEAR(p.m_Normal.y, engine[i].normal.y, 1e-5f) << i;
        EXPECT_NEAR(p.m_Normal.z, engine[i].normal.z, 1e-5f) << i;
        // Distances are not bounded by 1 as the parts of a unit normal are, so they get ten times
        // the tolerance.
        EXPECT_NEAR(p.m_Distance, engine[i].distance, 1e-4f) << i;
    }
}

// ---------------------------------------------------------------------------
// Atlas packing

using PackTextures = ScriptingArrayPtr (*)(Obj, ScriptingArrayPtr, int32_t, int32_t, ScriptingBool);

// Packs four slots of which two are usable, then an empty list. The result keeps one rectangle per
// slot, so callers can match rectangles to textures by index.
TEST_F(DrawBindings, PackTexturesSkipsUnreadableAndNullEntries)
{
    Texture2D* atlas = NewTexture(4, 4);
    Texture2D* a = NewTexture(32, 32);
    Texture2D* locked = NewTexture(16, 16);
    locked->SetIsReadable(false);
    Texture2D* b = NewTexture(32, 16);
    ScriptingArrayPtr textures = ScriptingArrayNew(script::ObjectGetClass(Wrapper(atlas)), sizeof(Obj), 4);
    Obj* slots = static_cast<Obj*>(ScriptingArrayElementAddress(textures, 0, sizeof(Obj)));
    slots[0] = Wrapper(a);
    slots[1] = Wrapper(locked);
    slots[2] = Wrapper(b);
    slots[3] = nullptr;

    LogCapture log;
    ScriptingArrayPtr rects =
        Binding<PackTextures>("ZazavEngine.Texture2D::PackTextures")(Wrapper(atlas), textures, 0, 1024, 0);
    ASSERT_NE(rects, nullptr);
    // One message for the locked texture; the null slot is passed over in silence.
    EXPECT_EQ(log.Count("Texture atlas needs textures to have Readable flag set!"), 1);
    ASSERT_EQ(ScriptingArrayLength(rects), 4);
    // A rectangle is four floats, with width and height in the last two. Slot i starts at r[4 *
    // i], so b in slot 2 has its width in r[10].
    const auto* r = static_cast<const float*>(ScriptingArrayElementAddress(rects, 0, 16));
    EXPECT_GT(r[2], 0.0f); // a
    EXPECT_GT(r[3], 0.0f);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(r[i], 0.0f) << "the locked entry packs as none";
    EXPECT_GT(r[10], 0.0f); // b
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(r[i], 0.0f) << "the null entry";
    // Rectangles are fractions of the atlas, so the width times the atlas width gives back the 32
    // pixels of a. In an atlas 64 wide, r[2] would be 0.5.
    EXPECT_EQ(atlas->GetDataWidth() * r[2], 32.0f);
    // The last argument was 0, which leaves the atlas readable; the second call passes 1 and turns
    // that off.
    EXPECT_TRUE(atlas->GetIsReadable());

    // Without entries: an empty array, not null; the flag makes the atlas unreadable.
    ScriptingArrayPtr none = Binding<PackTextures>("ZazavEngine.Texture2D::PackTextures")(
        Wrapper(atlas), ScriptingArrayNew(script::ObjectGetClass(Wrapper(atlas)), sizeof(Obj), 0), 0, 1024, 1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayLength(none), 0);
    EXPECT_FALSE(atlas->GetIsReadable());
}
} // namespace
