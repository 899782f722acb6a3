/*
 * Records commands into a RenderingCommandBuffer, replays them against the test device and checks
 * what is left behind: active render targets, temporary textures, draw nodes, global properties
 * and logged warnings. The fixture gives every test a fresh buffer and node queue, and Replay runs
 * Prepare and then Execute over that same queue. Temporaries and retained materials outlive
 * Execute and are handed back by CleanupAfterExecution, so tests look at them between the two
 * calls. The last test hands the buffer to a camera instead of replaying it.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/CommandBufferEvents.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "tests/Runtime/Camera/PassesTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A null texture gives instance ID 0; the other fields keep their defaults, so the texture is
// identified by its instance ID alone.
RenderTargetIdentifier ByTexture(Object* texture)
{
    RenderTargetIdentifier id;
    id.instanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    return id;
}

RenderTargetIdentifier ByName(const char* name)
{
    RenderTargetIdentifier id;
    id.nameID = PropertyNameToID(name);
    return id;
}

class CommandBufferTest : public PassesTest
{
protected:
    void SetUp() override
    {
        PassesTest::SetUp();
        buffer = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
        // The name is part of the warnings: the tests below expect "while executing Replay" in the
        // text.
        buffer->SetName("Replay");
    }
    void TearDown() override
    {
        // Runs before the reference is dropped, while the buffer still exists. Some tests have
        // already cleaned up by then, so a second call in a row has to be harmless.
        buffer->CleanupAfterExecution();
        buffer->ReleaseReference();
        PassesTest::TearDown();
    }
    RenderTexture* MakeTarget(int size)
    {
        RenderTexture* t = NewTestObject<RenderTexture>();
        t->SetWidth(size);
        t->SetHeight(size);
        return t;
    }
    void Replay()
    {
        // Prepare must come first and on the same queue: it works on the nodes that Execute then
        // draws from.
        buffer->Prepare(queue);
        buffer->Execute(GetDefaultPassContext(), queue);
    }

    RenderingCommandBuffer* buffer = nullptr;
    RenderNodeQueue queue{kMemTempAlloc};
};

TEST_F(CommandBufferTest, TemporaryTexturesLiveUntilTheCleanUpWhateverTheStreamReleases)
{
    // The manager is shared, so the test compares with this starting count: one more after the
    // replay, the same number again after the cleanup.
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    const int tmp = PropertyNameToID("_Tmp");
    buffer->AddGetTemporaryRT(tmp, 16, 16, 0, 0, 0, 0, 1);
    // Recorded before the texture is used as a target. If the release took effect at this point in
    // the stream, the next command could not resolve _Tmp and would log a warning.
    buffer->AddReleaseTemporaryRT(tmp);
    buffer->AddSetRenderTarget(ByName("_Tmp"));
    const float red[4] = {1, 0, 0, 1};
    buffer->AddClearRenderTarget(1, red, 1.0f, 0);
    LogCapture log;
    Replay();
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(buffer->GetTemporaryTextureCount(), 1);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken + 1);
    ASSERT_FALSE(device.clears.empty());
    EXPECT_EQ(device.clears.back().flags, 1u);
    EXPECT_EQ(device.clears.back().color.r, 1.0f);
    // The texture is the global of its name for later draws.
    EXPECT_TRUE(GetDefaultPassContext().properties.HasProperty(tmp));
    // The explicit call lets the test see the texture go back to the manager before TearDown.
    buffer->CleanupAfterExecution();
    EXPECT_EQ(buffer->GetTemporaryTextureCount(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken);
}

TEST_F(CommandBufferTest, ThePreviousTargetsAreActiveAgainAfterExecute)
{
    RenderTexture* before = MakeTarget(8);
    RenderTexture* inside = MakeTarget(8);
    // Only the outer target is created here. The other one is left uncreated, so the IsCreated
    // check after the replay shows that setting it as a target creates it.
    ASSERT_TRUE(before->Create());
    RenderTexture::SetActive(before);
    buffer->AddSetRenderTarget(ByTexture(inside));
    const float black[4] = {0, 0, 0, 0};
    buffer->AddClearRenderTarget(7, black, 1.0f, 0);
    Replay();
    EXPECT_TRUE(inside->IsCreated());
    // Both views of the state are compared, the RenderTexture bookkeeping and the device's own
    // surface, since restoring one alone would leave later draws going to the wrong target.
    EXPECT_EQ(RenderTexture::GetActive(0), before);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), before->GetColorSurface());
}

TEST_F(CommandBufferTest, OneUnresolvableColourTargetChangesNoTarget)
{
    RenderTexture* before = MakeTarget(8);
    ASSERT_TRUE(before->Create());
    RenderTexture::SetActive(before);
    RenderTexture* a = MakeTarget(8);
    // The first target resolves and the second does not: no command in this buffer creates
    // _Missing. The switch is all or nothing, so the good target must not become active by itself.
    const RenderTargetIdentifier colors[2] = {ByTexture(a), ByName("_Missing")};
    ASSERT_TRUE(buffer->AddSetRenderTargetMulti(colors, 2, ByTexture(a)));
    LogCapture log;
    Replay();
    EXPECT_EQ(log.Count("CommandBuffer: temporary render texture _Missing not found while executing Replay "
                        "(SetRenderTarget color buffer)"),
              1u);
    EXPECT_TRUE(a->IsCreated()) << "resolvable targets are still created";
    EXPECT_EQ(RenderTexture::GetActive(0), before);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), before->GetColorSurface());
    // The same warning is not repeated.
    Replay();
    // The capture spans both replays, so a total of one means that the second replay added
    // nothing.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(CommandBufferTest, BuiltinIdentifiersResolveAgainstTheCurrentCamera)
{
    Camera* camera = MakeCamera("Main");
    GetRenderManagerPtr()->SetCurrentCamera(camera);
    buffer->Prepare(queue);
    // A non-null start value, so the null check below proves that the call wrote to t. The pointer
    // is only compared here.
    Texture* t = reinterpret_cast<Texture*>(uintptr_t(1));
    EXPECT_TRUE(buffer->ResolveRenderTarget(2, nullptr, "SetRenderTarget", t)) << "the screen";
    EXPECT_EQ(t, nullptr);
    LogCapture log;
    const int32_t none = -1;
    t = nullptr;
    EXPECT_FALSE(buffer->ResolveRenderTarget(5, &none, "SetRenderTarget", t));
    EXPECT_EQ(log.Count("CommandBuffer: built-in render texture type 5 not found while executing Replay "
                        "(SetRenderTarget)"),
              1u);
    RenderTexture* preset = MakeTarget(4);
    // With type 0 the texture already in t is the input as well as the result: the call keeps it
    // and succeeds.
    t = preset;
    EXPECT_TRUE(buffer->ResolveRenderTarget(0, &none, "SetRenderTarget", t)) << "by instance id";
    EXPECT_EQ(t, preset);
    // Type 0 with a null texture also succeeds, so a true result does not promise a texture.
    t = nullptr;
    EXPECT_TRUE(buffer->ResolveRenderTarget(0, &none, "SetRenderTarget", t)) << "no texture is accepted";
    EXPECT_EQ(t, nullptr);
}

TEST_F(CommandBufferTest, DrawMeshDrawsThroughItsReservedNodeAndChecksThePass)
{
    Material* material = Material::CreateMaterial(MakeShader("Test/Draw", 1), 0);
    GameObject* cube = MakeCube("Cube", Vector3f(0, 0, 5), nullptr);
    Mesh* mesh = cube->QueryComponent<MeshFilter>()->GetSharedMesh();
    Mesh* gone = NewTestObject<Mesh>();
    // The ID is read before the mesh is destroyed, which gives a draw command whose mesh can no
    // longer be found.
    const int32_t goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    // Three draws with three outcomes: node 0 has no mesh and stays empty, the second asks for
    // pass 5 of a shader made with one pass and is refused with an error, and the third passes -1
    // and is drawn.
    buffer->AddDrawMesh(Matrix4x4f::identity, goneID, material->GetInstanceID(), 0, 0, nullptr);
    buffer->AddDrawMesh(Matrix4x4f::identity, mesh->GetInstanceID(), material->GetInstanceID(), 0, 5, nullptr);
    buffer->AddDrawMesh(Matrix4x4f::identity, mesh->GetInstanceID(), material->GetInstanceID(), 0, -1, nullptr);
    int draws = 0;
    device.onDraw = [&] { ++draws; };
    LogCapture log;
    Replay();
    EXPECT_EQ(queue.GetNodeCount(), 3) << "every draw reserves its node, a missing mesh too";
    EXPECT_EQ(queue.GetNode(0).typeRecord, nullptr);
    EXPECT_NE(queue.GetNode(2).typeRecord, nullptr);
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 5 in DrawMesh"), 1u);
    EXPECT_EQ(draws, 1);
    // All three commands name the same material, so a count of 2 shows that retained entries are
    // not merged per material.
    EXPECT_EQ(buffer->GetRetainedMaterialCount(), 2);
    buffer->CleanupAfterExecution();
    EXPECT_EQ(buffer->GetRetainedMaterialCount(), 0);
}

TEST_F(CommandBufferTest, CameraEventsRunTheirBuffersDuringTheRender)
{
    Camera* camera = MakeCamera("Main");
    const int id = PropertyNameToID("_AfterEverything");
    buffer->AddSetGlobalFloat(id, 3.0f);
    AddCameraCommandBuffer(*camera, kCameraEventAfterEverything, buffer);
    // One reference belongs to the fixture and one to the camera. Removing the buffer below drops
    // the camera's, leaving the one that TearDown releases.
    EXPECT_EQ(buffer->GetRefCount(), 2);
    camera->StandaloneRender(0, nullptr, "");
    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    // Replay is never called here, so the global can only have been set by the camera's render,
    // and it is still there after it.
    ASSERT_TRUE(globals.HasProperty(id));
    RemoveCameraCommandBuffer(*camera, kCameraEventAfterEverything, buffer);
    EXPECT_EQ(buffer->GetRefCount(), 1);
}
} // namespace
