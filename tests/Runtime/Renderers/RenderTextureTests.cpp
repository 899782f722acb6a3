/*
 * Tests the life of a RenderTexture: settings are made first, Create checks and adjusts them
 * against the device and its capabilities, and Release frees the surfaces and makes the settings
 * changeable again. Further tests cover what activating a texture does to the device, and which
 * fields are stored and in what order. Failures are checked through captured log messages as well
 * as return values. The last test covers the hash map from surfaces to their owning textures,
 * which needs no device.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Renderers/RenderSurfaceOwnerMap.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Image.h"
#include "tests/Runtime/Renderers/RenderersTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Returns a texture that is set up but not yet created. The size goes in first because the setters
// refuse changes once the surfaces exist.
RenderTexture* MakeRT(int w, int h)
{
    RenderTexture* rt = NewTestObject<RenderTexture>();
    rt->SetWidth(w);
    rt->SetHeight(h);
    rt->AfterLoad(4);
    return rt;
}
} // namespace

typedef RenderersTest RenderTextureCreate;

TEST_F(RenderTextureCreate, SizeRules)
{
    LogCapture log;
    // A size the device does not support is halved until it fits, here 2048 to 1024 in one step.
    // 1500 is not a power of two, so it fails instead of shrinking, and nothing is left created.
    RenderTexture* big = MakeRT(2048, 2048);
    EXPECT_TRUE(big->Create());
    EXPECT_EQ(big->GetWidth(), 1024);
    EXPECT_EQ(big->GetHeight(), 1024);
    RenderTexture* npot = MakeRT(1500, 1500);
    EXPECT_FALSE(npot->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: requested size is too large."), 1u);
    EXPECT_FALSE(npot->IsCreated());
    RenderTexture* zero = MakeRT(0, 4);
    zero->SetWidth(0);
    EXPECT_FALSE(zero->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: width & height must be larger than 0"), 1u);
    // Each pair breaks one half of the rule: 3 x 3 is square but no power of two, while 512 x 256
    // has power-of-two sides that differ. Both give the same message, hence the count of 2.
    for (auto size : {std::pair<int, int>{3, 3}, std::pair<int, int>{512, 256}})
    {
        RenderTexture* cube = MakeRT(size.first, size.second);
        cube->SetDimension(4);
        EXPECT_FALSE(cube->Create());
    }
    EXPECT_EQ(log.Count("RenderTexture.Create failed: cube maps must be power of two and width must match height"), 2u);
    GetGraphicsCaps().maxRenderTextureSize = 2;
    RenderTexture* tiny = MakeRT(64, 64);
    EXPECT_FALSE(tiny->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: maxRenderTextureSize(2) is too small"), 1u);
}

namespace
{
// Refuses every size: halving must end.
class RefusingDevice : public TextureRecordingGfxDevice
{
public:
    bool IsRenderTextureSizeSupported(int, int) const override { return false; }
};
} // namespace

TEST_F(RenderTextureCreate, DeviceThatRefusesEverySizeFails)
{
    // Declared before the scope that installs it, so it is destroyed after the scope has ended and
    // stays valid for as long as it is in use.
    RefusingDevice refusing;
    ScopedTestGfxDevice scope(refusing);
    LogCapture log;
    RenderTexture* rt = MakeRT(256, 256);
    EXPECT_FALSE(rt->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: requested size is too large."), 1u);
}

TEST_F(RenderTextureCreate, SamplesDepthAndFrozenSettings)
{
    // A reference to the global capabilities, so the changes below take effect in the Create calls
    // that follow.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasMultiSample = true;
    for (uint32_t& m : caps.multiSampleMaskLinear)
        m = 1 | 2 | 4;
    for (uint32_t& m : caps.depthMultiSampleMask)
        m = 1 | 2 | 4 | 8;
    RenderTexture* msaa = MakeRT(64, 64);
    // Eight samples are asked for, but the colour masks allow only 1, 2 and 4 even though the
    // depth masks include 8. Create settles for 4, the highest count both support.
    msaa->SetAntiAliasing(8);
    ASSERT_TRUE(msaa->Create());
    EXPECT_EQ(msaa->GetColorSurface()->samples, 4);
    // No automatic resolve: a separate resolve surface carries the id.
    ASSERT_NE(msaa->GetResolveSurface(), nullptr);
    EXPECT_EQ(msaa->GetResolveSurface()->textureID, msaa->GetTextureID());
    EXPECT_EQ(msaa->GetColorSurface()->textureID, 0u);

    RenderTexture* cube = MakeRT(64, 64);
    cube->SetDimension(4);
    // The sample setting is dropped for a cube map: its surface gets one sample, and the image
    // count is one per face.
    cube->SetAntiAliasing(4);
    ASSERT_TRUE(cube->Create());
    EXPECT_EQ(cube->GetColorSurface()->samples, 1);
    EXPECT_EQ(cube->GetImageCount(), 6);

    LogCapture log;
    RenderTexture* depth = MakeRT(32, 32);
    // Colour format 1 makes this a depth texture, which cannot do without a depth buffer. Create
    // therefore raises depth format 0 to 1 and logs the change.
    depth->SetColorFormat(1);
    depth->SetDepthFormat(0);
    ASSERT_TRUE(depth->Create());
    EXPECT_EQ(depth->GetDepthFormat(), 1);
    EXPECT_TRUE(log.Contains("Changing to a 16 bit depth buffer."));
    EXPECT_TRUE(depth->IsDepthTexture());

    // The texture is created now, so the setter logs and leaves the width at 32. After Release the
    // same call succeeds.
    depth->SetWidth(16);
    EXPECT_EQ(depth->GetWidth(), 32);
    EXPECT_EQ(log.Count("Setting width of already created render texture is not supported!"), 1u);
    depth->SetAntiAliasing(3);
    EXPECT_EQ(log.Count("Invalid antiAliasing value (must be 1, 2, 4 or 8)"), 1u);
    depth->SetColorFormat(23);
    EXPECT_EQ(log.Count("Invalid RenderTextureFormat!"), 1u);
    depth->SetDimension(7);
    EXPECT_EQ(log.Count("Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are "
                        "supported)"),
              1u);
    // Memory is counted while created.
    EXPECT_GT(device.GetFrameStats().renderTextureBytes, 0);
    // All three textures must be released before the byte count can return to 0, since each adds
    // its surfaces to the same total.
    depth->Release();
    msaa->Release();
    cube->Release();
    EXPECT_EQ(device.GetFrameStats().renderTextureBytes, 0);
    depth->SetWidth(16);
    EXPECT_EQ(depth->GetWidth(), 16);
}

typedef RenderersTest RenderTextureActive;

TEST_F(RenderTextureActive, SetActiveResolveAndRelease)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasMultiSample = true;
    for (uint32_t& m : caps.multiSampleMaskLinear)
        m = 1 | 2 | 4;
    for (uint32_t& m : caps.depthMultiSampleMask)
        m = 1 | 2 | 4;
    RenderTexture* rt = MakeRT(64, 32);
    rt->SetAntiAliasing(2);
    // No Create call comes before this: activating a texture creates it when needed, and the
    // viewport takes its full size.
    RenderTexture::SetActive(rt);
    EXPECT_EQ(RenderTexture::GetActive(), rt);
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 64, 32}));
    // Leaving a multisampled target resolves it.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(device.resolves, 1);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());

    LogCapture log;
    RenderTexture::SetActive(rt);
    // Releasing the active texture logs a message and moves the device to the back buffer first,
    // so no freed surface stays bound.
    rt->Release();
    EXPECT_EQ(log.Count("Releasing render texture that is set to be RenderTexture.active!"), 1u);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_FALSE(rt->IsCreated());
    // A texture that cannot be created selects the back buffer.
    RenderTexture* bad = MakeRT(1500, 1500);
    RenderTexture::SetActive(bad);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
}

typedef RenderersTest RenderTextureFormat;

TEST_F(RenderTextureFormat, QueriesAndStoredOrder)
{
    RenderTexture* rt = MakeRT(16, 16);
    struct Case
    {
        // The volume depth counts only for dimensions 5 and 3. Dimension 4 gives 6 faces with a
        // depth of 1, and dimension 2 gives one image even with a depth of 8.
        int dimension, volumeDepth, images;
    } cases[] = {{4, 1, 6}, {5, 8, 8}, {2, 8, 1}, {3, 4, 4}};
    for (const Case& c : cases)
    {
        rt->SetDimension(c.dimension);
        rt->SetVolumeDepth(c.volumeDepth);
        EXPECT_EQ(rt->GetImageCount(), c.images) << c.dimension;
    }
    rt->SetColorFormat(2);
    EXPECT_FALSE(rt->HasDepthFormat());
    ImageReference image;
    EXPECT_FALSE(rt->ExtractImage(&image));

    TypeTree tree;
    BuildTypeTree(*rt, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().FirstChild(); it; it = it.NextSibling())
        names.push_back(it.Name());
    // The order matters as much as the names, because it is the order of the stored data.
    // Dimension and volume depth are not in the list, so the values set in the loop above are not
    // stored.
    const std::vector<std::string> expected = {"m_Name",        "m_Width",          "m_Height", "m_AntiAliasing",
                                               "m_DepthFormat", "m_ColorFormat",    "m_MipMap", "m_GenerateMips",
                                               "m_SRGB",        "m_TextureSettings"};
    EXPECT_EQ(names, expected);

    // A write and read keep the stored fields.
    rt->SetDepthFormat(1);
    rt->SetAntiAliasing(4);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*rt, bytes, 0);
    RenderTexture* copy = NewTestObject<RenderTexture>();
    ReadObjectFromBuffer(*copy, bytes, 0);
    EXPECT_EQ(copy->GetDepthFormat(), 1);
    EXPECT_EQ(copy->GetColorFormat(), 2);
    EXPECT_EQ(copy->GetAntiAliasing(), 4);
}

TEST(RenderSurfaceOwnerMap, GrowsShrinksAndReplaces)
{
    RenderSurfaceOwnerMap map;
    // Sized once and never grown, so the element addresses used as keys stay valid throughout.
    std::vector<RenderSurfaceBase> surfaces(400);
    // Made-up addresses that are only stored and compared; nothing here may dereference them.
    RenderTexture* owner = reinterpret_cast<RenderTexture*>(uintptr_t(0x1000));
    RenderTexture* other = reinterpret_cast<RenderTexture*>(uintptr_t(0x2000));
    for (RenderSurfaceBase& s : surfaces)
        map.SetOwner(&s, owner);
    EXPECT_EQ(map.Size(), 400u);
    // At least two buckets per entry: 400 entries need 800 or more.
    EXPECT_GE(map.BucketCount(), 800u);
    // Setting an owner for a known surface replaces the old one, so the size stays at 400.
    map.SetOwner(&surfaces[7], other);
    EXPECT_EQ(map.Size(), 400u);
    EXPECT_EQ(map.Find(&surfaces[7]), other);
    for (size_t i = 0; i < 398; ++i)
        EXPECT_TRUE(map.Remove(&surfaces[i]));
    // Already removed in the loop, so a second removal reports false. Only surfaces 398 and 399
    // are left at this point.
    EXPECT_FALSE(map.Remove(&surfaces[0]));
    EXPECT_EQ(map.Find(&surfaces[399]), owner);
    // The next insertion shrinks, never below 32 buckets.
    map.SetOwner(&surfaces[0], owner);
    EXPECT_EQ(map.BucketCount(), 32u);
    // The entries that lived through the shrink must still be found in the smaller table, and a
    // removed one such as surface 5 must not come back. With surface 0 added again that makes
    // three.
    EXPECT_EQ(map.Find(&surfaces[398]), owner);
    EXPECT_EQ(map.Find(&surfaces[0]), owner);
    EXPECT_EQ(map.Find(&surfaces[5]), nullptr);
    EXPECT_EQ(map.Size(), 3u);
}
