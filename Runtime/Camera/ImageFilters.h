#pragma once

// Full-screen texture operations of the camera code: blits of a source
// texture into a render texture (null: the back buffer) through a material,
// image-filter chains over temporary textures, and the cubemap blend, copy
// and blur that reflection probes use. Every draw is a screen quad in the
// 0..1 orthographic space under saved and restored device matrices.
// The clear of the current target with a camera's sky sits here too.
// Main thread.
//
// Sections: blits; image filters; cubemaps; clears.

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"

class Camera;
class Material;
class RenderTexture;
class Shader;
class SharedMaterialData;
class Texture;
struct ShaderPassContext;

enum BlitFlags : uint32_t
{
    kBlitSetRenderTarget = 1,
    kBlitUsesMainTex = 2,
};

enum
{
    // A quad carries this many texture-coordinate sets.
    kMaxBlitTaps = 8,
};

namespace ImageFilters
{
// ---- blits ----

// Creates the copy materials ("Hidden/BlitCopy", "Hidden/BlitCopyDepth")
// when missing; a missing shader logs and leaves that material absent.
void InitBlitMaterials();
Material* GetBlitCopyMaterial();
Material* GetBlitCopyDepthMaterial();

// pass -1 draws every pass. Flags: kBlitSetRenderTarget makes the target
// active first, kBlitUsesMainTex binds the source as "_MainTex".
void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* target, SharedMaterialData& material,
                      Shader* shader, const char* materialName, int pass, uint32_t flags, int depthSlice,
                      const Vector2f& scale, const Vector2f& offset);
// The script form: the source is bound when the material has "_MainTex".
void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* target, Material* material,
                      int pass, bool setRenderTarget, int depthSlice, const Vector2f& scale, const Vector2f& offset);
// Graphics.Blit: the copy-depth material for depth sources, else the copy
// material; nothing is drawn while the material is missing.
void Blit(ShaderPassContext& context, Texture* source, RenderTexture* target);
// Each pass draws one quad whose texture set k samples the source shifted
// by offsets[k] texels. More offsets than a quad has sets are refused.
bool BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* target, Material* material,
                  int offsetCount, const Vector2f* offsets, int depthSlice);
// Makes the target (null: the back buffer) the device render target.
void SetBlitRenderTarget(RenderTexture* target, uint32_t flags, int depthSlice);

// ---- image filters ----

typedef void (*ImageFilterFunction)(void* behaviour, RenderTexture* source, RenderTexture* destination);
struct ImageFilterEntry
{
    ImageFilterFunction function = nullptr;
    void* behaviour = nullptr;
    bool transformsToLDR = false;
    // Runs after the opaque geometry ("ImageEffectOpaque"), else at the end.
    bool opaque = false;
};

// A camera's lists and intermediate textures.
struct ImageFilterState
{
    dynamic_array<ImageFilterEntry> opaque;
    dynamic_array<ImageFilterEntry> regular;
    RenderTexture* first = nullptr;  // T1
    RenderTexture* second = nullptr; // T2
    RenderTexture* lastFinal = nullptr;
    ImageFilterState();
};

RenderTexture* GetTempTexture(bool withDepth, bool hdr, int antiAliasing);
RenderTexture* ReplaceTemp(ImageFilterState& state, RenderTexture* texture);
void ReleaseTemp(ImageFilterState& state, RenderTexture* texture);
// Runs the opaque or the regular list into `final` (null: back buffer).
void Run(ImageFilterState& state, ShaderPassContext& context, RenderTexture* final, int fromCamera, bool opaque,
         bool direct, bool hdr);
// The run in progress, for blits issued from inside a filter.
bool IsInsideFilter();
} // namespace ImageFilters

// ---- cubemaps ----

bool CubemapBlend(Texture* a, Texture* b, RenderTexture* target, float t);
// The engine's cube blend material once made, else null.
Material* GetCubeBlendMaterial();
// -1 without work; else whether the last face finished (see the source).
int CubemapFilter(RenderTexture* source, RenderTexture* second, uint32_t flags, uint32_t faceMask, uint32_t firstLevel,
                  uint32_t lastLevel, bool finalize);
// The cube directions of face f's corners c0..c3.
const float (*GetCubeFaceCorners(int face))[3];

// Clears the current target: colour with the camera's sky, depth and stencil
// when `clearDepth`. No skybox is drawn in this build: the camera's
// background colour stands in; without a camera only depth is cleared.
void ClearWithSkybox(bool clearDepth, Camera* camera);
