/*
 * Tests the pool of temporary render textures, both directly and through the
 * GetTemporaryRenderTexture wrappers. A released buffer waits in the pool, where an identical
 * request picks it up again, until enough collections pass without a request and it is destroyed.
 * The other tests cover sizes derived from the camera, requests answered with null, and releases
 * of something the pool has not handed out.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "tests/Runtime/Renderers/RenderersTestSupport.h"
#include "tests/support/LogCapture.h"

typedef RenderersTest RenderBufferPool;

TEST_F(RenderBufferPool, ReuseAndCollection)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* a = pool.GetTempBuffer(64, 32, 2, 0, 0, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsCreated());
    EXPECT_EQ(std::string(a->GetName()), "TempBuffer 1 64x32");
    EXPECT_EQ(a->GetHideFlags(), 61);
    // The id is kept because the pointer may not be used once the texture is destroyed; looking
    // the id up through PPtr gives null from then on.
    const int32_t id = a->GetInstanceID();
    pool.ReleaseTempBuffer(a);
    RenderTexture* again = pool.GetTempBuffer(64, 32, 2, 0, 0, 1);
    EXPECT_EQ(again, a);
    EXPECT_EQ(std::string(again->GetName()), "TempBuffer 1 64x32");
    // Only the temporary depth flag differs: never shared.
    pool.ReleaseTempBuffer(again);
    RenderTexture* depthFlag = pool.GetTempBuffer(64, 32, 2, 0, RenderBufferManager::kRBTemporaryDepth, 1);
    EXPECT_NE(depthFlag, a);
    EXPECT_TRUE(depthFlag->GetTemporaryDepthFlag());
    // Released and not asked for again: alive after 15 collections, gone
    // at the 16th.
    for (int i = 0; i < 15; ++i)
        pool.GarbageCollect(15);
    EXPECT_NE(PPtr<Object>(id).operator Object*(), nullptr);
    pool.GarbageCollect(15);
    EXPECT_EQ(PPtr<Object>(id).operator Object*(), nullptr);
    // The buffer with the depth flag is still held by the test, so it does not count as free.
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(RenderBufferPool, SizesAndRefusals)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    EXPECT_EQ(pool.GetTempBuffer(-1, 16, 0, 0, 0, 1), nullptr); // no camera
    SetCamera(1024, 600);
    // A negative size divides the camera's: -2 gives 1024 / 2 = 512, and 0 below takes the full
    // size. Both need a camera, hence the null above.
    RenderTexture* half = pool.GetTempBuffer(-2, 16, 0, 0, RenderBufferManager::kRBCreatedOnDemand, 1);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 512);
    EXPECT_FALSE(half->IsCreated());
    RenderTexture* full = pool.GetTempBuffer(0, 0, 0, 0, RenderBufferManager::kRBCreatedOnDemand, 1);
    EXPECT_EQ(full->GetWidth(), 1024);
    EXPECT_EQ(full->GetHeight(), 600);
    EXPECT_EQ(pool.GetTempBuffer(16, 16, 0, 0, 0, 1, 0, 3), nullptr);
    // Cube maps need equal power-of-two sides. 300 is no power of two, and 0 resolves to the
    // camera's 1024 x 600, which is not square.
    EXPECT_EQ(pool.GetTempBuffer(300, 300, 0, 0, RenderBufferManager::kRBCubemap, 1), nullptr);
    EXPECT_EQ(pool.GetTempBuffer(0, 0, 0, 0, RenderBufferManager::kRBCubemap, 1), nullptr);
    RenderTexture* cube = pool.GetTempBuffer(64, 64, 0, 0, RenderBufferManager::kRBCubemap, 1);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), 4);
}

TEST_F(RenderBufferPool, ReleasingTwiceLogs)
{
    LogCapture log;
    RenderTexture* t = GetTemporaryRenderTexture(32, 32, 24, 0, 1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetDepthFormat(), 2);
    ReleaseTemporaryRenderTexture(t);
    EXPECT_TRUE(log.Entries().empty());
    // The first release already gave the texture back, so this one is logged. Releasing null below
    // adds no entry.
    ReleaseTemporaryRenderTexture(t);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
    ReleaseTemporaryRenderTexture(nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
    // Script depth bits map onto the depth formats.
    EXPECT_EQ(GetTemporaryRenderTexture(32, 32, 0, 0, 1, 1)->GetDepthFormat(), 0);
    EXPECT_EQ(GetTemporaryRenderTexture(32, 32, 16, 0, 1, 1)->GetDepthFormat(), 1);
}
