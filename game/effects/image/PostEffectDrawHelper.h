#pragma once
// Drawing helpers of the post-effect family: full-screen and camera-aligned
// quads in immediate mode with every pass of a material, and two class-wide
// caches of point-mesh grids (one degenerate quad or triangle per cell of a
// width x height grid, for a vertex shader to expand into a sprite).
#include <cstdint>

#include "engine-api/Mesh.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Texture.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class Camera;
class Material;
} // namespace ZazavEngine

namespace zz::game
{

class PostEffectDrawHelper : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kMainTexture = "_MainTex";
    static constexpr const char* kNotAFilter =
        "PostEffectDrawHelper: this helper's OnRenderImage should not be called; it draws for other effects.";

    void Start() {}
    void OnRenderImage(ZazavEngine::RenderTexture* source, ZazavEngine::RenderTexture* destination);

    static void DrawCameraPlane(float distance, ZazavEngine::RenderTexture* source,
                                ZazavEngine::RenderTexture* destination, ZazavEngine::Material* material,
                                ZazavEngine::Camera* camera);
    static void DrawEdgeFrame(ZazavEngine::RenderTexture* destination, ZazavEngine::Material* material);
    static void DrawScreenQuad(float x1, float x2, float y1, float y2, ZazavEngine::RenderTexture* source,
                               ZazavEngine::RenderTexture* destination, ZazavEngine::Material* material);
};

// Cells per grid at most: a larger grid, or one without cells, is refused
// with a warning and gives an empty array.
constexpr int64_t kMaxGridCells = 16777216;
constexpr const char* kBadGridWarning = "Point-mesh grid refused: it has no cells or too many: ";

// QuadMeshGrid (corners 4) and TriangleMeshGrid (corners 3) share their
// code; each keeps a cache of its own.
template <int Corners> class PointMeshGrid : public script::Object
{
public:
    // Primitives per mesh: 43,332 vertices and 64,998 indices for quads,
    // 64,998 of each for triangles.
    static constexpr int32_t kCapacity = Corners == 4 ? 10833 : 21666;

    static inline script::ArrayOf<ZazavEngine::Mesh*> cachedMeshes;
    // Keyed by both sides, not by the cell count alone: a 120 x 160 grid must
    // not reuse the cells of 160 x 120.
    static inline int32_t cachedWidth = 0;
    static inline int32_t cachedHeight = 0;
    static inline int32_t cachedCellCount = 0;

    static bool HasLiveMeshes();
    static void Release();
    static script::ArrayOf<ZazavEngine::Mesh*> AcquireMeshes(int32_t width, int32_t height);
    static ZazavEngine::Mesh* BuildMesh(int32_t count, int32_t first, int32_t width, int32_t height);
};

class QuadMeshGrid : public PointMeshGrid<4>
{
};
class TriangleMeshGrid : public PointMeshGrid<3>
{
};

void RegisterPostEffectDrawHelperClasses(script::ImageBuilder& image);
} // namespace zz::game
