/*
 * Packs textures into one atlas and reports where each landed as fractions of the atlas size.
 * PackTexturesForScript blanks unreadable inputs and calls PackTextures, which merges duplicates
 * and hands the distinct textures to PackTexturesIntoAtlas. That function fits sizes, chooses
 * between copying DXT blocks and blitting pixels, places rectangles through a binary tree of
 * AtlasPackingNode, and initialises and zeroes the atlas before copying. FinishAtlas runs last,
 * because it uploads what the copy step wrote. The block path depends on positions that are
 * multiples of 4, which the packer provides when its alignTo4 argument is set.
 */
#include "Runtime/GfxDevice/Atlas/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/PixelFormatLayout.h"

namespace
{
// Doubles from 1, so zero gives 1, and stops at 2^30, which still fits an int.
int NextPowerOfTwoAtLeast(int64_t value)
{
    int64_t p = 1;
    while (p < value && p < (int64_t(1) << 30))
        p <<= 1;
    return int(p);
}

int64_t IntegerSquareRoot(int64_t value)
{
    // The conversion to double and the root can round either way for large values; the two loops
    // move r until r * r <= value < (r + 1) * (r + 1).
    int64_t r = int64_t(std::sqrt(double(value)));
    while (r * r > value)
        --r;
    while ((r + 1) * (r + 1) <= value)
        ++r;
    return r;
}

// A side above the maximum becomes the first half that no longer is.
int FitSide(int side, int maximum, bool& scaled)
{
    if (side <= maximum || side <= 4)
        return side;
    // Tells the caller that this texture must be resized, which rules out copying its blocks
    // unchanged.
    scaled = true;
    int s = side;
    int half = s / 2;
    // A side of 3000 with maximum 1024 goes through half = 1500 to 750. A side of 9 with maximum 8
    // gives 4.
    while (maximum < half && s > 9)
    {
        s = half;
        half = s / 2;
    }
    return half;
}

// One texture on its way through the packer. The width and height are the size it takes in the
// atlas, which may be smaller than the texture after FitSide or the shrinking in the packing loop.
struct PlacedTexture
{
    Texture2D* texture;
    // Position in the caller's arrays, kept because the list is sorted by area before packing.
    int outIndex;
    int width, height;
    float x = 0, y = 0;
};

// DXT1/DXT5 into RGBA32 rows of destWidth pixels; the texture module's
// decompression fall-back does not cover these formats.
void ExpandColor565(uint32_t c, uint8_t out[4])
{
    // The top bits of each channel are repeated in the low bits so that the full range is reached:
    // 31 becomes 255 and 16 becomes 132.
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

void DecodeColorBlock(const uint8_t* block, bool fourColorsOnly, uint8_t colors[4][4])
{
    // The endpoints are little-endian, and their order selects the mode. With c0 > c1, channel
    // values 255 and 0 give the in-between colours 170 and 85; otherwise the third colour is the
    // mean, 127, and the fourth is transparent black. DXT5 colour blocks use the four-colour mode
    // whatever the order.
    const uint32_t c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    ExpandColor565(c0, colors[0]);
    ExpandColor565(c1, colors[1]);
    for (int ch = 0; ch < 3; ++ch)
    {
        const int a = colors[0][ch], b = colors[1][ch];
        if (c0 > c1 || fourColorsOnly)
        {
            colors[2][ch] = uint8_t((2 * a + b) / 3);
            colors[3][ch] = uint8_t((a + 2 * b) / 3);
        }
        else
        {
            colors[2][ch] = uint8_t((a + b) / 2);
            colors[3][ch] = 0;
        }
    }
    colors[2][3] = 255;
    colors[3][3] = (c0 > c1 || fourColorsOnly) ? 255 : 0;
}

bool DecodeDXT(int format, int width, int height, const uint8_t* source, int destWidth, uint8_t* destination)
{
    // Returns before writing anything, so the caller can try another decoder on the same buffer.
    if (format != kTexFormatDXT1 && format != kTexFormatDXT5_12)
        return false;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    // Partial blocks count as whole ones: a width of 5 takes two blocks.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = source + (size_t(by) * blocksX + bx) * blockBytes;
            uint8_t alphas[8] = {255, 255, 255, 255, 255, 255, 255, 255};
            uint64_t alphaBits = 0;
            if (format == kTexFormatDXT5_12)
            {
                // With a0 > a1 six values lie between the endpoints: 200 and 60 give (6 * 200 +
                // 60) / 7 = 180 first. Otherwise there are four, 60 and 200 giving (4 * 60 + 200)
                // / 5 = 88 first, and the last two entries are fixed at 0 and 255.
                const int a0 = block[0], a1 = block[1];
                alphas[0] = uint8_t(a0);
                alphas[1] = uint8_t(a1);
                if (a0 > a1)
                    for (int i = 1; i <= 6; ++i)
                        alphas[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
                else
                {
                    for (int i = 1; i <= 4; ++i)
                        alphas[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
                    alphas[6] = 0;
                    alphas[7] = 255;
                }
                // Six bytes, lowest first, form 48 bits: a 3-bit alpha index for each of the 16
                // pixels.
                for (int i = 0; i < 6; ++i)
                    alphaBits |= uint64_t(block[2 + i]) << (8 * i);
                // The colour half of a DXT5 block follows its 8 alpha bytes and has the layout of
                // a DXT1 block.
                block += 8;
            }
            uint8_t colors[4][4];
            DecodeColorBlock(block, format == kTexFormatDXT5_12, colors);
            const uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | (uint32_t(block[7]) << 24);
            for (int py = 0; py < 4; ++py)
            {
                // Pixels of an edge block beyond the image are skipped, because the destination
                // need not have room for them.
                const int y = by * 4 + py;
                if (y >= height)
                    break;
                for (int px = 0; px < 4; ++px)
                {
                    const int x = bx * 4 + px;
                    if (x >= width)
                        break;
                    const int p = py * 4 + px;
                    uint8_t* out = destination + (size_t(y) * destWidth + x) * 4;
                    // The colour copy writes all four bytes, so the DXT5 alpha has to be stored
                    // after it.
                    std::memcpy(out, colors[(indices >> (2 * p)) & 3], 4);
                    if (format == kTexFormatDXT5_12)
                        out[3] = alphas[(alphaBits >> (3 * p)) & 7];
                }
            }
        }
    }
    return true;
}

void LogUnreadable(Texture2D* texture)
{
    // clang-format off
    LogFormatted(kLogError, texture->GetInstanceID(), "Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled in the texture importer advanced settings\n", texture->GetName());
    // clang-format on
}

int LevelSide(int side, int level)
{
    // Mip sides halve down to 1: a side of 5 is 2 at level 1, and 5 >> 3 = 0 becomes 1.
    return std::max(side >> level, 1);
}

// Copies the blocks of one level of a DXT texture to block (bx, by) of an
// atlas level, widening DXT1 blocks when the atlas holds DXT5.
void CopyLevelBlocks(const uint8_t* source, int sourceFormat, int sourceWidth, int sourceHeight, uint8_t* atlasLevel,
                     int atlasFormat, int atlasWidth, int atlasHeight, int bx, int by)
{
    const int sourceBlocksX = (sourceWidth + 3) / 4, sourceBlocksY = (sourceHeight + 3) / 4;
    const int atlasBlocksX = (atlasWidth + 3) / 4, atlasBlocksY = (atlasHeight + 3) / 4;
    // Counted in blocks and cut at the right and bottom of the atlas level, so a source that
    // reaches past it loses its outer blocks. Where nothing remains the copy is skipped.
    const int blocksX = std::min(sourceBlocksX, atlasBlocksX - bx);
    const int blocksY = std::min(sourceBlocksY, atlasBlocksY - by);
    if (blocksX <= 0 || blocksY <= 0)
        return;
    const int sourceBlockBytes = sourceFormat == kTexFormatDXT1 ? 8 : 16;
    const int atlasBlockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    const size_t sourceStride = size_t(sourceBlocksX) * sourceBlockBytes;
    const size_t atlasStride = size_t(atlasBlocksX) * atlasBlockBytes;
    for (int row = 0; row < blocksY; ++row)
    {
        const uint8_t* s = source + sourceStride * row;
        uint8_t* d = atlasLevel + atlasStride * (by + row) + size_t(bx) * atlasBlockBytes;
        // Sizes differ when a DXT1 source goes into a DXT5 atlas. The opposite case does not
        // arise, since a DXT1 atlas is chosen only when all inputs are DXT1.
        if (sourceBlockBytes == atlasBlockBytes)
            std::memcpy(d, s, size_t(blocksX) * atlasBlockBytes);
        else
            ExpandBC1ToBC3Blocks(s, blocksX * 4, 4, d, blocksX * 4);
    }
}

void CopyCompressed(Texture2D* atlas, const std::vector<PlacedTexture>& placed)
{
    const int atlasFormat = atlas->GetTextureFormat();
    const int atlasWidth = atlas->GetDataWidth(), atlasHeight = atlas->GetDataHeight();
    const int atlasMips = std::max(atlas->CountMipmaps(), 1);
    uint8_t* atlasData = atlas->GetTextureData()->GetData();
    for (const PlacedTexture& p : placed)
    {
        SharedTextureData* data = p.texture->GetTextureData();
        // The texture's area keeps the zero fill, and the rectangle already reported for it stays
        // in the result.
        if (data == nullptr || data->GetData() == nullptr)
        {
            LogUnreadable(p.texture);
            continue;
        }
        const int format = data->GetFormat();
        const int texWidth = data->GetWidth(), texHeight = data->GetHeight();
        // A level is copied only if both the texture and the atlas have it.
        const int levels = std::min(std::max(p.texture->CountMipmaps(), 1), atlasMips);
        int x = int(p.x), y = int(p.y), w = p.width, h = p.height;
        for (int level = 0; level < levels; ++level)
        {
            const uint8_t* source = data->GetData() + MipChainOffset(texWidth, texHeight, format, level);
            uint8_t* destination = atlasData + MipChainOffset(atlasWidth, atlasHeight, atlasFormat, level);
            CopyLevelBlocks(source, format, LevelSide(texWidth, level), LevelSide(texHeight, level), destination,
                            atlasFormat, LevelSide(atlasWidth, level), LevelSide(atlasHeight, level), x / 4, y / 4);
            // The next level would be smaller than a block, so its pixels could not be kept apart
            // from a neighbour's by copying blocks.
            if (w < 8 || h < 8)
                break;
            x /= 2;
            y /= 2;
            w = std::max(w / 2, 4);
            h = std::max(h / 2, 4);
            // Blocks can start only at multiples of 4. A 16 by 16 texture at x = 8 is copied to
            // block 2 at level 0 and to block 1 at level 1; then x becomes 2 and the loop ends.
            // Deeper levels keep the zero fill.
            if (x % 4 != 0 || y % 4 != 0)
                break;
        }
    }
}

void CopyUncompressed(Texture2D* atlas, const std::vector<PlacedTexture>& placed, int padding)
{
    const int atlasMips = std::max(atlas->CountMipmaps(), 1);
    for (const PlacedTexture& p : placed)
    {
        SharedTextureData* data = p.texture->GetTextureData();
        if (data == nullptr || data->GetData() == nullptr)
        {
            LogUnreadable(p.texture);
            continue;
        }
        const int format = data->GetFormat();
        const int texWidth = data->GetWidth(), texHeight = data->GetHeight();
        const int levels = std::min(std::max(p.texture->CountMipmaps(), 1), atlasMips);
        int x = int(p.x), y = int(p.y), w = p.width, h = p.height;
        for (int level = 0; level < levels; ++level)
        {
            const int levelWidth = LevelSide(texWidth, level), levelHeight = LevelSide(texHeight, level);
            // The target is at least one pixel and no larger than the source level, so small mips
            // still write something and a texture is not enlarged.
            const int targetWidth = std::min(std::max(w - padding, 1), levelWidth);
            const int targetHeight = std::min(std::max(h - padding, 1), levelHeight);
            ImageReference atlasLevel = atlas->GetImageReference(0, level);
            ImageReference target = atlasLevel.ClipRect(x, y, targetWidth, targetHeight);
            // Mode 0 is used for equal sizes, mode 2 as soon as one side differs.
            const int mode = (targetWidth == levelWidth && targetHeight == levelHeight) ? 0 : 2;
            // Compressed sources get an empty reference, which sends them to the decoding branch
            // below.
            ImageReference source =
                IsCompressedTextureFormat(format) ? ImageReference() : p.texture->GetImageReference(0, level);
            if (source.HasData())
                target.BlitImage(source, mode);
            else
            {
                // Decoded through a temporary RGBA image of the level.
                const int block = std::max(GetDecompressionBlockSize(format), 1);
                // Rounded up to whole blocks, giving the decoder room for complete edge blocks: a
                // width of 10 with 4-pixel blocks makes 12. The decoded image keeps the true size
                // and uses the padded width as its row pitch.
                const int paddedWidth = (levelWidth + block - 1) / block * block;
                const int paddedHeight = (levelHeight + block - 1) / block * block;
                std::vector<uint8_t> pixels(size_t(paddedWidth) * paddedHeight * 4);
                const uint8_t* levelData = data->GetData() + MipChainOffset(texWidth, texHeight, format, level);
                // DecodeDXT goes first and refuses other formats, which then reach
                // DecompressNativeTextureFormat. If both refuse, this level of the target is left
                // as it was.
                if (DecodeDXT(format, levelWidth, levelHeight, levelData, paddedWidth, pixels.data()) ||
                    DecompressNativeTextureFormat(format, levelWidth, levelHeight, levelData, paddedWidth, paddedHeight,
                                                  pixels.data()))
                {
                    ImageReference decoded(levelWidth, levelHeight, paddedWidth * 4, kTexFormatRGBA32, pixels.data());
                    target.BlitImage(decoded, mode);
                }
            }
            x /= 2;
            y /= 2;
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
    }
}
} // namespace

// A node owns its two children, so destroying the root frees the whole tree.
AtlasPackingNode::~AtlasPackingNode()
{
    delete first;
    delete second;
}

// Finds room for a w by h rectangle and returns the leaf that holds it, or null when there is
// none. An inner node passes the request to its first child, then to its second; a free leaf that
// is too large is split until a tight one remains. The returned leaf belongs to the tree and can
// be larger than the rectangle, so the caller takes only its position.
AtlasPackingNode* InsertPackingNode(AtlasPackingNode* node, float w, float h, bool alignTo4, bool scaleToFit,
                                    float paddingX, float paddingY)
{
    if (node->first != nullptr)
    {
        if (AtlasPackingNode* placed = InsertPackingNode(node->first, w, h, alignTo4, scaleToFit, paddingX, paddingY))
            return placed;
        return InsertPackingNode(node->second, w, h, alignTo4, scaleToFit, paddingX, paddingY);
    }
    if (node->used)
        return nullptr;

    // Padding is dropped on a side flagged as the outer right or top edge. The packing loop in
    // PackTexturesIntoAtlas builds its root with no edge flags, so there the padding applies
    // throughout.
    float padX = (node->edges & AtlasPackingNode::kEdgeRight) ? 0.0f : paddingX;
    float padY = (node->edges & AtlasPackingNode::kEdgeTop) ? 0.0f : paddingY;
    if (scaleToFit)
    {
        // One factor serves both axes, which keeps the proportions; the smaller of the two wins.
        float scale = 1.0f;
        if ((node->edges & (AtlasPackingNode::kEdgeLeft | AtlasPackingNode::kEdgeRight)) && w > node->width - padX &&
            w > 0)
            scale = std::min(scale, (node->width - padX) / w);
        if ((node->edges & (AtlasPackingNode::kEdgeBottom | AtlasPackingNode::kEdgeTop)) && h > node->height - padY &&
            h > 0)
            scale = std::min(scale, (node->height - padY) / h);
        w *= scale;
        h *= scale;
    }
    // Half a pixel of overshoot is accepted.
    if (w > node->width - padX + 0.5f || h > node->height - padY + 0.5f)
        return nullptr;

    const float leftX = node->width - w, leftY = node->height - h;
    // Splitting leaves one padding beside the rectangle, so up to twice the padding counts as
    // tight. The small constant absorbs float error when the padding is zero.
    const bool tight = leftX <= std::max(2.0f * padX, 0.00001f) && leftY <= std::max(2.0f * padY, 0.00001f);
    if (tight || (alignTo4 && leftX < 4.0f && leftY < 4.0f))
    {
        node->used = true;
        return node;
    }

    const uint32_t horizontal = AtlasPackingNode::kEdgeLeft | AtlasPackingNode::kEdgeRight;
    const uint32_t vertical = AtlasPackingNode::kEdgeBottom | AtlasPackingNode::kEdgeTop;
    // The cut goes across the axis with more spare room. For 100 by 50 with padding 2 in a 256 by
    // 256 node, the first cut is at height 52 and the next at width 102; the 102 by 52 leaf is
    // taken, leaving 256 by 204 and 154 by 52 free.
    if (leftX > leftY)
    {
        float split = w + padX;
        // Rounding the cut up, 66 to 68 for instance, makes the second child start on a block
        // boundary.
        if (alignTo4)
            split = std::ceil(split / 4.0f) * 4.0f;
        // Children keep the flags of the axis that is not cut; of the cut axis, each inherits only
        // the outer side it still touches.
        const uint32_t keep = node->edges & vertical;
        node->first = new AtlasPackingNode(node->x, node->y, split, node->height,
                                           keep | (node->edges & AtlasPackingNode::kEdgeLeft));
        node->second = new AtlasPackingNode(node->x + split, node->y, node->width - split, node->height,
                                            keep | (node->edges & AtlasPackingNode::kEdgeRight));
    }
    else
    {
        float split = h + padY;
        if (alignTo4)
            split = std::ceil(split / 4.0f) * 4.0f;
        const uint32_t keep = node->edges & horizontal;
        node->first = new AtlasPackingNode(node->x, node->y, node->width, split,
                                           keep | (node->edges & AtlasPackingNode::kEdgeBottom));
        node->second = new AtlasPackingNode(node->x, node->y + split, node->width, node->height - split,
                                            keep | (node->edges & AtlasPackingNode::kEdgeTop));
    }
    return InsertPackingNode(node->first, w, h, alignTo4, scaleToFit, paddingX, paddingY);
}

// Sizes the atlas, places the textures, writes their rectangles and copies the pixels. The
// textures must be non-null. It returns false when shrinking does not make them fit or the atlas
// cannot be initialised; in the second case outRects has already been written.
bool PackTexturesIntoAtlas(Texture2D* atlas, int maximumSize, int count, Texture2D* const* textures,
                           AtlasRect* outRects, int padding, bool mipmaps)
{
    const int max = std::max(maximumSize, 8);
    std::vector<PlacedTexture> placed;
    placed.reserve(count);
    bool scaled = false;
    bool allDXT1 = true, allDXT = true, anyDXT5 = false, all16Bit = true, anyMips = false, anyPlain = false;
    for (int i = 0; i < count; ++i)
    {
        Texture2D* t = textures[i];
        PlacedTexture p{t, i, FitSide(t->GetDataWidth(), max, scaled), FitSide(t->GetDataHeight(), max, scaled)};
        placed.push_back(p);
        const int format = t->GetTextureFormat();
        allDXT1 = allDXT1 && format == kTexFormatDXT1;
        allDXT = allDXT && (format == kTexFormatDXT1 || format == kTexFormatDXT5_12);
        anyDXT5 = anyDXT5 || format == kTexFormatDXT5_12;
        all16Bit = all16Bit && (format == kTexFormatARGB4444 || format == kTexFormatRGBA4444);
        if (t->HasMipMap())
            anyMips = true;
        else
            anyPlain = true;
    }
    // 0 blits pixels, 1 copies blocks into a DXT1 atlas and 2 into a DXT5 atlas. Any resized
    // texture forces 0, since blocks can only be copied at their original size.
    int compressedKind = 0;
    if (!scaled && allDXT1)
        compressedKind = 1;
    else if (!scaled && allDXT && anyDXT5)
        compressedKind = 2;
    // The levels of a compressed atlas come from copying alone, so a texture without mipmaps would
    // leave gaps in the lower ones.
    if (anyMips && anyPlain)
        compressedKind = 0;

    // Large textures go first while big free areas remain. The stable sort keeps the input order
    // among equal areas, so the layout is repeatable.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedTexture& a, const PlacedTexture& b)
                     { return int64_t(a.width) * a.height > int64_t(b.width) * b.height; });

    int64_t totalArea = 0;
    for (const PlacedTexture& p : placed)
        totalArea += int64_t(p.width) * p.height;
    // A first guess from the area alone, without padding. Three 64 by 64 textures have 12288
    // pixels: the root 110 gives width 128, and 12288 / 128 = 96 gives height 128. The loop below
    // enlarges it if needed.
    int width = std::min(NextPowerOfTwoAtLeast(IntegerSquareRoot(totalArea)), max);
    int height = std::min(NextPowerOfTwoAtLeast(totalArea / std::max(width, 1)), max);

    const float pad = float(padding);
    int shrinkAttempts = 0;
    for (;;)
    {
        // Each attempt starts with an empty tree, and positions from a failed attempt are
        // overwritten.
        AtlasPackingNode root(0, 0, float(width), float(height), 0);
        bool allFit = true;
        for (PlacedTexture& p : placed)
        {
            AtlasPackingNode* node =
                InsertPackingNode(&root, float(p.width), float(p.height), compressedKind != 0, false, pad, pad);
            if (node == nullptr)
            {
                allFit = false;
                break;
            }
            p.x = node->x;
            p.y = node->y;
        }
        if (allFit)
            break;
        // Once both sides are at the limit the textures shrink instead, to three quarters per
        // round: 100, 75, 56. Those with a side of 4 or less stay as they are. After resizing,
        // blocks can no longer be copied, hence compressedKind = 0. The hundredth round gives up.
        if (width == max && height == max)
        {
            for (PlacedTexture& p : placed)
            {
                if (p.width > 4 && p.height > 4)
                {
                    p.width = p.width * 3 / 4;
                    p.height = p.height * 3 / 4;
                }
            }
            compressedKind = 0;
            if (++shrinkAttempts > 99)
                return false;
        }
        else if (width == max)
            height = std::min(height * 2, max);
        else if (height == max)
            width = std::min(width * 2, max);
        else if (width >= height)
            height = std::min(height * 2, max);
        else
            width = std::min(width * 2, max);
    }

    const float fw = float(width), fh = float(height);
    for (const PlacedTexture& p : placed)
    {
        AtlasRect& r = outRects[p.outIndex];
        r.x = p.x / fw;
        r.y = p.y / fh;
        // Taken as far edge minus near edge, both already divided: 64 pixels at x = 128 in a 256
        // atlas give 0.75 - 0.5 = 0.25.
        r.width = (p.x + float(p.width)) / fw - r.x;
        r.height = (p.y + float(p.height)) / fh - r.y;
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    int format = kTexFormatARGB32;
    if (compressedKind == 1)
        format = kTexFormatDXT1;
    else if (compressedKind == 2)
        format = kTexFormatDXT5_12;
    else if (all16Bit && caps.textureFormatSupport[kTexFormatARGB4444])
        format = kTexFormatARGB4444;
    else if (all16Bit && caps.textureFormatSupport[kTexFormatRGBA4444])
        format = kTexFormatRGBA4444;
    const bool withMips = mipmaps || anyMips;
    if (!atlas->InitTexture(width, height, format, withMips ? uint32_t(Texture2D::kMipmapMask) : 0u, 1, -1, 0))
    {
        LogFormatted(kLogError, atlas->GetInstanceID(), "Unable to init atlas texture");
        return false;
    }
    atlas->UnshareTextureData();
    SharedTextureData* atlasData = atlas->GetTextureData();
    if (atlasData == nullptr || atlasData->GetData() == nullptr)
    {
        LogFormatted(kLogError, atlas->GetInstanceID(), "Unable to init atlas texture");
        return false;
    }
    // Gaps, padding, unreadable textures and mip levels that are not copied keep these zeros, so
    // this has to precede the copying.
    std::memset(atlasData->GetData(), 0, atlasData->GetAllocatedSize());

    if (compressedKind != 0)
        CopyCompressed(atlas, placed);
    else
        CopyUncompressed(atlas, placed, padding);
    return true;
}

void FinishAtlas(Texture2D* atlas, bool makeNoLongerReadable)
{
    // A compressed atlas has no mip rebuild: its levels were copied block by
    // block, so it is only uploaded again.
    if (!IsCompressedTextureFormat(atlas->GetTextureFormat()))
    {
        atlas->Apply(true, makeNoLongerReadable);
        if (makeNoLongerReadable)
            atlas->SetIsReadable(false);
        return;
    }
    if (makeNoLongerReadable)
        atlas->SetIsReadable(false);
    atlas->UpdateImageData();
}

// Packs a list that may contain null and repeated textures. Repeats share one area of the atlas,
// and a null entry receives a default rectangle. With a null atlas or a negative count it returns
// false and leaves outRects untouched.
bool PackTextures(Texture2D* atlas, int maximumSize, int count, Texture2D* const* textures, AtlasRect* outRects,
                  int padding, bool apply, bool makeNoLongerReadable)
{
    if (atlas == nullptr || count < 0)
        return false;
    // The caller's limit cannot exceed what the device supports.
    maximumSize = std::min(maximumSize, int(GetGraphicsCaps().maxTextureSize));

    std::vector<Texture2D*> unique;
    std::vector<int> slotOf(count, -1);
    std::unordered_map<Texture2D*, int> seen;
    bool anyMips = false;
    for (int i = 0; i < count; ++i)
    {
        outRects[i] = AtlasRect();
        if (textures[i] == nullptr)
            continue;
        // Inputs A, null, B, A yield the unique list A, B and the slots 0, -1, 1, 0.
        auto it = seen.find(textures[i]);
        if (it == seen.end())
        {
            it = seen.emplace(textures[i], int(unique.size())).first;
            unique.push_back(textures[i]);
            anyMips = anyMips || textures[i]->HasMipMap();
        }
        slotOf[i] = it->second;
    }

    bool ok = true;
    if (!unique.empty())
    {
        // Results go to a separate array first, so after a failure the caller sees only default
        // rectangles.
        std::vector<AtlasRect> uniqueRects(unique.size());
        ok = PackTexturesIntoAtlas(atlas, maximumSize, int(unique.size()), unique.data(), uniqueRects.data(), padding,
                                   anyMips);
        if (ok)
        {
            for (int i = 0; i < count; ++i)
                if (slotOf[i] >= 0)
                    outRects[i] = uniqueRects[slotOf[i]];
        }
    }
    // Follows the apply flag alone, so it also runs when there was nothing to pack.
    if (apply)
        FinishAtlas(atlas, makeNoLongerReadable);
    return ok;
}

std::vector<AtlasRect> PackTexturesForScript(Texture2D* atlas, const std::vector<Texture2D*>& textures, int padding,
                                             int maximumSize, bool makeNoLongerReadable)
{
    // Works on a copy in which unreadable textures become null rather than being removed, so that
    // rectangle i still belongs to input i. On failure the result is an empty vector.
    std::vector<Texture2D*> usable(textures);
    for (Texture2D*& t : usable)
    {
        if (t != nullptr && !t->GetIsReadable())
        {
            LogFormatted(kLogError, t->GetInstanceID(), "Texture atlas needs textures to have Readable flag set!");
            t = nullptr;
        }
    }
    std::vector<AtlasRect> rects(usable.size());
    if (!PackTextures(atlas, maximumSize, int(usable.size()), usable.data(), rects.data(), padding, true,
                      makeNoLongerReadable))
        return {};
    return rects;
}
