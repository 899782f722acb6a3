// Mesh particles: every particle drawn as a copy of one of the renderer's
// meshes, placed, turned and scaled by the particle. Indices are 16-bit, so
// the copies are split into chunks under 65535 vertices. The chunk table is
// built on the main thread in the same (draw) order the job writes in, and
// both count the whole triangles actually written, so the job never passes
// what the table reserved.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
const uint32_t kVertexLimit = ParticleMeshChunks::kChunkVertexLimit;
// clang-format off
const char* const kTooManyVertices = "Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)";
// clang-format on

// The channel as `dim` floats per vertex; false when the mesh lacks it.
bool CopyChannel(const Mesh& mesh, int channel, int dim, dynamic_array<float>& out)
{
    // The source data can be in another format or width; the conversion below gives the job plain
    // floats at a fixed step of `dim`.
    const VertexData& data = mesh.GetVertexData();
    const uint32_t n = data.GetVertexCount();
    if (!data.HasChannel(channel) || n == 0)
        return false;
    out.resize_initialized(size_t(n) * size_t(dim), 0.0f);
    VertexData view;
    // The view has no storage of its own: the conversion writes straight into `out`. It is
    // detached again before it leaves scope, because the memory belongs to the array.
    view.WrapExternalChannel(out.data(), n, channel, ChannelFormat{kChannelFormatFloat, uint8_t(dim)});
    VertexData::ConvertChannelsFrom(n, 1u << channel, data, view);
    view.ReleaseExternal();
    return true;
}

// Rounds down to whole triangles: 8 indices count as 6. The chunk table and the job both use it,
// so their index totals agree.
size_t Triangles(size_t indices)
{
    return indices / 3 * 3;
}

// Without a sort order the particles are drawn in storage order.
uint32_t ParticleAt(const ParticleSortEntry* order, size_t i)
{
    return order != nullptr ? order[i].index : uint32_t(i);
}
} // namespace

ParticleMeshSource::ParticleMeshSource()
    : positions(kMemTempJobAlloc), normals(kMemTempJobAlloc),
      tangents(kMemTempJobAlloc), uv{dynamic_array<float>(kMemTempJobAlloc), dynamic_array<float>(kMemTempJobAlloc),
                                     dynamic_array<float>(kMemTempJobAlloc), dynamic_array<float>(kMemTempJobAlloc)},
      colours(kMemTempJobAlloc), indices(kMemTempJobAlloc)
{
}

// The choice depends on the seed and the mesh count alone, so the chunk table and the job pick the
// same mesh for a particle without passing it along. With four meshes the step is 0.25, and a u of
// 0.6 lies between 0.5 and 0.75, which gives mesh 2. A u exactly on a border takes the lower mesh.
int ChooseParticleMesh(uint32_t seed, int meshCount)
{
    if (meshCount <= 1)
        return 0;
    const float u = RandomFromSeed(seed - 1135456673u);
    const float step = 1.0f / float(meshCount);
    for (int l = 0; l < meshCount; ++l)
        if (step * float(l) <= u && u <= step * float(l + 1))
            return l;
    // Reached when rounding leaves u above the last upper bound.
    return meshCount - 1;
}

// Works in two passes: first it copies the meshes into `sources`, then it walks the particles in
// draw order and notes where each chunk ends. The ends are exclusive running totals over all
// chunks, not counts per chunk.
void BuildMeshChunks(ParticleSystemRenderer& renderer, ParticleMeshChunks& chunks, const ParticleArrays& particles,
                     const ParticleSortEntry* order, ParticleMeshSource* sources)
{
    chunks = ParticleMeshChunks();
    for (int k = 0; k < 4; ++k)
    {
        Mesh* mesh = renderer.GetCachedMesh(k);
        // Stops at the first gap instead of skipping it, so the filled sources stay packed from 0
        // and the result of ChooseParticleMesh can index them directly. An empty slot 1 also
        // leaves out slots 2 and 3.
        if (mesh == nullptr || mesh->GetVertexCount() == 0)
            break;
        ParticleMeshSource& src = sources[k];
        src.vertexCount = mesh->GetVertexCount();
        CopyChannel(*mesh, kShaderChannelVertex, 3, src.positions);
        // A mesh may lack normals or tangents. GenerateMeshParticles checks these two arrays for
        // being empty and writes substitute values.
        CopyChannel(*mesh, kShaderChannelNormal, 3, src.normals);
        CopyChannel(*mesh, kShaderChannelTangent, 4, src.tangents);
        for (int t = 0; t < 4; ++t)
            if (!CopyChannel(*mesh, kShaderChannelTexCoord0 + t, 2, src.uv[t]))
            {
                // A missing first UV set becomes zeros and a missing later one repeats the set
                // before it, so a mesh with one set shows the same coordinates in all four. The
                // job can then read every set without checking.
                if (t == 0)
                    src.uv[t].resize_initialized(size_t(src.vertexCount) * 2, 0.0f);
                else
                    src.uv[t].assign(src.uv[t - 1].begin(), src.uv[t - 1].end());
            }
        src.hasColours = mesh->GetVertexData().HasChannel(kShaderChannelColor);
        if (src.hasColours)
        {
            src.colours.resize_uninitialized(size_t(src.vertexCount) * 4);
            mesh->GetColors32(src.colours.data());
        }
        // Everything later reads the indices three at a time, so a mesh made of a single strip
        // takes them from the renderer's cache. In other cases only submesh 0 is used.
        const dynamic_array<uint16_t>& strip = renderer.GetStripIndexCache(k);
        if (mesh->GetSubMeshCount() == 1 && mesh->GetSubMesh(0).topology == kMeshTopologyTriangleStrip)
            src.indices.assign(strip.begin(), strip.end());
        else if (mesh->GetSubMeshCount() >= 1 && mesh->GetSubMeshIndices(0) != nullptr)
        {
            const uint16_t* idx = mesh->GetSubMeshIndices(0);
            src.indices.assign(idx, idx + mesh->GetSubMesh(0).indexCount);
        }
        // Indices past the vertices would draw outside the copy.
        for (uint16_t& i : src.indices)
            if (i >= src.vertexCount)
                i = 0;
        chunks.maxMeshVertexCount = std::max(chunks.maxMeshVertexCount, int32_t(src.vertexCount));
        ++chunks.meshCount;
    }
    // The table stays in its reset state, and the job returns at once on a mesh count of 0.
    if (chunks.meshCount == 0)
        return;
    const size_t n = particles.count();
    // `s` is the vertex total at which the open chunk began; `v` and `x` are the vertex and index
    // totals so far.
    uint32_t s = 0, v = 0, x = 0;
    int c = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t p = ParticleAt(order, i);
        const ParticleMeshSource& src = sources[ChooseParticleMesh(particles.randomSeed[p], chunks.meshCount)];
        // With a limit of 65535 and a mesh of 24 vertices, 2730 copies make 65520 vertices. One
        // more would make 65544, so the next particle opens a new chunk. The job repeats this test
        // with its own per-chunk count, and the two must stay alike.
        if (v + src.vertexCount >= s + kVertexLimit)
        {
            chunks.chunkParticleEnd[c] = uint32_t(i);
            chunks.chunkVertexEnd[c] = v;
            chunks.chunkIndexEnd[c] = x;
            ++c;
            s = v;
            // The table is full: this particle and those after it in draw order are left out.
            if (c == ParticleMeshChunks::kMaxChunks)
            {
                chunks.chunkCount = c;
                // The mesh count cancels out, so the estimate treats every particle as using the
                // first mesh: 30000 particles of 24 vertices give 720000.
                uint64_t estimate = uint64_t(n) * (uint64_t(sources[0].vertexCount) * uint64_t(chunks.meshCount)) /
                                    uint64_t(chunks.meshCount);
                // Keeps the reported number above the limit named in the message, even when the
                // first mesh is a small one.
                estimate = std::max<uint64_t>(estimate, 524281u);
                LogWarningF(kTooManyVertices, size_t(estimate), 524280);
                return;
            }
        }
        v += src.vertexCount;
        x += uint32_t(Triangles(src.indices.size()));
    }
    // Closes the chunk still open. With no particles this gives one chunk whose ends are all 0.
    chunks.chunkParticleEnd[c] = uint32_t(n);
    chunks.chunkVertexEnd[c] = v;
    chunks.chunkIndexEnd[c] = x;
    chunks.chunkCount = c + 1;
}

// Writes one mesh copy per particle, in draw order. The order of the `put` calls is the vertex
// layout: a stream missing from the mask takes no space, so moving a call shifts the offsets of
// the streams after it.
void GenerateMeshParticles(const ParticleRenderJob& job, const ParticleRenderArrays& r, void* vertices,
                           uint16_t* indices)
{
    const ParticleArrays& p = *job.particles;
    const ParticleMeshChunks& chunks = job.meshChunks;
    const ParticleRendererSettings& s = job.settings;
    const uint32_t mask = s.effectiveStreamMask;
    if (job.meshSources == nullptr || chunks.meshCount == 0 || vertices == nullptr)
        return;
    const bool world = (job.renderFlags & kParticleFlagLocalSpace) == 0;
    const bool sheet = (job.renderFlags & kParticleFlagFrames) && r.frame != nullptr;
    uint8_t* dst = static_cast<uint8_t*>(vertices);
    const uint32_t stride = s.vertexStride;
    // Each vertex is assembled here and exactly `stride` bytes of it copied,
    // whatever stream set the settings carry.
    uint8_t local[256];
    uint8_t* out = local;
    uint16_t* idx = indices;
    // Nothing past what the table counted, whatever happens below.
    const uint32_t vertexBudget = chunks.chunkCount > 0 ? chunks.chunkVertexEnd[chunks.chunkCount - 1] : 0;
    const uint32_t indexBudget = chunks.chunkCount > 0 ? chunks.chunkIndexEnd[chunks.chunkCount - 1] : 0;
    // `w` counts the vertices of the current chunk and restarts with each one; `written` and
    // `writtenIndices` run on over all chunks and are held against the budgets.
    uint32_t written = 0, writtenIndices = 0, w = 0;
    int c = 0;
    auto put = [&](const void* src, size_t bytes)
    {
        std::memcpy(out, src, bytes);
        out += bytes;
    };
    const size_t n = p.count();
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t q = ParticleAt(job.drawOrder, i);
        const ParticleMeshSource& src = job.meshSources[ChooseParticleMesh(p.randomSeed[q], chunks.meshCount)];
        const uint32_t V = src.vertexCount;
        const uint32_t I = uint32_t(Triangles(src.indices.size()));
        if (V + w >= kVertexLimit)
        {
            if (c == ParticleMeshChunks::kMaxChunks - 1)
                break;
            ++c;
            w = 0;
        }
        if (written + V > vertexBudget || writtenIndices + I > indexBudget)
            break;
        float sx = r.sizeX[q], sy = r.sizeY[q], sz = r.sizeZ[q];
        // An expired particle still gets its full copy, shrunk to a point, because the table has
        // counted it. The negated comparison also catches an age that is not a number.
        if (!(p.agePercent[q] < 100.0f))
            sx = sy = sz = 0.0f;
        // The pivot's y and z trade places, with z negated. At sizes of 1, a pivot of (0, 1, 0)
        // moves the mesh by one along its own z, before the rotation below.
        const Vector3f pivot(s.m_Pivot.x * sx, -(s.m_Pivot.z * sy), s.m_Pivot.y * sz);
        Quaternionf rot;
        if (p.uses3DRotation)
            rot = EulerToQuaternion(Vector3f(p.rotation[0][q], p.rotation[1][q], p.rotation[2][q]), kOrderZXY);
        else
        {
            // With a single angle the copy turns about y, or about the particle's own axis if that
            // is finite and long enough to normalise.
            Vector3f axis(0, 1, 0);
            if (p.usesAxisOfRotation)
            {
                const Vector3f a(p.axisOfRotation[0][q], p.axisOfRotation[1][q], p.axisOfRotation[2][q]);
                const float len = Magnitude(a);
                if (len > 1e-5f && std::isfinite(len))
                    axis = a / len;
            }
            // A quaternion takes the sine and cosine of half the angle, here in radians.
            const float half = p.rotation[2][q] * 0.5f;
            const float sn = std::sin(half);
            rot = Quaternionf(axis.x * sn, axis.y * sn, axis.z * sn, std::cos(half));
        }
        Matrix4x4f m;
        m.SetTR(Vector3f(p.position[0][q], p.position[1][q], p.position[2][q]), rot);
        // Kept from before the scaling, so that normals, tangents and velocity are only turned. A
        // particle of size 0 would otherwise collapse them to zero.
        Matrix4x4f r3 = m;
        const float scale[3] = {sx * (world ? job.emitterScale.x : 1.0f), sy * (world ? job.emitterScale.y : 1.0f),
                                sz * (world ? job.emitterScale.z : 1.0f)};
        // Scaling the columns applies the size along the mesh's own axes, before the rotation. The
        // fourth column, the position, is left alone.
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                m.Get(row, col) *= scale[col];
        auto lin = [&](const Matrix4x4f& mm, float x, float y, float z)
        {
            return Vector3f(mm.Get(0, 0) * x + mm.Get(0, 1) * y + mm.Get(0, 2) * z,
                            mm.Get(1, 0) * x + mm.Get(1, 1) * y + mm.Get(1, 2) * z,
                            mm.Get(2, 0) * x + mm.Get(2, 1) * y + mm.Get(2, 2) * z);
        };
        ColorRGBA32 pc;
        pc.SetUInt32(r.colour[q]);
        // The position in the texture sheet, counted in tiles: a frame of 0.3 on 16 tiles gives
        // 4.8, which is tile 4 and 0.8 of the way to the next.
        const float K = sheet ? job.tileCount * r.frame[q] : 0.0f;
        const uint32_t tilesX = job.renderFlags & 0xFFFu;
        const float vel[3] = {p.velocity[0][q] + p.animatedVelocity[0][q], p.velocity[1][q] + p.animatedVelocity[1][q],
                              p.velocity[2][q] + p.animatedVelocity[2][q]};
        const Vector3f velocity = lin(r3, vel[0], vel[1], vel[2]);
        const uint32_t seed = p.randomSeed[q];
        // The first three numbers depend on the seed alone. The fourth also takes in the age, so
        // it changes as the particle gets older.
        const float random[4] = {RandomFromSeed(seed), RandomFromSeed(seed + 1u), RandomFromSeed(seed + 2u),
                                 RandomFromSeed(seed + uint32_t(int32_t(p.agePercent[q] * 100000.0f)))};
        for (uint32_t j = 0; j < V; ++j)
        {
            // Cleared for each vertex, so bytes within the stride that no stream fills are copied
            // as zeros.
            std::memset(local, 0, sizeof(local));
            out = local;
            const float* mp = &src.positions[3 * j];
            const Vector3f pos = lin(m, mp[0] + pivot.x, mp[1] + pivot.y, mp[2] + pivot.z) + m.GetPosition();
            const float fp[3] = {pos.x, pos.y, pos.z};
            put(fp, 12);
            if (mask & kParticleStreamNormal)
            {
                const float* mn = src.normals.empty() ? nullptr : &src.normals[3 * j];
                const Vector3f nn = mn != nullptr ? lin(r3, mn[0], mn[1], mn[2]) : Vector3f(0, 0, 0);
                const float fn[3] = {nn.x, nn.y, nn.z};
                put(fn, 12);
            }
            if (mask & kParticleStreamColor)
            {
                const uint8_t white[4] = {255, 255, 255, 255};
                const uint8_t* mc = src.hasColours ? &src.colours[4 * j] : white;
                const uint8_t pb[4] = {pc.r, pc.g, pc.b, pc.a};
                uint8_t cc[4];
                // Adding 1 lets a shift stand in for the division and keeps both ends exact: 200
                // with a mesh value of 255 stays 200, with 127 it becomes 100, and with 0 it
                // becomes 0.
                for (int b = 0; b < 4; ++b)
                    cc[b] = uint8_t((uint32_t(pb[b]) * (uint32_t(mc[b]) + 1u)) >> 8);
                put(cc, 4);
            }
            for (int t = 0; t < s.uvChannelCount && t < 4; ++t)
            {
                float u = src.uv[t][2 * j], v = src.uv[t][2 * j + 1];
                // Bits 24 to 27 of the flags tell which of the four UV sets follow the texture
                // sheet.
                const bool remap = sheet && (job.renderFlags & (1u << (24 + t)));
                if (remap)
                {
                    // The second set takes the tile after the current one, so the two can be
                    // blended. At a position of 4.8, set 0 shows tile 4 and set 1 shows tile 5.
                    const uint32_t tile = uint32_t(K) + (t == 1 ? 1u : 0u);
                    const uint32_t colIndex = tilesX != 0 ? tile % tilesX : tile;
                    const uint32_t rowIndex = tilesX != 0 ? tile / tilesX : 0;
                    u = job.invTilesX * u + job.invTilesX * float(colIndex);
                    // Rows count from the top of the sheet while v grows upwards. On a 4 by 4
                    // sheet, tile 5 is column 1 of row 1, so u covers 0.25 to 0.5 and v covers 0.5
                    // to 0.75.
                    v = 1.0f - job.invTilesY - job.invTilesY * float(rowIndex) + job.invTilesY * v;
                }
                if (t == 1)
                {
                    // The second set is four floats wide. The extra two carry the blend fraction
                    // and the sheet position, 0.8 and 4.8 in the example above, or zeros when this
                    // set isn't remapped.
                    const float f[4] = {u, v, remap ? K - std::floor(K) : 0.0f, remap ? K : 0.0f};
                    put(f, 16);
                }
                else
                {
                    const float f[2] = {u, v};
                    put(f, 8);
                }
            }
            if (mask & kParticleStreamCenterVertexIndex)
            {
                // The centre is the particle's own position, without the pivot; the fourth value
                // is the vertex's number within its mesh.
                const float f[4] = {m.Get(0, 3), m.Get(1, 3), m.Get(2, 3), float(j)};
                put(f, 16);
            }
            if (mask & kParticleStreamSize)
            {
                const float z = p.size[0][q];
                const float f[3] = {z, p.uses3DSize ? p.size[1][q] : z, p.uses3DSize ? p.size[2][q] : z};
                put(f, 12);
            }
            if (mask & kParticleStreamRotation)
            {
                const float z = p.rotation[2][q];
                const float f[3] = {p.uses3DRotation ? p.rotation[0][q] : z, p.uses3DRotation ? p.rotation[1][q] : z,
                                    z};
                put(f, 12);
            }
            if (mask & kParticleStreamVelocity)
            {
                const float f[3] = {velocity.x, velocity.y, velocity.z};
                put(f, 12);
            }
            if (mask & kParticleStreamLifetime)
            {
                const float f[2] = {p.agePercent[q] * 0.01f, p.inverseStartLifetime[q]};
                put(f, 8);
            }
            // The custom streams hold no data here, but their space must be written to keep the
            // later streams at their offsets.
            const float zeros[4] = {0, 0, 0, 0};
            if (mask & kParticleStreamCustom1)
                put(zeros, 16);
            if (mask & kParticleStreamCustom2)
                put(zeros, 16);
            if (mask & kParticleStreamRandom)
                put(random, 16);
            if (mask & kParticleStreamTangent)
            {
                const float* mt = src.tangents.empty() ? nullptr : &src.tangents[4 * j];
                const Vector3f tt = mt != nullptr ? lin(r3, mt[0], mt[1], mt[2]) : Vector3f(0, 0, 0);
                // Without mesh tangents the direction is zero and the sign is 1.
                const float f[4] = {tt.x, tt.y, tt.z, mt != nullptr ? mt[3] : 1.0f};
                put(f, 16);
            }
            std::memcpy(dst, local, std::min<size_t>(stride, sizeof(local)));
            dst += stride;
        }
        // Indices are relative to the first vertex of the chunk, which is what keeps them within
        // 16 bits. An incomplete last triangle is dropped.
        for (uint32_t k = 0; k < I; ++k)
            *idx++ = uint16_t(src.indices[k] + w);
        w += V;
        written += V;
        writtenIndices += I;
    }
}
