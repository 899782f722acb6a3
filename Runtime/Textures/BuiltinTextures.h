#pragma once

// The small textures the engine makes from code once the device exists:
// constant colours, the normal-map default, per-dimension defaults for
// unset material properties, lookup tables (attenuation, halo, grayscale
// ramp, NdotH x roughness) and noise (dither masks, random rotations). They
// are bound to the device's built-in texture properties and never
// destroyed. Main thread.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
class Texture2D;
struct BuiltinTextureSlot;
// A texture binding slot is the device's built-in texture slot record.
typedef BuiltinTextureSlot TextureBindingSlot;

// Writes one pixel of a texture being created (x, y of level 0).
typedef void (*BuiltinPixelGenerator)(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);

// A code-made Texture2D (hide flags 125, anisotropy 0) whose level 0 the
// generator fills pixel by pixel, then uploaded (with a mip rebuild when
// `mipmaps`). CreateBuiltinTexture16 steps by the even part of the bytes per
// pixel, for 16-bit channels.
Texture2D* CreateBuiltinTexture(const char* name, int width, int height, int format, BuiltinPixelGenerator generator,
                                int colorSpace, bool mipmaps);
Texture2D* CreateBuiltinTexture16(const char* name, int width, int height, int format,
                                  BuiltinPixelGenerator generator, int colorSpace, bool mipmaps);

// Creates everything once; later calls return at once.
void InitBuiltinTextures();
// Tests that destroy every object forget the set and reseed the generator
// (the engine never does either).
void ForgetBuiltinTexturesForTests();

Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
Texture2D* GetBuiltinBlackCubeTexture();
// The black texture's id; the renderer module's GetBuiltinBlackTextureId
// answers it once RegisterRenderersModuleClasses installed it.
uint32_t BuiltinBlackTextureId();
TextureID GetBuiltinBlackCubeTextureId();
// The texture of a name made here ("ZazavHalo", ...), or null.
Texture* FindBuiltinTexture(const char* name);
// GetDefaultTextureId(dimension) of the shader module answers the default
// ids once the set exists.
TextureBindingSlot* GetDefaultTextureBinding(int dimension);

// Stores (texture id, dimension) in a binding slot (values: id, dimension,
// expected dimension, extra, name id); a dimension the slot does not accept
// is logged and kept.
void AssignTextureBinding(TextureBindingSlot& slot, TextureID texture, int dimension, const char* propertyName);

// The random-rotation generator: the next value of the process-wide
// xorshift-128 state.
uint32_t NextBuiltinRandom();
