#pragma once

// The lighting that feeds the radiosity solver, reduced to 128-bit change
// hashes compared from frame to frame: the ambient environment, each
// realtime light, materials and the sets of systems a manager keeps. Field
// order and quantisation decide which states compare equal, so both are
// fixed here. Also the conversion of a captured environment cube face into
// the float texels the solver takes.
//
// The hashes work on the plain records below; the engine fills them from
// its render settings, lights and materials.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Hash128.h"

// Hashed last into every environment hash.
constexpr uint32_t kEnvironmentHashVersion = 0x0C02D526u;

float GammaToLinearGI(float v);
float LinearToGammaGI(float v);
// Truncates x × 1000 + 0.5 toward zero, in single precision.
int32_t QuantizeGI(float x);

// Feeds `length` bytes into `hash` (the seed pair), which becomes the result.
void HashBytesInto(Hash128& hash, const void* bytes, size_t length);
template <class T>
void HashValueInto(Hash128& hash, const T& value)
{
    HashBytesInto(hash, &value, sizeof(T));
}

struct EnvironmentHashInputs
{
    int32_t ambientMode = 0;
    ColorRGBAf skyColor{0, 0, 0, 1};
    ColorRGBAf equatorColor{0, 0, 0, 1};
    ColorRGBAf groundColor{0, 0, 0, 1};
    float ambientIntensity = 1.0f;
    // Mode 0 with an existing skybox material: its environment hash.
    bool hasSkybox = false;
    Hash128 skyboxHash;
};
Hash128 ComputeEnvironmentHash(const EnvironmentHashInputs& inputs);

// The skybox's material hash with the quantised sun direction hashed on
// top; (0, 0, -1) without a sun.
Hash128 ComputeSkyboxEnvironmentHash(const Hash128& materialHash, float sunX, float sunY, float sunZ);

struct MaterialHashInputs
{
    struct TexEnv
    {
        std::string name;
        float scale[2];
        float offset[2];
    };
    struct Float
    {
        std::string name;
        float value;
    };
    struct Color
    {
        std::string name;
        ColorRGBAf value;
    };
    std::vector<TexEnv> texEnvs;
    std::vector<Float> floats;
    std::vector<Color> colors;
    uint32_t lightmapFlags = 0;
    std::string shaderKeywords;
};
// Independent of the order of the properties; texture references are not
// hashed.
Hash128 ComputeMaterialHash(const MaterialHashInputs& material);

enum GILightType : int32_t
{
    kGILightSpot = 0,
    kGILightDirectional = 1,
    kGILightPoint = 2,
    kGILightArea = 3,
};

struct LightHashInputs
{
    int32_t type = kGILightPoint;
    float lightToWorld[16] = {}; // column-major
    float range = 10.0f;         // the effective range of an area light
    float spotAngle = 30.0f;
    ColorRGBAf color{1, 1, 1, 1};
    float intensity = 1.0f;
    float bounceIntensity = 1.0f;
    int32_t shadowType = 0;
};
// A directional light's position does not enter its hash.
Hash128 ComputeLightHash(const LightHashInputs& light);

// The kind a light is gathered by: 2 for an area light, else its
// lightmapping value; gathered when every bit of the kind is in the mask.
inline bool IsGILightSelected(int32_t type, int32_t lightmapping, int32_t mask)
{
    int32_t kind = type == kGILightArea ? 2 : lightmapping;
    return (kind & mask) == kind;
}

// Entries that are a Hash128 key or hold one as `key` (their first field), sorted by key on demand
// (duplicates dropped), with a combined hash of the keys that is worked out
// again only when the hash-changed mark is set. The owner clears the mark.
template <class Entry>
struct SortedIdSet
{
    std::vector<Entry> entries;
    bool needsSorting = false;
    bool hashChanged = true;
    Hash128 hash;

    void Add(const Entry& entry)
    {
        entries.push_back(entry);
        needsSorting = true;
        hashChanged = true;
    }
    void Sort()
    {
        if (!needsSorting)
            return;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); });
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return KeyOf(a) == KeyOf(b); }),
                      entries.end());
        needsSorting = false;
    }
    static const Hash128& KeyOf(const Entry& entry)
    {
        if constexpr (std::is_same_v<Entry, Hash128>)
            return entry;
        else
            return entry.key;
    }
};

template <class Entry>
Hash128 GetSortedIdSetHash(SortedIdSet<Entry>& set)
{
    if (!set.hashChanged)
        return set.hash;
    set.Sort();
    Hash128 hash;
    for (const Entry& entry : set.entries)
        HashBytesInto(hash, &SortedIdSet<Entry>::KeyOf(entry), 16);
    set.hash = hash;
    return hash;
}

// One face of a captured environment cube: format 5 (A, R, G, B bytes) or
// 6 (A, R, G, B floats), size × size texels, rows `rowStride` bytes apart.
struct EnvironmentFaceImage
{
    int32_t format = 0;
    int32_t size = 0;
    size_t rowStride = 0;
    const void* texels = nullptr;
};

// size × size × 6 texels of R, G, B, A floats, face after face.
struct EnvironmentFaceBuffer
{
    float* texels = nullptr;
    int32_t size = 0;
    float intensity = 1.0f;
};

constexpr int32_t kEnvironmentFaceARGB32 = 5;
constexpr int32_t kEnvironmentFaceARGBFloat = 6;

// Writes one face (alpha 1); other formats, a size other than the buffer's
// or a face outside 0 to 5 leave the buffer unchanged. `gammaEncoded`: the
// read-back holds gamma-encoded values.
void ConvertEnvironmentFace(EnvironmentFaceBuffer& buffer, const EnvironmentFaceImage& image, int face,
                            bool gammaEncoded);
