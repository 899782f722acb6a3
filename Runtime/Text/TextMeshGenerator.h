#pragma once

// The process-wide cache of laid-out text meshes that TextMesh, GUIText and
// the immediate GUI draw from. An entry is keyed by its text, font and
// settings; asking again with the same key returns the same entry and mesh,
// so unchanged text is laid out once. Entries not asked for during more than
// 5 frames are destroyed by the frame hook's collection. The mesh stays in
// layout space (y down). Main thread only; users keep no entry across frames.

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

class Mesh;

namespace TextRendering
{
enum : int32_t
{
    kAnyAnchor = 9,        // a cached entry matches whatever its anchor and alignment
    kAutomaticAlignment = 3, // the anchor's column
    kUnusedFramesKept = 5,
};

struct TextMeshRequest
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    Font* font = nullptr; // null: the built-in font
    int32_t anchor = 0;
    int32_t alignment = 0;
    bool richText = true;
    bool pixelCorrect = false;
    uint8_t color[4] = {255, 255, 255, 255};
    int32_t size = 0;
    int32_t style = 0;
    float wrapWidth = 0;
    float tabSize = 4;
    float lineSpacing = 1;
    float pixelScale = 1;
};

class TextMeshGenerator
{
public:
    // The cached or new entry; null only when no font can serve the request.
    static TextMeshGenerator* Get(const TextMeshRequest& request);
    static void CollectUnused();
    static void Flush();
    static size_t GetEntryCount();
    // Layouts run since start-up, for tests and benchmarks.
    static uint64_t GetGenerationCount();

    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndexAtPosition(const Rectf& rect, Vector2f point) const;

    // The entry's mesh; null once something else destroyed it.
    Mesh* GetMesh() const;
    const Rectf& GetTextRect() const { return m_TextRect; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }
    const dynamic_array<TextCaret>& GetCursorPositions() const { return m_CursorPositions; }

    ~TextMeshGenerator();

private:
    TextMeshGenerator() = default;
    bool Matches(const TextMeshRequest& r, int32_t fontID) const;
    void Generate();
    void FillMesh(const TextLayout& layout, const dynamic_array<UIVertex>& vertices);

    // By instance id: a wholesale teardown of the objects may free the mesh
    // before the cache is flushed.
    int32_t m_MeshID = 0;
    int32_t m_Font = 0;
    Rectf m_TextRect;
    int32_t m_Anchor = 0;
    bool m_PixelCorrect = false;
    float m_WrapWidth = 0;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    bool m_RichText = true;
    int32_t m_FontSize = 0;
    float m_PixelScale = 1;
    int32_t m_FontStyle = 0;
    uint8_t m_Color[4] = {255, 255, 255, 255};
    dynamic_array<uint16_t> m_Text{kMemFont};
    dynamic_array<TextCaret> m_CursorPositions{kMemFont};
    int32_t m_LastUsedFrame = 0;
};
} // namespace TextRendering
