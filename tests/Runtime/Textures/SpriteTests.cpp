/*
 * Tests sprites from their mesh and texture rectangles up to their stored form. Most cases build a
 * small texture and a sprite in a fresh object world, then check UVs, padding, bounds or the
 * physics outline against numbers worked out by hand. UVs are derived data: a dirty flag marks
 * them stale after a read or a texture reload, and RefreshUVs or AfterLoad computes them again.
 * Serialization is covered by a round trip, an older vertex layout read through a type tree, a
 * damaged index and a hand-made seed file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_TEXTURE_TEST_DIR;

namespace
{
// Gives each test its own recording device and object world. Teardown destroys the objects while
// world and device still exist, then undoes the rest.
class SpriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global, so they are saved here and put back at the end of TearDown;
        // otherwise the 16384 limit would reach other tests.
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 16384;
        scope = new ScopedTestGfxDevice(device);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterSpriteClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
        CleanupTextureState();
        delete scope;
        GetGraphicsCaps() = savedCaps;
    }

    // An RGBA32 texture whose pixels are opaque inside [x0, x1) x [y0, y1).
    Texture2D* MakeTexture(int w, int h, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        EXPECT_TRUE(t->InitTexture(w, h, 4, 0, 1, -1, 0));
        // A negative end means the full size, so the defaults give a completely opaque texture.
        x1 = x1 < 0 ? w : x1;
        y1 = y1 < 0 ? h : y1;
        std::vector<ColorRGBA32> pixels(size_t(w * h), ColorRGBA32(0, 0, 0, 0));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                pixels[size_t(y * w + x)] = ColorRGBA32(255, 255, 255, 255);
        // SetPixels32 ignores any count other than the exact pixel count, hence w * h.
        t->SetPixels32(0, pixels.data(), w * h);
        return t;
    }

    // A unit quad of two triangles sharing the diagonal 0-2.
    Sprite* MakeQuadSprite()
    {
        Sprite* s = NewTestObject<Sprite>();
        // The mesh is reference counted and may be shared, so it has to be made unique before it
        // is edited.
        SharedSpriteRenderData& d = s->GetRenderData().MakeUnique();
        const Vector3f p[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
        // The uv (7, 7) is a marker that no computed result in these tests equals, so it shows
        // whether a refresh touched the vertex.
        for (const Vector3f& v : p)
            d.vertices.push_back(SpriteVertex{v, Vector2f(7, 7)});
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            d.indices.push_back(i);
        return s;
    }

    GraphicsCaps savedCaps;
    TextureRecordingGfxDevice device;
    ScopedTestGfxDevice* scope = nullptr;
};

// The fields of a file whose sprite vertices are version 1 (uv stored).
struct SpriteVertexVersion1
{
    Vector3f pos;
    Vector2f uv;
    // The type tree carries this string, so the old layout appears under the stored type name and
    // not under the C++ name of this struct.
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TF> void Transfer(TF& t)
    {
        // States the version in the written data. With it the reader knows that a uv follows each
        // position and takes it from the file.
        t.SetVersion(1);
        t.Transfer(pos, "pos");
        t.Transfer(uv, "uv");
    }
};
struct SpriteRenderDataVersion1
{
    PPtr<Texture2D> texture, alphaTexture;
    dynamic_array<SpriteVertexVersion1> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> indices{kMemTempAlloc};
    SpriteRect textureRect;
    Vector2f textureRectOffset{0, 0};
    uint32_t settingsRaw = 0;
    Vector4f uvTransform{1, 0, 1, 0};
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(texture, "texture");
        t.Transfer(alphaTexture, "alphaTexture");
        t.Transfer(vertices, "vertices");
        t.Transfer(indices, "indices");
        // Indices are 16 bits wide, so their end may not be aligned: three of them take 6 bytes.
        // The padding has to be written at the same place where a reader skips it.
        t.Align();
        t.Transfer(textureRect, "textureRect");
        t.Transfer(textureRectOffset, "textureRectOffset");
        t.Transfer(settingsRaw, "settingsRaw");
        t.Transfer(uvTransform, "uvTransform");
    }
};
struct SpriteFileVersion1
{
    std::string name = "old";
    SpriteRect rect;
    Vector2f offset{0, 0};
    Vector4f border{0, 0, 0, 0};
    float pixelsToUnits = 100;
    Vector2f pivot{0, 0};
    uint32_t extrude = 0;
    bool isPolygon = false;
    SpriteRenderDataVersion1 rd;
    static const char* GetTypeString() { return "Sprite"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(name, "m_Name");
        t.Transfer(rect, "m_Rect");
        t.Transfer(offset, "m_Offset");
        t.Transfer(border, "m_Border");
        t.Transfer(pixelsToUnits, "m_PixelsToUnits");
        t.Transfer(pivot, "m_Pivot");
        t.Transfer(extrude, "m_Extrude");
        t.Transfer(isPolygon, "m_IsPolygon");
        // The single-byte flag before this leaves the stream unaligned, and the render data starts
        // on an aligned offset.
        t.Align();
        t.Transfer(rd, "m_RD");
        t.Align();
    }
};

// Turns an old-layout record into bytes and a matching type tree, then lets the object read them
// through the converting transfer, which finds fields by the tree instead of by a fixed order.
// Tree and bytes must describe the same record, so both come from `old`.
void ReadConverting(Object& object, SpriteFileVersion1& old)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "Sprite");
    // Finishes the cached writer before bytes.size() is used as the end of the data.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(old, "Sprite", tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    object.VirtualRedirectTransfer(transfer);
}
} // namespace

TEST_F(SpriteTest, WithoutTextureUVsStayAndQueriesAnswerTheUnitRect)
{
    Sprite* s = MakeQuadSprite();
    s->RefreshUVs(true);
    // Without a texture there is no size to divide by, so even a forced refresh leaves the uvs
    // alone and keeps the flag set for a later attempt.
    EXPECT_TRUE(s->GetUVDirty());
    EXPECT_EQ(s->GetSharedRenderData()->vertices[2].uv, Vector2f(7, 7));
    EXPECT_EQ(s->GetOuterUV(), Vector4f(0, 0, 1, 1));
    EXPECT_EQ(s->GetInnerUV(), Vector4f(0, 0, 1, 1));
}

TEST_F(SpriteTest, UVRefreshFollowsThePackingRotation)
{
    Texture2D* tex = MakeTexture(64, 32);
    // Vertex (2, 3); uvTransform (10, 4, 10, 6): ub = 24 / 64, vb = 36 / 32.
    // L = 0 + 16 + 4 - 20 * 0.5 = 10, M = 0 + 8 + 6 - 10 * 0.5 = 9.
    struct Case
    {
        // Rotation 1 mirrors u: (20 - 16) / 64 - 24 / 64 = -20 / 64. Rotation 2 does the same to
        // v, and 3 does both. For rotation 4 the vertex's y feeds u, 3 * 10 + 4 = 34, and its x
        // feeds v, 2 * 10 + 6 = 26.
        int rotation;
        float u, v;
    } cases[] = {
        {0, 24.0f / 64, 36.0f / 32},
        {1, (20.0f - 16) / 64 - 24.0f / 64, 36.0f / 32},
        {2, 24.0f / 64, (18.0f - 8) / 32 - 36.0f / 32},
        {3, (20.0f - 16) / 64 - 24.0f / 64, (18.0f - 8) / 32 - 36.0f / 32},
        {4, 34.0f / 64, 26.0f / 32}, // x and y swap roles
        {9, 7, 7},                   // unknown rotations keep the uvs
    };
    for (const Case& c : cases)
    {
        Sprite* s = NewTestObject<Sprite>();
        s->m_Rect = SpriteRect{0, 0, 20, 10};
        s->m_Pivot = Vector2f(0.5f, 0.5f);
        SpriteRenderData& rd = s->GetRenderData();
        rd.texture = PPtr<Texture2D>(tex->GetInstanceID());
        rd.textureRect = SpriteRect{0, 0, 16, 8};
        rd.uvTransform = Vector4f(10, 4, 10, 6);
        // The rotation sits above the two lowest bits of the settings word, so rotation 4 is
        // stored as 16.
        rd.settingsRaw = uint32_t(c.rotation) << 2;
        rd.MakeUnique().vertices.push_back(SpriteVertex{Vector3f(2, 3, 0), Vector2f(7, 7)});
        s->RefreshUVs();
        // The flag is cleared for the unknown rotation too, although its uvs stay at (7, 7).
        EXPECT_FALSE(s->GetUVDirty());
        const Vector2f uv = s->GetSharedRenderData()->vertices[0].uv;
        EXPECT_FLOAT_EQ(uv.x, c.u) << "rotation " << c.rotation;
        EXPECT_FLOAT_EQ(uv.y, c.v) << "rotation " << c.rotation;
    }
}

// Reloading the textures (all of them, or by a new master limit) marks
// every sprite's uvs for a refresh from its texture rectangle.
TEST_F(SpriteTest, TextureReloadsMarkEverySpriteForARefresh)
{
    Texture2D* tex = MakeTexture(16, 16);
    Sprite* s = NewTestObject<Sprite>();
    s->m_Rect = SpriteRect{0, 0, 16, 16};
    s->GetRenderData().texture = PPtr<Texture2D>(tex->GetInstanceID());
    s->GetRenderData().textureRect = SpriteRect{0, 0, 16, 16};
    s->GetRenderData().MakeUnique().vertices.push_back(SpriteVertex{Vector3f(0, 0, 0), Vector2f(7, 7)});
    s->RefreshUVs();
    ASSERT_FALSE(s->GetUVDirty());
    // The sprite is clean at this point, so the flag that follows can only come from the reload.
    // Refreshing in between resets it for the next trigger.
    ReloadAllTextures(true, true, false);
    EXPECT_TRUE(s->GetUVDirty());
    s->RefreshUVs();
    ASSERT_FALSE(s->GetUVDirty());
    SetMasterTextureLimit(1, true);
    EXPECT_TRUE(s->GetUVDirty());
    s->RefreshUVs();
    SetMasterTextureLimit(1, true); // unchanged: nothing reloads
    EXPECT_FALSE(s->GetUVDirty());
    // The limit is global state and goes back to 0 for the tests that follow.
    SetMasterTextureLimit(0, false);
}

TEST_F(SpriteTest, PaddingAndUVRectsOfATrimmedSprite)
{
    Texture2D* tex = MakeTexture(64, 32);
    Sprite* s = NewTestObject<Sprite>();
    s->m_Rect = SpriteRect{0, 0, 20, 10};
    s->m_Border = Vector4f(4, 2, 3, 1);
    SpriteRenderData& rd = s->GetRenderData();
    rd.texture = PPtr<Texture2D>(tex->GetInstanceID());
    rd.textureRect = SpriteRect{8, 4, 16, 8};
    rd.textureRectOffset = Vector2f(1, 1);
    // Padding is left, bottom, right, top. The left and bottom values are the offset (1, 1); what
    // remains of the sprite gives right 20 - 16 - 1 = 3 and top 10 - 8 - 1 = 1.
    EXPECT_EQ(s->GetPadding(), Vector4f(1, 1, 3, 1));
    EXPECT_EQ(s->GetOuterUV(), Vector4f(8.0f / 64, 4.0f / 32, 24.0f / 64, 12.0f / 32));
    // Trimmed padding already covers part of each border. Left is 8 + (4 - 1) = 11 and bottom 4 +
    // (2 - 1) = 5, while the right border 3 and top border 1 are used up by the padding, leaving
    // 24 and 12.
    EXPECT_EQ(s->GetInnerUV(), Vector4f(11.0f / 64, 5.0f / 32, 24.0f / 64, 12.0f / 32));
    // The minimum size is the sum of opposite borders, 4 + 3 and 2 + 1, and does not depend on
    // trimming.
    EXPECT_EQ(s->GetMinSize(), Vector2f(7, 3));

    // Untrimmed: the texture rectangle has the sprite's size at offset 0.
    rd.textureRect = SpriteRect{8, 4, 20, 10};
    rd.textureRectOffset = Vector2f(0, 0);
    EXPECT_EQ(s->GetPadding(), Vector4f(0, 0, 0, 0));
}

TEST_F(SpriteTest, PolygonShapeIsTheMeshBoundary)
{
    Sprite* s = MakeQuadSprite();
    s->m_IsPolygon = true;
    dynamic_array<dynamic_array<Vector2f>> paths(kMemTempAlloc);
    s->GetPhysicsShape(200, true, paths, 0, 0.25f);
    ASSERT_EQ(paths.size(), 1u);
    // The mesh has five distinct edges, but the diagonal belongs to both triangles and so is not
    // part of the boundary.
    ASSERT_EQ(paths[0].size(), 4u);
    // Chained: each point is a corner, every corner once, neighbours share
    // an outer edge (never the diagonal).
    for (size_t i = 0; i < 4; ++i)
    {
        const Vector2f a = paths[0][i], b = paths[0][(i + 1) % 4];
        EXPECT_EQ(std::fabs(a.x), 1.0f);
        EXPECT_EQ(std::fabs(a.y), 1.0f);
        // Exactly one coordinate may match between neighbours. A diagonal step would match in
        // neither, a repeated corner in both.
        EXPECT_TRUE((a.x == b.x) != (a.y == b.y)) << i;
    }
    // The call must leave no extra reference to the mesh behind.
    EXPECT_EQ(s->GetSharedRenderData()->GetRefCount(), 1);
}

TEST_F(SpriteTest, TracedOutlineIsClippedToTheTextureAndScaledToUnits)
{
    Texture2D* tex = MakeTexture(8, 8, 2, 2, 6, 6);
    struct Case
    {
        // The limits are not symmetric: half a pixel too wide on the 8-wide texture is still
        // traced, but 1.5 pixels too wide or a start half a pixel left of 0 gives no path.
        float x, width;
        bool traced;
    } cases[] = {{-0.5f, 8, false}, {0, 8.5f, true}, {0, 9.5f, false}, {0, 8, true}};
    for (const Case& c : cases)
    {
        Sprite* s = NewTestObject<Sprite>();
        s->m_Rect = SpriteRect{c.x, 0, c.width, 8};
        // Four pixels make one unit, so the block's half width of 2 pixels becomes 0.5.
        s->m_PixelsToUnits = 4;
        s->GetRenderData().texture = PPtr<Texture2D>(tex->GetInstanceID());
        dynamic_array<dynamic_array<Vector2f>> paths(kMemTempAlloc);
        s->GetPhysicsShape(200, true, paths, 0, 0.25f);
        ASSERT_EQ(!paths.empty(), c.traced) << c.x << " " << c.width;
        if (!c.traced)
            continue;
        // The opaque 4x4 block around the centre: +-2 pixels, 0.5 units,
        // give or take the one-pixel extrusion.
        for (const Vector2f& p : paths[0])
        {
            EXPECT_LE(std::fabs(p.x), 0.75f);
            EXPECT_GE(std::fabs(p.x), 0.25f);
            EXPECT_LE(std::fabs(p.y), 0.75f);
        }
    }
}

TEST_F(SpriteTest, UnreadableTextureLogsAndTracesNothing)
{
    Texture2D* tex = MakeTexture(8, 8);
    tex->Apply(false, true); // uploads, then drops the CPU copy
    Sprite* s = NewTestObject<Sprite>();
    s->m_Rect = SpriteRect{0, 0, 8, 8};
    s->GetRenderData().texture = PPtr<Texture2D>(tex->GetInstanceID());
    LogCapture log;
    dynamic_array<dynamic_array<Vector2f>> paths(kMemTempAlloc);
    s->GetPhysicsShape(200, true, paths, 0, 0.25f);
    // A missing CPU copy is reported and leaves the list empty, which callers must expect even
    // though the sprite has a valid texture.
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(log.Count("Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                        "the texture readable?"),
              1u);
}

TEST_F(SpriteTest, StreamRoundTripStoresPositionsAndRecomputesUVs)
{
    Texture2D* tex = MakeTexture(4, 4);
    Sprite* s = MakeQuadSprite();
    s->GetRenderData().texture = PPtr<Texture2D>(tex->GetInstanceID());
    s->m_PixelsToUnits = 32;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*s, bytes, 0);

    Sprite* back = NewTestObject<Sprite>();
    SharedSpriteRenderData* held = back->GetSharedRenderData();
    held->AddRef(); // a render job still draws the old mesh
    ReadObjectFromBuffer(*back, bytes, 0);
    // Because `held` has a second reference, the read has to put its data into a new block. The
    // old one stays as it was, here empty, for whoever still uses it.
    EXPECT_NE(back->GetSharedRenderData(), held);
    EXPECT_TRUE(held->vertices.empty());
    held->Release();

    EXPECT_EQ(back->m_PixelsToUnits, 32.0f);
    ASSERT_EQ(back->GetSharedRenderData()->vertices.size(), 4u);
    EXPECT_EQ(back->GetSharedRenderData()->indices.size(), 6u);
    // The stream has no uvs for these vertices, so reading marks them stale and AfterLoad works
    // them out.
    EXPECT_TRUE(back->GetUVDirty());
    back->AfterLoad(0);
    // uv = pos / 4 with the default transform.
    EXPECT_EQ(back->GetSharedRenderData()->vertices[2].uv, Vector2f(0.25f, 0.25f));
}

TEST_F(SpriteTest, Version1VerticesReadTheirUVsAndAfterLoadRecomputesThem)
{
    Texture2D* tex = MakeTexture(4, 4);
    SpriteFileVersion1 old;
    old.rd.texture = PPtr<Texture2D>(tex->GetInstanceID());
    // The stored uv differs from the one the position implies, (2 / 4, 1 / 4) = (0.5, 0.25), so
    // the two checks below can tell a value that was read from one that was computed.
    old.rd.vertices.push_back(SpriteVertexVersion1{Vector3f(2, 1, 0), Vector2f(0.9f, 0.8f)});
    // Three zeros form a degenerate triangle, the only kind that a single vertex allows without an
    // index out of range.
    for (uint16_t i : {0, 0, 0})
        old.rd.indices.push_back(i);
    Sprite* s = NewTestObject<Sprite>();
    ReadConverting(*s, old);
    ASSERT_EQ(s->GetSharedRenderData()->vertices.size(), 1u);
    EXPECT_EQ(s->GetSharedRenderData()->vertices[0].uv, Vector2f(0.9f, 0.8f));
    s->AfterLoad(0);
    EXPECT_EQ(s->GetSharedRenderData()->vertices[0].uv, Vector2f(0.5f, 0.25f));
}

TEST_F(SpriteTest, IndicesPastTheVerticesAreRefused)
{
    Sprite* s = MakeQuadSprite();
    // Replaces the 2 at this position. With four vertices the valid indices are 0 to 3, so 4 is
    // the smallest bad value.
    s->GetRenderData().MakeUnique().indices[4] = 4; // one past the last vertex
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*s, bytes, 0);
    Sprite* back = NewTestObject<Sprite>();
    LogCapture log;
    ReadObjectFromBuffer(*back, bytes, 0);
    EXPECT_TRUE(log.Contains("has an index (4) past its 4 vertices"));
    // Vertices and indices are dropped together, so no half-valid mesh is left for later users to
    // index into.
    EXPECT_TRUE(back->GetSharedRenderData()->vertices.empty());
    EXPECT_TRUE(back->GetSharedRenderData()->indices.empty());
    dynamic_array<dynamic_array<Vector2f>> paths(kMemTempAlloc);
    back->m_IsPolygon = true;
    back->GetPhysicsShape(200, true, paths, 0, 0.25f);
    // A polygon sprite without a mesh still yields one path, which has no points; code that walks
    // the paths must cope with an empty one.
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(paths[0].empty());
}

TEST_F(SpriteTest, DestroyTellsEveryUserOnce)
{
    Sprite* s = MakeQuadSprite();
    int told[2] = {0, 0};
    // The nodes are linked into the sprite's list and belong to the caller, so they have to stay
    // alive until the sprite is gone or they are unlinked.
    SpriteUserNode users[2];
    for (int i = 0; i < 2; ++i)
    {
        users[i].owner = &told[i];
        users[i].deleted = [](void* owner) { ++*static_cast<int*>(owner); };
        s->AddUser(users[i]);
    }
    s->AddUser(users[0]); // moving to the front keeps one entry
    EXPECT_EQ(s->GetUserCount(), 2);
    DestroySingleObject(s);
    // One call each proves that re-adding the first node moved it instead of linking it twice.
    EXPECT_EQ(told[0], 1);
    EXPECT_EQ(told[1], 1);
    // The node is unlinked during destruction, so its owner is not left pointing into a dead list.
    EXPECT_FALSE(users[0].IsLinked());
}

TEST_F(SpriteTest, BoundsFollowTheFlips)
{
    Sprite* s = NewTestObject<Sprite>();
    SharedSpriteRenderData& d = s->GetRenderData().MakeUnique();
    d.vertices.push_back(SpriteVertex{Vector3f(0, 0, 0), Vector2f(0, 0)});
    d.vertices.push_back(SpriteVertex{Vector3f(2, 1, 0), Vector2f(0, 0)});
    const AABB plain = s->GetBounds(false, false), flipped = s->GetBounds(true, false);
    EXPECT_EQ(plain.center, Vector3f(1, 0.5f, 0));
    EXPECT_EQ(flipped.center, Vector3f(-1, 0.5f, 0));
    // Flipping mirrors the centre but keeps the extent positive. The depth is 0.1 although both
    // vertices lie at z = 0, so the box is never flat.
    EXPECT_EQ(flipped.extent, Vector3f(1, 0.5f, 0.1f));
}

// The fuzz seed is laid out by hand after the stream format, so reading it
// checks the reader against the layout rather than against our writer.
TEST_F(SpriteTest, HandWrittenStreamSeedReads)
{
    FILE* f = std::fopen((std::string(ZZ_TEXTURE_TEST_DIR) + "/../../../fuzz/sprites/corpus/fuzz_sprites/quad").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> file(4096);
    // Shrinks the buffer to what was really read; otherwise the zero padding up to 4096 would be
    // passed on as stream data.
    file.resize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(file.data() + 1, file.data() + file.size()); // the first byte picks the byte order
    Sprite* s = NewTestObject<Sprite>();
    ReadObjectFromBuffer(*s, bytes, 0);
    EXPECT_STREQ(s->GetName(), "quad");
    EXPECT_EQ(s->m_Border, Vector4f(1, 2, 3, 4));
    EXPECT_TRUE(s->m_IsPolygon);
    ASSERT_EQ(s->GetSharedRenderData()->vertices.size(), 4u);
    EXPECT_EQ(s->GetSharedRenderData()->vertices[2].pos, Vector3f(1, 1, 0));
    EXPECT_EQ(s->GetSharedRenderData()->indices.size(), 6u);
    // The transform (1, 0, 1, 0) is scale 1 and offset 0 on both axes. It lies near the end of the
    // render data, so a slip in size or alignment earlier in the layout would disturb it.
    EXPECT_EQ(s->GetRenderData().uvTransform, Vector4f(1, 0, 1, 0));
}
