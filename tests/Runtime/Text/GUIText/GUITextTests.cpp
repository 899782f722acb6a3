// GUIText on a recording device: where the camera's GUI layer draws it with
// and without pixel correction, its screen rectangle against the drawn
// glyphs for each alignment, the fallbacks for a missing font or material,
// and its stored form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/GUIElements.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Text/GUIText/GUITextFixture.h"
#include "tests/support/LogCapture.h"

using TextRenderingPrivate::GUIText;

namespace
{
// A corner after the view transform. Its unit follows the matrix: pixels for a pixel correct draw,
// fractions of the viewport otherwise.
struct ScreenPoint
{
    float x, y;
};

// The visible glyph corners of a draw, through the view matrix it drew with.
std::vector<ScreenPoint> DrawnCorners(const RecordingDynamicVBO::Draw& draw, const Matrix4x4f& view)
{
    // Mirrors the recorded vertex byte for byte: three floats, four colour bytes and two floats
    // make 24 bytes without padding. If the generator's vertex layout changes, this must change
    // with it, or the copy below reads shifted values.
    struct V
    {
        float x, y, z;
        uint8_t c[4];
        float u, v;
    };
    std::vector<V> vertices(draw.vertexCount);
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(V));
    std::vector<ScreenPoint> out;
    // Walking the indices instead of the vertices leaves out quads that were uploaded but not
    // drawn. Corners shared by two triangles come out more than once, which does not matter for
    // range and extreme checks.
    for (uint16_t i : draw.indices)
    {
        const Vector3f p = view.MultiplyPoint3(Vector3f(vertices[i].x, vertices[i].y, vertices[i].z));
        out.push_back({p.x, p.y});
    }
    return out;
}
} // namespace

TEST_F(GUITextFixture, PixelCorrectAnchorZeroHangsTheBlockFromTheSnappedPoint)
{
    GUIText* text = MakeGUIText("Hi", Vector3f(0.5f, 0.5f, 0));
    // The offsets have opposite signs, so a swapped axis or a wrong direction shows up in the
    // origin checked below.
    text->m_PixelOffset = Vector2f(3, -2);
    // A copy taken before rendering; the layer changes the device's view matrix while it draws,
    // and the 16 floats are compared byte for byte at the end.
    const Matrix4x4f viewBefore = device.GetViewMatrix();
    layer->Render(~0u, GetDefaultPassContext(), GUIRect{0, 0, 800, 600});

    // Two passes, one chunk of 3 quads (the implicit end included), 2 drawn.
    const auto& draws = device.Recorder().draws;
    // Fatal on mismatch, because the checks below index the recorded draws.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertexCount, 12u);
    EXPECT_EQ(draws[0].indexCount, 12u);
    EXPECT_EQ(draws[0].channelMask, 0x0Du);
    ASSERT_GE(device.views.size(), 1u);
    // Refers into the device's recording, so nothing may clear or extend the views while it is in
    // use.
    const Matrix4x4f& view = device.views[0];
    // The layout origin at (400, 300) plus the offset; layout y goes down.
    const Vector3f origin = view.MultiplyPoint3(Vector3f(0, 0, 0));
    // 0.5 * 800 + 3 = 403 across and 0.5 * 600 - 2 = 298 up; the offset is added in pixels after
    // the anchor is scaled to the screen.
    EXPECT_FLOAT_EQ(origin.x, 403);
    EXPECT_FLOAT_EQ(origin.y, 298);
    // One layout unit is one pixel here: 10 units down from 298 gives 288.
    EXPECT_FLOAT_EQ(view.MultiplyPoint3(Vector3f(5, 10, 0)).y, 288);
    // A pixel projection over the camera: (800, 600) maps to (1, 1).
    ASSERT_GE(device.projections.size(), 1u);
    const Vector3f corner = device.projections[0].MultiplyPoint3(Vector3f(800, 600, 0));
    EXPECT_NEAR(corner.x, 1, 1e-5);
    EXPECT_NEAR(corner.y, 1, 1e-5);
    // The matrices are restored afterwards.
    EXPECT_TRUE(std::memcmp(device.GetViewMatrix().GetPtr(), viewBefore.GetPtr(), 64) == 0);

    // Every glyph within the screen rectangle, which hangs below the point
    // (vertically within the rounding of the line's height).
    const GUIRect r = text->GetScreenRect(GUIRect{0, 0, 800, 600});
    // The rectangle's y is its bottom edge, so the top, y plus height, is what has to meet the
    // anchor point at 298.
    EXPECT_FLOAT_EQ(r.x, 403);
    EXPECT_FLOAT_EQ(r.y + r.height, 298);
    EXPECT_GT(r.width, 10);
    for (const ScreenPoint& p : DrawnCorners(draws[0], view))
    {
        EXPECT_GE(p.x, r.x - 0.5f);
        EXPECT_LE(p.x, r.x + r.width + 0.5f);
        EXPECT_GE(p.y, r.y - 2);
        EXPECT_LE(p.y, r.y + r.height + 0.5f);
    }
    // One pixel inside the lower left corner hits; one pixel to the left of that edge misses.
    EXPECT_TRUE(text->HitTest(Vector2f(r.x + 1, r.y + 1), GUIRect{0, 0, 800, 600}));
    EXPECT_FALSE(text->HitTest(Vector2f(r.x - 1, r.y + 1), GUIRect{0, 0, 800, 600}));
}

TEST_F(GUITextFixture, DrawnGlyphsAndScreenRectangleCoincideForEachAlignmentAndAnchor)
{
    struct Case
    {
        int16_t alignment, anchor;
    };
    // Alignment and anchor vary separately: the first three cases keep the anchor and move the
    // lines, the rest change the anchor too.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 4}, {0, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", anchor " << c.anchor);
        // Lines of different widths are needed, since alignment would have no visible effect on a
        // single line. The anchor point is (200, 450) on the 800 x 600 screen.
        GUIText* text = MakeGUIText("Wide line\nshort", Vector3f(0.25f, 0.75f, 0));
        text->m_Alignment = c.alignment;
        text->m_Anchor = c.anchor;
        // Both recordings are emptied so that index 0 below belongs to this case. Texts made for
        // earlier cases still exist, but drawing this component directly keeps them out.
        device.Recorder().draws.clear();
        device.views.clear();
        text->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
        ASSERT_EQ(device.Recorder().draws.size(), 2u);
        const GUIRect r = text->GetScreenRect(GUIRect{0, 0, 800, 600});
        // The extremes start inverted, so the first corner replaces all four.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const ScreenPoint& p : DrawnCorners(device.Recorder().draws[0], device.views[0]))
        {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The glyph boxes sit inside the line boxes: within a few pixels of
        // the rectangle's sides, never outside it.
        EXPECT_GE(minX, r.x - 1);
        EXPECT_LE(maxX, r.x + r.width + 1);
        // Containment alone would accept a rectangle that is far too wide. The wide line reaches
        // both sides whatever the alignment, so both must also lie close to the glyphs.
        EXPECT_NEAR(minX, r.x, 4);
        EXPECT_NEAR(maxX, r.x + r.width, 4);
        EXPECT_GE(minY, r.y - 2);
        EXPECT_LE(maxY, r.y + r.height + 1);
    }
}

TEST_F(GUITextFixture, WithoutPixelCorrectionALayoutUnitIsAScaledViewportFraction)
{
    GUIText* text = MakeGUIText("Unit", Vector3f(0.5f, 0.5f, 0));
    // Without pixel correction the object's scale counts. The two factors differ so that exchanged
    // axes would be noticed.
    text->m_PixelCorrect = false;
    text->GetGameObject().GetTransform()->SetLocalScale(Vector3f(2, 3, 1));
    text->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
    ASSERT_EQ(device.Recorder().draws.size(), 2u);
    const float pixelScale = font->GetState().m_PixelScale;
    const Matrix4x4f& view = device.views[0];
    // The object's scale, the font's pixel scale and 0.05 multiply into the diagonal. The y entry
    // is negative because layout y runs down while the viewport's runs up.
    EXPECT_FLOAT_EQ(view.Get(0, 0), 2 * pixelScale * 0.05f);
    EXPECT_FLOAT_EQ(view.Get(1, 1), -3 * pixelScale * 0.05f);
    // The origin stays at the anchor in viewport fractions, not pixels: 0.5, not 400.
    EXPECT_FLOAT_EQ(view.MultiplyPoint3(Vector3f(0, 0, 0)).x, 0.5f);
    EXPECT_FLOAT_EQ(view.MultiplyPoint3(Vector3f(0, 0, 0)).y, 0.5f);
    // The unit square spans the camera.
    const Vector3f corner = device.projections[0].MultiplyPoint3(Vector3f(1, 1, 0));
    EXPECT_NEAR(corner.x, 1, 1e-5);
    EXPECT_NEAR(corner.y, 1, 1e-5);

    // The screen rectangle in pixels of the 800 x 600 screen, hanging down.
    TextRendering::TextMeshGenerator* entry = text->GetEntry(*font);
    // The expected size comes from the text's own layout entry, so a missing entry has to stop the
    // test here.
    ASSERT_NE(entry, nullptr);
    const GUIRect r = text->GetScreenRect(GUIRect{0, 0, 800, 600});
    EXPECT_FLOAT_EQ(r.x, 400);
    // Layout units become viewport fractions, then pixels. With a pixel scale of 1, a layout 10
    // units wide would span 10 * 2 * 0.05 = 1 viewport, or 800 pixels.
    EXPECT_FLOAT_EQ(r.width, entry->GetTextRect().width * 2 * pixelScale * 0.05f * 800);
    EXPECT_FLOAT_EQ(r.height, entry->GetTextRect().height * 3 * pixelScale * 0.05f * 600);
    // The top edge sits at the anchor: 0.5 * 600 = 300.
    EXPECT_FLOAT_EQ(r.y + r.height, 300);
}

TEST_F(GUITextFixture, EmptyTextAndMissingFontsDrawNothing)
{
    GUIText* empty = MakeGUIText("", Vector3f(0.5f, 0.5f, 0));
    empty->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
    // Empty text yields a rectangle of zeros, not one of zero size placed at the anchor.
    const GUIRect none = empty->GetScreenRect(GUIRect{0, 0, 800, 600});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    EXPECT_TRUE(device.Recorder().draws.empty());

    // No font of its own and no built-in font.
    GUIText* orphan = MakeGUIText("text", Vector3f(0.5f, 0.5f, 0));
    // Clears the font that the helper assigned, which forces the lookup of a default.
    orphan->m_Font = PPtr<Font>();
    {
        LogCapture log;
        orphan->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
        EXPECT_EQ(orphan->GetScreenRect(GUIRect{0, 0, 800, 600}).width, 0);
        // Drawing and measuring each look for the font on their own, so each logs the message
        // once.
        EXPECT_EQ(log.Count("Couldn't load default font!"), 2u);
    }
    EXPECT_TRUE(device.Recorder().draws.empty());

    // A built-in font without a material: a font without one cannot borrow it.
    s_Builtin = MakeDynamicFont(kLiberationSansPath, nullptr);
    // The lambda captures nothing, so it sees whatever font is stored at the time of the call,
    // including the material set on it further down.
    TextRendering::SetBuiltinFontProvider([] { return s_Builtin; });
    GUIText* bare = MakeGUIText("text", Vector3f(0.5f, 0.5f, 0));
    // The text has a font, so only the material is left to fall back on, and at this point neither
    // font has one.
    bare->m_Font = PPtr<Font>(MakeDynamicFont(kDejaVuSansPath, nullptr)->GetInstanceID());
    {
        LogCapture log;
        bare->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
        EXPECT_EQ(log.Count("Couldn't load default font material!"), 1u);
    }
    EXPECT_TRUE(device.Recorder().draws.empty());

    // With its material the built-in font stands in for the missing one.
    s_Builtin->SetMaterial(PPtr<Material>(material->GetInstanceID()));
    // The same component that failed above now draws, so the earlier failure was not remembered.
    orphan->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
    EXPECT_EQ(device.Recorder().draws.size(), 2u);
    Font* f = nullptr;
    Material* m = nullptr;
    ASSERT_TRUE(orphan->GetFontAndMaterial(f, m));
    EXPECT_EQ(f, s_Builtin);
    EXPECT_EQ(m, material);
}

TEST_F(GUITextFixture, UnchangedTextIsLaidOutOnceAcrossDrawsAndHitTests)
{
    GUIText* text = MakeGUIText("steady", Vector3f(0.5f, 0.5f, 0));
    text->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
    // Read after the first draw, which has to generate the layout. The counter is shared by the
    // generators, so nothing else may lay out text before it is compared.
    const uint64_t before = TextRendering::TextMeshGenerator::GetGenerationCount();
    for (int i = 0; i < 3; ++i)
    {
        text->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
        // Measuring must reuse the layout that drawing made; otherwise the count would rise even
        // though the text is the same.
        text->GetScreenRect(GUIRect{0, 0, 800, 600});
    }
    EXPECT_EQ(TextRendering::TextMeshGenerator::GetGenerationCount(), before);
}

TEST_F(GUITextFixture, ResetKeepsTextAndStoredFormRoundTrips)
{
    GUIText* text = MakeGUIText("stored <i>text</i>", Vector3f(0.5f, 0.5f, 0));
    // Values differ from those Reset gives, so a field lost in the transfer would not match by
    // chance.
    text->m_Anchor = 7;
    text->m_Alignment = 2;
    text->m_PixelOffset = Vector2f(1.5f, -4);
    text->m_LineSpacing = 2;
    text->m_TabSize = 8;
    text->m_Material = PPtr<Material>(material->GetInstanceID());
    text->m_FontSize = 20;
    text->m_FontStyle = 2;
    text->m_Color = ColorRGBA32(1, 2, 3, 4);
    text->m_PixelCorrect = false;
    text->m_RichText = false;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*text, bytes, 0);

    GUIText* back = NewTestObject<GUIText>();
    {
        // The scope ends the reader and transfer before the fields are checked. Reading covers the
        // whole buffer, and End closes what InitRead opened.
        MemoryCacheReader reader(bytes);
        StreamReadTransfer transfer(0, back->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        back->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    EXPECT_STREQ(back->m_Text.c_str(), "stored <i>text</i>");
    EXPECT_EQ(back->m_Anchor, 7);
    EXPECT_EQ(back->m_Alignment, 2);
    EXPECT_EQ(back->m_PixelOffset.x, 1.5f);
    EXPECT_EQ(back->m_PixelOffset.y, -4.0f);
    EXPECT_EQ(back->m_LineSpacing, 2.0f);
    EXPECT_EQ(back->m_TabSize, 8.0f);
    // References are stored as ids, so ids are compared rather than resolved objects.
    EXPECT_EQ(back->m_Font.GetInstanceID(), font->GetInstanceID());
    EXPECT_EQ(back->m_Material.GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(back->m_FontSize, 20);
    EXPECT_EQ(back->m_FontStyle, 2);
    EXPECT_EQ(back->m_Color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_FALSE(back->m_PixelCorrect);
    EXPECT_FALSE(back->m_RichText);
    // The 18 bytes of text are padded to 4 before the anchor.
    dynamic_array<uint8_t> empty(kMemTempAlloc);
    GUIText* blank = NewTestObject<GUIText>();
    WriteObjectToBuffer(*blank, empty, 0);
    // 18 rounded up to a multiple of 4 is 20. The blank object's remaining data has the same size
    // and cancels out in the subtraction.
    EXPECT_EQ(bytes.size() - empty.size(), 20u);

    // Reset brings back the layout defaults but leaves the text and the font size of 20 as they
    // were loaded.
    back->Reset();
    EXPECT_EQ(back->m_Anchor, 0);
    EXPECT_EQ(back->m_Alignment, 0);
    EXPECT_TRUE(back->m_PixelCorrect);
    EXPECT_EQ(back->m_PixelOffset.x, 0.0f);
    EXPECT_EQ(back->m_LineSpacing, 1.0f);
    EXPECT_EQ(back->m_TabSize, 4.0f);
    EXPECT_EQ(back->m_FontSize, 20);
    EXPECT_STREQ(back->m_Text.c_str(), "stored <i>text</i>");
    // Made on no game object, the two are not among the objects the
    // fixture's clean-up finds (LeakSanitizer saw both).
    DestroySingleObject(blank);
    DestroySingleObject(back);
}
