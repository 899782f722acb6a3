/*
 * Holds stateless helpers that translate between engine objects and the flat data their callers
 * want. The mesh functions copy channels and indices to and from plain arrays, choosing the mesh
 * setter by channel number. Others fill one render-target setup for the device, pack the parameter
 * values of all shader stages into a shared buffer, and find value offsets in a property sheet.
 * The rest is arithmetic: HDR decode vectors, barycentric weights and the realtime lighting test.
 */
#include "Runtime/Renderers/GraphicsBridges.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
const float kLinearDoubleLDR = 4.5947938f; // 2^2.2
const float kLinearRGBM = 34.493244f;      // 5^2.2

// Entries are grouped by type, and the bound of the next type ends this one's half-open range. The
// same name under another type is therefore not found.
int LookUpSlot(const ShaderPropertySheet& sheet, int nameId, int type)
{
    for (int i = sheet.GetBound(type), end = sheet.GetBound(type + 1); i < end; ++i)
        if (sheet.GetID(i) == nameId)
            return sheet.GetValueOffset(i);
    return -1;
}
} // namespace

// Returns raw bytes sized for the vertex count: 100 vertices at dimension 3 give 12-byte elements
// and 1200 bytes. A bad channel or dimension returns early with element size 0, which IsNull()
// reports.
ScriptChannelArray GetAllocArrayFromChannel(const Mesh& mesh, int channel, bool color32, int dimension)
{
    ScriptChannelArray out;
    if (channel < kScriptChannelVertex || channel > kScriptChannelTangent)
        return out;
    const uint32_t n = mesh.GetVertexCount();
    if (channel == kScriptChannelColor && color32)
    {
        out.elementSize = 4;
        out.count = n;
        out.bytes.assign(size_t(n) * 4, 0);
        mesh.GetColors32(out.bytes.data());
        return out;
    }
    // Float colours are four floats whatever dimension the caller passed, so this must come before
    // the range check.
    if (channel == kScriptChannelColor)
        dimension = 4;
    if (dimension < 2 || dimension > 4)
        return out;
    out.elementSize = uint32_t(dimension) * 4;
    out.count = n;
    out.bytes.assign(size_t(n) * out.elementSize, 0);
    // The view lays a single float channel over out.bytes, so the conversion writes straight into
    // the result. The mask 1u << channel limits the copy to that channel.
    VertexData view;
    view.WrapExternalChannel(out.bytes.data(), n, channel, ChannelFormat{kChannelFormatFloat, uint8_t(dimension)});
    VertexData::ConvertChannelsFrom(n, 1u << channel, mesh.GetVertexData(), view);
    // The view only borrowed the buffer, which out.bytes owns, so it has to let go before it is
    // destroyed.
    view.ReleaseExternal();
    return out;
}

// Only texture coordinates look at dimension; positions and normals are read as Vector3f and
// tangents as Vector4f, so the caller's data must have that layout.
void SetArrayForChannel(Mesh& mesh, int channel, bool color32, int dimension, const void* data, uint32_t count)
{
    switch (channel)
    {
    case kScriptChannelVertex:
        mesh.SetVertices(static_cast<const Vector3f*>(data), count);
        break;
    case kScriptChannelNormal:
        mesh.SetNormals(static_cast<const Vector3f*>(data), count);
        break;
    case kScriptChannelColor:
        if (color32)
            mesh.SetColors32(static_cast<const uint8_t*>(data), count);
        else
            mesh.SetColors(static_cast<const float*>(data), count);
        break;
    case kScriptChannelTangent:
        mesh.SetTangents(static_cast<const Vector4f*>(data), count);
        break;
    default:
        // Channels 3 to 6 map to texture coordinate sets 0 to 3. A channel number outside the
        // known ones also ends here and is ignored.
        if (channel >= kScriptChannelTexCoord0 && channel <= kScriptChannelTexCoord3 && dimension >= 2 &&
            dimension <= 4)
            mesh.SetUv(channel - kScriptChannelTexCoord0, static_cast<const float*>(data), dimension, count);
        break;
    }
}

std::vector<int32_t> GetTrianglesArray(const Mesh& mesh, int submesh)
{
    std::vector<int32_t> triangles;
    if (submesh == -1)
        mesh.GetTriangles(triangles);
    else
        mesh.GetSubMeshTriangles(triangles, submesh);
    return triangles;
}

// Unlike GetTrianglesArray, this gives -1 no special treatment and hands it on to the mesh.
std::vector<int32_t> GetIndicesArray(const Mesh& mesh, int submesh)
{
    std::vector<int32_t> indices;
    mesh.GetIndices(indices, submesh);
    return indices;
}

bool SetIndicesArray(Mesh& mesh, int submesh, int topology, const int32_t* indices, uint32_t count,
                     bool calculateBounds)
{
    if (submesh == -1)
    {
        mesh.SetSubMeshCount(1, false);
        submesh = 0;
    }
    return mesh.SetIndicesFromInt32(indices, count, submesh, topology, calculateBounds);
}

// ---- render targets and program parameters ----

void BindRenderTargets(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                       int mipLevel, int cubemapFace, int depthSlice)
{
    RenderSurfaceSetup setup;
    // A null colour array forces the count to 0, so the loop below never reads it; a negative
    // count also becomes 0.
    setup.colorCount = colors != nullptr ? std::clamp(colorCount, 0, int(kMaxSupportedRenderTargets)) : 0;
    for (int i = 0; i < setup.colorCount; ++i)
        setup.color[i] = colors[i];
    setup.depth = depth;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    device.SetRenderTargets(setup);
}

// Appends to the buffer without clearing it, so earlier content stays and offsets start at its
// current size. If stage 0 writes 64 bytes into an empty buffer, stage 1 starts at 64. The
// pointers in outData hold only until the buffer next grows.
void CollectProgramParameters(std::vector<uint8_t>& buffer, GpuProgramParamSet* outParams[kShaderTypeCount],
                              GpuProgram* outPrograms[kShaderTypeCount], const uint8_t* outData[kShaderTypeCount],
                              ShaderLab::SubProgram* const stages[kShaderTypeCount],
                              const ShaderPropertySheet* properties, const ShaderPassContext& context)
{
    size_t offsets[kShaderTypeCount];
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        ShaderLab::SubProgram* stage = stages[i];
        outParams[i] = stage != nullptr ? &stage->GetParams() : nullptr;
        outPrograms[i] = stage != nullptr ? stage->GetGpuProgram() : nullptr;
        offsets[i] = buffer.size();
        if (stage != nullptr)
            stage->GetParams().WriteValues(properties, &context.properties, buffer);
    }
    for (int i = 0; i < kShaderTypeCount; ++i)
        outData[i] = stages[i] != nullptr ? buffer.data() + offsets[i] : nullptr;
}

int LookUpFloatSlot(const ShaderPropertySheet& sheet, int nameId)
{
    return LookUpSlot(sheet, nameId, kShaderPropFloat);
}

int LookUpVectorSlot(const ShaderPropertySheet& sheet, int nameId)
{
    return LookUpSlot(sheet, nameId, kShaderPropVector);
}

int LookUpMatrixSlot(const ShaderPropertySheet& sheet, int nameId)
{
    return LookUpSlot(sheet, nameId, kShaderPropMatrix);
}

// In linear mode the multipliers 2 and 5 are replaced by their 2.2 powers. For encodings 2 and 5
// the exponent 2.2 goes with it, since (5m)^2.2 = 34.493 * m^2.2. Encodings not listed get the
// neutral (1, 1, 0, 0).
Vector4f GetHDRDecodeValues(int encoding, bool linear)
{
    switch (encoding)
    {
    case 1:
    case 7:
        return linear ? Vector4f(kLinearDoubleLDR, 1, 0, 0) : Vector4f(2, 1, 0, 0);
    case 2:
    case 5:
        return linear ? Vector4f(kLinearRGBM, 2.2f, 0, 1) : Vector4f(5, 1, 0, 1);
    case 4:
        return Vector4f(2, 1, -1, 0);
    default:
        return Vector4f(1, 1, 0, 0);
    }
}

Vector4f GetHDRDecodeValuesForIntensity(int encoding, bool linear, int colorSpace, float value)
{
    // Only encoding 0, and encodings 2 and 5 with linear off, use v; the other branches that scale
    // by intensity start from the raw value and convert according to linear.
    const float v = colorSpace == 1 ? GammaToLinearSpace(value) : value;
    switch (encoding)
    {
    case 0:
        return Vector4f(v, 1, 0, 0);
    case 1:
    case 7:
    {
        // The factor 2 is applied before the conversion, so it is converted along with the value.
        // A value of 1.5 with linear off gives a multiplier of 3.
        float x = 2.0f * value;
        return Vector4f(linear ? GammaToLinearSpace(x) : x, 1, 0, 0);
    }
    case 2:
    case 5:
        return linear ? Vector4f(GammaToLinearSpace(value) * kLinearRGBM, 2.2f, 0, 1) : Vector4f(v * 5.0f, 1, 0, 1);
    case 4:
        return Vector4f(2, 1, -1, 0);
    default:
        return Vector4f(1, 1, 0, 0);
    }
}

// Each weight is the projected area of the triangle formed with p opposite a corner, divided by
// the whole: u belongs to a, v to b and w to c. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p =
// (0.25, 0.5, 0) the result is (0.25, 0.25, 0.5).
Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    const Vector3f e1 = b - a, e2 = c - a;
    const Vector3f n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Project onto the plane of the two axes the normal leans least on.
    int u0, u1;
    float area;
    // Taking the largest normal component gives the largest divisor. The axis pairs are in cyclic
    // order (y,z), (z,x), (x,y), so that cross2 has the same sign as the chosen component.
    if (ax >= ay && ax >= az)
    {
        u0 = 1, u1 = 2, area = n.x;
    }
    else if (ay >= az)
    {
        u0 = 2, u1 = 0, area = n.y;
    }
    else
    {
        u0 = 0, u1 = 1, area = n.z;
    }
    auto at = [](const Vector3f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    // Twice the signed projected area of (p, q, r).
    auto cross2 = [&](const Vector3f& p0, const Vector3f& q, const Vector3f& r) {
        return (at(q, u0) - at(p0, u0)) * (at(r, u1) - at(p0, u1)) -
               (at(q, u1) - at(p0, u1)) * (at(r, u0) - at(p0, u0));
    };
    // The largest component being zero means the whole normal is zero, as with collinear or
    // coincident corners. All weight then goes to c, which avoids dividing by zero.
    if (area == 0.0f)
        return Vector3f(0, 0, 1);
    const float inverse = 1.0f / area;
    // Reversing the winding flips the sign of both area and cross2, so the weights do not depend
    // on it. A point outside the triangle gets at least one negative weight.
    const float u = cross2(p, b, c) * inverse;
    const float v = cross2(a, p, c) * inverse;
    return Vector3f(u, v, 1.0f - u - v);
}

// With realtime lightmaps on, a nonzero environment mode still gives true if baked lightmaps are
// off.
bool UsesRealtimeGI(const GISettings& settings)
{
    return settings.m_EnableRealtimeLightmaps &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}
