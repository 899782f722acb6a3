/*
 * Draws textured GUI rectangles in pixel coordinates and finds the element under a screen point.
 * Elements announce themselves by instance id through a pending queue, which GUILayer::Render
 * applies before it sorts the live elements by depth and draws those in the camera's mask.
 * GUITexture keeps a property sheet for its texture and rebuilds it when the texture, its size or
 * the mip limit changes. The free DrawGUITexture functions build a temporary sheet for each call
 * instead. Both routes share one lazily created material and end in DrawChunkWithPasses, which
 * fills a dynamic vertex chunk and draws it once per pass.
 */
#include "Runtime/Camera/GUIElements.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/LabelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The registry of live elements: an ordered set of instance ids that only
// changes through the pending list, applied when a layer starts drawing.
struct GUIElementRegistry
{
    std::set<int32_t, std::less<int32_t>, LabelAllocator<int32_t, kMemPoolAlloc>> elements;
    // Order matters: an add followed by a remove of the same id must end with the id absent.
    std::vector<std::pair<bool, int32_t>> pending; // (add, id)
};
// Null until CreateRegistry has run and again after DestroyRegistry, so each user checks it first.
GUIElementRegistry* g_Registry = nullptr;

Material* g_GUIMaterial = nullptr;
Shader* g_GUIShader = nullptr;
// Negative until the first lookup, after which MainTexID returns the stored id.
int g_MainTexID = -1;

int MainTexID()
{
    if (g_MainTexID < 0)
        g_MainTexID = PropertyNameToID("_MainTex");
    return g_MainTexID;
}

// Without a registry the change is dropped, not kept for later.
void QueueChange(bool add, int32_t id)
{
    if (g_Registry != nullptr)
        g_Registry->pending.emplace_back(add, id);
}

// Adding an id twice or removing an absent one has no effect on the set, so callers need not
// balance their calls.
void ApplyPendingChanges()
{
    if (g_Registry == nullptr)
        return;
    for (const auto& change : g_Registry->pending)
        if (change.first)
            g_Registry->elements.insert(change.second);
        else
            g_Registry->elements.erase(change.second);
    g_Registry->pending.clear();
}

// The registry holds ids, not pointers, so an element that has been destroyed without being
// removed yields null here and is skipped by the callers.
GUIElement* ElementOf(int32_t id)
{
    Object* o = instance_id_map_detail::FindLive(id);
    if (o == nullptr || !IsDerivedFrom(o->GetRuntimeTypeIndex(), TypeOf<GUIElement>()))
        return nullptr;
    return static_cast<GUIElement*>(o);
}

// Depth is the local z, so a parent's position does not affect the order. An element without a
// transform counts as depth 0.
float LocalZ(GUIElement* e)
{
    Transform* t = e->GetGameObjectPtr() != nullptr ? e->GetGameObject().GetTransform() : nullptr;
    return t != nullptr ? t->GetLocalPosition().z : 0.0f;
}

bool LayerInMask(GUIElement* e, uint32_t mask)
{
    // The & 31 keeps the shift inside the 32-bit mask. An element without a game object is in no
    // layer, so it is neither drawn nor hit.
    return e->GetGameObjectPtr() != nullptr && (mask & (1u << (e->GetGameObject().GetLayer() & 31))) != 0;
}

void CreateRegistry()
{
    if (g_Registry == nullptr)
        g_Registry = NewWithLabel<GUIElementRegistry>(kMemPoolAlloc);
}

// Changes still pending are lost with the registry. Setting the pointer to null turns later
// QueueChange calls into no-ops.
void DestroyRegistry()
{
    if (g_Registry != nullptr)
        DeleteObjectWithLabel(g_Registry, kMemPoolAlloc);
    g_Registry = nullptr;
}

// Only forgets the pointers and destroys nothing; the next GetGUITextureMaterial call finds the
// shader and makes the material again.
void ClearSharedMaterial()
{
    g_GUIMaterial = nullptr;
    g_GUIShader = nullptr;
}

// Floor of a pixel coordinate, negative values included.
float SnapFloor(float v)
{
    // An int cast truncates toward zero, so a negative value is first moved down by almost one:
    // -2.3 becomes about -3.3 and truncates to -3.
    return v >= 0.0f ? float(int(v)) : float(int(v - 0.99999994f));
}

// The field order is fixed by GUIVertexDeclaration, which reads position at byte 0, colour at 12
// and texture coordinates at 16. Change both together.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "GUI vertices are 24 bytes");

// Nine quads over a 4 x 4 grid of vertices (row-major, rows from the first).
const uint16_t kNineSliceIndices[54] = {
    0, 4, 5, 5, 1, 0,   1, 5, 6, 6, 2, 1,    2, 6, 7, 7, 3, 2,
    4, 8, 9, 9, 5, 4,   5, 9, 10, 10, 6, 5,  6, 10, 11, 11, 7, 6,
    8, 12, 13, 13, 9, 8, 9, 13, 14, 14, 10, 9, 10, 14, 15, 15, 11, 10};
// Two triangles over the corners in the order left-top, right-top, left-bottom, right-bottom.
const uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

VertexDeclaration* GUIVertexDeclaration(GfxDevice& device)
{
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[2] = ChannelInfo{0, 12, 2, 4};
    layout.channels[3] = ChannelInfo{0, 16, 0, 2};
    return device.GetVertexDeclaration(layout);
}

// Writes the vertices and indices into one dynamic chunk, then draws it once
// for each selected pass of the material with `sheet` applied after it.
void DrawChunkWithPasses(const GUIVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                         Material& material, const ShaderPropertySheet& sheet, ShaderPassContext& context, int pass)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // If no chunk is available, the draw is skipped without a message.
    if (!vbo.GetChunk(sizeof(GUIVertex), uint32_t(vertexCount), uint32_t(indexCount), kPrimitiveTriangles, chunk) ||
        chunk.vertices == nullptr || chunk.indices == nullptr)
        return;
    std::copy(vertices, vertices + vertexCount, static_cast<GUIVertex*>(chunk.vertices));
    std::copy(indices, indices + indexCount, static_cast<uint16_t*>(chunk.indices));
    // The chunk is released with its final counts before any draw; the passes below then reuse it
    // without writing the vertices again.
    vbo.ReleaseChunk(chunk, uint32_t(vertexCount), uint32_t(indexCount));
    VertexDeclaration* declaration = GUIVertexDeclaration(device);
    const int passCount = material.GetPassCount();
    for (int p = 0; p < passCount; ++p)
    {
        // A negative pass selects all passes. One at or above the pass count matches none, so
        // nothing is drawn.
        if (pass >= 0 && pass != p)
            continue;
        // The sheet must follow SetPass to override the values the material has just set.
        if (material.SetPass(p, context) == nullptr)
            continue;
        device.SetShaderPropertiesCopied(sheet);
        // 0x0D has bits 0, 2 and 3 set, the same slots that GUIVertexDeclaration fills.
        vbo.DrawChunk(chunk, 0x0D, declaration, nullptr, 0);
    }
}

// A pixel projection over the camera rectangle with identity view and world.
struct PixelMatrixScope
{
    GfxDevice& device;
    Matrix4x4f world, view, projection;
    // The old matrices are copied in the initialiser list, before the body replaces them. Pixel
    // (0, 0) is the lower left corner with y going up, and the z of 0 used by the vertices lies
    // inside the depth range.
    PixelMatrixScope(GfxDevice& d, float width, float height)
        : device(d), world(d.GetWorldMatrix()), view(d.GetViewMatrix()), projection(d.GetProjectionMatrix())
    {
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, width, 0.0f, height, -1.0f, 100.0f);
        d.SetProjectionMatrix(ortho);
        d.SetViewMatrix(Matrix4x4f::identity);
        d.SetWorldMatrix(Matrix4x4f::identity);
    }
    // Runs on every way out of the scope, so an early return in a draw cannot leave the pixel
    // projection in place for later rendering.
    ~PixelMatrixScope()
    {
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
    }
};

// The global limit drops the largest mip levels, which a texture with a single level cannot do, so
// its shift is 0.
int MipShiftOf(const Texture& texture)
{
    return texture.CountMipmaps() > 1 ? GetMasterTextureLimit() : 0;
}

// An id that cannot be resolved sets a null texture, but the scale is still written.
void SetMainTexture(ShaderPropertySheet& sheet, Texture& texture, int mipShift)
{
    ShaderTextureInfo info;
    const bool found = ResolveShaderTexture(texture.GetInstanceID(), info);
    const Vector2f s = GUITextureScale(texture, mipShift);
    const float scale[2] = {s.x, s.y}, offset[2] = {0.0f, 0.0f};
    sheet.SetTextureWithPlacement(MainTexID(), found ? &info : nullptr, scale, offset);
}
} // namespace

// ---- shared routines ----

Material* GetGUITextureMaterial()
{
    // Only success is cached. If the mapper or the shader is not there yet, the next call tries
    // again.
    if (g_GUIMaterial != nullptr)
        return g_GUIMaterial;
    ScriptMapper* mapper = GetScriptMapper();
    g_GUIShader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    if (g_GUIShader == nullptr)
        return nullptr;
    g_GUIMaterial = Material::CreateMaterial(g_GUIShader, 61);
    return g_GUIMaterial;
}

// Gives the part of the stored texture that holds real data. A 100 x 60 texture stored as 128 x 64
// with mipShift 1 gives 50/64 = 0.78125 and 30/32 = 0.9375. The scale is 1 for textures that are
// not 2D, have power-of-two sides or are stored at their own size.
Vector2f GUITextureScale(const Texture& texture, int mipShift)
{
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    const int storedWidth = texture.GetGPUWidth(), storedHeight = texture.GetGPUHeight();
    const bool npot = (width & (width - 1)) != 0 || (height & (height - 1)) != 0;
    const bool padded = storedWidth != width || storedHeight != height;
    if (texture.GetDimension() != kTexDim2D || !npot || !padded)
        return Vector2f(1.0f, 1.0f);
    auto ratio = [mipShift](int side, int stored) {
        const int s = stored >> mipShift;
        // Avoids a division by zero when the shift uses up the stored side: 4 >> 3 is 0, so the
        // ratio is 1.
        return s < 1 ? 1.0f : float(side >> mipShift) / float(s);
    };
    return Vector2f(ratio(width, storedWidth), ratio(height, storedHeight));
}

// Snaps the rectangle to whole pixels and builds either one quad or a nine-slice grid, whose
// corners keep their size while the middle stretches. It uses the current matrices, so the caller
// must have set up a suitable projection.
void DrawGUITexture(const GUIRect& screenRect, Texture* texture, const GUIRect& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, float borderScale,
                    Material* material, int pass)
{
    Material* shared = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        LogErrorF("DrawGUITexture: texture is null");
        return;
    }
    Material* m = material != nullptr ? material : shared;
    if (m == nullptr || !IsGfxDevicePresent())
        return;
    const Vector2f texel = texture->GetTexelSize();
    // Texel size times data size scales the source rectangle. With a texel of 1/100 and a width of
    // 100 the factor is 1, and sourceRect is used as given.
    const float us = texel.x * float(texture->GetDataWidth()), vs = texel.y * float(texture->GetDataHeight());
    const float uMin = us * sourceRect.x, uMax = us * (sourceRect.x + sourceRect.width);
    const float vMin = vs * sourceRect.y, vMax = vs * (sourceRect.y + sourceRect.height);
    // Adding 0.5 before the floor rounds to the nearest pixel. Both edges are rounded, not the
    // width, so neighbours that share an edge meet without a gap: x 10.4 and width 20.3 give 10
    // and 31, and a rectangle starting at 30.7 also starts at 31.
    const float left = SnapFloor(screenRect.x + 0.5f), right = SnapFloor(screenRect.x + screenRect.width + 0.5f);
    const float bottom = SnapFloor(screenRect.y + 0.5f), top = SnapFloor(screenRect.y + screenRect.height + 0.5f);

    GUIVertex vertices[16];
    int vertexCount, indexCount;
    const uint16_t* indices;
    if (leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0)
    {
        // Here top is the larger y and it takes vMin. The bordered branch does the same, which is
        // why bottomBorder is measured inward from top.
        vertices[0] = GUIVertex{left, top, 0, color, uMin, vMin};
        vertices[1] = GUIVertex{right, top, 0, color, uMax, vMin};
        vertices[2] = GUIVertex{left, bottom, 0, color, uMin, vMax};
        vertices[3] = GUIVertex{right, bottom, 0, color, uMax, vMax};
        vertexCount = 4;
        indices = kQuadIndices;
        indexCount = 6;
    }
    else
    {
        // The scale affects only the texture side of a border: with 2, a border of 10 covers 10
        // pixels on screen but takes 20 texels.
        const float k = borderScale;
        const float xs[4] = {left, left + float(leftBorder), right - float(rightBorder), right};
        const float us4[4] = {uMin, uMin + float(leftBorder) * texel.x * k, uMax - float(rightBorder) * texel.x * k,
                              uMax};
        const float ys[4] = {top, top - float(bottomBorder), bottom + float(topBorder), bottom};
        const float vs4[4] = {vMin, vMin + float(bottomBorder) * texel.y * k, vMax - float(topBorder) * texel.y * k,
                              vMax};
        // Row-major order, as kNineSliceIndices expects: vertex 5 is row 1, column 1.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                vertices[r * 4 + c] = GUIVertex{xs[c], ys[r], 0, color, us4[c], vs4[r]};
        vertexCount = 16;
        indices = kNineSliceIndices;
        indexCount = 54;
    }

    ShaderPropertySheet sheet(kMemTempAlloc);
    SetMainTexture(sheet, *texture, MipShiftOf(*texture));
    const int passCount = m->GetPassCount();
    // Only logs; the call below then finds no matching pass and draws nothing.
    if (pass >= passCount)
        LogErrorF("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass, m->GetName(),
                  passCount);
    DrawChunkWithPasses(vertices, vertexCount, indices, indexCount, *m, sheet, GetDefaultPassContext(), pass);
}

void DrawGUITexture(const GUIRect& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int pass)
{
    DrawGUITexture(screenRect, texture, GUIRect{0, 0, 1, 1}, 0, 0, 0, 0, color, 1.0f, material, pass);
}

void DrawScreenPixelGUITexture(const GUIRect& screenRect, Texture& texture, ColorRGBA32 color)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || !IsGfxDevicePresent())
        return;
    // The other overloads leave the matrices alone. This one replaces them with a projection over
    // the whole screen, and the scope puts them back after the draw.
    PixelMatrixScope pixels(GetGfxDevice(), float(screen->GetWidth()), float(screen->GetHeight()));
    DrawGUITexture(screenRect, &texture, color);
}

void DrawGUITexture(const GUIRect& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material, int pass)
{
    // The unit source rectangle takes the whole texture, and a scale of 1 gives each border as
    // many texels as it covers pixels.
    DrawGUITexture(screenRect, texture, GUIRect{0, 0, 1, 1}, leftBorder, rightBorder, topBorder, bottomBorder, color,
                   1.0f, material, pass);
}

// ---- GUIElement ----

IMPLEMENT_OBJECT_SERIALIZE(GUIElement)

void GUIElement::AddToManager()
{
    // Takes effect at the next GUILayer::Render. Until then GUILayer::HitTest still searches the
    // old set.
    QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    QueueChange(false, GetInstanceID());
}

// Tests only the rectangle, so a transparent part of an element counts as a hit too.
bool GUIElement::HitTest(const Vector2f& point, const GUIRect& cameraRect)
{
    return GetScreenRect(cameraRect).Contains(point.x, point.y);
}

void GUIElement::RegisterClass()
{
    // Abstract with pure operations: registered without a factory.
    TypeRegistration reg = {TypeOf<Behaviour>(), nullptr, "GUIElement", "", 133, int32_t(sizeof(GUIElement)), true,
                            false, TypeOf<GUIElement>(), nullptr, nullptr, nullptr};
    TypeRegistry::RegisterType(reg);
}

// ---- GUITexture ----

IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

GUITexture::GUITexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_CachedMipShift(GetMasterTextureLimit())
{
}

// The sheet belongs to this object alone, while the material is shared and must stay.
GUITexture::~GUITexture()
{
    ReleasePropertySheet();
}

// The property sheet is left as it is, which is harmless because Draw returns early while there is
// no texture.
void GUITexture::Reset()
{
    GUIElement::Reset();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_Texture = PPtr<Texture>();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = GUIRect();
}

void GUITexture::AfterLoad(int mode)
{
    // The base class goes first; the sheet is built here because it depends on the loaded texture
    // reference.
    GUIElement::AfterLoad(mode);
    BuildPropertySheet();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    // Needed here because Draw rebuilds only on a change of size or mip shift, so a new texture of
    // the same size would otherwise keep showing the old one.
    BuildPropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

// Draw reads the borders each time, so no rebuild is needed.
void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

// Clearing the pointer allows repeated calls and makes the next Draw build a new sheet.
void GUITexture::ReleasePropertySheet()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release(kMemShader);
    m_Sheet = nullptr;
}

void GUITexture::BuildPropertySheet()
{
    // Called for its side effect: it loads g_GUIShader, which is read further down.
    GetGUITextureMaterial();
    Texture* texture = m_Texture;
    // Tested before the release, so without a texture an existing sheet is kept.
    if (texture == nullptr)
        return;
    ReleasePropertySheet();
    // Made and released under one label (the allocator frees by label).
    m_Sheet = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
    ShaderTextureInfo info;
    const bool found = ResolveShaderTexture(texture->GetInstanceID(), info);
    m_Sheet->SetTexture(MainTexID(), found ? &info : nullptr);
    // Without the property in the shared shader the placement stays as it is.
    if (g_GUIShader != nullptr && g_GUIShader->GetRuntimeShader() != nullptr)
    {
        const ShaderPropertySheet* defaults = g_GUIShader->GetRuntimeShader()->defaultProperties;
        // Leaves a usable sheet that has the texture but no scale of its own.
        if (defaults == nullptr || defaults->FindTexture(MainTexID()) < 0)
            return;
    }
    // The cached size is the one the last draw saw (zero before any).
    Vector2f scale(1.0f, 1.0f);
    // Draw stores the size before it calls this method, so a build from there gets the real scale.
    // A build from AfterLoad or SetTexture before the first draw uses 1.
    if (m_CachedWidth != 0 && m_CachedHeight != 0)
        scale = GUITextureScale(*texture, texture->CountMipmaps() > 1 ? GetMasterTextureLimit() : 0);
    const float s[2] = {scale.x, scale.y}, offset[2] = {0.0f, 0.0f};
    m_Sheet->SetTextureScaleOffset(MainTexID(), s, offset);
}

// The transform works in fractions of the camera rectangle and the inset adds pixels. For position
// 0.5, scale 0.2 and width 1000, the x range is 400 to 600; an inset with x 10 and width 30 makes
// it 410 to 640, so the width is 230. The camera's own x and y are not added, so the result is
// relative to its corner.
GUIRect GUITexture::GetScreenRect(const GUIRect& cameraRect)
{
    Vector3f p(0, 0, 0), s(1, 1, 1);
    if (GetGameObjectPtr() != nullptr)
        if (Transform* t = GetGameObject().GetTransform())
        {
            p = t->GetPosition();
            s = t->GetWorldScaleLossy();
        }
    const float w = cameraRect.width, h = cameraRect.height;
    GUIRect r;
    r.x = (p.x - s.x * 0.5f) * w + m_PixelInset.x;
    r.y = (p.y - s.y * 0.5f) * h + m_PixelInset.y;
    r.width = (p.x + s.x * 0.5f) * w + m_PixelInset.x + m_PixelInset.width - r.x;
    r.height = (p.y + s.y * 0.5f) * h + m_PixelInset.y + m_PixelInset.height - r.y;
    return r;
}

void GUITexture::Draw(const GUIRect& cameraRect, ShaderPassContext& context)
{
    Texture* texture = m_Texture;
    if (texture == nullptr || !IsGfxDevicePresent())
        return;
    const int mipShift = texture->CountMipmaps() > 1 ? GetMasterTextureLimit() : 0;
    // The sheet's scale depends on these values, so it is rebuilt only when one of them changes.
    // They must be stored before the build, which reads the cached size.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        mipShift != m_CachedMipShift || m_Sheet == nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipShift = mipShift;
        BuildPropertySheet();
    }
    Material* material = GetGUITextureMaterial();
    if (material == nullptr || m_Sheet == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Uses the same width and height as GetScreenRect, so one unit is one pixel of the camera
    // rectangle.
    PixelMatrixScope pixels(device, cameraRect.width, cameraRect.height);

    const GUIRect r = GetScreenRect(cameraRect);
    const float left = SnapFloor(r.x + 0.5f), right = SnapFloor(r.x + r.width + 0.5f);
    const float bottom = SnapFloor(r.y + 0.5f), top = SnapFloor(r.y + r.height + 0.5f);
    const float tw = float(texture->GetDataWidth()), th = float(texture->GetDataHeight());
    const float xs[4] = {left, left + float(m_LeftBorder), right - float(m_RightBorder), right};
    // Borders count texels here and pixels in xs. For a texture 64 wide, a left border of 16 ends
    // at u = 0.25 and covers 16 pixels, so it is not stretched.
    const float us[4] = {0.0f, float(m_LeftBorder) / tw, 1.0f - float(m_RightBorder) / tw, 1.0f};
    // Rows go from bottom to top with v rising, the reverse of DrawGUITexture, so the bottom
    // border belongs to the first row.
    const float ys[4] = {bottom, float(int(bottom) + m_BottomBorder), float(int(top) - m_TopBorder), top};
    const float vs[4] = {0.0f, float(m_BottomBorder) / th, 1.0f - float(m_TopBorder) / th, 1.0f};
    const ColorRGBA32 color = ColorToRGBA32(m_Color);
    GUIVertex vertices[16];
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            vertices[row * 4 + c] = GUIVertex{xs[c], ys[row], 0, color, us[c], vs[row]};
    // The full grid is sent even without borders; the outer quads then have no area and only the
    // middle one shows. The -1 draws all passes.
    DrawChunkWithPasses(vertices, 16, kNineSliceIndices, 54, *material, *m_Sheet, context, -1);
}

void GUITexture::RegisterClass()
{
    RegisterObjectClass<GUITexture, GUIElement>("GUITexture", "", 131, false, false, nullptr, nullptr,
                                                &ClearSharedMaterial);
}

// ---- GUILayer ----

IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

void GUILayer::Render(uint32_t cullingMask, ShaderPassContext& context, const GUIRect& cameraRect)
{
    // Comes before the early return, so the queue is emptied even when there is no device to draw
    // with.
    ApplyPendingChanges();
    if (g_Registry == nullptr || g_Registry->elements.empty() || !IsGfxDevicePresent())
        return;
    // Every frame: temporary memory and an in-place insertion sort (stable,
    // as the draw order of equal depths must be), so a steady frame takes
    // nothing from the heap; std::stable_sort would ask for a buffer.
    dynamic_array<GUIElement*> elements(kMemTempAlloc);
    // The registry size is the upper limit, as dead ids are skipped, so the array does not grow
    // inside the loop.
    elements.reserve(g_Registry->elements.size());
    for (int32_t id : g_Registry->elements)
        if (GUIElement* e = ElementOf(id))
        {
            const float z = LocalZ(e);
            size_t at = elements.size();
            elements.push_back(e);
            // Moves deeper entries up one place until the slot is found: with 3, 5, 5 in place, a
            // 4 passes both fives and gives 3, 4, 5, 5. The strict comparison keeps equal depths
            // in id order. Higher z is drawn later and so ends up on top.
            for (; at > 0 && z < LocalZ(elements[at - 1]); --at)
                elements[at] = elements[at - 1];
            elements[at] = e;
        }
    GfxDevice& device = GetGfxDevice();
    const bool srgb = device.GetSRGBWrite();
    // The elements are drawn with sRGB writes off; the previous setting is restored after the loop
    // so that later rendering is not affected.
    device.SetSRGBWrite(false);
    for (GUIElement* e : elements)
        if (LayerInMask(e, cullingMask))
            e->Draw(cameraRect, context);
    device.SetSRGBWrite(srgb);
}

// Returns the element with the highest local z under the point, or null. It works on the set left
// by the last Render and does not apply pending changes.
GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    if (g_Registry == nullptr || GetGameObjectPtr() == nullptr)
        return nullptr;
    Camera* camera = GetGameObject().QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y,
                                                                     camera->GetNear()));
    // The upper limits are exclusive, so a point exactly on the right or top edge is outside the
    // camera.
    if (viewport.x < 0.0f || viewport.x >= 1.0f || viewport.y < 0.0f || viewport.y >= 1.0f)
        return nullptr;
    ScreenManager* screen = GetScreenManagerPtr();
    const float sw = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float sh = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const Vector2f point(viewport.x * sw, viewport.y * sh);
    float r[4];
    camera->GetCameraTargetRect(r);
    const GUIRect cameraRect{r[0], r[1], r[2], r[3]};
    // Elements on layer 2 can be drawn by Render but are never hit.
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    for (int32_t id : g_Registry->elements)
    {
        GUIElement* e = ElementOf(id);
        if (e == nullptr || !LayerInMask(e, mask) || !e->HitTest(point, cameraRect))
            continue;
        const float z = LocalZ(e);
        // The null test lets the first hit win even with a negative z. On equal depth the lowest
        // id stays, because the set is walked in ascending order.
        if (best == nullptr || z > bestZ)
        {
            best = e;
            bestZ = z;
        }
    }
    return best;
}

// The registry's creation and destruction are passed along with this class, so elements can queue
// changes only once the creation callback has run.
void GUILayer::RegisterClass()
{
    RegisterObjectClass<GUILayer, Behaviour>("GUILayer", "", 92, false, false, &CreateRegistry, nullptr,
                                              &DestroyRegistry);
}

// Draws nothing for a camera without a game object or without an enabled GUILayer. The mask is
// passed on unchanged, unlike in HitTest.
void RenderCameraGUILayer(Camera& camera, ShaderPassContext& context)
{
    if (camera.GetGameObjectPtr() == nullptr)
        return;
    GUILayer* layer = camera.GetGameObject().QueryComponent<GUILayer>();
    if (layer == nullptr || !layer->GetEnabled())
        return;
    float r[4];
    camera.GetCameraTargetRect(r);
    layer->Render(camera.GetCullingMask(), context, GUIRect{r[0], r[1], r[2], r[3]});
}

// GUIElement comes first because GUITexture names it as its base type.
void RegisterGUIElementClasses()
{
    GUIElement::RegisterClass();
    GUITexture::RegisterClass();
    GUILayer::RegisterClass();
}
