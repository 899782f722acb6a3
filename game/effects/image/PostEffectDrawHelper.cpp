/*
 * Draws textured quads straight through GL and builds cached grids of point meshes. The draw
 * helpers make the destination the active target, bind the source as the main texture and draw one
 * quad for each material pass between a matrix push and pop. PointMeshGrid keeps one grid for each
 * corner count in static members: AcquireMeshes returns it while the size matches and the meshes
 * are alive, and otherwise releases it and calls BuildMesh for each block of cells.
 */
#include "game/effects/image/PostEffectDrawHelper.h"

#include <cmath>
#include <string>

#include "engine-api/Camera.h"
#include "engine-api/Debug.h"
#include "engine-api/GL.h"
#include "engine-api/HideFlags.h"
#include "engine-api/Material.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "game/effects/image/CameraPostEffect.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::GL;
using ZazavEngine::Material;
using ZazavEngine::Mesh;
using ZazavEngine::Object;
using ZazavEngine::RenderTexture;

// Neither texture is touched here; the call only logs a message.
void PostEffectDrawHelper::OnRenderImage(RenderTexture*, RenderTexture*)
{
    ZazavEngine::Debug::Log(script::StringNew(kNotAFilter));
}

void PostEffectDrawHelper::DrawCameraPlane(float distance, RenderTexture* source, RenderTexture* destination,
                                           Material* material, ZazavEngine::Camera* camera)
{
    // This returns before the active target changes, so a call without a material or a camera has
    // no effect at all.
    if (!Object::op_Implicit(material) || !Object::op_Implicit(camera))
        return;
    RenderTexture::set_active(destination);
    material->SetTexture(EffectPropertyId(kMainTexture), source);
    GL::PushMatrix();
    GL::LoadIdentity();
    GL::LoadProjectionMatrix(camera->get_projectionMatrix());
    // The field of view is halved and turned into radians. At 60 degrees 1 / cot is 0.577, so a
    // distance of 10 gives y from -5.77 to 5.77, and an aspect of 16 / 9 gives x from -10.26 to
    // 10.26. The quad thus fills the view at that distance.
    const float a = camera->get_fieldOfView() * 0.5f * 0.017453292f;
    const float cot = std::cos(a) / std::sin(a);
    const float aspect = camera->get_aspect();
    const float x1 = -(aspect / cot) * distance, x2 = (aspect / cot) * distance;
    const float y1 = -(1.0f / cot) * distance, y2 = (1.0f / cot) * distance;
    // With the identity loaded the vertices are in view space, where the camera looks along
    // negative z.
    const float z = -distance;
    const int32_t passes = material->get_passCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        // The pass is set before GL::Begin so that its state applies to the quad that follows.
        material->SetPass(pass);
        GL::Begin(CameraPostEffect::kQuadsMode);
        // The v coordinate is 1 along the y1 edge and 0 along the y2 edge.
        GL::TexCoord2(0.0f, 1.0f);
        GL::Vertex3(x1, y1, z);
        GL::TexCoord2(1.0f, 1.0f);
        GL::Vertex3(x2, y1, z);
        GL::TexCoord2(1.0f, 0.0f);
        GL::Vertex3(x2, y2, z);
        GL::TexCoord2(0.0f, 0.0f);
        GL::Vertex3(x1, y2, z);
        GL::End();
    }
    GL::PopMatrix();
}

void PostEffectDrawHelper::DrawEdgeFrame(RenderTexture* destination, Material* material)
{
    CameraPostEffect::DrawEdgeFrameQuads(destination, material);
}

void PostEffectDrawHelper::DrawScreenQuad(float x1, float x2, float y1, float y2, RenderTexture* source,
                                          RenderTexture* destination, Material* material)
{
    // The target becomes active even without a material; the pass count is then 0 and nothing is
    // drawn.
    RenderTexture::set_active(destination);
    if (Object::op_Implicit(material))
        material->SetTexture(EffectPropertyId(kMainTexture), source);
    GL::PushMatrix();
    GL::LoadOrtho();
    const int32_t passes = Object::op_Implicit(material) ? material->get_passCount() : 0;
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        material->SetPass(pass);
        GL::Begin(CameraPostEffect::kQuadsMode);
        GL::TexCoord2(0.0f, 1.0f);
        GL::Vertex3(x1, y1, 0.1f);
        GL::TexCoord2(1.0f, 1.0f);
        GL::Vertex3(x2, y1, 0.1f);
        GL::TexCoord2(1.0f, 0.0f);
        GL::Vertex3(x2, y2, 0.1f);
        GL::TexCoord2(0.0f, 0.0f);
        GL::Vertex3(x1, y2, 0.1f);
        GL::End();
    }
    GL::PopMatrix();
}

template <int Corners> bool PointMeshGrid<Corners>::HasLiveMeshes()
{
    if (!cachedMeshes)
        return false;
    // One destroyed mesh is enough to make the whole grid count as gone, since AcquireMeshes
    // rebuilds it as a whole.
    for (int32_t i = 0; i < cachedMeshes.Length(); ++i)
        if (!ZazavEngine::Object::op_Implicit(cachedMeshes[i]))
            return false;
    return true;
}

// Destroys the cached meshes, which are the same ones AcquireMeshes handed out, so callers must
// not go on using them. With nothing cached it only resets the sizes.
template <int Corners> void PointMeshGrid<Corners>::Release()
{
    if (cachedMeshes)
        for (int32_t i = 0; i < cachedMeshes.Length(); ++i)
        {
            if (ZazavEngine::Object::op_Implicit(cachedMeshes[i]))
                ZazavEngine::Object::DestroyImmediate(cachedMeshes[i]);
            cachedMeshes[i] = nullptr;
        }
    cachedMeshes = {};
    cachedWidth = cachedHeight = cachedCellCount = 0;
}

template <int Corners>
script::ArrayOf<Mesh*> PointMeshGrid<Corners>::AcquireMeshes(int32_t width, int32_t height)
{
    // The product is taken in 64 bits because two large sides, such as 100,000 each, would
    // overflow 32 bits and could slip past the limit.
    const int64_t cells = int64_t(width) * int64_t(height);
    if (width <= 0 || height <= 0 || cells > kMaxGridCells)
    {
        ZazavEngine::Debug::LogWarning(
            script::StringNew((std::string(kBadGridWarning) + std::to_string(width) + " x " + std::to_string(height))
                                  .c_str()));
        // A refused size returns an empty array and leaves the cached grid as it was.
        return script::ArrayOf<Mesh*>::New(0);
    }
    // Only one size is cached for each corner count, so callers that alternate between two sizes
    // rebuild the grid every time.
    if (HasLiveMeshes() && cachedWidth == width && cachedHeight == height)
        return cachedMeshes;
    // The replaced grid's meshes would otherwise stay alive unreferenced.
    Release();
    cachedWidth = width;
    cachedHeight = height;
    cachedCellCount = int32_t(cells);
    // The division rounds up: one cell more than kCapacity already needs a second mesh.
    const int32_t count = int32_t((cells + kCapacity - 1) / kCapacity);
    cachedMeshes = script::ArrayOf<Mesh*>::New(count);
    for (int32_t i = 0; int64_t(i) * kCapacity < cells; ++i)
    {
        // Every mesh but the last is full, and the last takes what remains.
        const int64_t left = cells - int64_t(i) * kCapacity;
        cachedMeshes[i] = BuildMesh(int32_t(left < kCapacity ? left : kCapacity), i * kCapacity, width, height);
    }
    return cachedMeshes;
}

// Builds the mesh for count cells starting at cell number first. All corners of a cell share one
// position, so its triangles have no area as stored; uv tells the corners apart and uv2 holds the
// cell's place in the grid.
template <int Corners>
Mesh* PointMeshGrid<Corners>::BuildMesh(int32_t count, int32_t first, int32_t width, int32_t height)
{
    auto* mesh = script::New<Mesh>();
    mesh->Construct();
    mesh->set_hideFlags(static_cast<ZazavEngine::HideFlags>(CameraPostEffect::kNeverSavedHideFlags));
    const int32_t indicesPer = Corners == 4 ? 6 : 3;
    auto vertices = script::ArrayOf<ZazavEngine::Vector3>::New(count * Corners);
    auto uv = script::ArrayOf<ZazavEngine::Vector2>::New(count * Corners);
    auto uv2 = script::ArrayOf<ZazavEngine::Vector2>::New(count * Corners);
    auto indices = script::ArrayOf<int32_t>::New(count * indicesPer);
    static const ZazavEngine::Vector2 corners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int32_t c = 0; c < count; ++c)
    {
        // Cells are numbered row by row across the whole grid, not per mesh. In a 4 x 2 grid, cell
        // 5 has x = 0.25 and y = 0.5, which puts its vertices at (-0.5, 0, 1).
        const int32_t n = first + c;
        const float x = float(n % width) / float(width);
        const float y = float(n / width) / float(height);
        const int32_t b = c * Corners;
        for (int32_t k = 0; k < Corners; ++k)
        {
            vertices[b + k] = {2.0f * x - 1.0f, 2.0f * y - 1.0f, 1.0f};
            uv[b + k] = corners[k];
            uv2[b + k] = {x, y};
        }
        const int32_t at = c * indicesPer;
        // Indices count from the mesh's own first vertex. Four corners add a second triangle that
        // shares the edge from b + 1 to b + 2, hence six indices per cell.
        indices[at] = b, indices[at + 1] = b + 1, indices[at + 2] = b + 2;
        if (Corners == 4)
            indices[at + 3] = b + 1, indices[at + 4] = b + 2, indices[at + 5] = b + 3;
    }
    // The vertices go in before the triangles that refer to them.
    mesh->set_vertices(vertices);
    mesh->set_triangles(indices);
    mesh->set_uv(uv);
    mesh->set_uv2(uv2);
    return mesh;
}

// The member templates are defined in this source file, so these two instantiations are what other
// files can link against.
template class PointMeshGrid<4>;
template class PointMeshGrid<3>;

namespace
{
// Registers one instantiation under its own name; of the static cache only the meshes and the cell
// count are exposed, not the width and height.
template <class G> void RegisterGrid(script::ImageBuilder& image, const char* name)
{
    image.Class<G>("", name)
        .Static("cachedMeshes", &G::cachedMeshes, script::kFieldPrivate | script::kFieldStatic)
        .Static("cachedCellCount", &G::cachedCellCount, script::kFieldPrivate | script::kFieldStatic)
        .Method("HasLiveMeshes", &G::HasLiveMeshes)
        .Method("Release", &G::Release)
        .Method("AcquireMeshes", &G::AcquireMeshes)
        .Method("BuildMesh", &G::BuildMesh);
}
} // namespace

void RegisterPostEffectDrawHelperClasses(script::ImageBuilder& image)
{
    using H = PostEffectDrawHelper;
    image.Class<H>("", "PostEffectDrawHelper")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(H, Start))
        .Method(ZZ_MEMBER(H, OnRenderImage))
        .Method(ZZ_MEMBER(H, DrawCameraPlane))
        .Method(ZZ_MEMBER(H, DrawEdgeFrame))
        .Method(ZZ_MEMBER(H, DrawScreenQuad));
    RegisterGrid<QuadMeshGrid>(image, "QuadMeshGrid");
    RegisterGrid<TriangleMeshGrid>(image, "TriangleMeshGrid");
}
} // namespace zz::game
