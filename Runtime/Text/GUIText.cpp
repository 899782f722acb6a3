/*
 * Draws a text element over the camera image and reports the screen rectangle it covers. Both
 * paths resolve a font and material, fetch the laid-out mesh from the text mesh cache and place it
 * from the transform, either snapped to whole pixels or scaled inside a 0 to 1 viewport. Drawing
 * then copies the mesh into the device's dynamic buffer and issues one draw per usable material
 * pass. The placement arithmetic is written out in both paths, so a change to one must be matched
 * in the other or hit tests drift from the picture.
 */
#include "Runtime/Text/GUIText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/UTF16String.h"

namespace TextRenderingPrivate
{
namespace
{
// Position, colour and first texture coordinate, 24 bytes.
struct TextVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
// The declaration below hard-codes byte offsets 12 and 16, which hold only while the struct packs
// as 12 bytes of position, 4 of colour and 8 of texture coordinate.
static_assert(sizeof(TextVertex) == 24, "text vertices are 24 bytes");

// Fills channel slots 0, 2 and 3 with the offsets of TextVertex's members; slots left zeroed are
// absent from the vertex. Reordering TextVertex means changing these offsets too.
VertexDeclaration* TextVertexDeclaration(GfxDevice& device)
{
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[2] = ChannelInfo{0, 12, 2, 4};
    layout.channels[3] = ChannelInfo{0, 16, 0, 2};
    return device.GetVertexDeclaration(layout);
}

void PlacementOf(const GUIText& text, Vector3f& position, Vector3f& scale)
{
    // An element without a game object or transform is placed at the origin with unit scale, so
    // callers can use both outputs unconditionally.
    position = Vector3f(0, 0, 0);
    scale = Vector3f(1, 1, 1);
    if (text.GetGameObjectPtr() != nullptr)
        if (Transform* t = text.GetGameObject().GetTransform())
        {
            position = t->GetPosition();
            scale = t->GetWorldScaleLossy();
        }
}

// Saves the device's three matrices and puts them back.
struct MatrixScope
{
    GfxDevice& device;
    Matrix4x4f world, view, projection;
    explicit MatrixScope(GfxDevice& d)
        : device(d), world(d.GetWorldMatrix()), view(d.GetViewMatrix()), projection(d.GetProjectionMatrix())
    {
    }
    // Runs on any exit from the drawing code, including the early return when no chunk can be
    // filled, so later drawing does not inherit the text's matrices.
    ~MatrixScope()
    {
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
    }
};

// Copies the entry's mesh into one dynamic chunk; false when there is nothing
// to draw or no memory for it.
bool FillChunk(const Mesh& mesh, DynamicVBO& vbo, DynamicVBOChunkHandle& chunk, uint32_t& vertexCount,
               uint32_t& indexCount)
{
    vertexCount = mesh.GetVertexCount();
    indexCount = 0;
    // Submeshes are merged into a single index list, so the chunk needs room for the sum of their
    // index counts.
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
        indexCount += mesh.GetSubMesh(s).indexCount;
    if (vertexCount == 0 || indexCount == 0)
        return false;
    if (!vbo.GetChunk(sizeof(TextVertex), vertexCount, indexCount, kPrimitiveTriangles, chunk) ||
        chunk.vertices == nullptr || chunk.indices == nullptr)
        return false;
    dynamic_array<Vector3f> positions(vertexCount, kMemTempAlloc);
    // Starts as opaque white, which is what the vertices keep when the mesh has no colour channel.
    dynamic_array<uint8_t> colors(size_t(vertexCount) * 4, uint8_t(255), kMemTempAlloc);
    mesh.GetVertices(positions.data());
    if (mesh.GetVertexData().HasChannel(kShaderChannelColor))
        mesh.GetColors32(colors.data());
    uint32_t uvStride = 0;
    // The coordinates are read in place through a stride, as they may be interleaved with other
    // channels. A null result leaves them at 0, 0.
    const uint8_t* uvs = mesh.GetChannelRange(kShaderChannelTexCoord0, kChannelFormatFloat, 2, uvStride);
    TextVertex* out = static_cast<TextVertex*>(chunk.vertices);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        TextVertex& v = out[i];
        v.x = positions[i].x;
        v.y = positions[i].y;
        v.z = positions[i].z;
        std::memcpy(v.color, &colors[4 * size_t(i)], 4);
        float uv[2] = {0, 0};
        if (uvs != nullptr)
            std::memcpy(uv, uvs + size_t(i) * uvStride, sizeof(uv));
        v.u = uv[0];
        v.v = uv[1];
    }
    uint16_t* indices = static_cast<uint16_t*>(chunk.indices);
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const uint32_t n = mesh.GetSubMesh(s).indexCount;
        // Indices are copied without an offset because the vertices were copied as one block in
        // their original order.
        if (const uint16_t* source = mesh.GetSubMeshIndices(s); source != nullptr && n != 0)
            indices = std::copy(source, source + n, indices);
    }
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    return true;
}
} // namespace

GUIText::GUIText(MemLabelIdentifier label, ObjectCreationMode mode) : GUIElement(label, mode)
{
}

// The order of these calls is the order of the data in a stream, so fields cannot be swapped
// freely. Align follows the text because a string can end on any byte; the two 16-bit fields after
// it take four bytes together.
template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    GUIElement::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 1);
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

IMPLEMENT_OBJECT_SERIALIZE(GUIText)

void GUIText::Reset()
{
    GUIElement::Reset();
    // Text, font, material, size, style, colour and the rich text flag are not touched here and
    // keep their current values.
    m_Anchor = 0;
    m_PixelCorrect = true;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
    m_PixelOffset = Vector2f(0, 0);
}

// Resolves in steps: the element's own pair, then the font's own material, then the built-in font
// for whatever is still null. With a material but no font, the built-in font is drawn with the
// element's material. On false the outputs may be null and must not be used.
bool GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return true;
    Font* builtin = TextRendering::GetBuiltinFont();
    if (builtin == nullptr)
    {
        LogMessageF("Couldn't load default font!");
        return false;
    }
    // The built-in material is required even when only the font was missing.
    Material* builtinMaterial = builtin->GetMaterial();
    if (builtinMaterial == nullptr)
    {
        LogMessageF("Couldn't load default font material!");
        return false;
    }
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = builtinMaterial;
    return true;
}

TextRendering::TextMeshGenerator* GUIText::GetEntry(Font& font)
{
    dynamic_array<uint16_t> units(kMemTempAlloc);
    uint32_t count = 0;
    if (!m_Text.empty())
    {
        // The UTF-8 byte count is a sufficient upper bound for UTF-16 units: one to three bytes
        // give one unit and four bytes give two. The real length is the returned count.
        units.resize_uninitialized(m_Text.size());
        count = ConvertUTF8ToUTF16(m_Text.c_str(), uint32_t(m_Text.size()), units.data(), uint32_t(units.size()));
    }
    TextRendering::TextMeshRequest r;
    // Points into the temporary array above, which is gone once this function returns.
    r.text = units.data();
    r.length = int32_t(count);
    r.font = &font;
    r.anchor = m_Anchor;
    r.alignment = m_Alignment;
    r.richText = m_RichText;
    r.pixelCorrect = m_PixelCorrect;
    r.color[0] = m_Color.r;
    r.color[1] = m_Color.g;
    r.color[2] = m_Color.b;
    r.color[3] = m_Color.a;
    r.size = m_FontSize;
    r.style = m_FontStyle;
    r.wrapWidth = 0;
    r.tabSize = m_TabSize;
    r.lineSpacing = m_LineSpacing;
    r.pixelScale = 1;
    return TextRendering::TextMeshGenerator::Get(r);
}

void GUIText::Draw(const GUIRect& cameraRect, ShaderPassContext& context)
{
    if (m_Text.empty() || !IsGfxDevicePresent())
        return;
    Font* font = nullptr;
    Material* material = nullptr;
    if (!GetFontAndMaterial(font, material))
        return;
    TextRendering::TextMeshGenerator* entry = GetEntry(*font);
    if (entry == nullptr || entry->GetMesh() == nullptr || entry->GetMesh()->GetSubMeshCount() == 0)
        return;
    const Mesh& mesh = *entry->GetMesh();
    const float w = entry->GetTextRect().width, h = entry->GetTextRect().height;
    // GetScreenRect passes the same rectangle, so both start from the same block offset.
    Vector2f o = entry->GetTextOffset(TextRendering::Rectf{0, 0, -w, 2 * h});
    // Moves the origin from the block's left edge to its middle or right edge, to suit centred and
    // right-aligned lines. The half width is rounded in pixel-correct mode to keep whole pixels: a
    // width of 101 shifts by 51, not 50.5. GetScreenRect measures from the left edge and so has no
    // such step.
    if (m_Alignment == 1)
        o.x += m_PixelCorrect ? std::floor(w * 0.5f + 0.5f) : w * 0.5f;
    else if (m_Alignment == 2)
        o.x += w;

    Vector3f p, s;
    PlacementOf(*this, p, s);
    GfxDevice& device = GetGfxDevice();
    // Must be constructed before the matrices are set below, since it records the values to
    // restore.
    MatrixScope saved(device);
    Matrix4x4f projection, view;
    if (!m_PixelCorrect)
    {
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        const float pixelScale = font->GetState().m_PixelScale;
        // Converts layout units to viewport fractions, with sy negative because layout y runs down
        // and the viewport's runs up. With scale 1 and a pixel scale of 0.1, sx is 0.005, so a
        // block 100 units wide spans half the viewport. An o.y of 20 then raises the text by 0.1.
        const float sx = s.x * pixelScale * 0.05f, sy = s.y * pixelScale * -0.05f;
        view.SetScale(Vector3f(sx, sy, 1.0f));
        view.SetPosition(Vector3f(p.x + o.x * sx, p.y - o.y * sy, 0.0f));
    }
    else
    {
        // The projection spans the camera rectangle in pixels; the transform's scale plays no part
        // in this mode.
        projection.SetOrtho(0.0f, cameraRect.width, 0.0f, cameraRect.height, -1.0f, 100.0f);
        // Translation to the snapped pixel, a y flip, then the block's offset:
        // one layout unit is one pixel.
        const float x = std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f);
        // Adding 0.5 before the floor rounds to the nearest pixel: height 600, position 0.5 and
        // offset 0.25 give 300.75, so y is 300.
        const float y = std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f);
        view.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        view.SetPosition(Vector3f(x + o.x, y + o.y, 0.0f));
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    // Placement is carried entirely by the view matrix, so a world matrix left by earlier drawing
    // would displace the text.
    device.SetWorldMatrix(Matrix4x4f::identity);

    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    uint32_t vertexCount = 0, indexCount = 0;
    if (!FillChunk(mesh, vbo, chunk, vertexCount, indexCount))
        return;
    VertexDeclaration* declaration = TextVertexDeclaration(device);
    const int passCount = material->GetPassCount();
    // The chunk is filled once and drawn again for each pass; a pass that SetPass cannot bind is
    // skipped without ending the loop.
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (material->SetPass(pass, context) == nullptr)
            continue;
        // 0x0D has bits 0, 2 and 3 set, the same slots TextVertexDeclaration fills.
        vbo.DrawChunk(chunk, 0x0D, declaration, nullptr, 0);
    }
}

// Repeats Draw's placement but scales by the screen manager's size, leaving the argument unused.
// Empty text, an unresolved font or a missing cache entry gives a default rectangle.
GUIRect GUIText::GetScreenRect(const GUIRect&)
{
    if (m_Text.empty())
        return GUIRect();
    Font* font = nullptr;
    Material* material = nullptr;
    if (!GetFontAndMaterial(font, material))
        return GUIRect();
    TextRendering::TextMeshGenerator* entry = GetEntry(*font);
    if (entry == nullptr)
        return GUIRect();
    const float w = entry->GetTextRect().width, h = entry->GetTextRect().height;
    const Vector2f o = entry->GetTextOffset(TextRendering::Rectf{0, 0, -w, 2 * h});
    ScreenManager* screen = GetScreenManagerPtr();
    // With no screen manager the sizes are 0: the scaled mode collapses to an empty rectangle,
    // while the pixel-correct one keeps its offsets and text size.
    const float W = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float H = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    Vector3f p, s;
    PlacementOf(*this, p, s);
    float x, y0, width, k;
    if (!m_PixelCorrect)
    {
        const float pixelScale = font->GetState().m_PixelScale;
        const float sx = s.x * pixelScale * 0.05f, sy = s.y * pixelScale * -0.05f;
        x = (p.x + o.x * sx) * W;
        y0 = (p.y - o.y * sy) * H;
        width = w * sx * W;
        k = h * sy * H;
    }
    else
    {
        x = o.x + std::floor(W * p.x + m_PixelOffset.x + 0.5f);
        y0 = o.y + std::floor(H * p.y + m_PixelOffset.y + 0.5f);
        width = w;
        // k is a signed height measured from y0, negative because the block hangs down from its
        // top edge while screen y grows upwards.
        k = -h;
    }
    GUIRect r;
    r.x = x;
    // Turns the signed height into a lower edge and a positive height: y0 of 300 with k of -40
    // gives y 260 and height 40. A negative vertical scale makes k positive, and y0 is then
    // already the lower edge.
    r.y = k < 0 ? y0 + k : y0;
    r.width = width;
    r.height = std::fabs(k);
    return r;
}

void GUIText::RegisterClass()
{
    RegisterObjectClass<GUIText, GUIElement>("GUIText", "TextRenderingPrivate", 132, false, false);
}
} // namespace TextRenderingPrivate

void RegisterGUITextClass()
{
    TextRenderingPrivate::GUIText::RegisterClass();
}
