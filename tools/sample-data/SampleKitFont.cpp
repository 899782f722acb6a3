/*
 * Rasterises a tiny bitmap font from character art into a one-row texture strip, and writes its
 * material and the font component's stored fields. Lit and the glyph records both place glyph k at
 * column k times the advance, so a glyph added to kGlyphs shows up in texture and records alike.
 * The fields refer to the material by local id, which must be the one given to
 * AddSampleKitFontAssets.
 */
#include "tools/sample-data/SampleKitFont.h"

#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleBytes.h"
#include "tools/sample-data/UiShaders.h"

const int32_t kSampleFontPixelSize = 4;

namespace
{
using namespace sample_bytes;

// Eleven glyphs at 6 columns each use 66 of the 128 columns; the strip has room for 21.
const int kWidth = 128, kHeight = 8;
// The advance is one more than the glyph width, which leaves a blank column between neighbours.
const int kCell = 8, kGlyphW = 5, kGlyphH = 7, kAdvance = 6;

// Each row string needs exactly kGlyphW characters, because Lit indexes it without checking its
// length.
struct GlyphArt
{
    char16_t code;
    const char* rows[kGlyphH]; // top row first
};
const GlyphArt kGlyphs[] = {
    {u'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {u'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {u'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {u'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
    // What the card's button writes on its click: "Clicked".
    {u'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {u'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {u'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {u'c', {".....", ".....", ".####", "#....", "#....", "#....", ".####"}},
    {u'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {u'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {u'd', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"}},
};
const int kGlyphCount = int(sizeof kGlyphs / sizeof kGlyphs[0]);

// y from the top, as the glyph records store it.
bool Lit(int x, int y)
{
    // Column 13 gives k = 2 and gx = 1, the second column of 'v'.
    const int k = x / kAdvance, gx = x % kAdvance;
    // Rejects columns past the last glyph before the table is indexed, as well as the gap column
    // (gx = 5) and the unused eighth row.
    if (k >= kGlyphCount || gx >= kGlyphW || y >= kGlyphH)
        return false;
    return kGlyphs[k].rows[y][gx] == '#';
}
} // namespace

void AddSampleKitFontAssets(SerializedFileWriter& w, int64_t textureLocalID, int64_t materialLocalID)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr || !texture->InitTexture(kWidth, kHeight, 4, 0, 1, 1, 0))
        return;
    texture->SetName("Kit Font");
    // Point-filtered: each texel becomes a sharp 4 × 4 block at pixel size 4.
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    std::vector<ColorRGBA32> pixels(size_t(kWidth) * size_t(kHeight));
    // Texture rows run bottom up while the art runs top down, so row 0 takes y = 7, the blank
    // line, and row 7 takes y = 0. The colour is white everywhere and the glyph's shape is in
    // alpha alone, so blending by alpha shows just the lit texels.
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
            pixels[size_t(row) * size_t(kWidth) + size_t(x)] =
                ColorRGBA32(255, 255, 255, Lit(x, kHeight - 1 - row) ? 255 : 0);
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    w.AddObject(textureLocalID, *texture);

    Material* material =
        static_cast<Material*>(Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->SetName("Kit Font");
    Shader* shader =
        static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Maps the placeholder to the same shader as the atlas material's, before the material that
    // refers to it is added.
    w.MapReference(shader->GetInstanceID(), w.AddExternal("globalgamemanagers"), kUiShaderFirstLocalID);
    material->SetShader(shader);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex").index].m_Texture.instanceID =
        texture->GetInstanceID();
    w.AddObject(materialLocalID, *material);
}

// The values are untagged, so the order of these calls is the stored layout.
void PutSampleKitFontFields(dynamic_array<uint8_t>& out, int64_t materialLocalID)
{
    PutReference(out, 0, materialLocalID); // mMat
    for (float v : {0.0f, 0.0f, 1.0f, 1.0f})
        PutFloat(out, v); // mUVRect: the whole texture
    Put(out, uint32_t(kCell)); // mSize
    Put(out, 0u);              // mBase
    Put(out, uint32_t(kWidth));
    Put(out, uint32_t(kHeight));
    // mGlyphs: the list's buffer, then its size.
    Put(out, uint32_t(kGlyphCount));
    // For 'a', k = 1, the record is 97, 6, 0, 5, 7, 0, 0, 6, 0. The y of 0 is the top of the
    // strip, which matches the flip made when the texture is filled.
    for (int k = 0; k < kGlyphCount; ++k)
        for (int32_t v : {int32_t(kGlyphs[k].code), k * kAdvance, 0, kGlyphW, kGlyphH, 0, 0, kAdvance, 0})
            Put(out, uint32_t(v)); // index, x, y, width, height, offsetX, offsetY, advance, channel
    // Equal to the buffer's length above, so no unused slots follow the list.
    Put(out, uint32_t(kGlyphCount));
    PutReference(out, 0, 0); // mAtlas
    PutReference(out, 0, 0); // mReplacement
    PutFloat(out, float(kSampleFontPixelSize));
    PutReference(out, 0, 0); // mDynamicFont
    Put(out, 16u);           // mDynamicFontSize
    Put(out, 0u);            // mDynamicFontStyle
    Put(out, 0xffffffffu);   // mPMA: not yet known
}
