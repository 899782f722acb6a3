/*
 * Keeps a stack of nested clip rectangles for the GUI event being handled and converts the mouse
 * and the drawing state to the coordinates of the innermost one. BeginOnEvent saves the absolute
 * mouse position and pushes a root entry, and EndOnEvent puts the absolute values back. In
 * between, Push, Pop and SetMatrix finish in Apply, which rewrites the event's mouse fields and,
 * for a repaint, programs the projection and the clip texture matrix. m_Matrix and m_Inverse must
 * stay a pair, because drawing goes through one and the mouse comes back through the other.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include <algorithm>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
enum
{
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventIgnore = 11,
    kEventUsed = 12,
};

// The root spans -10000 to 30000 on both axes, and its scroll offset cancels its position. Root
// coordinates therefore equal absolute ones: with an identity matrix, Unclip turns 250 into 250 -
// 10000 + 10000 = 250.
GUIClipEntry RootEntry()
{
    GUIClipEntry root;
    root.physicalRect = GUIRectf{-10000.0f, -10000.0f, 40000.0f, 40000.0f};
    root.screenRect = root.physicalRect;
    root.scrollOffset = Vector2f(10000.0f, 10000.0f);
    return root;
}

float& At(Matrix4x4f& m, int row, int column)
{
    return m.Get(row, column);
}

void RenderTargetSize(float& width, float& height)
{
    // An active render texture takes precedence over the screen. With neither, the size is 0 and
    // LoadGUIProjection leaves the device as it is.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = float(active->GetWidth());
        height = float(active->GetHeight());
        return;
    }
    ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

// Programs projection, view and viewport for the top level (repaint only).
void LoadGUIProjection(const GUIClipEntry& entry, const Matrix4x4f& gui, float pixelsPerPoint)
{
    if (!IsGfxDevicePresent())
        return;
    const float w = std::max(entry.physicalRect.width, 0.0f), h = std::max(entry.physicalRect.height, 0.0f);
    const Vector2f origin(entry.physicalRect.x - entry.renderOffset.x, entry.physicalRect.y - entry.renderOffset.y);
    float W = 0.0f, H = 0.0f;
    RenderTargetSize(W, H);
    if (W <= 0.0f || H <= 0.0f)
        return;
    // S is the level's share of the target, while the ortho range below spans the level's own
    // size. Take a target 800 wide, a level at 200 that is 400 wide, no offsets, an identity
    // matrix and one pixel per point: S.x is 0.5, local 0 becomes 100 of 400, which is pixel 200,
    // and local 400 becomes 300 of 400, which is pixel 600.
    const Vector3f S(w / W, h / H, 1.0f);
    const Vector2f o = GUITransformPoint(gui, origin);
    Matrix4x4f X;
    X.SetScale(S);
    X.SetPosition(Vector3f(S.x * o.x, S.y * o.y, 0.0f));
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt{0, 0, int(W), int(H)});
    const Vector2f s = GUITransformPoint(gui, Vector2f(-entry.scrollOffset.x, -entry.scrollOffset.y));
    const float l = S.x * s.x, t = S.y * s.y;
    Matrix4x4f Y;
    MultiplyMatrices4x4(X, gui, Y);
    Matrix4x4f ortho;
    // The bottom is the larger value, so y grows downwards. Dividing by pixelsPerPoint narrows the
    // range: at 2, one unit covers twice as many pixels.
    ortho.SetOrtho(l, l + entry.physicalRect.width / pixelsPerPoint, t + entry.physicalRect.height / pixelsPerPoint,
                   t, -1.0f, 100.0f);
    Matrix4x4f projection;
    MultiplyMatrices4x4(ortho, Y, projection);
    device.SetProjectionMatrix(projection);
    // The GUI matrix is already part of the projection; a view matrix carrying it would apply it
    // twice.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}
} // namespace

Vector2f GUITransformPoint(const Matrix4x4f& m, Vector2f p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    // The negated test also catches a NaN w, which then gives (0, 0) like a w near zero.
    if (!(w > 1e-7f || w < -1e-7f))
        return Vector2f(0.0f, 0.0f);
    return Vector2f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) / w,
                    (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) / w);
}

GUIClipState::GUIClipState() : m_Stack(kMemEditorGui)
{
    m_Matrix.SetIdentity();
    m_Inverse.SetIdentity();
}

void GUIClipState::Push(EventRecord& event, const GUIRectf& rect, Vector2f scrollOffset, Vector2f renderOffset,
                        bool resetOffset)
{
    if (m_Stack.empty())
    {
        LogErrorF("GUIClip pushing empty stack not allowed.");
        return;
    }
    // A copy, not a reference: push_back below may move the stack's storage.
    const GUIClipEntry parent = m_Stack.back();
    const GUIRectf& p = parent.physicalRect;
    float left = rect.x + p.x + parent.scrollOffset.x;
    float top = rect.y + p.y + parent.scrollOffset.y;
    float right = p.x + (rect.x + rect.width) + parent.scrollOffset.x;
    float bottom = p.y + (rect.y + rect.height) + parent.scrollOffset.y;
    // What is cut away on the left or top moves into the scroll offset, so
    // children keep their absolute positions.
    if (left < p.x)
    {
        // For an unscrolled parent at 100, a rect at -30 that is 80 wide runs from 70 to 150. Its
        // left moves to 100, the scroll becomes -30 and the width 50, so a child at local 30 still
        // lands on 100.
        scrollOffset.x += left - p.x;
        left = p.x;
    }
    if (top < p.y)
    {
        scrollOffset.y += top - p.y;
        top = p.y;
    }
    // The inner limit is the parent's far edge, the outer one the near edge, so a rect wholly
    // outside the parent gets size 0 and not a negative size.
    right = std::max(std::min(right, p.x + p.width), left);
    bottom = std::max(std::min(bottom, p.y + p.height), top);
    const float width = right - left, height = bottom - top;

    GUIClipEntry entry;
    entry.screenRect = rect;
    if (!resetOffset)
    {
        entry.physicalRect = GUIRectf{left, top, width, height};
        entry.scrollOffset = scrollOffset;
        entry.globalScrollOffset = parent.globalScrollOffset + scrollOffset;
        entry.renderOffset = parent.renderOffset + renderOffset;
    }
    else
    {
        // Undoes the GUI matrix's scale and translation.
        const float sx = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f), sy = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
        entry.physicalRect = GUIRectf{left + width * (1.0f - sx) * 0.5f, top + height * (1.0f - sy) * 0.5f,
                                      width * sx, height * sy};
        entry.scrollOffset = Vector2f(m_Matrix.Get(0, 3) * sx, m_Matrix.Get(1, 3) * sy);
        entry.globalScrollOffset = parent.globalScrollOffset + entry.scrollOffset;
        entry.renderOffset =
            renderOffset + entry.scrollOffset + Vector2f(entry.physicalRect.x, entry.physicalRect.y);
    }
    m_Stack.push_back(entry);
    Apply(event, m_Stack.back());
}

void GUIClipState::Pop(EventRecord& event)
{
    // The root stays until EndOnEvent, so there is a level to apply after each successful pop.
    if (m_Stack.size() <= 1)
    {
        LogErrorF("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event, m_Stack.back());
}

Vector2f GUIClipState::Unclip(Vector2f absolute) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack.back();
    // Rects and scroll offsets are in the space before the GUI matrix, so the matrix is undone
    // first. For a level at 100 with scroll -30, an absolute 100 gives 100 + 30 - 100 = 30.
    const Vector2f p = GUITransformPoint(m_Inverse, absolute);
    return Vector2f(p.x - top.scrollOffset.x - top.physicalRect.x, p.y - top.scrollOffset.y - top.physicalRect.y);
}

void GUIClipState::UpdateEventMouse(EventRecord& event)
{
    if (m_Stack.empty())
        return;
    // Starting from the saved absolute position each time means that a pop needs no reverse step
    // and rounding does not build up.
    const Vector2f local = Unclip(absoluteMousePosition);
    event.mousePositionX = local.x;
    event.mousePositionY = local.y;
    const Vector2f absolute = GUITransformPoint(m_Inverse, absoluteMousePosition);
    mouseInsideTop = GUIRectContains(m_Stack.back().physicalRect, absolute.x, absolute.y);
    // The scroll wheel's delta is the wheel's, not a mouse motion.
    if (event.type != kEventScrollWheel)
    {
        // Both ends of the motion are converted, so the delta follows the matrix: at scale 2, a
        // motion of 10 becomes 5.
        const Vector2f last = Unclip(absoluteLastMousePosition);
        event.deltaX = local.x - last.x;
        event.deltaY = local.y - last.y;
    }
}

void GUIClipState::Apply(EventRecord& event, const GUIClipEntry& top)
{
    // The entry passed in must be the last one on the stack, because this call reads the stack
    // itself.
    UpdateEventMouse(event);
    visibleRect = GUIRectf{-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height};
    if (event.type != kEventRepaint)
        return;
    LoadGUIProjection(top, m_Matrix, pixelsPerPoint);
    SetGUIClipRect(visibleRect);
}

void GUIClipState::BeginOnEvent(EventRecord& event)
{
    // Saved before Apply overwrites the event with local values. The last position is rebuilt from
    // the delta so that EndOnEvent can restore both.
    absoluteMousePosition = Vector2f(event.mousePositionX, event.mousePositionY);
    absoluteLastMousePosition = absoluteMousePosition - Vector2f(event.deltaX, event.deltaY);
    m_Matrix.SetIdentity();
    m_Inverse.SetIdentity();
    // Also drops levels that an unbalanced earlier event left behind.
    m_Stack.resize_uninitialized(0);
    m_Stack.push_back(RootEntry());
    Apply(event, m_Stack.back());
}

void GUIClipState::EndOnEvent(EventRecord& event)
{
    if (event.type != kEventIgnore && event.type != kEventUsed)
    {
        if (m_Stack.empty())
        {
            LogErrorF("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        if (m_Stack.size() > 1)
            LogErrorF("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Stack.empty())
        m_Stack.pop_back();
    event.mousePositionX = absoluteMousePosition.x;
    event.mousePositionY = absoluteMousePosition.y;
    event.deltaX = absoluteMousePosition.x - absoluteLastMousePosition.x;
    event.deltaY = absoluteMousePosition.y - absoluteLastMousePosition.y;
}

void GUIClipState::SetMatrix(EventRecord& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Tested before either member is written, so a rejected matrix leaves the previous pair in
    // force.
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        // clang-format off
        LogErrorF("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        // clang-format on
        return;
    }
    m_Matrix = matrix;
    m_Inverse = inverse;
    if (!m_Stack.empty())
        Apply(event, m_Stack.back());
}

Matrix4x4f GUIClipTextureMatrix(const GUIRectf& r)
{
    Matrix4x4f m;
    m.SetIdentity();
    // An empty side maps every point onto the border texel (texture
    // coordinate 0), so nothing of the level draws; an infinite scale would
    // give NaN at coordinate 0.
    if (r.width > 0.0f)
    {
        // Maps the visible range to 0.0625 through 0.9375. For x 30 and width 50 the scale is
        // 0.0175 and the offset -0.4625, so 30 gives 0.0625 and 80 gives 0.9375.
        At(m, 0, 0) = 0.875f / r.width;
        At(m, 0, 3) = 0.0625f - r.x * At(m, 0, 0);
    }
    else
    {
        At(m, 0, 0) = 0.0f;
        At(m, 0, 3) = 0.0f;
    }
    if (r.height > 0.0f)
    {
        At(m, 1, 1) = 0.875f / r.height;
        At(m, 1, 3) = 0.0625f - r.y * At(m, 1, 1);
    }
    else
    {
        At(m, 1, 1) = 0.0f;
        At(m, 1, 3) = 0.0f;
    }
    // The third coordinate becomes 1 whatever z is.
    At(m, 2, 2) = 0.0f;
    At(m, 2, 3) = 1.0f;
    At(m, 3, 3) = 1.0f;
    return m;
}

void SetGUIClipRect(const GUIRectf& visible)
{
    if (!IsGfxDevicePresent())
        return;
    // Kept across calls, so the search by name is not repeated once it has succeeded.
    static int index = -1;
    if (index < 0 && !FindBuiltinMatrixParam("zazav_GUIClipTextureMatrix", index))
        return;
    GetGfxDevice().GetBuiltinValues().matrices[index] = GUIClipTextureMatrix(visible);
}
