/*
 * Lays out a string and stores its vertices, character cursors and lines in the cache.
 * PopulateTextGenerator runs one trial layout and, with best fit, searches for the largest size
 * that fits; the layout of the last trial is the one converted. ComputeAnchorOffset supplies the
 * shift added to every position before y changes sign. The populated flag is cleared at the start
 * and set only after all results are written.
 */
#include "Runtime/Text/TextGeneratorCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace TextRendering
{
namespace
{
const float kNoLimit = 3.4028235e38f;

// Rounds down and caps at kMaxFontSize: size 15 at scale 1.5 gives 22.
int32_t ScaledSize(int32_t size, float scale)
{
    return std::min(SaturatingInt(std::floor(double(size) * scale)), int32_t(kMaxFontSize));
}
} // namespace

// Anchors 0 to 8 run row by row, three columns each; others add only the pivot part. Example:
// anchor 4, a 200 x 100 box, text 20 high at r.y 0 and pivot 0.5 give x 100 - 100 = 0 and y 40 -
// 50 = -10.
Vector2f ComputeAnchorOffset(float w, float h, const Rectf& r, int32_t anchor, float pivotX, float pivotY, bool round)
{
    float x = 0, y = 0;
    if (anchor >= 0 && anchor <= 8)
    {
        const int32_t column = anchor % 3, row = anchor / 3;
        x = column == 0 ? 0 : column == 1 ? w * 0.5f : w;
        y = row == 0 ? -r.y : row == 1 ? (h - r.height) * 0.5f - r.y : h - (r.y + r.height);
    }
    x -= pivotX * w;
    y -= (1 - pivotY) * h;
    if (round)
    {
        // Rounds halves upward for negative values too: -2.5 becomes -2.
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}

namespace
{
uint64_t g_PopulateCount = 0;
} // namespace

uint64_t GetTextGeneratorPopulateCount()
{
    return g_PopulateCount;
}

bool PopulateTextGenerator(TextGeneratorCache& cache, const TextGenerationRequest& q, uint32_t* errors)
{
    ++g_PopulateCount;
    uint32_t errorBits = 0;
    if (errors != nullptr)
        *errors = 0;
    cache.populated = false;
    cache.trialSizes.clear();
    if (q.font == nullptr)
    {
        if (errors != nullptr)
            *errors = kTextGenerationNoFont;
        return false;
    }
    Font* font = q.font;
    const int32_t alignment = q.anchor >= 0 && q.anchor <= 8 ? q.anchor % 3 : 0;
    const float widthLimit = q.extentsWidth * q.scaleFactor + 0.0001f;
    const float heightLimit = q.extentsHeight * q.scaleFactor + 0.0001f;
    // With both directions allowed to overflow there is no limit to fit into.
    const bool bestFit = q.bestFit && !(q.verticalOverflow == 1 && q.horizontalOverflow == 1);

    int32_t size = q.fontSize;
    if (size == 0 && font->IsDynamic())
        size = font->GetFontSize();
    int32_t F = ScaledSize(size, q.scaleFactor);
    int32_t lo = ScaledSize(q.minSize, q.scaleFactor);
    int32_t hi = ScaledSize(std::max(q.minSize, q.maxSize), q.scaleFactor);
    // Taking the smaller of lo and hi keeps the bounds in order, which std::clamp requires.
    if (bestFit)
        F = std::clamp(F, std::min(lo, hi), hi);
    int32_t G = F;

    // Sized from the string, but never past what a layout can use.
    const int64_t wanted = std::min<int64_t>(4 * int64_t(std::max(q.utf8Length, q.length)) + 4,
                                             4 * (int64_t(kMaxLayoutCharacters) + 1) + 4);

    std::unique_ptr<TextLayout> layout;
    bool fits = false;
    // F stays the nominal size in every trial; the size being tried enters only as the ratio, so F
    // 20 and G 15 give 0.75.
    auto trial = [&] {
        cache.trialSizes.push_back(G);
        if (int64_t(cache.vertices.size()) != wanted)
            cache.vertices.resize_initialized(size_t(wanted), UIVertex());
        TextLayoutSettings s;
        s.font = font;
        std::memcpy(s.color, q.color, 4);
        s.size = F;
        s.wrapWidth = q.horizontalOverflow == 1 ? kNoLimit : widthLimit;
        s.heightLimit = q.verticalOverflow == 1 ? kNoLimit : heightLimit;
        s.richText = q.richText;
        s.style = q.style;
        s.sizeTagScale = q.scaleFactor;
        s.lineSpacing = q.lineSpacing;
        s.pixelScale = 1;
        s.sizeRatio = F != 0 ? float(G) / float(F) : 1.0f;
        s.alignment = alignment;
        s.tabSize = 4;
        s.pixelRounding = true;
        s.generateOutOfBounds = q.generateOutOfBounds;
        s.alignByGeometry = q.alignByGeometry;
        layout.reset();
        layout = std::make_unique<TextLayout>(q.text, q.length, s, cache.vertices);
        layout->Prepare();
        errorBits = 0;
        fits = layout->Run(&errorBits);
    };
    trial();
    // A binary search. From 20 in the range 10 to 40, a fit leads to 30; if that fails, hi becomes
    // 29 and 25 is next. Rounding up matters: with lo 20 and hi 21, rounding down would try 20
    // forever. Each new G is laid out at once, so layout and fits belong to the final G.
    while (bestFit && lo < hi)
    {
        if (fits)
            lo = G;
        else
            hi = G - 1;
        G = (lo + hi + 1) / 2;
        trial();
    }

    cache.bestFitSize = G;
    const Rectf rect = layout->GetTextRect();
    cache.extentsWidth = q.horizontalOverflow == 1 && q.updateBounds ? rect.width : widthLimit;
    cache.extentsHeight = q.verticalOverflow == 1 && q.updateBounds ? rect.height : heightLimit;
    const Vector2f o =
        ComputeAnchorOffset(cache.extentsWidth, cache.extentsHeight, rect, q.anchor, q.pivotX, q.pivotY, true);

    const int32_t written = layout->GetVertexCount();
    // The trials size the buffer for the worst case; this cuts it to the vertices written.
    cache.vertices.resize_initialized(size_t(written));
    for (UIVertex& v : cache.vertices)
    {
        v.position[0] += o.x;
        v.position[1] = -(v.position[1] + o.y);
    }
    const size_t characters = layout->cursorPositions.size();
    cache.characters.resize_initialized(characters);
    for (size_t i = 0; i < characters; ++i)
    {
        UICharInfo& c = cache.characters[i];
        c.cursorPos[0] = layout->cursorPositions[i].x + o.x;
        c.cursorPos[1] = -(layout->cursorPositions[i].y + o.y);
        // There may be fewer widths than cursor positions; the surplus positions get width 0.
        c.charWidth = i < layout->characterWidths.size() ? layout->characterWidths[i] : 0;
    }
    cache.lines.resize_initialized(layout->lines.size());
    for (size_t i = 0; i < layout->lines.size(); ++i)
        cache.lines[i] = UILineInfo{layout->lines[i].startCharIdx, layout->lines[i].height,
                                    -(layout->lines[i].topY + o.y)};
    cache.vertexCount = written;
    cache.populated = true;
    if (errors != nullptr)
        *errors = errorBits;
    return true;
}
} // namespace TextRendering
