// The cloth module's frame: the smoothed step time, skinning and pushing
// the renderers, stepping on the job threads, frames that do not step, the
// scene's life with its cloths, the lock around its release, and the hook.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics/Cloth/ClothTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using Zazav::Cloth;

namespace
{
Vector3f VertexOf(const SkinnedMeshRenderer& r, uint32_t v)
{
    int stride = 0;
    const uint8_t* data = GetClothVertexArray(r, &stride);
    Vector3f p(-999, -999, -999);
    if (data != nullptr)
        std::memcpy(&p, data + size_t(v) * size_t(stride), 12);
    return p;
}
} // namespace

TEST_F(ClothTest, TheStepTimeIsSmoothedEveryFrameEvenWithoutAScene)
{
    ASSERT_EQ(GetExistingClothScene(), nullptr);
    clock.Advance(0.1);
    time.Update();
    const float first = time.GetDeltaTime();
    SimulateCloth();
    EXPECT_FLOAT_EQ(GetClothSmoothedStepTime(), first);
    clock.Advance(0.05);
    time.Update();
    const float second = time.GetDeltaTime();
    SimulateCloth();
    EXPECT_FLOAT_EQ(GetClothSmoothedStepTime(), 0.7f * second + 0.3f * first);
    EXPECT_EQ(GetExistingClothScene(), nullptr);
}

TEST_F(ClothTest, AHangingClothFallsFromItsPinnedRowOnTheJobThreads)
{
    // Held out level, pinned along its first row.
    Mesh* mesh = MakeGrid(4, 4, 0.1f, true);
    Cloth* cloth = MakeCloth(mesh, 4);
    Enable(*cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    SkinnedMeshRenderer* r = cloth->GetSkinnedRenderer();
    EXPECT_EQ(GetRendererCloth(*r), cloth);
    for (int i = 0; i < 30; ++i)
        Frame(1.0 / 30, {cloth});
    EXPECT_EQ(cloth->GetKitCloth()->GetStepCount(), 30u);
    // The pinned row stays; the far row swings down, held near its reach
    // of 0.3 from the pinned one.
    EXPECT_NEAR(VertexOf(*r, 1).y, 0.0f, 1e-5f);
    EXPECT_NEAR(VertexOf(*r, 1).z, 0.0f, 1e-5f);
    const Vector3f far = VertexOf(*r, 13);
    EXPECT_LT(far.y, -0.1f);
    EXPECT_LT(Magnitude(far - VertexOf(*r, 1)), 0.33f);
    // The cloth's world box follows the written-back particles.
    EXPECT_NEAR(cloth->GetBoundsCenter().y - cloth->GetBoundsExtents().y,
                std::min(far.y, VertexOf(*r, 9).y), 0.05f);
    EXPECT_GT(GetClothBoundsTakenCount(), 0u);
}

TEST_F(ClothTest, TheSkinnedPassDrawsTheClothsVerticesInsteadOfSkinningOverThem)
{
    Mesh* mesh = MakeGrid(4, 4, 0.1f, true);
    Cloth* cloth = MakeCloth(mesh, 4);
    Enable(*cloth);
    SkinnedMeshRenderer* r = cloth->GetSkinnedRenderer();
    r->BecameVisible();
    for (int i = 0; i < 10; ++i)
        Frame(1.0 / 30, {cloth});
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    int stride = 0;
    const uint8_t* simulated = GetClothVertexArray(*r, &stride);
    ASSERT_NE(simulated, nullptr);
    ASSERT_NE(r->GetSkinnedBuffer(), nullptr);
    auto* buffer = static_cast<RecordingBuffer*>(r->GetSkinnedBuffer()->GetBuffer());
    const size_t bytes = size_t(mesh->GetVertexCount()) * size_t(stride);
    ASSERT_GE(buffer->data.size(), bytes);
    // The far row has swung down: the drawn vertices are the simulated ones.
    EXPECT_LT(VertexOf(*r, 13).y, -0.05f);
    EXPECT_EQ(std::memcmp(buffer->data.data(), simulated, bytes), 0);
}

TEST_F(ClothTest, TheRendererTakesItsBoundsFromTheClothsWorldBoxInTheRootsSpace)
{
    // Held level: the mesh's own box is flat, the swinging cloth's is not.
    Mesh* mesh = MakeGrid(4, 4, 0.1f, true);
    Cloth* cloth = MakeCloth(mesh, 4);
    Transform* root = cloth->GetGameObject().GetTransform();
    root->SetPosition(Vector3f(1, 2, 3));
    root->SetLocalScale(Vector3f(2, 2, 2));
    Enable(*cloth);
    SkinnedMeshRenderer* r = cloth->GetSkinnedRenderer();
    for (int i = 0; i < 20; ++i)
        Frame(1.0 / 30, {cloth});
    ASSERT_GT(cloth->GetBoundsExtents().y, 0.05f);
    EXPECT_FALSE(r->IsAABBDirty());
    const AABB local = r->GetRootLocalAABB();
    Matrix4x4f toWorld;
    root->GetLocalToWorldMatrix(toWorld);
    const AABB back = TransformAABB(local, toWorld);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(back.center[k], cloth->GetBoundsCenter()[k], 1e-4f) << k;
        EXPECT_NEAR(back.extent[k], cloth->GetBoundsExtents()[k], 1e-4f) << k;
    }
    EXPECT_NEAR(local.extent.y, cloth->GetBoundsExtents().y / 2, 1e-4f);
    EXPECT_GT(GetClothBoundsTakenCount(), 0u);
}

TEST_F(ClothTest, AMeshChangeSkinsAtOnceAndWritesTheClothBack)
{
    Mesh* mesh = MakeGrid(4, 4, 0.1f, true);
    Cloth* cloth = MakeCloth(mesh, 4);
    Enable(*cloth);
    SkinnedMeshRenderer* r = cloth->GetSkinnedRenderer();
    for (int i = 0; i < 5; ++i)
        Frame(1.0 / 30, {cloth});

    // A particle moved by hand: the push on the mesh change writes the
    // cloth back at once, before any frame runs.
    KitCloth::ParticleData data = cloth->GetKitCloth()->lockParticleData();
    data.particles[6].x = 5.0f;
    cloth->GetKitCloth()->unlockParticleData();
    Mesh* wider = MakeGrid(4, 5, 0.2f, true);
    r->SetMesh(wider);
    EXPECT_FLOAT_EQ(VertexOf(*r, 6).x, 5.0f);
    EXPECT_FLOAT_EQ(cloth->GetBoundsCenter().x + cloth->GetBoundsExtents().x, 5.0f);
    // The array is the new mesh's skin: its extra row, which no particle
    // covers yet, is the new mesh's own.
    int stride = 0;
    ASSERT_NE(GetClothVertexArray(*r, &stride), nullptr);
    const Vector3f extra = VertexOf(*r, 18);
    EXPECT_NEAR(extra.x, 0.4f, 1e-5f);
    EXPECT_NEAR(extra.z, 0.8f, 1e-5f);

    // A renderer without a cloth changes meshes as before.
    SkinnedMeshRenderer* plain = NewTestObject<SkinnedMeshRenderer>();
    MakeTestGameObject("Plain")->AddComponentInternal(plain);
    plain->SetMesh(mesh);
    EXPECT_EQ(GetClothVertexArray(*plain, nullptr), nullptr);
}

TEST_F(ClothTest, AFrameOfDeltaZeroOrOutOfPlayFetchesAndWritesBackWithoutStepping)
{
    Mesh* mesh = MakeGrid(2, 3);
    Cloth* cloth = MakeCloth(mesh, 2);
    Enable(*cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    for (int i = 0; i < 5; ++i)
        Frame(0.05, {cloth});
    ASSERT_EQ(cloth->GetFadeWeight(), 1.0f);
    ClothScene* scene = GetExistingClothScene();
    ASSERT_NE(scene, nullptr);
    const uint64_t steps = scene->getStepCount();
    ASSERT_EQ(steps, 5u);
    SkinnedMeshRenderer* r = cloth->GetSkinnedRenderer();

    // A particle moved by hand shows in the written vertices, though
    // nothing steps.
    struct Case
    {
        double seconds;
        bool playing;
        float z;
    } cases[] = {{0.0, true, 0.5f}, {0.05, false, 0.25f}};
    for (const Case& c : cases)
    {
        KitCloth::ParticleData data = cloth->GetKitCloth()->lockParticleData();
        data.particles[5].z = c.z;
        cloth->GetKitCloth()->unlockParticleData();
        SetPlayModeFlag(c.playing);
        StepClothScene(float(c.seconds));
        SetPlayModeFlag(true);
        EXPECT_EQ(scene->getStepCount(), steps) << c.z;
        EXPECT_FLOAT_EQ(VertexOf(*r, 5).z, c.z);
        EXPECT_FLOAT_EQ(cloth->GetParticlePositions()[5].z, c.z);
    }
}

TEST_F(ClothTest, TheSceneGoesWithItsLastClothAndComesBackWithTheCurrentGravity)
{
    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    Enable(*cloth);
    ClothScene* scene = GetExistingClothScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getGravity().y, -9.81f);
    // Later gravity changes do not reach an existing scene.
    manager->SetGravity(Vector3f(0, -1, 0));
    EXPECT_EQ(scene->getGravity().y, -9.81f);
    const uint32_t live = ClothScene::LiveCount();

    DestroyObjectChecked(cloth, true);
    Frame(0.05, {});
    EXPECT_EQ(GetExistingClothScene(), nullptr);
    EXPECT_EQ(ClothScene::LiveCount(), live - 1);
    EXPECT_EQ(ClothFabric::LiveCount(), 0u);

    Cloth* again = MakeCloth(MakeGrid(2, 2), 2);
    Enable(*again);
    ASSERT_NE(GetExistingClothScene(), nullptr);
    EXPECT_EQ(GetExistingClothScene()->getGravity().y, -1.0f);
}

TEST_F(ClothTest, BothReleasesOfTheSceneWaitForTheClothLock)
{
    // A cloth destroyed on another path holds the lock; each release must
    // wait for it rather than free the scene underneath.
    for (int path = 0; path < 2; ++path)
    {
        Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
        Enable(*cloth);
        ASSERT_NE(GetExistingClothScene(), nullptr);
        if (path == 0)
        {
            DestroyObjectChecked(cloth, true); // the scene is now empty
            ASSERT_EQ(GetExistingClothScene()->getNbCloths(), 0u);
        }
        std::atomic<bool> locked{false}, unlocking{false};
        std::thread holder([&] {
            LockCloth();
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            unlocking = true;
            UnlockCloth();
        });
        while (!locked)
            std::this_thread::yield();
        if (path == 0)
            SimulateCloth();
        else
            GetICloth()->ReleaseClothScene();
        EXPECT_TRUE(unlocking) << path;
        EXPECT_EQ(GetExistingClothScene(), nullptr) << path;
        holder.join();
    }
}

TEST_F(ClothTest, ThePhysicsStartUpInstallsTheHookAndTheSceneReleaseTakesTheClothScene)
{
    EXPECT_EQ(PlayerLoopHooks[70], &ClothPlayerLoopHook);
    bool inLastPhase = false;
    for (unsigned char slot : kPlayerLoopLastPhase)
        inLastPhase |= slot == 70;
    EXPECT_TRUE(inLastPhase);
    EXPECT_TRUE(IsClothFeatureRegistered());

    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    Enable(*cloth);
    ASSERT_NE(GetExistingClothScene(), nullptr);
    // The player loop's pass reaches the cloth through the slot.
    clock.Advance(0.05);
    time.Update();
    PlayerLoop();
    EXPECT_EQ(GetExistingClothScene()->getStepCount(), 1u);
    KitCloth* kit = cloth->GetKitCloth();
    ReleasePhysicsScene();
    EXPECT_EQ(GetExistingClothScene(), nullptr);
    EXPECT_EQ(kit->getScene(), nullptr); // the cloth outlives the scene
    CreatePhysicsScene(false, true);
}

TEST_F(ClothTest, WithoutAUsableDeviceOrOnAPassThatDrawsNothingTheHookDoesNothing)
{
    Cloth* cloth = MakeCloth(MakeGrid(2, 3), 2);
    Enable(*cloth);
    ClothScene* scene = GetExistingClothScene();
    ASSERT_NE(scene, nullptr);
    GfxDevice* current = GetGfxDeviceUnchecked();
    GfxDevice* real = GetRealGfxDeviceUnchecked();
    for (int blocked = 0; blocked < 2; ++blocked)
    {
        if (blocked == 0)
        {
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
        }
        else
            SetRenderThisPass(false);
        Frame(0.05, {cloth});
        SetGfxDevice(current);
        SetRealGfxDevice(real);
        SetRenderThisPass(true);
        EXPECT_EQ(scene->getStepCount(), 0u) << blocked;
        EXPECT_EQ(GetClothVertexArray(*cloth->GetSkinnedRenderer(), nullptr), nullptr) << blocked;
    }
    Frame(0.05, {cloth});
    EXPECT_EQ(scene->getStepCount(), 1u);
}
