#pragma once

// The clip stack of one display's GUI: groups, scroll views and windows push
// and pop levels during one GUI event; the stack keeps the event's mouse in
// the innermost level's coordinates and, during repaint, programs the device
// so local coordinates land in place and the clip texture fades everything
// outside the visible part. GUI points, y down. Main thread only.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Text/Font.h"

struct EventRecord;
// The input event record of the event queue, as the GUI names it.
using InputEvent = EventRecord;
using GUIRectf = TextRendering::Rectf;

// Containment of the GUI: x <= px < x + w and y <= py < y + h.
inline bool GUIRectContains(const GUIRectf& r, float px, float py)
{
    return px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
}

struct GUIClipEntry
{
    GUIRectf physicalRect; // visible part, absolute, cut to the parent's
    GUIRectf screenRect;   // as pushed, in the parent's local coordinates
    Vector2f scrollOffset{0.0f, 0.0f};
    Vector2f globalScrollOffset{0.0f, 0.0f};
    Vector2f renderOffset{0.0f, 0.0f};
};

// Projective transform of a 2D point (z 0); (0, 0) when |w| <= 1e-7.
Vector2f GUITransformPoint(const Matrix4x4f& m, Vector2f p);

class GUIClipState
{
public:
    GUIClipState();

    void Push(EventRecord& event, const GUIRectf& rect, Vector2f scrollOffset, Vector2f renderOffset,
              bool resetOffset);
    void Pop(EventRecord& event);
    void BeginOnEvent(EventRecord& event);
    void EndOnEvent(EventRecord& event);
    void ResetStack() { m_Stack.resize_uninitialized(0); }
    void SetMatrix(EventRecord& event, const Matrix4x4f& matrix);
    Vector2f Unclip(Vector2f absolute) const;
    void Apply(EventRecord& event, const GUIClipEntry& top);

    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_Inverse; }
    const GUIRectf& GetVisibleRect() const { return visibleRect; }
    bool IsMouseInsideTop() const { return mouseInsideTop; }
    size_t GetCount() const { return m_Stack.size(); }
    const GUIClipEntry* GetTop() const { return m_Stack.empty() ? nullptr : &m_Stack.back(); }
    Vector2f GetAbsoluteMousePosition() const { return absoluteMousePosition; }

    // The display's pixels per point, read when the device is programmed.
    float pixelsPerPoint = 1.0f;

private:
    void UpdateEventMouse(EventRecord& event);

    dynamic_array<GUIClipEntry> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_Inverse;
    Vector2f absoluteMousePosition{0.0f, 0.0f};
    Vector2f absoluteLastMousePosition{0.0f, 0.0f};
    GUIRectf visibleRect;
    bool mouseInsideTop = false;
};

// The clip texture matrix of a visible rect: its inside maps onto the clip
// texture's interior texels (0.0625 .. 0.9375), the rest onto the border.
Matrix4x4f GUIClipTextureMatrix(const GUIRectf& visible);
// Hands that matrix to the device (nothing without a device).
void SetGUIClipRect(const GUIRectf& visible);
