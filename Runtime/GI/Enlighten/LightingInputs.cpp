/*
 * Reduces environment, material and light settings to 128-bit hashes that show when an input has
 * changed, and converts the faces of an environment cube to linear floats. The hashes are chains:
 * HashBytesInto takes the hash so far as its seed, so the order and byte width of the fields are
 * part of the result. Adding, reordering or resizing a field therefore changes the hashes of
 * unchanged inputs.
 */
#include "Runtime/GI/Enlighten/LightingInputs.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/Hash.h"

float GammaToLinearGI(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

// The inverse of GammaToLinearGI for values from 0 up: 0.5 gives about 0.735. Negative input
// becomes 0, so it does not survive a round trip.
float LinearToGammaGI(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

// Reduces a value to thousandths so that most smaller jitter does not reach a hash. The scaled
// value must fit 32 bits, which limits the input to about two million either way.
int32_t QuantizeGI(float x)
{
    float scaled = x * 1000.0f;
    float rounded = scaled + 0.5f;
    // The cast truncates toward zero after the half is added: 0.7071 gives 707 and -1 gives -999.
    return static_cast<int32_t>(rounded);
}

void HashBytesInto(Hash128& hash, const void* bytes, size_t length)
{
    static const uint8_t kNothing = 0;
    // Empty input may come with a null pointer, for example from an empty vector, so a valid
    // address is put in its place.
    if (length == 0)
        bytes = &kNothing;
    uint64_t first = hash.First();
    uint64_t second = hash.Second();
    ComputeHash128(bytes, length, &first, &second);
    std::memcpy(hash.bytes, &first, 8);
    std::memcpy(hash.bytes + 8, &second, 8);
}

namespace
{
void HashLinearColorInto(Hash128& hash, const ColorRGBAf& c)
{
    // Alpha is not a color channel and goes in unconverted.
    const float linear[4] = {GammaToLinearGI(c.r), GammaToLinearGI(c.g), GammaToLinearGI(c.b), c.a};
    HashBytesInto(hash, linear, sizeof(linear));
}

void HashTextInto(Hash128& hash, const std::string& text)
{
    HashBytesInto(hash, text.data(), text.size());
}
} // namespace

Hash128 ComputeEnvironmentHash(const EnvironmentHashInputs& inputs)
{
    Hash128 hash;
    // The ambient intensity counts only in the skybox case. Mode 0 without a skybox ends in the
    // last branch, together with the modes above 1.
    if (inputs.ambientMode == 0 && inputs.hasSkybox)
    {
        hash = inputs.skyboxHash;
        HashValueInto(hash, inputs.ambientIntensity);
    }
    else if (inputs.ambientMode == 1)
    {
        HashLinearColorInto(hash, inputs.skyColor);
        HashLinearColorInto(hash, inputs.equatorColor);
        HashLinearColorInto(hash, inputs.groundColor);
    }
    else if (inputs.skyColor.r != 0 || inputs.skyColor.g != 0 || inputs.skyColor.b != 0)
    {
        HashLinearColorInto(hash, inputs.skyColor);
    }
    // The mode is mixed in for all cases, so the same sky color under two modes gives two hashes.
    // Raising the version constant changes every environment hash.
    HashValueInto(hash, inputs.ambientMode);
    HashValueInto(hash, kEnvironmentHashVersion);
    return hash;
}

Hash128 ComputeSkyboxEnvironmentHash(const Hash128& materialHash, float sunX, float sunY, float sunZ)
{
    // Quantizing lets the sun turn by a tiny angle without a new hash in most cases; (0, 0, -1)
    // becomes (0, 0, -999).
    const int32_t direction[3] = {QuantizeGI(sunX), QuantizeGI(sunY), QuantizeGI(sunZ)};
    Hash128 directionHash;
    HashBytesInto(directionHash, direction, sizeof(direction));
    Hash128 hash = materialHash;
    HashBytesInto(hash, directionHash.bytes, 16);
    return hash;
}

Hash128 ComputeMaterialHash(const MaterialHashInputs& material)
{
    std::vector<Hash128> entries;
    entries.reserve(material.texEnvs.size() + material.floats.size() + material.colors.size());
    for (const MaterialHashInputs::TexEnv& e : material.texEnvs)
    {
        // Every property starts from a fresh hash instead of continuing the last one, so that the
        // entries can be sorted afterwards.
        Hash128 h;
        HashTextInto(h, e.name);
        HashBytesInto(h, e.scale, 8);
        HashBytesInto(h, e.offset, 8);
        entries.push_back(h);
    }
    for (const MaterialHashInputs::Float& e : material.floats)
    {
        Hash128 h;
        HashTextInto(h, e.name);
        HashValueInto(h, e.value);
        entries.push_back(h);
    }
    for (const MaterialHashInputs::Color& e : material.colors)
    {
        Hash128 h;
        HashTextInto(h, e.name);
        const float rgba[4] = {e.value.r, e.value.g, e.value.b, e.value.a};
        HashBytesInto(h, rgba, 16);
        entries.push_back(h);
    }
    // Sorting makes the result independent of the order in which the properties were listed.
    std::sort(entries.begin(), entries.end());
    Hash128 hash;
    // Reads the vector as one block of 16 bytes for each entry, so Hash128 must have exactly that
    // size. A material without properties passes length 0 here.
    HashBytesInto(hash, entries.data(), entries.size() * 16);
    HashValueInto(hash, material.lightmapFlags);
    HashTextInto(hash, material.shaderKeywords);
    return hash;
}

Hash128 ComputeLightHash(const LightHashInputs& light)
{
    Hash128 hash;
    HashValueInto(hash, light.type);
    float matrix[16];
    std::memcpy(matrix, light.lightToWorld, sizeof(matrix));
    // Elements 12 to 14 hold the position, which does not matter for a directional light;
    // resetting them lets such a light move without changing its hash.
    if (light.type == kGILightDirectional)
    {
        matrix[12] = 0;
        matrix[13] = 0;
        matrix[14] = 0;
        matrix[15] = 1;
    }
    int32_t quantized[16];
    for (int i = 0; i < 16; ++i)
        quantized[i] = QuantizeGI(matrix[i]);
    Hash128 matrixHash;
    HashBytesInto(matrixHash, quantized, sizeof(quantized));
    HashBytesInto(hash, matrixHash.bytes, 16);
    // Unlike the matrix, these values are not quantized, so even a very small change counts.
    HashValueInto(hash, light.range);
    HashValueInto(hash, light.spotAngle);
    const float rgba[4] = {light.color.r, light.color.g, light.color.b, light.color.a};
    HashBytesInto(hash, rgba, 16);
    HashValueInto(hash, light.intensity);
    HashValueInto(hash, light.bounceIntensity);
    HashValueInto(hash, light.shadowType);
    // These constant fields carry no input but are part of the chain; leaving them out would
    // change every light hash.
    const int32_t zero32 = 0;
    const int64_t zero64 = 0;
    HashValueInto(hash, zero32);
    HashValueInto(hash, zero32);
    HashValueInto(hash, zero64);
    return hash;
}

void ConvertEnvironmentFace(EnvironmentFaceBuffer& buffer, const EnvironmentFaceImage& image, int face,
                            bool gammaEncoded)
{
    // An unknown format, like a failed check below, leaves the buffer as it was, and the caller is
    // not told.
    if (image.format != kEnvironmentFaceARGB32 && image.format != kEnvironmentFaceARGBFloat)
        return;
    if (buffer.texels == nullptr || image.texels == nullptr || image.size != buffer.size || face < 0 || face > 5)
        return;
    const int32_t size = buffer.size;
    const float intensity = buffer.intensity;
    const float byteScale = intensity * (1.0f / 255.0f);
    // The faces lie one after another, four floats to a texel: with size 128, face 2 starts at
    // float 2 * 128 * 128 * 4 = 131072.
    float* out = buffer.texels + static_cast<size_t>(face) * size * size * 4;
    const uint8_t* row = static_cast<const uint8_t*>(image.texels);
    // The stride is in bytes and may be larger than the texels of a row need.
    for (int32_t y = 0; y < size; ++y, row += image.rowStride)
    {
        for (int32_t x = 0; x < size; ++x, out += 4)
        {
            float rgb[3];
            if (image.format == kEnvironmentFaceARGB32)
            {
                const uint8_t* t = row + static_cast<size_t>(x) * 4;
                // Alpha comes first in a source texel, hence the 1 + c. The intensity is applied
                // to the gamma value in both cases, so linear input is encoded first: 0.5 at
                // intensity 2 becomes 0.735, then 1.47, then about 2.34, not 1.
                for (int c = 0; c < 3; ++c)
                    rgb[c] = gammaEncoded ? GammaToLinearGI(t[1 + c] * byteScale)
                                          : GammaToLinearGI(intensity * LinearToGammaGI(t[1 + c] / 255.0f));
            }
            else
            {
                float t[4];
                // Copying instead of casting the pointer means the rows need no float alignment.
                std::memcpy(t, row + static_cast<size_t>(x) * 16, 16);
                for (int c = 0; c < 3; ++c)
                    rgb[c] = gammaEncoded ? GammaToLinearGI(intensity * t[1 + c])
                                          : GammaToLinearGI(intensity * LinearToGammaGI(t[1 + c]));
            }
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            out[3] = 1.0f;
        }
    }
}
