/*
 * Drives the text component from its fields to the vertices and bounds of the mesh it owns. Tests
 * write the fields directly and then call ApplyToMesh, which lays the text out through the shared
 * generator cache and fills the mesh. The cache's generation count therefore shows whether an
 * apply caused new layout work. Components are recorded as they are made, because they have to be
 * destroyed ahead of the rest of the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/GlyphCache.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "tests/Runtime/Text/FontTestWorld.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace TextRendering;
using TextRenderingPrivate::TextMesh;

namespace
{
class TextMeshComponent : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        font = MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"DejaVu Sans"}, 16);
    }
    // Each TextMesh destroys its own mesh: they go first, before the world
    // destroys what is left.
    void TearDown() override
    {
        for (TextMesh* t : made)
            DestroySingleObject(t);
        FontTest::TearDown();
    }
    // Reset supplies the layout defaults first, then text and font are set. The component is still
    // without a laid-out mesh; the tests change further fields before applying.
    TextMesh* Make(const char* text)
    {
        TextMesh* t = NewTestObject<TextMesh>();
        made.push_back(t);
        t->Reset();
        t->m_Text = CoreString(text);
        t->m_Font = PPtr<Font>(font->GetInstanceID());
        return t;
    }
    static std::vector<Vector3f> Vertices(Mesh& mesh)
    {
        // Sized beforehand, because GetVertices writes through a bare pointer.
        std::vector<Vector3f> v(mesh.GetVertexCount());
        mesh.GetVertices(v.data());
        return v;
    }
    Font* font = nullptr;
    std::vector<TextMesh*> made;
};
} // namespace

TEST_F(TextMeshComponent, MiddleCentreCentresTheBlockOnTheOrigin)
{
    TextMesh* t = Make("Centre\nlines");
    t->m_Anchor = 4;
    t->m_Alignment = 1;
    t->ApplyToMesh();
    Mesh* mesh = t->GetMesh();
    // Twelve characters with the line break, plus the closing position, make 13 quads.
    ASSERT_EQ(mesh->GetVertexCount(), 4u * 13);
    const AABB& b = mesh->GetBounds();
    const float c = font->GetState().m_PixelScale;
    // Centred within rounding of one layout unit.
    EXPECT_NEAR(b.center.x, 0.0f, c);
    EXPECT_NEAR(b.center.y, 0.0f, c);
    EXPECT_GT(b.extent.x, 0.0f);
    EXPECT_GT(b.extent.y, 0.0f);
}

TEST_F(TextMeshComponent, CharacterSizeScalesAndOffsetZMovesOnlyZ)
{
    TextMesh* one = Make("Size");
    one->ApplyToMesh();
    TextMesh* two = Make("Size");
    two->m_CharacterSize = 2;
    two->m_OffsetZ = 3;
    two->ApplyToMesh();
    const std::vector<Vector3f> a = Vertices(*one->GetMesh()), b = Vertices(*two->GetMesh());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Character size multiplies x and y about the origin, while z is only shifted: a vertex at
        // (3, -2, 0) would land at (6, -4, 3).
        EXPECT_FLOAT_EQ(b[i].x, 2 * a[i].x) << i;
        EXPECT_FLOAT_EQ(b[i].y, 2 * a[i].y) << i;
        EXPECT_FLOAT_EQ(b[i].z, a[i].z + 3) << i;
    }
    EXPECT_FLOAT_EQ(two->GetMesh()->GetBounds().extent.x, 2 * one->GetMesh()->GetBounds().extent.x);
    EXPECT_FLOAT_EQ(two->GetMesh()->GetBounds().center.z, one->GetMesh()->GetBounds().center.z + 3);
    // y is up: an upper-left text hangs below the origin.
    EXPECT_LT(one->GetMesh()->GetBounds().center.y, 0.0f);
}

TEST_F(TextMeshComponent, UnchangedTextGeneratesOnceAndRebuildsRegenerate)
{
    TextMesh* a = Make("same");
    TextMesh* b = Make("other");
    a->ApplyToMesh();
    b->ApplyToMesh();
    const uint64_t before = TextMeshGenerator::GetGenerationCount();
    a->ApplyToMesh();
    EXPECT_EQ(TextMeshGenerator::GetGenerationCount(), before);
    // A font rebuild flushes the cache and lays each TextMesh out again.
    RefreshTextMeshes();
    // One generation for each component. The two texts differ on purpose: equal ones would share a
    // cache entry and raise the count by one.
    EXPECT_EQ(TextMeshGenerator::GetGenerationCount(), before + 2);
    EXPECT_EQ(a->GetMesh()->GetVertexCount(), 4u * 5);
}

TEST_F(TextMeshComponent, ResetKeepsTextAndFont)
{
    TextMesh* t = Make("kept");
    t->m_CharacterSize = 5;
    t->m_Anchor = 8;
    t->m_TabSize = 9;
    t->m_FontSize = 30;
    t->Reset();
    EXPECT_EQ(t->m_CharacterSize, 1.0f);
    EXPECT_EQ(t->m_Anchor, 0);
    EXPECT_EQ(t->m_TabSize, 4.0f);
    // The font size survives along with the text, while character size, anchor and tab size return
    // to 1, 0 and 4.
    EXPECT_EQ(t->m_FontSize, 30);
    EXPECT_STREQ(t->m_Text.c_str(), "kept");
}

TEST_F(TextMeshComponent, StoredFormRoundTripsAndHostileValuesStayFinite)
{
    TextMesh* t = Make("stored <b>text</b>");
    // The values differ from what Reset would give, for instance 0.25 against 1 and anchor 7
    // against 0, so a field skipped by the transfer shows up as a mismatch.
    t->m_OffsetZ = 1.5f;
    t->m_CharacterSize = 0.25f;
    t->m_LineSpacing = 2;
    t->m_Anchor = 7;
    t->m_Alignment = 2;
    t->m_TabSize = 8;
    t->m_FontSize = 20;
    t->m_FontStyle = 1;
    t->m_RichText = false;
    t->m_Color = ColorRGBA32(1, 2, 3, 4);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*t, bytes, 0);

    TextMesh* back = NewTestObject<TextMesh>();
    // Registered like the components from Make, so that TearDown destroys it before the world
    // does.
    made.push_back(back);
    {
        MemoryCacheReader reader(bytes);
        StreamReadTransfer transfer(0, back->GetMemoryLabel());
        // The read covers exactly the written bytes, and End closes it while the reader behind it
        // still exists.
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        back->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    EXPECT_STREQ(back->m_Text.c_str(), "stored <b>text</b>");
    EXPECT_EQ(back->m_OffsetZ, 1.5f);
    EXPECT_EQ(back->m_CharacterSize, 0.25f);
    EXPECT_EQ(back->m_LineSpacing, 2.0f);
    EXPECT_EQ(back->m_Anchor, 7);
    EXPECT_EQ(back->m_Alignment, 2);
    EXPECT_EQ(back->m_TabSize, 8.0f);
    EXPECT_EQ(back->m_FontSize, 20);
    EXPECT_EQ(back->m_FontStyle, 1);
    EXPECT_FALSE(back->m_RichText);
    EXPECT_EQ(back->m_Color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(back->m_Font.GetInstanceID(), font->GetInstanceID());

    // Stored values no layout can use: NaN and huge tab sizes, an anchor
    // out of range, a huge size.
    back->m_TabSize = NAN;
    back->m_Anchor = 300;
    back->m_FontSize = INT32_MAX;
    // This first run, with a NaN tab size, has only to return. The anchor and font size stay out
    // of range for the second run, whose vertices are checked.
    back->ApplyToMesh();
    back->m_TabSize = 1e30f;
    back->ApplyToMesh();
    std::vector<Vector3f> v = Vertices(*back->GetMesh());
    // Without vertices the loop below would pass without checking anything.
    ASSERT_FALSE(v.empty());
    for (const Vector3f& p : v)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}
