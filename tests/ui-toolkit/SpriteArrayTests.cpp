// Sprite arrays, frame sprites, the sprite mirror's mesh arrays and the
// anchor's point, on objects with no engine object behind them: the
// frame's piece counts, mirrored and centred pieces, corners cut to a small
// frame, welding, property changes, and broken records and insets.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIAnchor.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UISpriteArray.h"
#include "ui-toolkit/UiToolkit.h"
#include "ui-toolkit/WidgetSpriteMirror.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::Color32;
using ZazavEngine::Rect;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

// Frames are built from a made-up atlas, RebuildFor fills their position, coordinate and colour
// lists, and the tests read single vertices back by index. A quad takes four vertices, so quad q
// starts at vertex 4q, and the quad order that the rebuild gives is part of what is checked.
// RebuildFor gets the texture size as arguments, mostly this constant for both sides, so no real
// texture is needed. Later tests hand plain arrays and a sliced sprite's geometry on to the code
// that copies them, and the last one works out anchor points from a rectangle alone.
constexpr int32_t kTex = 256;

class SpriteArrayTest : public ui_test::ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        // Atlas change notices look for sprites through this hook. An empty array lets the setters
        // run without an engine scene to search.
        UIAtlas::findSprites = [] { return script::ArrayOf<UISprite*>::New(0); };
    }
    void TearDown() override
    {
        // The hook is static and outlives the fixture, so it is cleared before the base world goes
        // down.
        UIAtlas::findSprites = nullptr;
        ToolkitWorld::TearDown();
    }
    UISpriteRecord* Record(const std::string& name, int32_t x, int32_t w, int32_t h)
    {
        UISpriteRecord* r = UISpriteRecord::New();
        keep.emplace_back(r);
        r->name = script::StringNew(name.c_str());
        r->SetRect(x, 0, w, h);
        return r;
    }
    // Corners 30×30, edge and middle pieces 20×20, all under "frameXX", and a fill.
    UIAtlas* FrameAtlas(int32_t middleWidth = 20)
    {
        UIAtlas* a = Live<UIAtlas>();
        // A running x puts the records side by side in one row, so pieces never share texels and a
        // wrong piece shows up in the coordinates. The corners start at 0, 30, 60 and 90.
        int32_t x = 0;
        auto add = [&](const std::string& n, int32_t w, int32_t h)
        {
            a->get_spriteList()->Add(Record(n, x, w, h));
            x += w;
        };
        // The order matters: tests rename or break corners by list index, with TL at 0, TR at 1
        // and BL at 2.
        for (const char* c : {"TL", "TR", "BL", "BR"})
            add(std::string("frame") + c, 30, 30);
        for (const char* e : {"T2", "T4", "B2", "B4", "L2", "L4", "R2", "R4", "LM", "RM", "BM"})
            add(std::string("frame") + e, 20, 20);
        // Added apart from the other middles because its width is the parameter. The centring test
        // needs a top piece that is wider than its neighbours.
        add("frameTM", middleWidth, 20);
        add("fill", 4, 4);
        return a;
    }
    UIFrameSprite* Frame(UIAtlas* atlas, int32_t w, int32_t h, int32_t pieces = 16)
    {
        UIFrameSprite* f = Live<UIFrameSprite>();
        f->Construct();
        f->atlasValue = atlas;
        f->set_spriteName("frameTL");
        f->set_fillSpriteName("fill");
        f->set_pieceCount(pieces);
        // Size goes straight into the fields, so a frame smaller than its corners gets exactly the
        // size the test asks for.
        f->widthValue = w;
        f->heightValue = h;
        return f;
    }
    static int32_t Quads(UIFrameSprite* f) { return f->arrayPositions->size / 4; }
    // The index is a vertex, not a quad: quad 5 starts at 20.
    static Vector3 At(UIFrameSprite* f, int32_t i) { return f->arrayPositions->buffer[i]; }
    static Vector2 Tex(UIFrameSprite* f, int32_t i) { return f->arrayTexCoords->buffer[i]; }
    // Reads both lists with the position count, so the coordinate list must be at least as long.
    // An empty frame counts as finite, and z is not looked at.
    static bool AllFinite(UIFrameSprite* f)
    {
        for (int32_t i = 0; i < f->arrayPositions->size; ++i)
        {
            const Vector3 p = At(f, i);
            const Vector2 t = Tex(f, i);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(t.x) || !std::isfinite(t.y))
                return false;
        }
        return true;
    }
};

TEST_F(SpriteArrayTest, TheClassesAndMenuAreInTheGameImage)
{
    for (const char* name : {"UISpriteArray", "UIFrameSprite", "WidgetSpriteMirror", "UIAnchor"})
        EXPECT_NE(GameClass(name), nullptr) << name;
    EXPECT_STREQ(ComponentMenuOf("UISpriteArray"), "Kite/UI/SpriteArray");
    EXPECT_STREQ(ComponentMenuOf("UIAnchor"), "Kite/UI/Anchor");
    EXPECT_STREQ(ComponentMenuOf("UIFont"), "Kite/UI/Font");
}

TEST_F(SpriteArrayTest, PieceCountsBoundTheQuads)
{
    UIAtlas* atlas = FrameAtlas();
    // Fill, corners and middles; then the four top and bottom pieces; then the side pieces.
    const struct
    {
        // 9 is one fill, four corners and four middles, which are there even for a count of 0. The
        // values 11 and 15 sit just below the steps at 12 and 16, and 40 shows that nothing is
        // added past 17.
        int32_t pieces, quads;
    } cases[] = {{0, 9}, {9, 9}, {11, 9}, {12, 13}, {15, 13}, {16, 17}, {40, 17}};
    for (const auto& c : cases)
    {
        UIFrameSprite* f = Frame(atlas, 200, 200, c.pieces);
        f->RebuildFor(kTex, kTex);
        EXPECT_EQ(Quads(f), c.quads) << c.pieces;
        EXPECT_EQ(f->arrayTexCoords->size, f->arrayPositions->size);
        EXPECT_EQ(f->arrayColors->size, f->arrayPositions->size);
    }
}

TEST_F(SpriteArrayTest, CornersAndEdgesFollowTheLayout)
{
    // A 200 × 200 frame around the origin runs from -100 to 100. Along the top, the corners take
    // 30 at each end and T2 and T4 take 20 each, which leaves 200 - 60 - 40 = 100 for TM,
    // stretched from its own 20.
    UIFrameSprite* f = Frame(FrameAtlas(), 200, 200);
    f->RebuildFor(kTex, kTex);
    ASSERT_EQ(Quads(f), 17);
    // Quad 0 is the fill over the whole frame.
    EXPECT_EQ(At(f, 0).x, -100);
    EXPECT_EQ(At(f, 0).y, 100);
    EXPECT_EQ(At(f, 2).x, 100);
    EXPECT_EQ(At(f, 2).y, -100);
    // TL: top-left, top-right, bottom-right, bottom-left.
    EXPECT_EQ(At(f, 4).x, -100);
    EXPECT_EQ(At(f, 4).y, 100);
    EXPECT_EQ(At(f, 6).x, -70);
    EXPECT_EQ(At(f, 6).y, 70);
    // Its texture coordinates: the record's texels, v flipped from the top.
    EXPECT_FLOAT_EQ(Tex(f, 4).x, 0);
    EXPECT_FLOAT_EQ(Tex(f, 4).y, 1);
    EXPECT_FLOAT_EQ(Tex(f, 6).x, 30.0f / kTex);
    EXPECT_FLOAT_EQ(Tex(f, 6).y, 1 - 30.0f / kTex);
    // TM (quad 5) between T2 and T4: -50 .. 50.
    EXPECT_EQ(At(f, 20).x, -50);
    EXPECT_EQ(At(f, 21).x, 50);
    // LM (quad 6) between L2 and L4: 50 .. -50.
    EXPECT_EQ(At(f, 24).y, 50);
    EXPECT_EQ(At(f, 26).y, -50);
    // T2 (quad 9): -70 .. -50.
    EXPECT_EQ(At(f, 36).x, -70);
    EXPECT_EQ(At(f, 37).x, -50);
    EXPECT_TRUE(AllFinite(f));
}

TEST_F(SpriteArrayTest, MirrorXReusesTheTopLeftSpriteFlipped)
{
    UIAtlas* atlas = FrameAtlas();
    // Without its own right-side sprites the mirrored frame still has them.
    atlas->get_spriteList()->buffer[1]->name = script::StringNew("unusedTR");
    UIFrameSprite* f = Frame(atlas, 200, 200, 8);
    // Eight pieces leave out T2, T4 and the side pieces, so the nine quads are the fill, corners
    // and middles. Getting nine although no record is called frameTR shows that the corner was
    // made from TL.
    f->set_mirrorX(true);
    f->RebuildFor(kTex, kTex);
    ASSERT_EQ(Quads(f), 9);
    // Quad 1 is TL, quad 2 TR: point 0 on the right, the same texels.
    for (int32_t i = 0; i < 4; ++i)
    {
        // Only x changes sign. Vertex order and texels stay the same, and that is what flips the
        // picture, so vertex 0 of TR is its outer right corner at 100.
        EXPECT_EQ(At(f, 8 + i).x, -At(f, 4 + i).x) << i;
        EXPECT_EQ(At(f, 8 + i).y, At(f, 4 + i).y) << i;
        EXPECT_EQ(Tex(f, 8 + i).x, Tex(f, 4 + i).x) << i;
        EXPECT_EQ(Tex(f, 8 + i).y, Tex(f, 4 + i).y) << i;
    }
    EXPECT_EQ(At(f, 8).x, 100);
}

TEST_F(SpriteArrayTest, ACentredTopPieceKeepsItsWidth)
{
    // Twelve is the lowest count that draws T2 and T4. TM is 40 wide here, so centred it spans -20
    // to 20. T2 then fills -70 to -20, 50 units from a 20-pixel piece, where without centring it
    // would keep its 20 and TM would stretch.
    UIFrameSprite* f = Frame(FrameAtlas(40), 200, 100, 12);
    f->set_centerTop(true);
    f->RebuildFor(kTex, kTex);
    ASSERT_EQ(Quads(f), 13);
    // TM, quad 5: cx - 20 .. cx + 20; T2 (quad 9) and T4 (quad 10) stretch over the rest.
    EXPECT_EQ(At(f, 20).x, -20);
    EXPECT_EQ(At(f, 21).x, 20);
    EXPECT_EQ(At(f, 36).x, -70);
    EXPECT_EQ(At(f, 37).x, -20);
    EXPECT_EQ(At(f, 40).x, 20);
    EXPECT_EQ(At(f, 41).x, 70);
}

TEST_F(SpriteArrayTest, CornersAreCutToASmallFrame)
{
    UIFrameSprite* f = Frame(FrameAtlas(), 40, 40, 8);
    // With no fill name the fill quad is gone and every index moves down by one: TL is quad 0 and
    // TR is quad 1. The cast picks the string overload, since a bare nullptr would also fit the
    // character pointer one.
    f->set_fillSpriteName(static_cast<script::String*>(nullptr));
    f->RebuildFor(kTex, kTex);
    // TL spans -20 .. 10, TR -10 .. 20 (overlapping), each 30 wide; the middles vanish.
    ASSERT_GE(Quads(f), 4);
    EXPECT_EQ(At(f, 0).x, -20);
    EXPECT_EQ(At(f, 1).x, 10);
    EXPECT_EQ(At(f, 4).x, -10);
    EXPECT_EQ(At(f, 5).x, 20);
    EXPECT_EQ(Quads(f), 4);
}

TEST_F(SpriteArrayTest, WeldingSnapsOnlyNearComponents)
{
    UIFrameSprite* f = Frame(FrameAtlas(), 100, 100);
    f->ClearArrays();
    // Offsets from 10 are 0.1, 0.2 and 0.15, and only 0.2 is out of reach. The third value is just
    // 0.1 from the second one's original 10.1, so its staying put shows that it is not welded to a
    // vertex's old place; welds do not chain along a row.
    for (float x : {10.0f, 10.1f, 10.2f, 9.85f})
        f->arrayPositions->Add({x, 5.0f, 0});
    f->WeldVertices(UIFrameSprite::kWeldTolerance);
    EXPECT_EQ(f->arrayPositions->buffer[1].x, 10.0f);
    EXPECT_FLOAT_EQ(f->arrayPositions->buffer[2].x, 10.2f);
    EXPECT_EQ(f->arrayPositions->buffer[3].x, 10.0f);
}

TEST_F(SpriteArrayTest, OnlyAChangedPropertyAsksForARebuild)
{
    UIFrameSprite* f = Frame(FrameAtlas(), 100, 100, 8);
    // The setters called while building the frame have already raised the flag, so it has to be
    // lowered before the calls that should leave it alone. Each of those repeats the value the
    // frame already holds.
    f->needsRebuild = false;
    f->set_spriteName("frameTL");
    f->set_pieceCount(8);
    f->set_mirrorX(false);
    f->set_fillTint({1, 1, 1, 1});
    f->set_insetX(0);
    EXPECT_FALSE(f->needsRebuild);
    f->set_edgeTrimY(2);
    EXPECT_TRUE(f->needsRebuild);
    f->needsRebuild = false;
    f->set_fillSpriteName("Fill"); // ordinal: a case change is a change
    EXPECT_TRUE(f->needsRebuild);
}

TEST_F(SpriteArrayTest, NamesAndMissingPiecesLeaveListsEmptyOrPartial)
{
    UIAtlas* atlas = FrameAtlas();
    UIFrameSprite* f = Frame(atlas, 200, 200, 8);
    // Piece names replace the last two letters of the top-left name. One letter is too short for
    // that, and then not even the fill is drawn.
    f->set_spriteName("T");
    f->RebuildFor(kTex, kTex);
    EXPECT_EQ(Quads(f), 0);
    f->set_spriteName("frameTL");
    f->atlasValue = nullptr;
    f->RebuildFor(kTex, kTex);
    EXPECT_EQ(Quads(f), 0);
    // Lower-case suffixes follow a lower-case top-left name: none of them exist.
    f->atlasValue = atlas;
    // Renaming the record in place also sets up the next step: once the sprite asks for "frameTL"
    // again, that record no longer exists, which gives 9 - 1 = 8 quads.
    atlas->get_spriteList()->buffer[0]->name = script::StringNew("frametl");
    f->set_spriteName("frametl");
    f->RebuildFor(kTex, kTex);
    EXPECT_EQ(Quads(f), 2); // the fill and the top-left corner
    // A missing top-left corner: the others still draw.
    f->set_spriteName("frameTL");
    f->RebuildFor(kTex, kTex);
    EXPECT_EQ(Quads(f), 8);
    // The last argument chooses the case of the suffix whatever case it is passed in: false turns
    // "TR" into "tr", true turns "b4" into "B4".
    EXPECT_EQ(game_test::Utf8(UIFrameSprite::PieceName(script::StringNew("a_"), "TR", false)), "a_tr");
    EXPECT_EQ(game_test::Utf8(UIFrameSprite::PieceName(script::StringNew("a"), "b4", true)), "aB4");
}

TEST_F(SpriteArrayTest, BrokenRecordsAndInsetsNeverDrawNaN)
{
    UIAtlas* atlas = FrameAtlas();
    // One kind of damage per corner: a negative width, a width that overflows when added to, and a
    // height that cannot be negated.
    atlas->get_spriteList()->buffer[0]->width = -40;
    atlas->get_spriteList()->buffer[1]->width = INT32_MAX;
    atlas->get_spriteList()->buffer[2]->height = INT32_MIN;
    UIFrameSprite* f = Frame(atlas, 200, 200, 16);
    // Written to the fields, past the setters, so the rebuild itself has to cope with the values.
    f->insetXValue = NAN;
    f->edgeTrimYValue = INFINITY;
    f->fillOffsetValue = {NAN, 1e30f};
    f->RebuildFor(kTex, kTex);
    EXPECT_LE(Quads(f), 17);
    EXPECT_TRUE(AllFinite(f));
    // No texture to take coordinates from: nothing.
    f->RebuildFor(0, 0);
    EXPECT_EQ(Quads(f), 0);
}

TEST_F(SpriteArrayTest, AnArrayHandsOverWholeQuadsAndSnapsToThem)
{
    UISpriteArray* a = Live<UISpriteArray>();
    a->Construct();
    // With no vertices there are no extents to measure, and the size falls back to the minimum.
    a->SnapToPixels();
    EXPECT_EQ(a->get_width(), a->minimumWidth());
    // The extents are 31 - (-10) = 41 across and 4 - (-3.4) = 7.4 up, which rounds to 7. The fifth
    // point lies inside them and so does not affect the size.
    for (Vector3 p : {Vector3{-10, 4, 0}, Vector3{31, 4, 0}, Vector3{31, -3.4f, 0}, Vector3{-10, -3.4f, 0},
                      Vector3{0, 0, 0}})
        a->arrayPositions->Add(p);
    for (int i = 0; i < 5; ++i)
    {
        a->arrayTexCoords->Add({0, 0});
        a->arrayColors->Add({255, 255, 255, 255});
    }
    a->SnapToPixels();
    EXPECT_EQ(a->get_width(), 41);
    EXPECT_EQ(a->get_height(), 7);
    auto* v = GrowableList<Vector3>::New();
    auto* uv = GrowableList<Vector2>::New();
    auto* c = GrowableList<Color32>::New();
    a->BuildGeometry(v, uv, c);
    // The fifth vertex is no quad: it stays behind.
    EXPECT_EQ(v->size, 4);
    EXPECT_EQ(uv->size, 4);
    EXPECT_EQ(c->size, 4);
    a->ClearArrays();
    EXPECT_EQ(a->arrayPositions->size, 0);
}

TEST_F(SpriteArrayTest, TheMirrorCopiesNineSlicedQuadsAndShowsFromAlmostOpaque)
{
    UIAtlas* atlas = Live<UIAtlas>();
    UISpriteRecord* r = Record("frame", 0, 24, 24);
    r->SetBorder(8, 8, 8, 8);
    atlas->get_spriteList()->Add(r);
    UISprite* s = Live<UISprite>();
    s->Construct();
    s->set_spriteName("frame");
    s->set_atlas(atlas);
    s->set_type(SpriteType::Sliced);
    s->widthValue = 150;
    s->heightValue = 120;
    // This fills the sprite's own mesh lists, which MirrorArrays reads next, so it has to come
    // first. Borders of 8 in a 24-pixel record give nine cells, or 36 vertices.
    s->BuildGeometryFor(24, 24, s->meshData->verts, s->meshData->uvs, s->meshData->cols);
    const MirrorMeshData m = MirrorArrays(s->meshData, 10);
    ASSERT_EQ(m.vertices.size(), 36u);
    ASSERT_EQ(m.indices.size(), 36u);
    EXPECT_EQ(m.uv.size(), 36u);
    for (size_t i = 0; i < m.vertices.size(); ++i)
    {
        // One index per vertex in running order: four to a quad, not the six that two triangles
        // would need. The 10 passed in is added to each z.
        EXPECT_EQ(m.indices[i], int32_t(i));
        EXPECT_EQ(m.vertices[i].z, s->meshData->verts->buffer[i].z + 10);
    }
    EXPECT_FALSE(WidgetSpriteMirror::Shows(0.98f));
    EXPECT_TRUE(WidgetSpriteMirror::Shows(0.99f));
    EXPECT_TRUE(MirrorArrays(nullptr, 10).vertices.empty());

    WidgetSpriteMirror* mirror = Live<WidgetSpriteMirror>();
    EXPECT_EQ(game_test::Utf8(mirror->CurrentSpriteName()), "");
    mirror->sprite = s;
    EXPECT_EQ(game_test::Utf8(mirror->CurrentSpriteName()), "frame");
    // Both kinds of mirror use the same name for their child object.
    EXPECT_STREQ(WidgetSpriteMirror::mirrorName, WidgetTextureMirror::kChildName);
}

TEST_F(SpriteArrayTest, AnchorPointsTakeTheSideAndBothOffsets)
{
    const Rect screen{0, 0, 640, 480};
    const struct
    {
        // Sides 0 to 7 run clockwise from the bottom left and 8 is the centre. Values outside the
        // enum, here 9 and -1, give the rectangle's origin.
        int32_t side;
        float x, y;
    } cases[] = {{0, 0, 0},   {1, 0, 240},   {2, 0, 480}, {3, 320, 480}, {4, 640, 480}, {5, 640, 240},
                 {6, 640, 0}, {7, 320, 0},   {8, 320, 240}, {9, 0, 0},   {-1, 0, 0}};
    for (const auto& c : cases)
    {
        const Vector2 p = UIAnchor::PointOf(screen, AnchorSide(c.side), {0, 0}, {0, 0});
        EXPECT_EQ(p.x, c.x) << c.side;
        EXPECT_EQ(p.y, c.y) << c.side;
    }
    const Vector2 shifted = UIAnchor::PointOf(screen, AnchorSide::Center, {10, 0}, {0, 0});
    EXPECT_EQ(shifted.x, 330);
    EXPECT_EQ(shifted.y, 240);
    // The first pair is in pixels and the second is a share of the rectangle's size: 0.25 × 200 =
    // 50 across and 0.5 × 100 = 50 up, both added to the corner at (-100, -50).
    const Vector2 relative = UIAnchor::PointOf(Rect{-100, -50, 200, 100}, AnchorSide::BottomLeft, {1, 2}, {0.25f, 0.5f});
    EXPECT_EQ(relative.x, -100 + 1 + 50);
    EXPECT_EQ(relative.y, -50 + 2 + 50);
}
} // namespace
