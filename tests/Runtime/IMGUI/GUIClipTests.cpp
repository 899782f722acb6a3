/*
 * Checks the clip stack and its texture mapping without a GL context. An event passes through
 * BeginOnEvent, pushes, pops and EndOnEvent, and its mouse position is rewritten in place to suit
 * the current level, so the tests read results from the event as well as from the stack. Misuse is
 * observed through captured log messages. The last test installs a null device and a fixed screen
 * as globals to see what reaches the device, and removes them at its end.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIClipResources.h"
#include "Runtime/Input/GUIEventManager.h"
#include "tests/support/FixedSizeScreen.h"
#include "tests/support/LogCapture.h"

namespace
{
constexpr const char* kPushingMore =
    "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";

EventRecord MouseEvent(int type, float x, float y, float dx = 0.0f, float dy = 0.0f)
{
    EventRecord e;
    e.type = type;
    e.mousePositionX = x;
    e.mousePositionY = y;
    e.deltaX = dx;
    e.deltaY = dy;
    return e;
}

// The clip texture texel a GUI point samples with point filtering.
int Texel(float u)
{
    // Floor and not a bare cast, which rounds toward zero and would report a point just left of
    // the texture as texel 0 instead of -1.
    return int(std::floor(u * 16.0f));
}

TEST(GUIClip, PushedRectsLandInAbsoluteCoordinatesAndCutToTheirParent)
{
    GUIClipState clip;
    EventRecord e = MouseEvent(0, 130.0f, 70.0f);
    clip.BeginOnEvent(e);
    clip.Push(e, GUIRectf{100, 50, 200, 100}, Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIClipEntry* top = clip.GetTop();
    // The first level lies wholly on screen, so nothing is cut. The mouse at (130, 70) less the
    // origin (100, 50) gives (30, 20).
    EXPECT_EQ(top->physicalRect, (GUIRectf{100, 50, 200, 100}));
    // The mouse is now local to the level.
    EXPECT_FLOAT_EQ(e.mousePositionX, 30.0f);
    EXPECT_FLOAT_EQ(e.mousePositionY, 20.0f);
    EXPECT_TRUE(clip.IsMouseInsideTop());

    // 30 left of the parent's edge: starts at the edge, scroll 30 less.
    clip.Push(e, GUIRectf{-30, 10, 100, 20}, Vector2f(0, 0), Vector2f(0, 0), false);
    // The parent spans x 100 to 300. The child would span 70 to 170, so it is cut to 100 to 170,
    // leaving a width of 70; its y is 50 + 10 = 60.
    EXPECT_EQ(clip.GetTop()->physicalRect, (GUIRectf{100, 60, 70, 20}));
    EXPECT_FLOAT_EQ(clip.GetTop()->scrollOffset.x, -30.0f);
    // Children keep their absolute place: local x of absolute 130 is 60.
    EXPECT_FLOAT_EQ(e.mousePositionX, 60.0f);
    clip.Pop(e);

    // Wholly outside: an empty level, never a negative size.
    clip.Push(e, GUIRectf{500, 500, 10, 10}, Vector2f(0, 0), Vector2f(0, 0), false);
    // The rect starts at absolute x 600, beyond the parent's right edge at 300. A plain
    // subtraction of edges would give -300.
    EXPECT_EQ(clip.GetTop()->physicalRect.width, 0.0f);
    EXPECT_EQ(clip.GetTop()->physicalRect.height, 0.0f);
    clip.Pop(e);
    clip.Pop(e);
    clip.EndOnEvent(e);
    // The event leaves with the absolute position it came with, and the base level is gone too.
    EXPECT_FLOAT_EQ(e.mousePositionX, 130.0f);
    EXPECT_EQ(clip.GetCount(), 0u);
}

TEST(GUIClip, UnbalancedStacksAndBadMatricesAreReported)
{
    LogCapture log;
    GUIClipState clip;
    EventRecord e = MouseEvent(0, 0, 0);
    // Pushed before BeginOnEvent has made a base level, so it is refused and the stack stays
    // empty.
    clip.Push(e, GUIRectf{0, 0, 10, 10}, Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(log.Count("GUIClip pushing empty stack not allowed."), 1u);
    EXPECT_EQ(clip.GetCount(), 0u);

    clip.BeginOnEvent(e);
    // Only the base level is there, and Pop must not remove it: the count stays 1.
    clip.Pop(e);
    EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1u);
    EXPECT_EQ(clip.GetCount(), 1u);

    Matrix4x4f singular;
    // The zero on Z makes the determinant 2 * 2 * 0 = 0, so no inverse exists to bring the mouse
    // into local space.
    singular.SetScale(Vector3f(2.0f, 2.0f, 0.0f));
    clip.SetMatrix(e, singular);
    EXPECT_EQ(log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                        "scale by 0 on Z-axis?"),
              1u);
    // Still the 1 of the earlier matrix, not the 2 of the rejected one.
    EXPECT_EQ(clip.GetMatrix().Get(0, 0), 1.0f);

    // Both passes push twice and pop once. The log is shared by them, so a total of 1 means that
    // only the first pass was reported.
    for (int used = 0; used < 2; ++used)
    {
        e.type = 0;
        clip.BeginOnEvent(e);
        clip.Push(e, GUIRectf{0, 0, 10, 10}, Vector2f(0, 0), Vector2f(0, 0), false);
        clip.Push(e, GUIRectf{0, 0, 5, 5}, Vector2f(0, 0), Vector2f(0, 0), false);
        clip.Pop(e);
        // The type changes after the pushes, as when a control uses the event while the GUI runs.
        if (used)
            e.type = 12;
        clip.EndOnEvent(e);
    }
    EXPECT_EQ(log.Count(kPushingMore), 1u) << "a used event is not checked";
}

TEST(GUIClip, ScrollWheelKeepsItsDeltaOtherEventsGetLocalOnes)
{
    GUIClipState clip;
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    // Type 6 is the scroll wheel. Under a scale of 2 the other type's delta of (10, 4) becomes (5,
    // 2).
    for (int type : {3, 6})
    {
        EventRecord e = MouseEvent(type, 100, 100, 10, 4);
        clip.BeginOnEvent(e);
        clip.SetMatrix(e, scale);
        if (type == 6)
        {
            EXPECT_FLOAT_EQ(e.deltaX, 10.0f);
            EXPECT_FLOAT_EQ(e.deltaY, 4.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(e.deltaX, 5.0f);
            EXPECT_FLOAT_EQ(e.deltaY, 2.0f);
        }
    }
}

TEST(GUIClip, ClipTextureMatrixMapsTheVisibleRectOntoTheInnerTexels)
{
    // Sides whose scale is exact in binary, so the edges fall on texel edges.
    const GUIRectf r{-16, 8, 112, 56};
    // The 14 inner texels cover the rect: 112 / 14 = 8 points per texel across and 56 / 14 = 4
    // down. The left edge lands on u = 1/16 and the right edge on 15/16, already the border, so
    // the right and bottom edges are exclusive.
    const Matrix4x4f m = GUIClipTextureMatrix(r);
    auto u = [&](float x) { return GUITransformPoint(m, Vector2f(x, 0)).x; };
    auto v = [&](float y) { return GUITransformPoint(m, Vector2f(0, y)).y; };
    EXPECT_EQ(Texel(u(r.x)), 1);
    EXPECT_EQ(Texel(v(r.y)), 1);
    EXPECT_EQ(Texel(u(r.x + r.width - 0.01f)), 14);
    EXPECT_EQ(Texel(u(r.x + r.width)), 15);
    EXPECT_EQ(Texel(v(r.y + r.height)), 15);
    EXPECT_EQ(Texel(u(r.x - 0.01f)), 0);
    EXPECT_EQ(Texel(v(r.y - 0.01f)), 0);

    // An empty rect maps everything onto the border, finitely.
    const Matrix4x4f empty = GUIClipTextureMatrix(GUIRectf{0, 0, 0, 0});
    for (float x : {-5.0f, 0.0f, 5.0f})
    {
        // Dividing by the zero width would give infinity or NaN here.
        const Vector2f p = GUITransformPoint(empty, Vector2f(x, x));
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_EQ(Texel(p.x), 0);
        EXPECT_EQ(Texel(p.y), 0);
    }
}

TEST(GUIClip, ClipTextureTexelRule)
{
    int inner = 0, border = 0;
    // The conditional picks which counter to raise. Indices 1 to 14 are inner on both axes, so 256
    // - 196 = 60 texels remain for the border.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            (GUIClipTexturePixel(x, y, 16, 16) == 255 ? inner : border) += 1;
    EXPECT_EQ(inner, 196);
    EXPECT_EQ(border, 60);
    EXPECT_EQ(GUIClipTexturePixel(0, 7, 16, 16), 0);
    EXPECT_EQ(GUIClipTexturePixel(15, 15, 16, 16), 0);
    EXPECT_EQ(GUIClipTexturePixel(1, 14, 16, 16), 255);
}

TEST(GUIClip, OnlyRepaintProgramsTheDevice)
{
    // The parameter names have to exist before the lookup below can find one.
    InitBuiltinShaderParamNames();
    int index = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("zazav_GUIClipTextureMatrix", index));
    NullGfxDevice device;
    SetGfxDevice(&device);
    FixedSizeScreen screen(400, 300);
    SetScreenManager(&screen);
    // Values that neither the screen nor the pushed rect would produce, so any write to the
    // viewport shows. The scale of 7 does the same for the matrix.
    const RectInt sentinel{1, 2, 3, 4};
    device.SetViewport(sentinel);
    Matrix4x4f marker;
    marker.SetScale(Vector3f(7, 7, 7));
    device.GetBuiltinValues().matrices[index] = marker;

    GUIClipState clip;
    EventRecord e = MouseEvent(0, 0, 0);
    clip.BeginOnEvent(e);
    clip.Push(e, GUIRectf{10, 20, 100, 50}, Vector2f(0, 0), Vector2f(0, 0), false);
    clip.Pop(e);
    clip.EndOnEvent(e);
    EXPECT_EQ(device.GetViewport(), sentinel);
    EXPECT_EQ(device.GetBuiltinValues().matrices[index].Get(0, 0), 7.0f);

    e.type = 7;
    clip.BeginOnEvent(e);
    clip.Push(e, GUIRectf{10, 20, 100, 50}, Vector2f(0, 0), Vector2f(0, 0), false);
    // The viewport is the whole screen and not the pushed rect; the rect reaches the device
    // through the matrix checked next.
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 400, 300}));
    // Read while the level is still on the stack, as Pop changes the visible rect.
    const Matrix4x4f expected = GUIClipTextureMatrix(clip.GetVisibleRect());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetBuiltinValues().matrices[index][i], expected[i]) << i;
    clip.Pop(e);
    clip.EndOnEvent(e);
    // Both globals point at locals of this test and must be cleared before those go out of scope.
    // The one ASSERT stands before they are set, so its early return can't leave them behind.
    SetScreenManager(nullptr);
    SetGfxDevice(nullptr);
}
} // namespace
