#pragma once

// Per-object lighting for the forward and vertex-lit loops: the choice of a
// renderer's main light, pixel lights, vertex lights and what folds into its
// SH, and the shader values a light turns into (built-in parameters of the
// device and the built-in keywords).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Renderers/RenderNode.h"

struct ShaderPassContext;

struct PerObjectLights
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight = nullptr;
    int32_t pixelLightCount = 0;
    int32_t vertexLightCount = 0;
    float pixelLightFade = 1.0f;
    float vertexLightFade = 1.0f;
    float mainLightOcclusion = 1.0f;

    // The references that follow the block: pixel lights, then vertex lights.
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + pixelLightCount; }
};

// Blocks and their references, appended one after the other.
class PerObjectLightBuffer
{
public:
    PerObjectLightBuffer() = default;
    // Starts in the caller's scratch (kept while it suffices, never freed):
    // a block or two fit without touching an allocator.
    PerObjectLightBuffer(uint8_t* scratch, size_t bytes) : m_Bytes(scratch, bytes, kMemTempAlloc)
    {
        m_Bytes.resize_uninitialized(0);
    }
    void Clear() { m_Bytes.clear(); }
    size_t Size() const { return m_Bytes.size(); }
    // The block at an offset CollectPerObjectLights returned.
    const PerObjectLights& At(size_t offset) const
    {
        return *reinterpret_cast<const PerObjectLights*>(m_Bytes.data() + offset);
    }
    PerObjectLights& At(size_t offset) { return *reinterpret_cast<PerObjectLights*>(m_Bytes.data() + offset); }
    uint8_t* Grow(size_t bytes);

private:
    dynamic_array<uint8_t> m_Bytes{kMemTempAlloc};
};

enum PerObjectLightFlags : uint8_t
{
    kPerObjectLightmapped = 1,
    kPerObjectVertexLitPass = 2,
    kPerObjectProbeLighting = 4,
    kPerObjectNoPixelLights = 8,
    kPerObjectOnlyMainLight = 16,
};

struct PerObjectLightParameters
{
    uint8_t flags = 0;
    int maxPixelLights = 4;
    const LightProbeContext* probeContext = nullptr; // its first 27 floats are the ambient SH
};

struct LightListEntry;

// Appends one block for the renderer; answers its offset in the buffer.
size_t CollectPerObjectLights(PerObjectLightBuffer& buffer, const LightListEntry* list, int count,
                              const ActiveLights& lights, const RenderNode& node, bool dropOffscreen,
                              const PerObjectLightParameters& parameters);

void AddLightToSH(const Vector3f& boundsCenter, const Vector3f& boundsExtents, const SharedLightData& light,
                  SphericalHarmonicsL2& sh, float weight);

float LightAttenuationFaded(float x);
void LightAttenuation4(const float sqrDistances[4], const float sqrRanges[4], float out[4]);

// The built-in parameters the constants go to (the device's, normally).
void SetupForwardBaseLightConstants(const PerObjectLights& lights, BuiltinShaderValues& values,
                                    ShaderPassContext& context, const LightCookieBinding* spotTexture,
                                    const LightCookieBinding* pointTexture);
void SetupForwardAddLightConstants(const SharedLightData& light, BuiltinShaderValues& values,
                                   ShaderPassContext& context, const LightCookieBinding* cookie,
                                   const LightCookieBinding* spotTexture, const LightCookieBinding* pointTexture,
                                   float colorFactor);
// False when the matrix is not written (directional light without cookie,
// other types).
bool CalculateWorldToLightMatrix(const SharedLightData& light, Matrix4x4f& out);
void SetLightTypeKeywords(const SharedLightData& light, ShaderPassContext& context);
void SetLightColorAndTexture(const SharedLightData& light, BuiltinShaderValues& values, ShaderPassContext& context,
                             const LightCookieBinding* cookie, const LightCookieBinding* spotTexture,
                             const LightCookieBinding* pointTexture, float factor);
void SetupVertexLights(int count, const ActiveLight* const* lights, BuiltinShaderValues& values,
                       ShaderPassContext& context);
void SetupVertexLightConstants(int count, const PerObjectLightData* records, BuiltinShaderValues& values,
                               ShaderPassContext& context);
struct RectInt;
// Rectangles normalized per eye; flag bit 0: the viewport offset is not added.
void SetLightScissorRect(const LightScreenRect rects[2], bool useEye, const float viewport[4], uint32_t flags,
                         GfxDevice& device);
void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device);
