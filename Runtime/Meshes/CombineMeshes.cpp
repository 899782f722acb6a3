/*
 * Joins the chosen sub-mesh of several mesh instances into one destination mesh. CombineMeshes
 * filters the instances and checks the vertex total, then hands the accepted list first to
 * CombineMeshVertices, which clears and refills the destination, and next to CombineMeshIndices,
 * which builds the sub-meshes. Both walk that list in the same order and advance by each mesh's
 * full vertex count, and this alone makes the indices point at the right vertices. Changing the
 * order or the step in one of them requires the same change in the other.
 */
#include "Runtime/Meshes/CombineMeshes.h"

// Sections: helpers; the combine; vertices; indices.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
bool IsIdentityScaleOffset(const Vector4f& v)
{
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

// The channel of the override mesh when it has it, else of the mesh.
const Mesh& Provider(const CombineInstance& ci, int channel)
{
    // The choice is made per channel, so one instance can take its positions from the mesh and its
    // colours from the override. Callers read the result with the vertex count of ci.mesh, which
    // is why both meshes must have equally many vertices.
    if (ci.streamOverrideMesh != nullptr && ci.streamOverrideMesh->GetVertexData().HasChannel(channel))
        return *ci.streamOverrideMesh;
    return *ci.mesh;
}

// A channel converted to float × dimension; false when the mesh lacks it.
bool ReadFloats(const Mesh& mesh, int channel, int dimension, dynamic_array<float>& out)
{
    // On false `out` keeps whatever an earlier call left in it, so callers must test the result
    // before reading.
    const VertexData& vd = mesh.GetVertexData();
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr)
        return false;
    out.resize_initialized(size_t(vd.GetVertexCount()) * size_t(dimension), 0.0f);
    VertexData view;
    // The view lays a single tightly packed float channel over the memory of `out`, letting the
    // general converter write there directly. It only borrows that memory, hence the release
    // before it goes out of scope.
    view.WrapExternalChannel(out.data(), vd.GetVertexCount(), channel, ChannelFormat{kChannelFormatFloat, uint8_t(dimension)});
    VertexData::ConvertChannelsFrom(vd.GetVertexCount(), 1u << channel, vd, view);
    view.ReleaseExternal();
    return true;
}

struct Upper3x3
{
    float m[3][3]; // [row][column]
    Vector3f Multiply(const Vector3f& v) const
    {
        return Vector3f(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                        m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    float Determinant() const
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

Upper3x3 UpperOf(const Matrix4x4f& matrix)
{
    Upper3x3 u;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            u.m[r][c] = matrix.Get(r, c);
    return u;
}

// Gives the matrix that keeps normals perpendicular to their surface under non-uniform scale.
Upper3x3 InverseTranspose(const Upper3x3& a)
{
    Upper3x3 out;
    const float det = a.Determinant();
    // A singular matrix produces all zeros here rather than infinities; NormalizeOrZero later
    // leaves such normals at zero.
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    // Cofactors: the inverse-transpose is the cofactor matrix over det.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Taking the next two rows and columns cyclically already yields the cofactor's sign,
            // so no alternating sign is applied. For r=0, c=1 the product is m[1][2]*m[2][0] -
            // m[1][0]*m[2][2], which is the negated minor.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            out.m[r][c] = (a.m[r1][c1] * a.m[r2][c2] - a.m[r1][c2] * a.m[r2][c1]) * inv;
        }
    return out;
}

// 0 no scale, 1 uniform scale, 2 non-uniform scale.
int TransformScaleClass(const Matrix4x4f& matrix, float& firstColumnLength)
{
    // Only the lengths of the columns are compared, so a mirroring such as (-1, 1, 1) counts as no
    // scale. A scale of (2, 2, 2) gives class 1 with a first length of 2, and (1, 1, 2) gives
    // class 2.
    float squared[3];
    for (int c = 0; c < 3; ++c)
        squared[c] = SqrMagnitude(matrix.GetAxis(c));
    firstColumnLength = std::sqrt(squared[0]);
    const float tolerance = 1e-5f;
    bool unit = true;
    for (float s : squared)
        unit = unit && s >= 1.0f - tolerance && s <= 1.0f + tolerance;
    if (unit)
        return 0;
    const float largest = std::sqrt(*std::max_element(squared, squared + 3));
    const float smallest = std::sqrt(*std::min_element(squared, squared + 3));
    // A collapsed axis has length 0; testing for it first avoids the division and sends the matrix
    // to class 2, where results are renormalized.
    if (smallest > 0.0f && largest / smallest < 1.0f + tolerance)
        return 1;
    return 2;
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

void WriteStrided(uint8_t* base, uint32_t stride, uint32_t index, const void* value, size_t size)
{
    std::memcpy(base + size_t(index) * stride, value, size);
}
} // namespace

// ---- the combine ----

bool CombineMeshes(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useMatrices)
{
    if (!destination.GetIsReadable())
    {
        LogErrorF("Cannot combine into mesh that does not allow access: %s", destination.GetName());
        return false;
    }
    // Every refusal below returns before the destination is modified, so a failed combine leaves
    // its old content in place. Unusable instances are dropped and the rest still combine; if none
    // remains, the destination becomes an empty mesh and the result is true.
    CombineInstances valid;
    uint64_t totalVertices = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const CombineInstance& ci = instances[i];
        if (ci.mesh == nullptr)
        {
            LogWarningF("Combine mesh instance %zu is null.", i);
            continue;
        }
        // The destination is cleared before the sources are read, so a mesh that is also an input
        // would lose its data. This fails the whole call instead of skipping one instance.
        if (ci.mesh == &destination)
        {
            LogErrorF("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                      destination.GetName());
            return false;
        }
        if (ci.subMeshIndex < 0 || ci.subMeshIndex >= ci.mesh->GetSubMeshCount())
        {
            LogWarningF("Submesh index %d is invalid for mesh %s.", ci.subMeshIndex, ci.mesh->GetName());
            continue;
        }
        if (!ci.mesh->GetIsReadable())
        {
            LogWarningF("Cannot combine mesh that does not allow access: %s", ci.mesh->GetName());
            continue;
        }
        if (ci.mesh->GetVertexCount() == 0)
            continue;
        // The override is indexed with the vertex numbers of the main mesh, so a different vertex
        // count would misalign the channels or read past their end.
        const bool sound = ci.mesh->GetVertexData().GetDataPtr() != nullptr &&
                           (ci.streamOverrideMesh == nullptr ||
                            ci.streamOverrideMesh->GetVertexCount() == ci.mesh->GetVertexCount());
        if (!sound)
        {
            LogWarningF("Cannot combine mesh: %s", ci.mesh->GetName());
            continue;
        }
        // The whole mesh counts, not just the vertices its sub-mesh uses, because the vertex step
        // copies it whole. The 64-bit sum cannot wrap before the limit is checked: two meshes of
        // 40000 vertices give 80000 and are refused, where index 70000 would have been cut to
        // 4464.
        totalVertices += ci.mesh->GetVertexCount();
        valid.push_back(ci);
    }
    // Indices are 16-bit: more vertices would be addressed by truncated
    // indices, so the combine is refused instead.
    if (totalVertices > 65535)
    {
        LogErrorF("Cannot combine meshes into %s: the result would have %llu vertices, more than 65535.",
                  destination.GetName(), static_cast<unsigned long long>(totalVertices));
        return false;
    }
    // Vertices go first, since that step clears the destination and would wipe sub-meshes set
    // earlier. Format conversion comes last because the writers address the channels as plain
    // float or 8-bit data.
    CombineMeshVertices(valid, destination.GetName(), destination, useMatrices);
    CombineMeshIndices(valid, destination, mergeSubMeshes, false);
    destination.RecalculateBounds();
    destination.ConvertUnsupportedFormats();
    return true;
}

// ---- vertices ----

void CombineMeshVertices(const CombineInstances& valid, const char* name, Mesh& destination, bool useMatrices)
{
    // CombineMeshes passes the destination's own name, so it is copied before Clear and set again
    // afterwards.
    const std::string keptName = name != nullptr ? name : "";
    // The first pass over the instances only gathers sizes, the union of channels and the texture
    // coordinate widths. The destination is then allocated once, and later passes fill it channel
    // by channel.
    uint32_t vertexCount = 0, boneCount = 0;
    uint32_t channels = 1u << kShaderChannelVertex;
    bool hasSkin = false;
    VertexChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    int uvDimension[4] = {0, 0, 0, 0};
    for (const CombineInstance& ci : valid)
    {
        vertexCount += ci.mesh->GetVertexCount();
        channels |= ci.mesh->GetChannelMask();
        if (ci.streamOverrideMesh != nullptr)
            channels |= ci.streamOverrideMesh->GetChannelMask();
        // Bones are not matched between instances: each one adds its full set of bind poses, even
        // if the same mesh occurs twice.
        boneCount += uint32_t(ci.mesh->GetBindposes().size());
        hasSkin |= !ci.mesh->GetBoneWeights().empty() && !ci.mesh->GetBindposes().empty();
        int offered[4] = {0, 0, 0, 0};
        for (int t = 0; t < 4; ++t)
        {
            const int channel = kShaderChannelTexCoord0 + t;
            const VertexData& vd = Provider(ci, channel).GetVertexData();
            if (vd.HasChannel(channel))
                offered[t] = vd.GetChannel(channel).dimension;
        }
        // An instance with a lightmap transform but no second coordinate set is given one, made
        // from its first set; otherwise the transform would have nowhere to go. The block below
        // does the same for the third set.
        if (offered[0] != 0 && offered[1] == 0 && !IsIdentityScaleOffset(ci.lightmapScaleOffset))
        {
            offered[1] = offered[0];
            channels |= 1u << kShaderChannelTexCoord1;
        }
        if (offered[0] != 0 && offered[2] == 0 && !IsIdentityScaleOffset(ci.realtimeLightmapScaleOffset))
        {
            offered[2] = offered[0];
            channels |= 1u << kShaderChannelTexCoord2;
        }
        for (int t = 0; t < 4; ++t)
            uvDimension[t] = std::max(uvDimension[t], offered[t]);
    }
    // Widths never shrink from one set to the next: 3, 2, 0, 0 becomes 3, 3, 3, 3. A missing set
    // is filled from a lower one further down, and this keeps that copy from losing components.
    for (int t = 0; t < 4; ++t)
    {
        if (t > 0)
            uvDimension[t] = std::max(uvDimension[t], uvDimension[t - 1]);
        if (uvDimension[t] != 0)
            formats[kShaderChannelTexCoord0 + t].dimension = uint8_t(uvDimension[t]);
    }

    destination.Clear(true);
    VertexStreamMasks streams;
    destination.GetStreamLayout(streams);
    destination.ResizeVertices(vertexCount, channels, channels, formats, streams);
    destination.SetName(keptName.c_str());
    // Colours are written further down in the order GetColors32 delivers, so the device-order flag
    // is dropped here and SyncColorOrder settles the order after the writing.
    destination.SetChangeFlags(uint8_t(destination.GetChangeFlags() & ~kMeshColorsInDeviceOrder));
    if (hasSkin)
    {
        // Vertices of instances without a skin keep this default influence, since the skin pass
        // has nothing to write for them.
        destination.GetSkinForWrite().resize_initialized(vertexCount, BoneInfluence());
        destination.GetBindposesForWrite().resize_initialized(boneCount, Matrix4x4f::identity);
        // Cleared before resizing, so that no hash from the destination's earlier content
        // survives.
        destination.GetBoneNameHashes().clear();
        destination.GetBoneNameHashes().resize_initialized(boneCount, 0u);
    }
    // Has to come before the channel pointers are fetched, because the passes below write through
    // them straight into the mesh's data.
    destination.UnshareMeshData();

    dynamic_array<float> values(kMemTempAlloc);
    uint32_t stride = 0;
    // Positions.
    if (uint8_t* out = destination.GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride))
    {
        uint32_t at = 0;
        for (const CombineInstance& ci : valid)
        {
            const uint32_t n = ci.mesh->GetVertexCount();
            if (ReadFloats(Provider(ci, kShaderChannelVertex), kShaderChannelVertex, 3, values))
                for (uint32_t v = 0; v < n; ++v)
                {
                    Vector3f p(values[3 * v], values[3 * v + 1], values[3 * v + 2]);
                    if (useMatrices)
                        p = ci.transform.MultiplyPoint3(p);
                    WriteStrided(out, stride, at + v, &p, 12);
                }
            // Advances even when the positions could not be read, so the following instances still
            // land in their own slots.
            at += n;
        }
    }
    // Normals and tangents.
    for (int which = 0; which < 2; ++which)
    {
        const int channel = which == 0 ? kShaderChannelNormal : kShaderChannelTangent;
        const int dimension = which == 0 ? 3 : 4;
        uint8_t* out = destination.GetChannelRange(channel, kChannelFormatFloat, dimension, stride);
        if (out == nullptr)
            continue;
        uint32_t at = 0;
        for (const CombineInstance& ci : valid)
        {
            const uint32_t n = ci.mesh->GetVertexCount();
            // `values` is shared by all the passes and may hold another instance's data; `present`
            // guards against using it.
            const bool present = ReadFloats(Provider(ci, channel), channel, dimension, values);
            float firstLength = 1.0f;
            const int scaleClass = useMatrices ? TransformScaleClass(ci.transform, firstLength) : 0;
            const Upper3x3 upper = UpperOf(ci.transform);
            const Upper3x3 inverseTranspose = InverseTranspose(upper);
            for (uint32_t v = 0; v < n; ++v)
            {
                float element[4] = {0, 1, 0, 0};
                if (which == 1)
                {
                    element[0] = 1;
                    element[1] = 0;
                    element[3] = 1;
                }
                if (present)
                    std::memcpy(element, &values[size_t(v) * dimension], size_t(dimension) * 4);
                if (useMatrices)
                {
                    Vector3f d(element[0], element[1], element[2]);
                    // Normals and tangents part ways only under non-uniform scale. With scale (2,
                    // 1, 1) the normal along (1, 1, 0) becomes (0.5, 1, 0) before normalizing,
                    // which is still perpendicular to the surface direction (1, -1, 0), now (2,
                    // -1, 0). Uniform scale needs only a division by the common length, which
                    // keeps the input's own length. The tangent's fourth component is not
                    // transformed.
                    if (scaleClass == 2)
                        d = NormalizeOrZero(which == 0 ? inverseTranspose.Multiply(d) : upper.Multiply(d));
                    else if (scaleClass == 1)
                        d = upper.Multiply(d) / firstLength;
                    else
                        d = upper.Multiply(d);
                    element[0] = d.x;
                    element[1] = d.y;
                    element[2] = d.z;
                }
                WriteStrided(out, stride, at + v, element, size_t(dimension) * 4);
            }
            at += n;
        }
    }
    // Texture coordinates.
    for (int t = 0; t < 4; ++t)
    {
        const int channel = kShaderChannelTexCoord0 + t;
        const int dimension = formats[channel].dimension;
        uint8_t* out = destination.GetChannelRange(channel, kChannelFormatFloat, 1, stride);
        if (out == nullptr)
            continue;
        uint32_t at = 0;
        for (const CombineInstance& ci : valid)
        {
            const uint32_t n = ci.mesh->GetVertexCount();
            const Mesh& provider = Provider(ci, channel);
            const VertexData& vd = provider.GetVertexData();
            int source = kShaderChannelTexCoord0;
            // Searches downwards for the nearest set the provider has, starting with the wanted
            // one. With sets 0 and 1 present, set 2 is filled from set 1.
            for (int s = channel; s >= kShaderChannelTexCoord0; --s)
                if (vd.HasChannel(s))
                {
                    source = s;
                    break;
                }
            uint32_t sourceStride = 0;
            const int sourceDimension = vd.HasChannel(source) ? vd.GetChannel(source).dimension : 0;
            const uint8_t* in = provider.GetChannelRange(source, kChannelFormatFloat, 1, sourceStride);
            const Vector4f& so = t == 1 ? ci.lightmapScaleOffset : ci.realtimeLightmapScaleOffset;
            // Only the second and third sets carry a lightmap transform, so the value picked into
            // `so` for the other two sets is never applied.
            const bool scale = (t == 1 || t == 2) && dimension > 1 && !IsIdentityScaleOffset(so);
            for (uint32_t v = 0; v < n; ++v)
            {
                float element[4] = {0, 0, 0, 0};
                // Copies no more than the source holds or the destination has room for; components
                // the source lacks stay 0.
                if (in != nullptr)
                    std::memcpy(element, in + size_t(v) * sourceStride,
                                size_t(std::min(sourceDimension, dimension)) * 4);
                if (scale)
                {
                    // Scale sits in x and y, offset in z and w. With (0.5, 0.5, 0.5, 0) the
                    // coordinate (1, 1) becomes (1, 0.5), which places the instance in one quarter
                    // of the atlas.
                    element[0] = so.z + so.x * element[0];
                    element[1] = so.w + so.y * element[1];
                }
                WriteStrided(out, stride, at + v, element, size_t(dimension) * 4);
            }
            at += n;
        }
    }
    // Colours.
    if ((channels & (1u << kShaderChannelColor)) != 0)
    {
        if (uint8_t* out = destination.GetChannelRange(kShaderChannelColor, kChannelFormatUNorm8, 4, stride))
        {
            dynamic_array<uint8_t> colors(kMemTempAlloc);
            uint32_t at = 0;
            for (const CombineInstance& ci : valid)
            {
                const uint32_t n = ci.mesh->GetVertexCount();
                const Mesh& provider = Provider(ci, kShaderChannelColor);
                colors.resize_initialized(size_t(n) * 4, 0xFF);
                // The buffer is reused across instances, so it is refilled each time; a mesh
                // without colours comes out opaque white instead of inheriting its predecessor's.
                std::fill(colors.begin(), colors.end(), uint8_t(0xFF));
                if (provider.GetVertexData().HasChannel(kShaderChannelColor))
                    provider.GetColors32(colors.data());
                for (uint32_t v = 0; v < n; ++v)
                    WriteStrided(out, stride, at + v, &colors[size_t(v) * 4], 4);
                at += n;
            }
            destination.SyncColorOrder(true);
        }
    }
    // Skin.
    if (hasSkin)
    {
        dynamic_array<BoneInfluence>& skin = destination.GetSkinForWrite();
        dynamic_array<Matrix4x4f>& poses = destination.GetBindposesForWrite();
        dynamic_array<uint32_t>& hashes = destination.GetBoneNameHashes();
        // `at` counts vertices and `bone` counts bind poses; they advance separately because the
        // two totals are unrelated.
        uint32_t at = 0, bone = 0;
        for (const CombineInstance& ci : valid)
        {
            const uint32_t n = ci.mesh->GetVertexCount();
            const dynamic_array<BoneInfluence>& source = ci.mesh->GetBoneWeights();
            if (!source.empty())
                for (uint32_t v = 0; v < n && v < source.size(); ++v)
                {
                    BoneInfluence b = source[v];
                    // Moves the indices to the instance's own range of bones. If the first mesh
                    // has 3 bind poses, bone 0 of the second becomes bone 3, which is where its
                    // pose is stored below.
                    for (int32_t& index : b.boneIndex)
                        index += int32_t(bone);
                    skin[at + v] = b;
                }
            const dynamic_array<Matrix4x4f>& sourcePoses = ci.mesh->GetBindposes();
            dynamic_array<uint32_t>& sourceHashes = const_cast<Mesh*>(ci.mesh)->GetBoneNameHashes();
            for (size_t p = 0; p < sourcePoses.size(); ++p)
            {
                poses[bone + p] = sourcePoses[p];
                // Hashes are used only if there is one per bind pose; otherwise the instance's
                // bones get 0, so that no hash is paired with the wrong bone.
                hashes[bone + p] = sourceHashes.size() == sourcePoses.size() ? sourceHashes[p] : 0u;
            }
            bone += uint32_t(sourcePoses.size());
            at += n;
        }
        // The combined mesh has room for one root bone, and the first accepted instance supplies
        // it.
        if (!valid.empty())
            destination.SetRootBoneNameHash(valid[0].mesh->GetRootBoneNameHash());
    }
}

// ---- indices ----

void CombineMeshIndices(const CombineInstances& valid, Mesh& destination, bool mergeSubMeshes,
                        bool useInstanceVertexOffsets)
{
    std::vector<uint16_t> merged;
    // One list per accepted instance, so sub-mesh numbers follow the filtered list and a skipped
    // input leaves no gap.
    std::vector<std::vector<uint16_t>> separate(mergeSubMeshes ? 0 : valid.size());
    std::vector<int32_t> triangles;
    uint32_t running = 0;
    for (size_t i = 0; i < valid.size(); ++i)
    {
        const CombineInstance& ci = valid[i];
        ci.mesh->GetSubMeshTriangles(triangles, ci.subMeshIndex);
        // Either the instance brings the position of its vertices, or it is the running sum, which
        // matches the layout CombineMeshVertices produces from the same list.
        const uint32_t offset = useInstanceVertexOffsets ? uint32_t(ci.vertexOffset) : running;
        std::vector<uint16_t>& out = mergeSubMeshes ? merged : separate[i];
        // Remembers where this instance begins, since in merged mode the list already holds the
        // triangles of earlier ones.
        const size_t start = out.size();
        // The narrowing relies on the vertex total staying within 65535. CombineMeshes ensures
        // that; a direct caller must do so itself.
        for (int32_t index : triangles)
            out.push_back(uint16_t(uint32_t(index) + offset));
        // A negative determinant means the transform mirrors, which turns triangles inside out.
        // Reversing the instance's whole range flips each winding and keeps the triples together,
        // as the length is a multiple of three: 0 1 2 3 4 5 becomes 5 4 3 2 1 0. Only the order of
        // the triangles changes besides.
        if (UpperOf(ci.transform).Determinant() < 0.0f)
            std::reverse(out.begin() + std::ptrdiff_t(start), out.end());
        // Steps by all the vertices of the mesh, even though a single sub-mesh was read, because
        // all of them were copied.
        running += ci.mesh->GetVertexCount();
    }
    if (mergeSubMeshes)
    {
        // The sub-meshes must exist before SetIndices can address them by number, so the count is
        // set first in both branches.
        destination.SetSubMeshCount(1, true);
        destination.SetIndices(merged.data(), uint32_t(merged.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    }
    else
    {
        destination.SetSubMeshCount(int(valid.size()), true);
        for (size_t j = 0; j < separate.size(); ++j)
            destination.SetIndices(separate[j].data(), uint32_t(separate[j].size()), int(j), kMeshTopologyTriangles,
                                   kMeshIndices16Bit);
    }
}
