/*
 * Draws a texture as a four-corner widget and plays sprite sheets on it by moving its UV
 * rectangle. Changing the texture or shader goes straight to the draw call when the widget is
 * alone in it and has no material; otherwise the widget leaves its panel and reports a change. For
 * animation, a coroutine asks SheetPlayback for the next frame number, turns it into a UV position
 * and waits. The animation may give the widget its own copy of a material, which it must later
 * destroy. MeshQuads stands apart and turns triangle lists into quads.
 */
#include "ui-toolkit/TextureWidgets.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIGeometry.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
float ClampedLerp(float a, float b, float t)
{
    t = !(t > 0) ? 0 : (t > 1 ? 1 : t); // a NaN fraction (bundle data) counts as 0
    return a + (b - a) * t;
}
std::string Utf8(script::String* s)
{
    if (s == nullptr)
        return {};
    // The returned C string belongs to this function, so it is freed once its text has been
    // copied.
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
} // namespace

Texture* UITexture::get_mainTexture()
{
    // A texture set on the widget wins over the one in its material.
    if (Alive(texture))
        return texture;
    if (Alive(materialValue))
        return materialValue->GetDefaultTexture();
    return nullptr;
}

void UITexture::set_mainTexture(Texture* value)
{
    if (texture == value)
        return;
    // Only a draw call that holds this widget alone can be altered in place, since any other
    // widget in it would change its texture too.
    if (Alive(ownerDrawCall) && ownerDrawCall->widgetCount == 1 && !Alive(materialValue))
    {
        texture = value;
        ownerDrawCall->set_mainTexture(value);
        return;
    }
    DetachFromPanel();
    texture = value;
    // -1 marks the answer as unknown, so the next premultipliedAlpha call looks at the shader
    // again.
    pmaState = -1;
    NotifyChanged();
}

void UITexture::set_material(Material* value)
{
    if (materialValue == value)
        return;
    DetachFromPanel();
    materialValue = value;
    // Material and shader replace each other: setting a material drops the shader, and the
    // rebuilding path of set_shader drops the material.
    shaderValue = nullptr;
    pmaState = -1;
    NotifyChanged();
}

Shader* UITexture::get_shader()
{
    if (Alive(materialValue))
        return materialValue->get_shader();
    // The default shader is looked up by name once and then kept, until it is destroyed or
    // replaced.
    if (!Alive(shaderValue))
        shaderValue = Shader::Find(script::StringNew(kDefaultShader));
    return shaderValue;
}

void UITexture::set_shader(Shader* value)
{
    if (shaderValue == value)
        return;
    if (Alive(ownerDrawCall) && ownerDrawCall->widgetCount == 1 && !Alive(materialValue))
    {
        shaderValue = value;
        ownerDrawCall->set_shader(value);
        return;
    }
    DetachFromPanel();
    materialValue = nullptr;
    shaderValue = value;
    pmaState = -1;
    NotifyChanged();
}

bool UITexture::premultipliedAlpha()
{
    if (pmaState == -1)
    {
        // Only a material's shader counts here, so a widget without a material gets 0. The result
        // is cached because this runs for each geometry build and compares strings.
        Shader* s = Alive(materialValue) ? materialValue->get_shader() : nullptr;
        pmaState = Alive(s) && Utf8(s->get_name()).find(kPremultipliedMarker) != std::string::npos ? 1 : 0;
    }
    return pmaState == 1;
}

void UITexture::set_uvRect(Rect value)
{
    // An animation that shows the same frame again ends here and causes no rebuild.
    if (value.m_XMin == uvRect.m_XMin && value.m_YMin == uvRect.m_YMin && value.m_Width == uvRect.m_Width &&
        value.m_Height == uvRect.m_Height)
        return;
    uvRect = value;
    NotifyChanged();
}

Vector4 UITexture::DrawRectFor(Vector2 p, int32_t w, int32_t h, int32_t tw, int32_t th, Vector4 f)
{
    // Without a texture the widget's own size stands in, which also keeps the divisions below away
    // from zero for widgets of a positive size.
    if (tw <= 0 || th <= 0)
        tw = w, th = h;
    // The pivot is a fraction of the size and becomes the origin: pivot 0.5 and width 100 give
    // edges at -50 and 50.
    const float left = -p.x * float(w), bottom = -p.y * float(h);
    float right = left + float(w), top = bottom + float(h);
    // An odd texture size costs one texel at the right or top edge: 101 texels on a width of 202
    // take off 2 units.
    if (tw % 2 != 0)
        right -= float(w) / float(tw);
    if (th % 2 != 0)
        top -= float(h) / float(th);
    // The region holds left, bottom, right and top fractions. Fractions of 0 and 1 at their own
    // edges skip the interpolation and stay exact; with edges -50 and 50, a left fraction of 0.25
    // gives -25.
    return Vector4{f.x == 0 ? left : ClampedLerp(left, right, f.x), f.y == 0 ? bottom : ClampedLerp(bottom, top, f.y),
                   f.z == 1 ? right : ClampedLerp(left, right, f.z), f.w == 1 ? top : ClampedLerp(bottom, top, f.w)};
}

Vector4 UITexture::drawRect()
{
    Texture* t = get_mainTexture();
    const int32_t tw = Alive(t) ? t->get_width() : 0, th = Alive(t) ? t->get_height() : 0;
    return DrawRectFor(pivotFraction(), widthValue, heightValue, tw, th, fillRegionValue);
}

void UITexture::SnapToPixels()
{
    if (Texture* t = get_mainTexture(); Alive(t))
    {
        set_width(SnappedSize(t->get_width()));
        set_height(SnappedSize(t->get_height()));
    }
    UIWidget::SnapToPixels();
}

void UITexture::BuildGeometry(GrowableList<Vector3>* positions, GrowableList<Vector2>* texCoords,
                              GrowableList<Color32>* colors)
{
    Color c{color.r, color.g, color.b, effectiveAlpha};
    // Applied while the colour is still in floats, before it is cut down to bytes.
    if (premultipliedAlpha())
        c = KiteTools::ApplyPMA(c);
    // Clamps first, because converting an out-of-range float or a NaN to a byte is undefined. The
    // fraction is cut off, so 0.5 becomes 127.
    auto byte = [](float v) { return static_cast<uint8_t>((!(v > 0) ? 0 : (v > 1 ? 1 : v)) * 255.0f); };
    const Color32 c32{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    const Vector4 d = drawRect();
    // Corners run lower left, upper left, upper right, lower right, and the texture coordinates
    // below must keep that order. The fill region changes only the positions; the coordinates span
    // the whole uvRect.
    positions->Add({d.x, d.y, 0});
    positions->Add({d.x, d.w, 0});
    positions->Add({d.z, d.w, 0});
    positions->Add({d.z, d.y, 0});
    const float x0 = uvRect.get_xMin(), x1 = uvRect.get_xMax(), y0 = uvRect.get_yMin(), y1 = uvRect.get_yMax();
    texCoords->Add({x0, y0});
    texCoords->Add({x0, y1});
    texCoords->Add({x1, y1});
    texCoords->Add({x1, y0});
    for (int i = 0; i < 4; ++i)
        colors->Add(c32);
}

void UITexture::RegisterMembers(script::ClassBuilder& b)
{
    b.Field("mRect", &UITexture::uvRect, script::kFieldPrivate)
        .Field("mTexture", &UITexture::texture, script::kFieldPrivate)
        .Field("mMat", &UITexture::materialValue, script::kFieldPrivate)
        .Field("mShader", &UITexture::shaderValue, script::kFieldPrivate)
        .Field("mPMA", &UITexture::pmaState, script::kFieldPrivate);
}

namespace
{
ZazavEngine::Vector3 Minus(ZazavEngine::Vector3 a, ZazavEngine::Vector3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
ZazavEngine::Vector3 Cross(ZazavEngine::Vector3 a, ZazavEngine::Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(ZazavEngine::Vector3 a, ZazavEngine::Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// True when the corners P0..P3 in this order cross (both turns flip).
bool Crossing(ZazavEngine::Vector3 p0, ZazavEngine::Vector3 p1, ZazavEngine::Vector3 p2, ZazavEngine::Vector3 p3)
{
    // Each line compares the turns of the two triangles on either side of one diagonal. A concave
    // quad flips on one diagonal only, so both must flip before the outline counts as crossing
    // itself.
    return Dot(Cross(Minus(p1, p0), Minus(p2, p0)), Cross(Minus(p2, p0), Minus(p3, p0))) < 0 &&
           Dot(Cross(Minus(p2, p1), Minus(p3, p1)), Cross(Minus(p3, p1), Minus(p0, p1))) < 0;
}
} // namespace

// Reads six indices at a time as two triangles that share an edge and merges them into one quad.
// Quad k fills slots 4k to 4k + 3 even when a pair is skipped, so the numbering matches the input.
// Indices left over after the last full six are ignored.
MeshQuads MeshQuads::Build(const std::vector<Vector3>& v, const std::vector<Vector2>& uv,
                           const std::vector<Color32>& colors, const std::vector<int32_t>& t, bool swapYZ,
                           bool swapUV, float scale)
{
    MeshQuads out;
    const size_t quads = t.size() / 6;
    out.positions.assign(quads * 4, Vector3{});
    out.texCoords.assign(quads * 4, Vector2{});
    out.colors.assign(quads * 4, Color32{});
    auto valid = [&](int32_t i) { return i >= 0 && size_t(i) < v.size(); };
    for (size_t k = 0; k < quads; ++k)
    {
        const int32_t a = t[6 * k], b = t[6 * k + 1], c = t[6 * k + 2];
        int32_t d = -1;
        // The fourth corner is the first index of the second triangle that the first one lacks: 0,
        // 1, 2 followed by 2, 3, 0 gives 3.
        for (int j = 3; j < 6 && d < 0; ++j)
            if (const int32_t i = t[6 * k + j]; i != a && i != b && i != c)
                d = i;
        if (d < 0 || !valid(a) || !valid(b) || !valid(c) || !valid(d))
            continue; // a degenerate or broken pair: a zero quad
        int32_t order[4] = {a, b, c, d};
        // Reorders the corners into an outline that does not cross itself. For (0,0), (1,1),
        // (1,0), (0,1) the path crosses, and swapping the middle two gives a proper square. If
        // that order crosses as well, the last two are swapped instead.
        if (Crossing(v[a], v[b], v[c], v[d]))
        {
            if (!Crossing(v[a], v[c], v[b], v[d]))
                order[1] = c, order[2] = b;
            else
                order[2] = d, order[3] = c;
        }
        for (int j = 0; j < 4; ++j)
        {
            const int32_t i = order[j];
            const Vector3 p = v[i];
            const Vector3 placed = swapYZ ? Vector3{p.x, p.z, p.y} : p;
            out.positions[4 * k + j] = Vector3{placed.x * scale, placed.y * scale, placed.z * scale};
            // Coordinates and colours may be fewer than the vertices: a missing coordinate stays
            // zero and a missing colour becomes white.
            if (size_t(i) < uv.size())
                out.texCoords[4 * k + j] = swapUV ? Vector2{uv[i].y, uv[i].x} : uv[i];
            out.colors[4 * k + j] = size_t(i) < colors.size() ? colors[i] : Color32{255, 255, 255, 255};
        }
    }
    return out;
}

void MeshQuads::Extent(int32_t& width, int32_t& height) const
{
    // Starting from the opposite float limits lets the first vertex replace all four bounds.
    float loX = 3.40282347e38f, loY = 3.40282347e38f, hiX = -3.40282347e38f, hiY = -3.40282347e38f;
    for (const Vector3& p : positions)
        loX = std::min(loX, p.x), loY = std::min(loY, p.y), hiX = std::max(hiX, p.x), hiY = std::max(hiY, p.y);
    // Rounds to the nearest whole number. Negative, infinite and NaN sizes become 0, and the cap
    // at 1e9 keeps the conversion inside the int range.
    auto whole = [](float f) { return std::isfinite(f) && f > 0 ? int32_t(std::min(std::nearbyint(f), 1e9f)) : 0; };
    width = positions.empty() ? 0 : whole(hiX - loX);
    height = positions.empty() ? 0 : whole(hiY - loY);
}

void SheetPlayback::Sanitize()
{
    columns = columns < 1 ? 1 : columns;
    rows = rows < 1 ? 1 : rows;
}

void SheetPlayback::Start()
{
    Sanitize();
    // Playback opens with the second row, which FramePosition puts at the top of the texture, and
    // ends with row 0 at the bottom. A 4 by 2 sheet shows frames 4 to 7 and then 0 to 3.
    frameIndex = columns;
    holdCounter = 0;
    playing = true;
    // Both dimensions are at most the int range: the product stays in 64 bits.
    const int64_t all = int64_t(columns) * int64_t(rows);
    total = all > INT32_MAX ? INT32_MAX : int32_t(all);
}

// Returns whether playback goes on. A shown value of -1 together with true means this tick keeps
// the current picture.
bool SheetPlayback::Step(int32_t& shown)
{
    shown = -1;
    if (!playing)
        return false;
    if (holdCounter >= 1)
    {
        --holdCounter;
        return true;
    }
    // With playOnce the first wrap cuts total down to one row, and the second wrap finds total
    // equal to columns and stops. A 4 by 2 sheet wraps at 8, shows 0 to 3, wraps at 4 and ends
    // after eight frames.
    if (frameIndex >= total)
    {
        frameIndex = 0;
        if (playOnce)
        {
            if (total == columns)
            {
                playing = false;
                return false;
            }
            total = columns;
        }
    }
    // Frame columns - 1 closes the cycle, so the pause is set here: holdFrames of 3 adds three
    // ticks without a change before the next row begins. A single run never pauses.
    if (frameIndex == columns - 1 && !playOnce)
        holdCounter = holdFrames;
    shown = frameIndex++;
    return true;
}

Vector2 TextureSheetAnimation::CellSizeFor(int32_t c, int32_t r, Vector2 scale, Vector2 inset)
{
    c = c < 1 ? 1 : c;
    r = r < 1 ? 1 : r;
    // Four columns at scale 1 with an inset of 0.01 give a width of 0.24.
    return Vector2{(1.0f / float(c)) / scale.x - inset.x, (1.0f / float(r)) / scale.y - inset.y};
}

Vector2 TextureSheetAnimation::FramePosition(int32_t n, int32_t c, int32_t r, Vector2 cell, Vector2 offset)
{
    c = c < 1 ? 1 : c;
    r = r < 1 ? 1 : r;
    // On a 4 by 2 sheet frame 5 is in row 1, so x is 1.25 - 1 = 0.25 and y is 1 - 0.5 = 0.5.
    const int32_t row = n / c;
    float x = float(n) / float(c) - float(row);
    float y = 1.0f - float(row) / float(r);
    // Only row 0 gives exactly 1, which lies past the top edge, so it moves to the bottom of the
    // texture.
    if (y == 1.0f)
        y = 0.0f;
    // Centres a cell that is smaller than its grid slot: a width of 0.24 in a slot of 0.25 moves
    // right by 0.005.
    x += (1.0f / float(c) - cell.x) / 2.0f + offset.x;
    y += (1.0f / float(r) - cell.y) / 2.0f + offset.y;
    return Vector2{x, y};
}

void TextureSheetAnimation::ComputeCellSize()
{
    cellSize = CellSizeFor(columns, rows, cellScale, cellInset);
}

void TextureSheetAnimation::Awake()
{
    target = get_gameObject()->GetComponent<UITexture>();
    if (useFinishCallbacks)
        finishCallbacks = DelegateList::New();
    // Passes the widget's current material back in, so that copyMaterial can swap it for a private
    // copy.
    if (Alive(target))
        SetMaterial(target->get_material(), copyMaterial);
}

void TextureSheetAnimation::SetMaterial(Material* material, bool copy)
{
    if (!Alive(target))
        return;
    // Only the copy is ever destroyed: a shared material stays the caller's.
    Material* previous = ownsMaterial ? materialCopy : nullptr;
    ownsMaterial = false;
    materialCopy = nullptr;
    if (copy && Alive(material))
    {
        materialCopy = script::New<Material>();
        materialCopy->ConstructWithMaterial(material);
        target->set_material(materialCopy);
        ownsMaterial = true;
    }
    else
        target->set_material(material);
    // Destroyed after the switch, since the new copy may have been built from this one.
    if (Alive(previous))
        KiteTools::Destroy(previous);
    ComputeCellSize();
    // Fixes the width and height of the UV rectangle; ShowFrame later moves only its corner.
    target->set_uvRect(Rect{0, 0, cellSize.x, cellSize.y});
}

void TextureSheetAnimation::ShowRandomFrame()
{
    UITexture* own = get_gameObject()->GetComponent<UITexture>();
    if (!Alive(own))
        return;
    // Fetched afresh, so this also works before Awake has run.
    target = own;
    ComputeCellSize();
    target->set_uvRect(Rect{0, 0, cellSize.x, cellSize.y});
    // Multiplied in 64 bits and capped, so huge grids do not overflow. A 4 by 2 sheet asks for a
    // frame from 0 to 7.
    const int64_t frames = int64_t(Columns()) * Rows();
    ShowFrame(KiteTools::RandomRange(0, int32_t(std::min<int64_t>(frames, INT32_MAX)) - 1));
}

void TextureSheetAnimation::AddFinishCallback(script::Delegate* callback)
{
    if (!useFinishCallbacks)
    {
        Debug::LogWarning(script::StringNew(kNoFinishCallbacks), this);
        return;
    }
    // Awake makes the list only if the flag was already on, so one switched on later gets its list
    // here.
    if (finishCallbacks == nullptr)
        finishCallbacks = DelegateList::New();
    EventDelegate::Add(finishCallbacks, callback);
}

void TextureSheetAnimation::RemoveFinishCallback(script::Delegate* callback)
{
    if (!useFinishCallbacks)
    {
        Debug::LogWarning(script::StringNew(kNoFinishCallbacks), this);
        return;
    }
    EventDelegate::Remove(finishCallbacks, callback);
}

void TextureSheetAnimation::RunFinishCallbacks()
{
    if (useFinishCallbacks)
        EventDelegate::Execute(finishCallbacks);
}

void TextureSheetAnimation::Start()
{
    ComputeCellSize();
    if (playOnStart)
        Play();
}

void TextureSheetAnimation::OnDestroy()
{
    if (ownsMaterial)
    {
        if (Alive(materialCopy))
            KiteTools::Destroy(materialCopy);
        materialCopy = nullptr;
        ownsMaterial = false;
    }
}

void TextureSheetAnimation::Play()
{
    // A stopped coroutine does not reach its last line, so the flag has to be cleared by hand.
    if (playing)
    {
        StopCoroutine(script::StringNew(kRoutine));
        playing = false;
    }
    if (!Alive(target) || !(framesPerSecond > 0.0f)) // a rate at or below 0 does not play
        return;
    // An earlier run with hideWhenDone may have switched the widget off.
    target->set_enabled(true);
    frameIndex = Columns();
    StartCoroutine(script::StringNew(kRoutine));
}

script::IEnumerator TextureSheetAnimation::Animate()
{
    // Playback works on a copy of the settings, so changing playOnce or the frame rate during a
    // run takes effect at the next Play.
    SheetPlayback sheet;
    sheet.columns = columns, sheet.rows = rows, sheet.framesPerSecond = framesPerSecond;
    sheet.playOnce = playOnce, sheet.holdFrames = holdFrames;
    sheet.Start();
    playing = true;
    // Rates below 1 count as 1: 20 frames a second wait 0.05 seconds, and 0.5 waits one second,
    // not two.
    const float wait = 1.0f / (framesPerSecond < 1.0f ? 1.0f : framesPerSecond);
    for (int32_t shown; sheet.Step(shown);)
    {
        if (shown >= 0)
            ShowFrame(shown);
        // The playback state lives inside the coroutine, so its position is mirrored into the
        // component's registered fields.
        frameIndex = sheet.frameIndex;
        holdCounter = sheet.holdCounter;
        co_yield WaitForSeconds::New(wait);
    }
    // Reached only when a playOnce run ends; a looping sheet does not leave the loop by itself.
    // The callbacks run while the widget is still visible.
    RunFinishCallbacks();
    if (hideWhenDone && Alive(target))
        target->set_enabled(false);
    playing = false;
}

void TextureSheetAnimation::RegisterMembers(script::ClassBuilder& b)
{
    using S = TextureSheetAnimation;
    // Animate is registered under kRoutine, the same name Play uses to start and stop it, so the
    // two must stay equal.
    b.Field("columns", &S::columns)
        .Field("rows", &S::rows)
        .Field("scale", &S::cellScale)
        .Field("offset", &S::cellOffset)
        .Field("inset", &S::cellInset)
        .Field("framesPerSecond", &S::framesPerSecond)
        .Field("playOnce", &S::playOnce)
        .Field("hideWhenDone", &S::hideWhenDone)
        .Field("useFinishCallbacks", &S::useFinishCallbacks)
        .Field("playOnStart", &S::playOnStart)
        .Field("copyMaterial", &S::copyMaterial)
        .Field("holdFrames", &S::holdFrames)
        .Field("mIndex", &S::frameIndex, script::kFieldPrivate)
        .Field("mHold", &S::holdCounter, script::kFieldPrivate)
        .Field("mSize", &S::cellSize, script::kFieldPrivate)
        .Field("mCopy", &S::materialCopy, script::kFieldPrivate)
        .Field("mOwns", &S::ownsMaterial, script::kFieldPrivate)
        .Field("mPlaying", &S::playing, script::kFieldPrivate)
        .Field("mTex", &S::target, script::kFieldPrivate)
        .Field("mFinished", &S::finishCallbacks, script::kFieldPrivate)
        .Method("Awake", &S::Awake, script::kMethodPrivate)
        .Method("Start", &S::Start, script::kMethodPrivate)
        .Method("OnDestroy", &S::OnDestroy, script::kMethodPrivate)
        .Method("Play", &S::Play)
        .Method("ShowRandomFrame", &S::ShowRandomFrame)
        .Method(kRoutine, &S::Animate, script::kMethodPrivate);
}

void TextureSheetAnimation::ShowFrame(int32_t n)
{
    if (!Alive(target))
        return;
    // Reads the component's present grid and offset, unlike the copied playback settings, and
    // keeps the rectangle's size.
    const Vector2 at = FramePosition(n, columns, rows, cellSize, cellOffset);
    target->set_uvRect(Rect{at.x, at.y, target->uvRect.m_Width, target->uvRect.m_Height});
}
} // namespace zz::ui
