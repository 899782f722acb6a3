/*
 * Exercises the cache of laid-out text meshes, first through its static functions and at the end
 * through the module interface. A test describes a text in a request, gets back a cached entry,
 * and inspects that entry's mesh, carets and text rectangle, or the counters for entries and
 * generations. The cache is static and outlives a test, so the fixture empties it on the way out.
 * Ageing depends on the frame number, which comes from a clock the fixture owns and steps by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/GlyphCache.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "tests/Runtime/Text/FontTestWorld.h"
#include "tests/support/LogCapture.h"

using namespace TextRendering;

namespace
{
class TextMeshCache : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // The global pointer refers to a member of this fixture, so TearDown has to clear it
        // before the member goes away.
        SetTimeManager(&time);
        font = MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"DejaVu Sans"}, 16);
    }
    void TearDown() override
    {
        // Entries left behind would turn up in the next test and upset its entry and generation
        // counts. The flush comes before the base teardown, while the font and the clock are still
        // in place.
        TextMeshGenerator::Flush();
        SetTimeManager(nullptr);
        FontTest::TearDown();
    }
    // Moves forward only: a frame at or below the current one leaves the clock alone.
    void ToFrame(int frame)
    {
        while (time.GetFrameCount() < frame)
            time.Update();
    }
    // Widens each char to one 16-bit unit, which suits the ASCII texts used here. The request
    // points into the fixture's buffer, and the next call overwrites that buffer. The request is
    // taken by value, so filling in text and font leaves the caller's copy reusable.
    TextMeshGenerator* Get(const std::string& s, TextMeshRequest r = {})
    {
        text.assign(s.begin(), s.end());
        r.text = text.data();
        r.length = int32_t(text.size());
        if (r.font == nullptr)
            r.font = font;
        return TextMeshGenerator::Get(r);
    }

    TimeManager time;
    Font* font = nullptr;
    std::vector<uint16_t> text;
};
} // namespace

TEST_F(TextMeshCache, EqualRequestsShareOneEntry)
{
    TextMeshGenerator* a = Get("Hello");
    ASSERT_NE(a, nullptr);
    // Read after the first layout, so an unchanged count later shows that the second call was
    // answered without laying the text out again.
    const uint64_t generations = TextMeshGenerator::GetGenerationCount();
    EXPECT_EQ(Get("Hello"), a);
    EXPECT_EQ(TextMeshGenerator::GetGenerationCount(), generations);

    TextMeshRequest red;
    // Only the colour differs from the first request, which is enough to need an entry of its own.
    red.color[1] = red.color[2] = 0;
    TextMeshGenerator* b = Get("Hello", red);
    EXPECT_NE(b, a);
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 2u);
    // Same length, other code units.
    EXPECT_NE(Get("Hellp"), a);

    // Anchor 9 matches whatever anchor; a new one is stored as anchor 0.
    TextMeshRequest anchored;
    anchored.anchor = 5;
    TextMeshGenerator* c = Get("Anchored", anchored);
    TextMeshRequest any;
    any.anchor = kAnyAnchor;
    EXPECT_EQ(Get("Anchored", any), c);
    TextMeshGenerator* fresh = Get("Unseen", any);
    EXPECT_EQ(fresh->GetAnchor(), 0);
}

TEST_F(TextMeshCache, MeshHoldsTheLayout)
{
    TextMeshGenerator* g = Get("ab\ncd");
    Mesh* mesh = g->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // The five characters, line break included, plus one closing position give six quads, so 24
    // vertices. Only the four letters get triangles: 6 * 4 = 24 indices.
    EXPECT_EQ(mesh->GetVertexCount(), 4u * 6);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u * 4);
    // One caret before each of the five characters and one after the last.
    EXPECT_EQ(g->GetCursorPositions().size(), 6u);
    const Rectf& r = g->GetTextRect();
    EXPECT_GT(r.width, 0.0f);
    EXPECT_FLOAT_EQ(mesh->GetBounds().center.x, r.x + r.width / 2);
    EXPECT_FLOAT_EQ(mesh->GetBounds().extent.y, r.height / 2);

    // A text far past the layout's limit: the buffer and mesh stay capped.
    std::string huge(200000, 'x');
    LogCapture log;
    TextMeshGenerator* big = Get(huge);
    // 65532 vertices are 16383 whole quads; one more quad would make 65536.
    EXPECT_EQ(big->GetMesh()->GetVertexCount(), 65532u);
    EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
}

// Short texts keep their first triangle list on the stack, long ones in a
// temporary block: every glyph keeps its two triangles on either side of
// the boundary, and the colours carry the device's byte-order flag.
// The objects' teardown may free an entry's mesh before the text module
// flushes the cache: the flush then finds it gone instead of freeing it again.
TEST_F(TextMeshCache, AMeshDestroyedBeforeTheFlushIsNotFreedAgain)
{
    TextMeshGenerator* g = Get("gone");
    ASSERT_NE(g->GetMesh(), nullptr);
    DestroySingleObject(g->GetMesh());
    // The entry outlives its mesh and reports null for it, which is what lets the flush below skip
    // the mesh and still drop the entry.
    EXPECT_EQ(g->GetMesh(), nullptr);
    TextMeshGenerator::Flush();
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 0u);
}

TEST_F(TextMeshCache, TriangleListsHoldEveryGlyphAcrossTheStackBoundary)
{
    for (bool deviceOrder : {false, true})
    {
        GetMeshDeviceCaps().colorsInDeviceOrder = deviceOrder;
        // The sizes 165, 166 and 167 lie close around the boundary, the others well to either
        // side.
        for (size_t n : {size_t(1), size_t(150), size_t(165), size_t(166), size_t(167), size_t(400)})
        {
            SCOPED_TRACE(testing::Message() << n << " glyphs, device order " << deviceOrder);
            // The letter changes with the flag: with the same text the second pass would be handed
            // the first pass's entries, whose colours were written under the other setting.
            TextMeshGenerator* g = Get(std::string(n, deviceOrder ? 'b' : 'a'));
            Mesh* mesh = g->GetMesh();
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->GetSubMesh(0).indexCount, 6u * n);
            std::vector<int32_t> indices;
            // An index divided by four names its glyph: glyph 2 owns vertices 8 to 11, and both 8
            // / 4 and 11 / 4 give 2.
            mesh->GetIndices(indices, 0);
            ASSERT_EQ(indices.size(), 6 * n);
            // Glyph i's quad is vertices 4i .. 4i + 3.
            for (size_t i = 0; i < n; ++i)
                for (size_t k = 0; k < 6; ++k)
                    ASSERT_EQ(size_t(indices[6 * i + k]) / 4, i) << i;
            EXPECT_EQ((mesh->GetChangeFlags() & kMeshColorsInDeviceOrder) != 0, deviceOrder);
        }
    }
    // The device caps are global, so the flag is put back for whatever runs next.
    GetMeshDeviceCaps().colorsInDeviceOrder = false;

    // A second material's list beside a short first one.
    TextMeshGenerator* two = Get("ab<material=1>cd</material>e");
    ASSERT_EQ(two->GetMesh()->GetSubMeshCount(), 2);
    // a, b and e use the first material and give 18 indices, although e comes after the tagged
    // part; c and d give 12 in the second list.
    EXPECT_EQ(two->GetMesh()->GetSubMesh(0).indexCount, 6u * 3);
    EXPECT_EQ(two->GetMesh()->GetSubMesh(1).indexCount, 6u * 2);
}

TEST_F(TextMeshCache, UnusedEntriesDieAfterFiveFrames)
{
    ToFrame(10);
    Get("old");
    // The entry was last requested in frame 10. At frame 15 its age is five and it stays; at frame
    // 16 the age is six and the hook removes it.
    for (int frame = 11; frame <= 15; ++frame)
    {
        ToFrame(frame);
        TextModuleFrameHook();
        EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 1u) << frame;
    }
    ToFrame(16);
    TextModuleFrameHook();
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 0u);

    // A font rebuild drops every entry: their uvs belong to the old texture.
    Get("a");
    Get("b");
    RefreshTextMeshes();
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 0u);
}

TEST_F(TextMeshCache, CaretsAndPoints)
{
    TextMeshGenerator* g = Get("ab\ncd");
    const Rectf rect{0, 0, 0, 0};
    const auto& c = g->GetCursorPositions();
    // Carets 0 to 2 belong to the first line and 3 to 5 to the second. y grows downwards here, so
    // one unit below a caret's top falls inside its line.
    const float line1 = c[0].y + 1, line2 = c[3].y + 1;
    struct Case
    {
        const char* name;
        float x, y;
        int32_t index;
    };
    const Case cases[] = {
        {"left of line 2", -50, line2, 3},
        {"right of line 1", 500, line1, 2},
        {"right of line 2", 500, line2, 5},
        {"above", 5, -100, 0},
        {"below", 5, 1000, 5},
        {"between a and b", c[1].x + 0.5f, line1, 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(g->GetCursorIndexAtPosition(rect, Vector2f(k.x, k.y)), k.index) << k.name;

    // Indices outside the range are clamped: -1 gives the first caret and 99 the last, number 5.
    const Vector2f first = g->GetCursorPosition(rect, -1);
    EXPECT_EQ(first.x, c[0].x);
    EXPECT_EQ(first.y, c[0].y);
    const Vector2f end = g->GetCursorPosition(rect, 99);
    EXPECT_EQ(end.x, c[5].x);
    // The offset follows the anchor.
    const Vector2f moved = g->GetCursorPosition(Rectf{100, 200, 40, 0}, 0);
    EXPECT_EQ(moved.x, c[0].x + 100);
    EXPECT_EQ(moved.y, c[0].y + 200);
}

TEST_F(TextMeshCache, BitmapFontOverridesWarnOncePerEntry)
{
    Font* bitmap = MakeBitmapFont(16);
    LogCapture log;
    TextMeshRequest r;
    r.font = bitmap;
    r.size = 14;
    TextMeshGenerator* g = Get("abc", r);
    EXPECT_EQ(Get("abc", r), g);
    // The warning belongs to generating an entry, so the repeated request, served from the cache,
    // adds none. The count is cumulative and reaches two with the new text.
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
    Get("abd", r);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 2u);
}

TEST_F(TextMeshCache, ModuleSlotsReachTheCache)
{
    InitializeTextModule();
    ITextRendering* module = GetITextRendering();
    ASSERT_NE(module, nullptr);
    text = {'h', 'i'};
    TextMeshRequest r;
    r.text = text.data();
    r.length = 2;
    r.font = font;
    void* g = module->GetTextMeshGenerator(r);
    ASSERT_NE(g, nullptr);
    const float rect[4] = {10, 20, 0, 0};
    float caret[2];
    module->GetCursorPosition(g, rect, 0, caret);
    // The result is the rectangle's corner plus the caret's own offset, and the first caret has x
    // 0, so 10 remains.
    EXPECT_EQ(caret[0], 10.0f);
    // The caret's y already includes the rectangle's 20, so it can go straight back in as a point
    // for the same rectangle.
    EXPECT_EQ(module->GetCursorIndexAtPosition(g, rect, -100, caret[1] + 1), 0);
    module->FlushTextMeshGenerators();
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 0u);
    // No font and no built-in font: nothing to serve.
    r.font = nullptr;
    EXPECT_EQ(module->GetTextMeshGenerator(r), nullptr);
    CleanupTextModule();
}
