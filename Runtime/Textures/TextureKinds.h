#pragma once

// Registers the texture kinds beyond Texture2D: Cubemap, Texture2DArray,
// CubemapArray, Texture3D, SparseTexture and LowerResBlitTexture. After
// Texture and Texture2D.
void RegisterTextureKindClasses();
