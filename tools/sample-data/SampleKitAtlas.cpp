/*
 * Draws a small sprite sheet from a per-texel function and emits it as a serialized texture with
 * its material, as a PNG, and as the stored fields of an atlas component. Both images take their
 * pixels from Texel, so they can't drift apart, but the rectangles in kSprites are separate data
 * and must be kept in step with it by hand. The fields find the material only through its local
 * id, so the same id has to go to AddSampleKitAtlasAssets and PutSampleKitAtlasFields.
 */
#include "tools/sample-data/SampleKitAtlas.h"

#include <cstring>
#include <png.h>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleBytes.h"
#include "tools/sample-data/UiShaders.h"

const char* const kSampleKitAtlasPngFile = "KitAtlas.png";
const uint8_t kSampleFrameBorder = 40;
const uint8_t kSampleFrameInside = 240;

namespace
{
using namespace sample_bytes;

const int kWidth = 32, kHeight = 24;
const int kFrameSize = 24, kFrameBorder = 8;

// One border value serves all four sides.
struct SpriteRect
{
    const char* name;
    int32_t x, y, width, height, border;
};
// y from the top, as the records store it.
const SpriteRect kSprites[] = {{"white", 26, 8, 4, 8, 0}, {"frame", 0, 0, kFrameSize, kFrameSize, kFrameBorder}};

// Columns from 24 on are white over the full height, which leaves the "white" sprite a margin of
// two texels on its left and right.
ColorRGBA32 Texel(int x, int y)
{
    if (x >= kFrameSize)
        return ColorRGBA32(255, 255, 255, 255);
    // With size 24 and border 8, columns and rows 0 to 7 and 16 to 23 are border, leaving an 8 × 8
    // inside.
    const bool border = x < kFrameBorder || x >= kFrameSize - kFrameBorder || y < kFrameBorder ||
                        y >= kFrameSize - kFrameBorder;
    const uint8_t v = border ? kSampleFrameBorder : kSampleFrameInside;
    return ColorRGBA32(v, v, v, 255);
}

// Writes the length, then the bytes without a terminator, then zeros up to a multiple of 4:
// "white" is followed by three. The padding counts from the start of `out`, so the buffer itself
// must begin at an aligned place in the record.
void PutText(dynamic_array<uint8_t>& out, const char* text)
{
    const size_t n = std::strlen(text);
    Put(out, uint32_t(n));
    for (size_t i = 0; i < n; ++i)
        out.push_back(uint8_t(text[i]));
    while (out.size() % 4 != 0)
        out.push_back(0);
}
} // namespace

bool WriteSampleKitAtlasPng(const std::string& path)
{
    std::vector<uint8_t> rgba(size_t(kWidth) * size_t(kHeight) * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const ColorRGBA32 c = Texel(x, y);
            uint8_t* p = &rgba[(size_t(y) * size_t(kWidth) + size_t(x)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    // libpng's simplified API expects a zeroed struct with the version set before the call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, top row first. A failed write comes back as
    // false.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// If the texture can't be set up, neither object is written.
void AddSampleKitAtlasAssets(SerializedFileWriter& w, int64_t textureLocalID, int64_t materialLocalID)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr || !texture->InitTexture(kWidth, kHeight, 4, 0, 1, 1, 0))
        return;
    texture->SetName("Kit Atlas");
    // Point-filtered: a native-size sprite shows its texels unblended.
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    std::vector<ColorRGBA32> pixels(size_t(kWidth) * size_t(kHeight));
    // Rows are copied without a flip, which works only because Texel gives the same for y and 23 -
    // y. A sprite that isn't symmetric top to bottom would need the flip the font texture uses.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[size_t(y) * size_t(kWidth) + size_t(x)] = Texel(x, y);
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    w.AddObject(textureLocalID, *texture);

    Material* material =
        static_cast<Material*>(Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->SetName("Kit Atlas");
    // The toolkit's alpha-blend shader: a widget whose material has no
    // shader draws nothing.
    Shader* shader =
        static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The new Shader object merely lends its instance id, which is mapped to the shader in the
    // other file. This comes before the material is added, so that its shader reference can be
    // resolved when it's written.
    w.MapReference(shader->GetInstanceID(), w.AddExternal("globalgamemanagers"), kUiShaderFirstLocalID);
    material->SetShader(shader);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex").index].m_Texture.instanceID =
        texture->GetInstanceID();
    w.AddObject(materialLocalID, *material);
}

// The fields carry no names or tags, so their order and widths are the format.
void PutSampleKitAtlasFields(dynamic_array<uint8_t>& out, int64_t materialLocalID)
{
    PutReference(out, 0, materialLocalID); // material
    // mSprites: the list's buffer, then its size.
    const uint32_t count = uint32_t(sizeof kSprites / sizeof kSprites[0]);
    // The count is written here and again after the records, since the buffer has no spare
    // capacity beyond the list's size.
    Put(out, count);
    for (const SpriteRect& s : kSprites)
    {
        PutText(out, s.name);
        for (int32_t v : {s.x, s.y, s.width, s.height})
            Put(out, uint32_t(v));
        for (int i = 0; i < 4; ++i)
            Put(out, uint32_t(s.border)); // left, right, top, bottom
        for (int i = 0; i < 4; ++i)
            Put(out, 0u); // no padding
    }
    Put(out, count);
    PutFloat(out, 1.0f);  // mPixelSize
    PutReference(out, 0, 0); // mReplacement
    Put(out, 0u);         // mCoordinates: pixels
    Put(out, 0u);         // sprites (older rectangles): an empty buffer
    Put(out, 0u);         //   and size
    Put(out, 0xffffffffu); // mPMA: not yet known
}
