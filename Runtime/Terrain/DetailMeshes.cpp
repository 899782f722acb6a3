// The run-time side of the detail database: the prototypes' cached meshes,
// their texture atlas, and one merged mesh per patch and render mode.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Atlas/TextureAtlas.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// clang-format off
const char kVertexLimitWarning[] = "The combined number of detail object vertices in one single patch is exceeding the limit (65k). Try decreasing detail density or detail resolution per patch.";
// clang-format on

const int kRuntimeHideFlags = 61;
const int kWrapClamp = 1;
const int kAtlasLargestSide = 2048;
// 16-bit indices address this many vertices.
const size_t kMaxPrototypeVertices = 65535;

// Looks the object up by id and checks its type before the downcast, so an id that finds nothing
// and an id of another type both come back as null.
template <class T> T* Resolve(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

// Turns a table entry from 1 to 64 into a rounding offset between 0 and 1: (entry - 0.5) / 64, so
// 1 gives about 0.008 and 64 about 0.992. The sizing and the building code add it to count times
// density before truncating. With a count of 1 at density 0.5, the 32 cells whose entry is 33 or
// more get an object and the other 32 of an 8 x 8 block get none. At density 1 the offset stays
// below one whole object, so the stored count comes out unchanged.
float Dither(int row, int column)
{
    return (float(DetailDatabase::kDitherTable[8 * (column & 7) + (row & 7)]) - 0.5f) * (1.0f / 64.0f);
}

// The mesh prototype's requirements: a renderer of one resolving material
// and a filter with a resolving mesh; its texture is the material's main one.
bool ReadPrototypeMesh(DetailPrototype& p, GameObject& go, Texture2D*& texture)
{
    Renderer* renderer = go.QueryComponent<Renderer>();
    MeshFilter* filter = go.QueryComponent<MeshFilter>();
    if (renderer == nullptr || renderer->GetMaterialCount() != 1 || filter == nullptr)
        return false;
    Material* material = Resolve<Material>(renderer->GetMaterial(0));
    Mesh* mesh = filter->GetSharedMesh();
    if (material == nullptr || mesh == nullptr)
        return false;
    const uint32_t n = mesh->GetVertexCount();
    // Triangles are cached as 16-bit indices, so a larger mesh could not be addressed.
    if (n == 0 || n > kMaxPrototypeVertices)
        return false;
    uint32_t stride = 0;
    const uint8_t* positions = mesh->GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride);
    if (positions == nullptr)
        return false;
    // Vertices are copied one at a time because they lie stride bytes apart in the source, while
    // the cached array is tightly packed.
    p.m_Vertices.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(&p.m_Vertices[i], positions + size_t(i) * stride, sizeof(Vector3f));

    // White leaves the prototype's healthy and dry tint unchanged when the mesh has no colour
    // channel. The array must have its n entries before GetColors32 writes into it.
    p.m_VertexColors.assign(n, ColorRGBA32(255, 255, 255, 255));
    if (mesh->GetChannelMask() & (1u << kShaderChannelColor))
        mesh->GetColors32(reinterpret_cast<uint8_t*>(p.m_VertexColors.data()));

    p.m_Normals.assign(n, Vector3f(0, 1, 0));
    if (const uint8_t* normals = mesh->GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, stride))
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(&p.m_Normals[i], normals + size_t(i) * stride, sizeof(Vector3f));

    // Left empty when the mesh has no such channel, which rejects the prototype below: without uvs
    // it could not be mapped into the atlas.
    p.m_UVs.clear();
    if (const uint8_t* uvs = mesh->GetChannelRange(kShaderChannelTexCoord0, kChannelFormatFloat, 2, stride))
    {
        p.m_UVs.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(&p.m_UVs[i], uvs + size_t(i) * stride, sizeof(Vector2f));
    }

    std::vector<int32_t> triangles;
    mesh->GetTriangles(triangles);
    p.m_Triangles.clear();
    p.m_Triangles.reserve(triangles.size());
    // A return from here leaves the cache half filled. RefreshPrototypes calls ClearMesh on false,
    // and a new caller has to do the same.
    for (int32_t index : triangles)
    {
        // An index past the vertices would read outside every array later.
        if (index < 0 || uint32_t(index) >= n)
            return false;
        p.m_Triangles.push_back(uint16_t(index));
    }
    if (p.m_UVs.empty() || p.m_Triangles.empty())
        return false;
    // A missing or non-2D main texture does not reject the mesh: texture becomes null and the
    // prototype goes to the atlas packer with a null entry.
    Object* main = material->GetTexture(FastPropertyName("_MainTex").index);
    texture = main != nullptr && main->Is<Texture2D>() ? static_cast<Texture2D*>(main) : nullptr;
    return true;
}

// A unit quad with its root at the bottom centre: x runs from -0.5 to 0.5 and y from 0 to 1, so
// multiplying by width and height gives the final size. The bottom corners are darker and have
// alpha 0. The corner order (bottom left, top left, top right, bottom right) must match the
// corners array in GeneratePatchMesh, which pairs them by index.
void SetQuad(DetailPrototype& p)
{
    p.m_Vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
    p.m_VertexColors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255),
                        ColorRGBA32(255, 255, 255, 255), ColorRGBA32(160, 160, 160, 0)};
    p.m_UVs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    p.m_Triangles = {0, 1, 2, 2, 3, 0};
    // Drops normals left from an earlier mesh prototype; GeneratePatchMesh then uses straight up
    // instead.
    p.m_Normals.clear();
}

// Whether a prototype's cached mesh can join a patch mesh of this mode.
bool TakesPart(const DetailPrototype& p, int renderMode)
{
    // The sizing and building loops divide by the vertex count, so rejecting an empty cache here
    // also keeps them from dividing by zero.
    if (p.renderMode != renderMode || p.m_Vertices.empty() || p.m_Triangles.empty())
        return false;
    // Billboards are built corner by corner from the four-vertex quad.
    return renderMode != 0 || p.m_Vertices.size() == 4;
}

size_t CellCount(int samples)
{
    // The signed test comes first because a negative size squared would otherwise pass as a valid
    // cell count.
    return samples > 0 ? size_t(samples) * size_t(samples) : 0;
}
} // namespace

// Holds the numbers 1 to 64 once each, with low and high values interleaved, so thinning by
// density is spread over the patch instead of emptying one side of it first.
const int DetailDatabase::kDitherTable[64] = {
    1,  49, 13, 61, 4,  52, 16, 64, 33, 17, 45, 29, 36, 20, 48, 32, 9,  57, 5,  53, 12, 60,
    8,  56, 41, 25, 37, 21, 44, 28, 40, 24, 3,  51, 15, 63, 2,  50, 14, 62, 35, 19, 47, 31,
    34, 18, 46, 30, 11, 59, 7,  55, 10, 58, 6,  54, 43, 27, 39, 23, 42, 26, 38, 22};

// Empties only the cached mesh; the stored settings stay. An empty cache makes TakesPart refuse
// the prototype, so its objects are skipped without touching the patches' counts.
void DetailPrototype::ClearMesh()
{
    m_Vertices.clear();
    m_Normals.clear();
    m_UVs.clear();
    m_VertexColors.clear();
    m_Triangles.clear();
}

DetailDatabase::~DetailDatabase()
{
    // Still set only if the loading thread built an atlas that GenerateTextureAtlas has not taken
    // over yet.
    delete m_PreloadAtlasRects;
}

uint32_t DetailDatabase::NextRandom()
{
    // The oldest word is mixed into t before the shift overwrites it. After the three moves
    // m_Random[3] still holds the previous newest word, which the last step needs. A state of four
    // zeros would yield zeros for ever, so SeedRandom must run before the first draw.
    const uint32_t t = m_Random[0] ^ (m_Random[0] << 11);
    m_Random[0] = m_Random[1];
    m_Random[1] = m_Random[2];
    m_Random[2] = m_Random[3];
    m_Random[3] = m_Random[3] ^ (m_Random[3] >> 19) ^ t ^ (t >> 8);
    return m_Random[3];
}

void DetailDatabase::SeedRandom(uint32_t s0)
{
    m_Random[0] = s0;
    // The added 1 keeps the state from being all zero: seed 0 gives 0, 1, 1812433254 and so on.
    // The unsigned product wraps modulo 2^32, which is well defined.
    for (int i = 1; i < 4; ++i)
        m_Random[i] = m_Random[i - 1] * 1812433253u + 1u;
}

void DetailDatabase::RefreshPrototypes(std::vector<Texture2D*>& textures)
{
    // One slot per prototype, null where there is no texture, so that index i names the same
    // prototype in the textures, the atlas rectangles and RemapUVs.
    textures.assign(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& p = m_DetailPrototypes[i];
        GameObject* go = Resolve<GameObject>(p.prototype.GetInstanceID());
        Texture2D* quadTexture = Resolve<Texture2D>(p.prototypeTexture.GetInstanceID());
        // The flag alone selects the source. A prototype that asks for a mesh but has no resolving
        // game object is cleared; it does not fall back to the quad, even if it has a texture.
        if (p.usePrototypeMesh != 0 && go != nullptr)
        {
            Texture2D* texture = nullptr;
            if (ReadPrototypeMesh(p, *go, texture))
                textures[i] = texture;
            else
                p.ClearMesh();
        }
        else if (p.usePrototypeMesh == 0 && quadTexture != nullptr)
        {
            SetQuad(p);
            textures[i] = quadTexture;
        }
        else
            p.ClearMesh();
    }
}

void DetailDatabase::PackAtlas(Texture2D& atlas, std::vector<Texture2D*>& textures, std::vector<AtlasRect>& rects,
                               bool upload)
{
    // One source with a non-zero stored colour space is enough to mark the whole atlas, since its
    // textures share a single setting. It is set before packing.
    bool linear = false;
    for (Texture2D* t : textures)
        linear = linear || (t != nullptr && t->GetStoredColorSpace() != 0);
    atlas.SetStoredColorSpaceNoApply(linear ? 1 : 0);
    rects.assign(textures.size(), AtlasRect());
    if (!PackTextures(&atlas, kAtlasLargestSide, int(textures.size()), textures.data(), rects.data(), 0, upload,
                      false))
        rects.assign(textures.size(), AtlasRect());
}

// Maps uvs from the 0 to 1 range of a single texture into its rectangle, in place: with x 0.5 and
// width 0.25, a uv.x of 1 becomes 0.75. A second run would map the mapped values again, so
// RefreshPrototypes has to restore the original uvs before each call.
void DetailDatabase::RemapUVs(const std::vector<AtlasRect>& rects)
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const AtlasRect r = i < rects.size() ? rects[i] : AtlasRect();
        for (Vector2f& uv : m_DetailPrototypes[i].m_UVs)
            uv = Vector2f(r.x + r.width * uv.x, r.y + r.height * uv.y);
    }
}

// Rebuilds the cached meshes, then either adopts the atlas packed on the loading thread or packs
// one now. Instance id 0 tells the two apart: once the adopted atlas has an id, later calls repack
// into that same texture object.
void DetailDatabase::GenerateTextureAtlas()
{
    std::vector<Texture2D*> textures;
    RefreshPrototypes(textures);
    if (m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0)
    {
        // Built while loading: register it and use its rectangles.
        Object::AssignInstanceID(m_AtlasTexture);
        m_AtlasTexture->SetWrapMode(kWrapClamp);
        // These rectangles are numbered by preload texture, so entry i of the preload list has to
        // belong to prototype i.
        if (m_PreloadAtlasRects != nullptr)
            RemapUVs(*m_PreloadAtlasRects);
        delete m_PreloadAtlasRects;
        m_PreloadAtlasRects = nullptr;
        // The loading thread packed without uploading, so the mip levels are rebuilt before
        // AfterLoad. Compressed formats skip the rebuild.
        if (!IsCompressedTextureFormat(m_AtlasTexture->GetTextureFormat()))
            m_AtlasTexture->RebuildMipMap();
        m_AtlasTexture->AfterLoad(0);
        m_IsPrototypesDirty = false;
        return;
    }
    if (m_AtlasTexture == nullptr)
    {
        m_AtlasTexture =
            static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemTexture, kCreateObjectDefault));
        // The dirty flag stays set on this path, so the prototypes still count as needing a
        // refresh.
        if (m_AtlasTexture == nullptr)
            return;
        if (m_AtlasTexture->GetInstanceID() == 0)
            Object::AssignInstanceID(m_AtlasTexture);
        m_AtlasTexture->Reset();
        m_AtlasTexture->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipmapMask, 1, -1, 0);
        m_AtlasTexture->SetHideFlags(kRuntimeHideFlags);
        m_AtlasTexture->SetWrapMode(kWrapClamp);
        m_AtlasTexture->SetName("Detail Atlas");
    }
    std::vector<AtlasRect> rects;
    PackAtlas(*m_AtlasTexture, textures, rects, true);
    RemapUVs(rects);
    delete m_PreloadAtlasRects;
    m_PreloadAtlasRects = nullptr;
    m_IsPrototypesDirty = false;
}

// Needs a preload list and no existing atlas. Each early return leaves m_AtlasTexture null, and
// GenerateTextureAtlas then builds the atlas itself on the main thread.
void DetailDatabase::GenerateTextureAtlasThreaded()
{
    if (m_PreloadTextureAtlasData.empty() || m_AtlasTexture != nullptr)
        return;
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& ref : m_PreloadTextureAtlasData)
    {
        Object* o = FindObjectThreadSafe(ref.GetInstanceID(), 1);
        // One missing texture abandons the whole attempt: leaving it out would shift the later
        // rectangles onto the wrong prototypes.
        if (o == nullptr || !o->Is<Texture2D>())
            return;
        textures.push_back(static_cast<Texture2D*>(o));
    }
    // Created straight from the type's factory and given no instance id here. That zero id is what
    // GenerateTextureAtlas looks for when it takes the atlas over.
    Texture2D* atlas =
        static_cast<Texture2D*>(TypeOf<Texture2D>()->factory(kMemTexture, kCreateObjectFromLoadingThread));
    if (atlas == nullptr)
        return;
    atlas->Reset();
    atlas->AfterReadThreaded();
    atlas->SetHideFlags(kRuntimeHideFlags);
    atlas->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipmapMask, 1, -1, 0);
    m_PreloadAtlasRects = new std::vector<AtlasRect>();
    PackAtlas(*atlas, textures, *m_PreloadAtlasRects, false);
    // Stored last, when the packed atlas and its rectangles are both in place.
    m_AtlasTexture = atlas;
}

DetailDatabase::PatchMeshSize DetailDatabase::ComputePatchMeshSize(const DetailPatch& patch, int renderMode,
                                                                   float density)
{
    // Warns about the vertex limit, while GeneratePatchMesh sizes the same patch silently, so
    // building a patch does not log the warning twice.
    return SizePatchMesh(patch, renderMode, density, true);
}

// Adds up vertices and indices layer by layer without building anything. Layers are served in
// stored order, so early ones use up the vertex limit first and later ones get what is left.
DetailDatabase::PatchMeshSize DetailDatabase::SizePatchMesh(const DetailPatch& patch, int renderMode, float density,
                                                            bool warn)
{
    PatchMeshSize size;
    const int S = m_PatchSamples;
    const size_t cells = CellCount(S);
    for (size_t l = 0; l < patch.layerIndices.size(); ++l)
    {
        const size_t index = patch.layerIndices[l];
        // (l + 1) * cells is where this layer's block of counts ends. With 8 samples a block is 64
        // counts, so layer 1 needs at least 128 stored; a layer with fewer is skipped whole, not
        // read in part.
        if (index >= m_DetailPrototypes.size() || (l + 1) * cells > patch.numberOfObjects.size())
            continue;
        const DetailPrototype& p = m_DetailPrototypes[index];
        if (!TakesPart(p, renderMode))
            continue;
        const uint32_t vc = uint32_t(p.m_Vertices.size());
        uint64_t wanted = 0;
        for (int r = 0; r < S; ++r)
            for (int c = 0; c < S; ++c)
            {
                const int k = patch.numberOfObjects[l * cells + size_t(r) * size_t(S) + size_t(c)];
                // A count of 3 at density 0.5 gives 1.5 plus the offset: 1 object where the offset
                // is below 0.5, otherwise 2. The lower bound of 0 keeps a negative result from
                // being cast to a huge unsigned number.
                if (k > 0)
                    wanted += uint64_t(std::max(0.0f, std::trunc(float(k) * density + Dither(r, c))));
            }
        // Room in whole objects: an empty patch holds 65000 / 4 = 16250 quads. The total cannot
        // pass the limit, so the subtraction does not wrap. A prototype of more than 65000
        // vertices has room for none.
        const uint32_t room = (kMaxPatchVertices - size.vertices) / vc;
        if (wanted > room && warn)
            LogWarningObjectF(0, "%s", kVertexLimitWarning);
        const uint32_t objects = uint32_t(std::min<uint64_t>(wanted, room));
        size.vertices += vc * objects;
        size.indices += uint32_t(p.m_Triangles.size()) * objects;
    }
    return size;
}

Mesh* DetailDatabase::BuildPatchMesh(int patchX, int patchY, const Vector3f& terrainSize, int renderMode,
                                     float density)
{
    const int P = m_PatchCount;
    // Both coordinates are checked by themselves because the combined index alone would accept a
    // patchX past the row's end as a patch of the next row.
    if (patchX < 0 || patchY < 0 || patchX >= P || patchY >= P)
        return nullptr;
    // Patches are stored row by row: in a grid of 16, patch (3, 2) is number 35.
    const size_t at = size_t(patchX) + size_t(patchY) * size_t(P);
    if (at >= m_Patches.size())
        return nullptr;
    const PatchMeshSize size = ComputePatchMeshSize(m_Patches[at], renderMode, density);
    // Checked before the mesh object is created, so an empty patch leaves no object behind to be
    // destroyed.
    if (size.vertices == 0 || size.indices == 0)
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    if (mesh->GetInstanceID() == 0)
        Object::AssignInstanceID(mesh);
    mesh->Reset();
    mesh->AfterLoad(4);
    mesh->SetHideFlags(kRuntimeHideFlags);
    GeneratePatchMesh(*mesh, patchX, patchY, terrainSize, renderMode, density);
    return mesh;
}

// Walks layers, then cells, then objects, appending vertices to parallel arrays, and hands them to
// the mesh at the end. The layer tests must match those in SizePatchMesh. Only the combined patch
// index is tested here, so callers keep patchX and patchY inside the grid, as BuildPatchMesh does.
void DetailDatabase::GeneratePatchMesh(Mesh& mesh, int patchX, int patchY, const Vector3f& terrainSize,
                                       int renderMode, float density)
{
    const int P = m_PatchCount;
    const int S = m_PatchSamples;
    const size_t cells = CellCount(S);
    const size_t at = size_t(patchX) + size_t(patchY) * size_t(P);
    if (P <= 0 || S <= 0 || at >= m_Patches.size())
        return;
    const DetailPatch& patch = m_Patches[at];
    TerrainData* owner = dynamic_cast<TerrainData*>(m_Owner);
    const Heightmap* map = owner != nullptr ? &owner->GetHeightmap() : nullptr;
    // Without a terrain owner, or with a height array that does not match width times height,
    // objects stand at height 0 with normals pointing up.
    const bool heights = map != nullptr && !map->m_Heights.empty() &&
                         map->m_Heights.size() == size_t(map->m_Width) * size_t(map->m_Height);

    // Used only to reserve memory; the loops below work out the object counts again.
    const PatchMeshSize size = SizePatchMesh(patch, renderMode, density, false);
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector4f> tangents;
    std::vector<uint16_t> indices;
    positions.reserve(size.vertices);
    normals.reserve(size.vertices);
    uv0.reserve(size.vertices);
    uv1.reserve(size.vertices);
    colors.reserve(size.vertices);
    if (renderMode == 0)
        tangents.reserve(size.vertices);
    indices.reserve(size.indices);
    float largestHalfWidth = 0.0f, largestHeight = 0.0f;
    uint32_t v = 0;
    // Placement works in fractions of the terrain: with 16 patches of 8 samples, a patch spans
    // 1/16 and a cell 1/128.
    const float inverse = 1.0f / float(P);
    const float cellSize = 1.0f / (float(P) * float(S));

    for (size_t l = 0; l < patch.layerIndices.size(); ++l)
    {
        const size_t index = patch.layerIndices[l];
        if (index >= m_DetailPrototypes.size() || (l + 1) * cells > patch.numberOfObjects.size())
            continue;
        const DetailPrototype& p = m_DetailPrototypes[index];
        if (!TakesPart(p, renderMode))
            continue;
        const uint32_t vc = uint32_t(p.m_Vertices.size());
        for (int r = 0; r < S; ++r)
            for (int c = 0; c < S; ++c)
            {
                const size_t cell = l * cells + size_t(r) * size_t(S) + size_t(c);
                const int k = patch.numberOfObjects[cell];
                if (k == 0)
                    continue;
                // Reseeding per cell makes placement repeatable: a rebuild puts objects where they
                // were, and a change in one cell does not move those in another. The cell number
                // includes the layer, so two layers in one cell get different seeds. Since an
                // object takes a fixed number of draws in a given mode, a higher density adds
                // objects after the existing ones. An extra draw would move the later objects of
                // each cell.
                SeedRandom(uint32_t(P * patchX + patchY) * 1013u + uint32_t(cell));
                const uint32_t room = (kMaxPatchVertices - v) / vc;
                const float fitted = float(std::min<uint32_t>(uint32_t(k), room));
                const int objects = int(std::max(0.0f, std::trunc(fitted * density + Dither(r, c))));
                for (int o = 0; o < objects; ++o)
                {
                    const float f1 = RandomFraction();
                    const float f2 = RandomFraction();
                    // For example, patch 3 of 16, column 4 of 8 and f1 = 0.5 give 0.1875 + 0.03125
                    // + 0.00390625 = 0.22265625, about 222.7 on a terrain 1000 wide.
                    const float u = float(patchX) * inverse + float(c) * cellSize + f1 * cellSize;
                    const float w = float(patchY) * inverse + float(r) * cellSize + f2 * cellSize;
                    const float h = heights ? map->GetInterpolatedHeight(u, w) : 0.0f;
                    // Only x and z are scaled by the terrain size; the height from the map is used
                    // as it is.
                    const Vector3f position(u * terrainSize.x, h, w * terrainSize.z);
                    // Shifts noise so that -0.69 becomes 0 and 0.793 becomes 1, without clamping.
                    // The same t blends colour and size, so objects near 1 are both healthier in
                    // colour and larger. Noise is sampled at the terrain position, so neighbours
                    // get related values.
                    const float t = (PerlinNoise::Noise(p.noiseSpread * position.x, p.noiseSpread * position.z) +
                                     0.69f) /
                                    1.483f;
                    const ColorRGBA32 tint = ColorToRGBA32(p.healthyColor * t + p.dryColor * (1.0f - t));
                    const Vector3f ground = heights ? map->GetInterpolatedNormal(u, w) : Vector3f(0, 1, 0);
                    for (uint32_t i = 0; i < vc; ++i)
                    {
                        uv0.push_back(i < p.m_UVs.size() ? p.m_UVs[i] : Vector2f(0, 0));
                        // The object's place on the terrain as a fraction, the same for all its
                        // vertices.
                        uv1.push_back(Vector2f(u, w));
                        const ColorRGBA32 pc =
                            i < p.m_VertexColors.size() ? p.m_VertexColors[i] : ColorRGBA32(255, 255, 255, 255);
                        // Multiplies two bytes without dividing by 255. Adding 1 makes a tint of
                        // 255 neutral: (256 * 160) >> 8 is 160. A zero in either factor gives 0,
                        // so the quad's bottom corners keep alpha 0.
                        colors.push_back(ColorRGBA32(uint8_t(((tint.r + 1) * pc.r) >> 8),
                                                     uint8_t(((tint.g + 1) * pc.g) >> 8),
                                                     uint8_t(((tint.b + 1) * pc.b) >> 8),
                                                     uint8_t(((tint.a + 1) * pc.a) >> 8)));
                    }
                    if (renderMode == 0)
                    {
                        // Already halved because corners lie on both sides of the root: widths 1
                        // to 2 at t = 0.5 give 0.5 + 0.25 = 0.75.
                        const float halfWidth = p.minWidth / 2.0f + (p.maxWidth - p.minWidth) / 2.0f * t;
                        const float height = p.minHeight + (p.maxHeight - p.minHeight) * t;
                        largestHalfWidth = std::max(largestHalfWidth, halfWidth);
                        largestHeight = std::max(largestHeight, height);
                        const Vector4f corners[4] = {Vector4f(-halfWidth, 0, 0, 0), Vector4f(-halfWidth, height, 0, 0),
                                                     Vector4f(halfWidth, height, 0, 0), Vector4f(halfWidth, 0, 0, 0)};
                        for (uint32_t i = 0; i < vc; ++i)
                        {
                            // The four vertices share the root position and the corner offset
                            // travels in the tangent, so the stored quad has no area until the
                            // offsets are applied.
                            positions.push_back(position);
                            tangents.push_back(corners[i & 3]);
                            normals.push_back(ground);
                        }
                    }
                    else
                    {
                        const float f3 = RandomFraction();
                        // Sine and cosine of half the turn. With f3 = 0.25 both are about 0.707,
                        // so cosA is 0 and sinA is 1, a quarter turn.
                        const float s = std::sin(f3 * 3.14159265f), q = std::cos(f3 * 3.14159265f);
                        // About y by 2 * pi * f3: the quaternion (0, s, 0, q) as a matrix.
                        const float cosA = q * q - s * s, sinA = 2.0f * s * q;
                        const float width = (1.0f - t) * p.minWidth + t * p.maxWidth;
                        const float height = (1.0f - t) * p.minHeight + t * p.maxHeight;
                        for (uint32_t i = 0; i < vc; ++i)
                        {
                            const Vector3f& pv = p.m_Vertices[i];
                            // Width scales x and z alike, so the footprint keeps its proportions;
                            // height scales y alone.
                            const Vector3f scaled(pv.x * width, pv.y * height, pv.z * width);
                            positions.push_back(position + Vector3f(cosA * scaled.x + sinA * scaled.z, scaled.y,
                                                                    -sinA * scaled.x + cosA * scaled.z));
                            // Grass meshes take the terrain's normal and so shade like the ground
                            // beneath them. Vertex-lit meshes keep their own normals, turned by
                            // the same angle as the vertices.
                            if (renderMode == 2)
                                normals.push_back(ground);
                            else
                            {
                                // A quad carries no normals: it faces up.
                                const Vector3f n = i < p.m_Normals.size() ? p.m_Normals[i] : Vector3f(0, 1, 0);
                                normals.push_back(Vector3f(cosA * n.x + sinA * n.z, n.y, -sinA * n.x + cosA * n.z));
                            }
                        }
                    }
                    // Prototype indices start at 0, so v, the number of vertices before this
                    // object, is added: a quad at v = 8 gives 8, 9, 10, 10, 11, 8. v may advance
                    // only after this loop.
                    for (uint16_t i : p.m_Triangles)
                        indices.push_back(uint16_t(i + v));
                    v += vc;
                }
            }
    }

    // Cleared before the empty test, so a reused mesh ends up empty instead of keeping its old
    // objects. The early return also protects uv0[0] and uv1[0] below, which need at least one
    // element.
    mesh.Clear(false);
    if (v == 0)
        return;
    mesh.SetVertices(positions.data(), v);
    mesh.SetNormals(normals.data(), v);
    mesh.SetColors32(reinterpret_cast<const uint8_t*>(colors.data()), v);
    mesh.SetUv(0, &uv0[0].x, 2, v);
    mesh.SetUv(1, &uv1[0].x, 2, v);
    if (renderMode == 0)
        mesh.SetTangents(tangents.data(), v);
    if (mesh.GetSubMeshCount() != 1)
        mesh.SetSubMeshCount(1, false);
    mesh.SetIndicesFromUInt16(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, false);
    // Works from the stored positions, so for billboards it covers only the roots and has to be
    // enlarged below.
    mesh.RecalculateBounds();
    if (renderMode == 0)
    {
        // Billboards open up from their root on the device.
        AABB bounds = mesh.GetBounds();
        // Moving the centre and the extent by the same half height keeps the bottom in place and
        // raises the top: a largest height of 2 adds 1 to both, so the top rises by 2.
        bounds.center.y += largestHeight / 2.0f;
        bounds.extent.y += largestHeight / 2.0f;
        // Sideways the box grows by the larger of half width and height: 0.75 and 2 add 2 on each
        // side.
        const float grow = std::max(largestHalfWidth, largestHeight);
        bounds.extent.x += grow;
        bounds.extent.z += grow;
        mesh.SetBounds(bounds);
    }
}
