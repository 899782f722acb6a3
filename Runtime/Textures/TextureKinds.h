#pragma once

// Registers the texture kinds beyond Texture2D: Cubemap, Texture2DArray,
// CubemapArray, Texture3D, SparseTexture and LowerResBlitTexture. After
// Texture and Texture2D. Also hooks the built-in texture set onto the
// start of graphics.
void RegisterTextureKindClasses();
