#pragma once

// Small routines other parts of the engine share: the mesh script-array
// bridges, lookups in a property sheet's ranges, the HDR decode values of
// lightmaps and reflection probes, triangle barycentric coordinates and the
// realtime global-illumination settings record.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class Mesh;
class ShaderPropertySheet;
struct ShaderPassContext;
namespace ShaderLab
{
class SubProgram;
}

// ---- mesh script arrays ----
// Channels: 0 position, 1 normal, 2 colour, 3-6 texture coordinates 0-3,
// 7 tangent.
enum ScriptMeshChannel
{
    kScriptChannelVertex = 0,
    kScriptChannelNormal = 1,
    kScriptChannelColor = 2,
    kScriptChannelTexCoord0 = 3,
    kScriptChannelTexCoord3 = 6,
    kScriptChannelTangent = 7,
};
// What the script side turns into a managed array: vertex-count elements
// of `elementSize` bytes; an element size of 0 stands for null.
struct ScriptChannelArray
{
    uint32_t elementSize = 0;
    uint32_t count = 0;
    std::vector<uint8_t> bytes;
    bool IsNull() const { return elementSize == 0; }
};
// The colour channel gives Color32 (with the flag) or float colours; the
// others floats of dimension 2, 3 or 4 (any other dimension gives null).
ScriptChannelArray GetAllocArrayFromChannel(const Mesh& mesh, int channel, bool color32, int dimension);
// Hands `data` (count elements of the channel's type) to the mesh setter of
// the channel; texture coordinates take dimension 2, 3 or 4 and any other
// dimension does nothing.
void SetArrayForChannel(Mesh& mesh, int channel, bool color32, int dimension, const void* data, uint32_t count);
// Submesh -1 collects the triangles of every submesh.
std::vector<int32_t> GetTrianglesArray(const Mesh& mesh, int submesh);
std::vector<int32_t> GetIndicesArray(const Mesh& mesh, int submesh);
// Submesh -1 first makes the mesh one submesh and fills that one.
bool SetIndicesArray(Mesh& mesh, int submesh, int topology, const int32_t* indices, uint32_t count,
                     bool calculateBounds);

// ---- render targets and program parameters ----
// One device render-target call for up to 8 colour surfaces (more are
// dropped) and a depth surface. Each device keeps a surface's pending load
// and store actions on its own surface record and consumes them in that
// call, so they apply to exactly one binding.
void BindRenderTargets(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                       int mipLevel, int cubemapFace, int depthSlice);
// Writes the parameter values of every stage that has a sub-program into
// one buffer (`properties` first, then the context's), reports each stage's
// parameter block, program and values; stages without one report null. The
// value pointers are taken after all writes, as the buffer may move while
// it grows.
void CollectProgramParameters(std::vector<uint8_t>& buffer, GpuProgramParamSet* outParams[kShaderTypeCount],
                              GpuProgram* outPrograms[kShaderTypeCount], const uint8_t* outData[kShaderTypeCount],
                              ShaderLab::SubProgram* const stages[kShaderTypeCount],
                              const ShaderPropertySheet* properties, const ShaderPassContext& context);

// ---- property sheet lookups: the value offset, or -1 ----
// Each scans only its own type's range of the sheet.
int LookUpFloatSlot(const ShaderPropertySheet& sheet, int nameId);
int LookUpVectorSlot(const ShaderPropertySheet& sheet, int nameId);
int LookUpMatrixSlot(const ShaderPropertySheet& sheet, int nameId);

// ---- HDR decode values ----
Vector4f GetHDRDecodeValues(int encoding, bool linear);
// colorSpace 1: the value is in gamma space and is made linear first.
Vector4f GetHDRDecodeValuesForIntensity(int encoding, bool linear, int colorSpace, float value);

// ---- geometry ----
// (u, v, w) of a point in the triangle's plane; w = 1 - u - v.
Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);

// ---- realtime global illumination ----
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Realtime lightmaps on, and the environment lit by them (mode 0) or no
// baked lightmaps to take over.
bool UsesRealtimeGI(const GISettings& settings);
// The record of the active scene's lightmap settings; the defaults when
// there are none.
const GISettings& GetGISettings();

template <class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    if constexpr (TransferFunction::IsWriting())
    {
        // Mode 1 means nothing without baked lightmaps to light the
        // environment: the stream write stores 0 then, the member stays.
        uint32_t mode = m_EnvironmentLightingMode == 1 && !m_EnableBakedLightmaps ? 0 : m_EnvironmentLightingMode;
        transfer.Transfer(mode, "m_EnvironmentLightingMode");
    }
    else
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Absent counts as a dynamic environment.
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
        }
    }
}
