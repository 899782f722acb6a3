#pragma once

// Full-target blits of a source texture into a render texture (null: the
// screen) with a material, and the clear of the current target with a
// camera's sky. Used by image effects and the script Graphics/GL calls.
// Main thread.

#include <cstdint>

#include "Runtime/Math/Vector2.h"

class Camera;
class Material;
class RenderTexture;
class Texture;
struct ShaderPassContext;

namespace ImageFilters
{
// With the copy shader ("Hidden/BlitCopy", through the script mapper);
// without it only the destination becomes the active target.
void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination);
// pass -1 draws every pass of the material's shader. The source becomes the
// material's "_MainTex" with the given scale and offset.
void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material,
                      int pass, bool setRenderTarget, int depthSlice, const Vector2f& scale, const Vector2f& offset);
// Each pass draws one quad whose texture unit i samples the source shifted
// by offsets[i] (texture coordinates); at most 8 taps.
void BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material,
                  int offsetCount, const Vector2f* offsets, int depthSlice);
} // namespace ImageFilters

// Clears the current target: colour with the camera's sky, depth and stencil
// when `clearDepth`. No skybox is drawn in this build: the camera's
// background colour stands in; without a camera only depth is cleared.
void ClearWithSkybox(bool clearDepth, Camera* camera);
