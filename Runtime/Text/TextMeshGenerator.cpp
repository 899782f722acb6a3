/*
 * Turns a text request into a laid-out mesh and keeps the result in a process-wide list, so that
 * equal requests share one entry. A lookup first normalises the request and then scans the list;
 * on a miss it fills a new entry, runs the layout and copies vertices, indices, bounds and carets
 * out of it. The offset and caret queries work from that stored result without another layout, and
 * place it in the caller's rectangle by the anchor. Entries leave the list by ageing past the
 * frame limit or by a flush of the whole list, and their meshes go with them.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Text/FontFaces.h"

namespace TextRendering
{
namespace
{
dynamic_array<TextMeshGenerator*>* g_Cache = nullptr;
uint64_t g_Generations = 0;

// 4 x 16383 + 4: the most a layout can use, whatever the text's length.
const size_t kMaxLayoutVertices = 4 * (size_t(kMaxLayoutCharacters) + 1) + 4;
// 65532 is 4 x 16383, so the cap does not split a character's four vertices, and the highest
// index, 65531, still fits in 16 bits.
const uint32_t kMaxMeshVertices = 65532;
// Under 2000 bytes of indices: 6 for each of up to 166 characters.
const size_t kStackTriangleIndices = 999;

dynamic_array<TextMeshGenerator*>& Cache()
{
    // Created on first use, and again after Flush, which leaves the pointer null.
    if (g_Cache == nullptr)
        g_Cache = new dynamic_array<TextMeshGenerator*>(kMemFont);
    return *g_Cache;
}

int32_t GeneratorFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Anchor 5 gives 5 % 3 = 2, the right column. kAnyAnchor (9) is outside the range, so an automatic
// alignment then stays 3.
int32_t ResolveAlignment(int32_t anchor, int32_t alignment)
{
    if (alignment == kAutomaticAlignment && anchor >= 0 && anchor <= 8)
        return anchor % 3;
    return alignment;
}
} // namespace

// The request is normalised before the search because the entries store normalised values;
// comparing the raw request would miss them and lay the same text out again.
TextMeshGenerator* TextMeshGenerator::Get(const TextMeshRequest& request)
{
    Font* font = request.font != nullptr ? request.font : GetBuiltinFont();
    if (font == nullptr)
        return nullptr;
    TextMeshRequest r = request;
    if (!font->IsDynamic())
    {
        // A font that is not dynamic has a single size and style, so requests differing only in
        // these must share one entry.
        r.size = 0;
        r.style = 0;
    }
    r.size = std::min(r.size, int32_t(kMaxFontSize));
    r.alignment = ResolveAlignment(r.anchor, r.alignment);
    if (r.length < 0 || r.text == nullptr)
        r.length = 0;

    const int32_t fontID = font->GetInstanceID();
    const int32_t frame = GeneratorFrame();
    for (TextMeshGenerator* entry : Cache())
        if (entry->Matches(r, fontID))
        {
            entry->m_LastUsedFrame = frame;
            return entry;
        }

    // Reached only on a miss, so unchanged text drawn every frame does not repeat the warning.
    if (!font->IsDynamic() && (request.size != 0 || request.style != 0))
        LogWarningF("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* entry = new TextMeshGenerator();
    entry->m_Font = fontID;
    // An entry needs a real anchor for GetTextOffset, so "any" is stored as 0, the rectangle's
    // upper left corner.
    entry->m_Anchor = r.anchor == kAnyAnchor ? 0 : r.anchor;
    entry->m_PixelCorrect = r.pixelCorrect;
    entry->m_WrapWidth = r.wrapWidth;
    entry->m_Alignment = r.alignment;
    entry->m_LineSpacing = r.lineSpacing;
    entry->m_TabSize = r.tabSize;
    entry->m_RichText = r.richText;
    entry->m_FontSize = r.size;
    entry->m_PixelScale = r.pixelScale;
    entry->m_FontStyle = r.style;
    std::memcpy(entry->m_Color, r.color, 4);
    // The characters are copied, so the caller's buffer need not outlive this call.
    if (r.length > 0)
        entry->m_Text.assign(r.text, r.text + r.length);
    entry->Generate();
    entry->m_LastUsedFrame = frame;
    Cache().push_back(entry);
    return entry;
}

// With kAnyAnchor both anchor and alignment are ignored, so the entry returned may have been laid
// out with another alignment. Floats are compared exactly: the slightest change of wrap width
// makes a new entry.
bool TextMeshGenerator::Matches(const TextMeshRequest& r, int32_t fontID) const
{
    // Cheap fields first, the text last.
    if (m_Font != fontID)
        return false;
    if (r.anchor != kAnyAnchor && (m_Anchor != r.anchor || m_Alignment != r.alignment))
        return false;
    if (m_WrapWidth != r.wrapWidth || m_LineSpacing != r.lineSpacing || m_TabSize != r.tabSize ||
        m_FontSize != r.size || m_PixelScale != r.pixelScale || m_FontStyle != r.style || m_RichText != r.richText ||
        m_PixelCorrect != r.pixelCorrect || std::memcmp(m_Color, r.color, 4) != 0)
        return false;
    if (m_Text.size() != size_t(r.length))
        return false;
    return r.length == 0 || std::memcmp(m_Text.data(), r.text, size_t(r.length) * 2) == 0;
}

void TextMeshGenerator::Generate()
{
    // Counted before the font check, so an attempt whose font is gone counts too. Such an entry
    // keeps an empty text rectangle and has no mesh.
    ++g_Generations;
    Font* font = PPtr<Font>(m_Font);
    if (font == nullptr)
        return;
    // Sized from the text but never past what a layout can use.
    const size_t wanted = std::min(4 * m_Text.size() + 4, kMaxLayoutVertices);
    // Four vertices per character and four spare: 10 characters give 44.
    dynamic_array<UIVertex> vertices(wanted, kMemTempAlloc);

    TextLayoutSettings settings;
    settings.font = font;
    std::memcpy(settings.color, m_Color, 4);
    settings.size = m_FontSize;
    settings.wrapWidth = m_WrapWidth;
    settings.richText = m_RichText;
    settings.style = m_FontStyle;
    settings.lineSpacing = m_LineSpacing;
    settings.pixelScale = m_PixelScale;
    settings.alignment = m_Alignment;
    settings.tabSize = SaturatingInt(m_TabSize);
    settings.pixelRounding = m_PixelCorrect;
    // The first material's triangles of a short text live on the stack; the
    // layout only grows the list, so a wrapped buffer is never freed by it.
    uint16_t stackIndices[kStackTriangleIndices];
    // Declared after the vertices and the stack buffer, so it is destroyed before both; its first
    // triangle list may wrap that buffer.
    TextLayout layout(m_Text.data(), int32_t(m_Text.size()), settings, vertices);
    layout.Prepare();
    // Known only after Prepare. 166 characters need 996 indices, 1992 bytes, and fit the 999 on
    // the stack; 167 need 2004 bytes and go to the heap.
    const size_t indexCount = 6 * size_t(std::max(layout.GetCharacterCount(), 0));
    if (indexCount * sizeof(uint16_t) < 2000)
    {
        layout.triangles[0] = dynamic_array<uint16_t>(stackIndices, kStackTriangleIndices, kMemTempAlloc);
        // The wrapped array must be emptied, or the layout would append behind 999 unset indices.
        layout.triangles[0].clear();
    }
    else
    {
        layout.triangles[0] = dynamic_array<uint16_t>(kMemTempAlloc);
        layout.triangles[0].reserve(indexCount);
    }
    layout.Run(nullptr);
    m_TextRect = layout.GetTextRect();
    // Needs m_TextRect from the line before, since the mesh bounds are computed from it.
    FillMesh(layout, vertices);
}

void TextMeshGenerator::FillMesh(const TextLayout& layout, const dynamic_array<UIVertex>& vertices)
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
    {
        mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (mesh == nullptr)
            return;
        if (mesh->GetInstanceID() == 0)
            Object::AssignInstanceID(mesh);
        // Only the id is kept, so it must be assigned by now; with an id of 0 GetMesh would never
        // find the mesh again.
        m_MeshID = mesh->GetInstanceID();
        mesh->Reset();
        mesh->AfterLoad(0);
        mesh->SetHideFlags(61);
    }
    else
        mesh->Clear(true);

    const uint32_t count = uint32_t(std::min<int64_t>(layout.GetVertexCount(), kMaxMeshVertices));
    dynamic_array<Vector3f> positions(count, kMemTempAlloc);
    dynamic_array<uint8_t> colors(size_t(count) * 4, kMemTempAlloc);
    dynamic_array<float> uvs(size_t(count) * 2, kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        const UIVertex& v = vertices[i];
        positions[i] = Vector3f(v.position[0], v.position[1], v.position[2]);
        std::memcpy(&colors[4 * i], v.color, 4);
        uvs[2 * i] = v.uv0[0];
        uvs[2 * i + 1] = v.uv0[1];
    }
    mesh->SetVertices(positions.data(), count);
    mesh->SetColors32(colors.data(), count);
    mesh->SetUv(0, uvs.data(), 2, count);
    // The sub-meshes must exist before the loop gives each its indices. A material without
    // triangles keeps an empty one.
    mesh->SetSubMeshCount(layout.GetMaterialCount(), false);
    for (int32_t m = 0; m < layout.GetMaterialCount() && m < kMaxTextMaterials; ++m)
    {
        const dynamic_array<uint16_t>& list = layout.triangles[m];
        if (!list.empty())
            mesh->SetIndicesFromUInt16(list.data(), uint32_t(list.size()), m, kMeshTopologyTriangles, false);
    }
    const Rectf& r = m_TextRect;
    // Centre and half extents: x = 2 and width = 10 give centre 7 and extent 5. The text is flat,
    // so the depth is 0.
    mesh->SetBounds(AABB(Vector3f((r.x + (r.x + r.width)) / 2, (r.y + (r.y + r.height)) / 2, 0),
                           Vector3f(r.width / 2, r.height / 2, 0)));
    // Copied because the layout ends with Generate while caret queries come later.
    m_CursorPositions.assign(layout.cursorPositions.begin(), layout.cursorPositions.end());
}

TextMeshGenerator::~TextMeshGenerator()
{
    // Looked up by id, so a mesh already destroyed elsewhere is not destroyed twice.
    if (Mesh* mesh = GetMesh())
        DestroySingleObject(mesh);
}

Mesh* TextMeshGenerator::GetMesh() const
{
    return m_MeshID != 0 ? static_cast<Mesh*>(PPtr<Object>::Dereference(m_MeshID)) : nullptr;
}

// Anchors count row by row from the upper left. Only the height of the text is subtracted here,
// not its width. For y = 10, height 100 and text height 20, middle is (10 + 110 - 20) / 2 = 50 and
// bottom is 110 - 20 = 90.
Vector2f TextMeshGenerator::GetTextOffset(const Rectf& r) const
{
    const float H = m_TextRect.height;
    const float middle = (r.y + (r.y + r.height) - H) * 0.5f;
    const float bottom = (r.y + r.height) - H;
    Vector2f o(0, 0);
    switch (m_Anchor)
    {
    case 0: o = Vector2f(r.x, r.y); break;
    case 1: o = Vector2f(r.x + r.width * 0.5f, r.y); break;
    case 2: o = Vector2f(r.x + r.width, r.y); break;
    case 3: o = Vector2f(r.x, middle); break;
    case 4: o = Vector2f(r.x + r.width * 0.5f, middle); break;
    case 5: o = Vector2f(r.x + r.width, middle); break;
    case 6: o = Vector2f(r.x, bottom); break;
    case 7: o = Vector2f((r.x + (r.x + r.width)) * 0.5f, bottom); break;
    case 8: o = Vector2f(r.x + r.width, bottom); break;
    default: break;
    }
    // Rounds halves upwards, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
    if (m_PixelCorrect)
        o = Vector2f(std::floor(o.x + 0.5f), std::floor(o.y + 0.5f));
    return o;
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    index = std::clamp(index, 0, int32_t(m_Text.size()));
    // From index 16383 on, 4 x 16383 + 4 = 65536 passes the 16-bit limit, so the last caret a
    // layout can hold is used.
    if (4 * int64_t(index) + 4 > 65535)
        index = kMaxLayoutCharacters;
    // The carets of a layout cut short end before the text does.
    if (m_CursorPositions.empty())
        return GetTextOffset(rect);
    index = std::min(index, int32_t(m_CursorPositions.size()) - 1);
    const Vector2f o = GetTextOffset(rect);
    return Vector2f(m_CursorPositions[size_t(index)].x + o.x, m_CursorPositions[size_t(index)].y + o.y);
}

// A binary search over the carets, which run in reading order: first by line, then by x within it.
// A point right of a line's end gives that line's last caret, and one above the text gives 0.
int32_t TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, Vector2f p) const
{
    if (m_CursorPositions.empty())
        return 0;
    const int32_t n = int32_t(m_CursorPositions.size()) - 1;
    const Vector2f o = GetTextOffset(rect);
    const float px = p.x - o.x, py = p.y - o.y;
    float L = 0;
    if (Font* font = PPtr<Font>(m_Font); font != nullptr)
    {
        L = font->GetLineSpacing();
        const int32_t size = std::min(m_FontSize, int32_t(kMaxFontSize));
        // A spacing of 20 at font size 16 becomes 40 when the entry asks for size 32. Size 0 means
        // the font's own size and is not scaled.
        if (size != 0 && font->GetFontSize() != 0)
            L = L * float(size) / float(font->GetFontSize());
        if (m_PixelCorrect)
            L = std::floor(L + 0.5f);
    }
    const dynamic_array<TextCaret>& c = m_CursorPositions;
    int32_t lo = 0, hi = n;
    for (;;)
    {
        const int32_t mid = (lo + hi) / 2;
        // The point lies at least a line below this caret, so the answer comes later.
        if (py - L >= c[mid].y)
        {
            lo = mid + 1;
            if (mid >= hi)
                break;
            continue;
        }
        if (c[mid].y <= py)
        {
            // At either end the caret is its own neighbour. A neighbour on another line is
            // replaced by a far x, so the caret also takes the space beyond its line's end.
            const TextCaret& next = c[mid == n ? n : mid + 1];
            const TextCaret& prev = c[mid == 0 ? 0 : mid - 1];
            const float nextX = next.y == c[mid].y ? next.x : 10000.0f;
            const float prevX = prev.y == c[mid].y ? prev.x : -10000.0f;
            // Boundaries lie halfway between carets. With carets at 0, 10 and 20, x = 14 is
            // between 5 and 15 and gives the middle one, while x = 16 moves on to the last.
            if ((c[mid].x + nextX) / 2 < px)
            {
                lo = mid + 1;
                if (mid >= hi)
                    break;
                continue;
            }
            if ((c[mid].x + prevX) / 2 <= px)
                return mid;
        }
        hi = mid - 1;
        if (lo >= mid)
            break;
    }
    // hi drops to -1 when the point lies before the first caret.
    return std::max(hi, 0);
}

void TextMeshGenerator::CollectUnused()
{
    if (g_Cache == nullptr)
        return;
    const int32_t frame = GeneratorFrame();
    dynamic_array<TextMeshGenerator*>& cache = *g_Cache;
    // Runs backwards so that erasing does not skip an entry. At frame 16 an entry last used at
    // frame 10 goes (6 > 5), one used at 11 stays.
    for (size_t i = cache.size(); i-- > 0;)
        if (frame - cache[i]->m_LastUsedFrame > kUnusedFramesKept)
        {
            delete cache[i];
            cache.erase(cache.begin() + i);
        }
}

void TextMeshGenerator::Flush()
{
    if (g_Cache == nullptr)
        return;
    dynamic_array<TextMeshGenerator*>& cache = *g_Cache;
    for (size_t i = cache.size(); i-- > 0;)
        delete cache[i];
    // Entry pointers handed out earlier are invalid from here on. The next Get starts a new list.
    delete g_Cache;
    g_Cache = nullptr;
}

size_t TextMeshGenerator::GetEntryCount()
{
    return g_Cache != nullptr ? g_Cache->size() : 0;
}

uint64_t TextMeshGenerator::GetGenerationCount()
{
    return g_Generations;
}
} // namespace TextRendering
