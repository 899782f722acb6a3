#pragma once

// Clearing the current target (the device clear, or a quad drawn with the
// clear shader where the device cannot clear a part of its target) and the
// quad of a full-target blit. Main thread or a render job.

#include <cstdint>

class GfxDevice;
class ShaderPropertySheet;
struct RectFloat;

namespace GraphicsHelper
{
// Applies pass `pass` of the clear shader ("Internal-Clear.shader", from the
// built-in resources) with the sheet; false when the shader is missing or
// its active subshader does not have exactly 8 passes, and then the quad is
// not drawn. Tests replace it; null restores the built-in one.
typedef bool (*ClearPassApplier)(GfxDevice& device, int pass, const ShaderPropertySheet* sheet);
void SetClearPassApplier(ClearPassApplier applier);
// Devices that clear only through the quad (a capability of the device
// layer; off by default).
void SetClearWithQuad(bool value);

// flags: 1 colour, 2 depth, 4 stencil.
void Clear(uint32_t clearFlags, const float color[4], int stencil, const ShaderPropertySheet* sheet, float depth);
// The quad of a full-target blit with texture coordinates (x, y) .. (x + w,
// y + h), v swapped when `flipV`.
void DrawBlitQuad(GfxDevice& device, int pass, bool flipV, float x, float y, float width, float height);
} // namespace GraphicsHelper
