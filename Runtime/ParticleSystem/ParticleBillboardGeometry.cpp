// Billboard vertex kernels: four vertices per particle (and per padding
// lane of the last block of four) written straight into the job's vertex
// memory. One particle at a time; degenerate particles (zero size, zero
// streak, zero side) write finite quads that cover no pixels.

#include <cmath>
#include <cstring>

#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
typedef Vector3f V3;

// Applies the upper 3x3 part alone, so directions and velocities are not shifted; Point adds the
// translation.
V3 Lin(const Matrix4x4f& m, const V3& v)
{
    return V3(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
              m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
              m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

V3 Point(const Matrix4x4f& m, const V3& v)
{
    return Lin(m, v) + m.GetPosition();
}

// 1/|v| for a non-zero v, else 0 (no direction to keep).
V3 Unit(const V3& v)
{
    const float l2 = SqrMagnitude(v);
    return l2 > 0.0f && std::isfinite(l2) ? v * (1.0f / std::sqrt(l2)) : V3(0, 0, 0);
}

// diag(ex, ez, ey) × B: the y and z factors taken crosswise.
void ScaleBasis(V3 c[3], const V3& e)
{
    for (int i = 0; i < 3; ++i)
        c[i] = V3(c[i].x * e.x, c[i].y * e.z, c[i].z * e.y);
}

// Writes the columns of the rotation that turns about z first, then x, then y, with angles in
// radians. For ax = ay = 0 they reduce to (cz, sz, 0), (-sz, cz, 0) and (0, 0, 1). `poly` picks
// the PolySinCos approximation over the library functions.
void EulerToMatrix3x3(float ax, float ay, float az, bool poly, V3 out[3])
{
    float cx, sx, cy, sy, cz, sz;
    if (poly)
    {
        PolySinCos(ax, cx, sx);
        PolySinCos(ay, cy, sy);
        PolySinCos(az, cz, sz);
    }
    else
    {
        cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
        sz = std::sin(az);
    }
    out[0] = V3(cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz);
    out[1] = V3(sx * sy * cz - cy * sz, cx * cz, sx * cy * cz + sy * sz);
    out[2] = V3(cx * sy, -sx, cx * cy);
}

// [c0 c1 c2] × E.
void RotateBasis(const V3 c[3], const V3 e[3], V3 out[3])
{
    // `out` must not be the same array as `c`, because c is still read after out[0] is written.
    for (int j = 0; j < 3; ++j)
        out[j] = c[0] * e[j].x + c[1] * e[j].y + c[2] * e[j].z;
}

// One particle between the shape step and the vertex write. Sizes sets the centre and the clamped
// half sizes hx and hy; a shape method then sets the corners, in the order the UV table expects,
// and the offsets that bend the normals.
struct Quad
{
    V3 corner[4];
    V3 offset[2]; // normal offsets of vertices 0 and 1
    V3 centre;
    float hx, hy;
};

// Holds references for a single run: Run calls Setup, tries FastQuads, and otherwise sends each
// lane through WriteParticle, which calls Sizes, then one shape method, then packs the vertices.
// `basis` is the scaled frame of the chosen alignment; `shared` is that frame turned by the common
// rotation, valid when useShared is set.
struct Kernel
{
    const ParticleRenderJob& job;
    const ParticleRendererSettings& s;
    const ParticleRenderModules* modules;
    const ParticleArrays& p;
    const ParticleRenderArrays& r;
    bool pivot;
    V3 basis[3];
    V3 shared[3];
    bool useShared = false;

    void Setup()
    {
        const Matrix4x4f& M = job.cameraToWorld;
        if (s.m_RenderAlignment == kParticleAlignWorld)
            basis[0] = V3(1, 0, 0), basis[1] = V3(0, 1, 0), basis[2] = V3(0, 0, 1);
        else if (s.m_RenderAlignment == kParticleAlignLocal)
            basis[0] = job.systemRotation.GetAxisX(), basis[1] = job.systemRotation.GetAxisY(),
            basis[2] = job.systemRotation.GetAxisZ();
        else
            basis[0] = M.GetAxisX(), basis[1] = M.GetAxisY(), basis[2] = M.GetAxisZ();
        ScaleBasis(basis, job.emitterScale);
        // One rotation serves the whole system here, read from particle 0, hence the check for a
        // non-empty store. The angles are negated so that a turn about z gives the same R and U as
        // the per-particle path in Billboard. Facing quads are left out because their frame
        // differs from particle to particle.
        if ((job.renderFlags & kParticleFlagSharedRotation) && s.m_RenderAlignment != kParticleAlignFacing &&
            p.count() > 0)
        {
            V3 e[3];
            const float z = p.rotation[2][0];
            if (p.uses3DRotation)
                EulerToMatrix3x3(-p.rotation[0][0], -p.rotation[1][0], -z, false, e);
            else
                EulerToMatrix3x3(0.0f, 0.0f, -z, false, e);
            RotateBasis(basis, e, shared);
            useShared = true;
        }
    }

    // Centre, depth and the clamped half sizes.
    void Sizes(size_t i, Quad& q, float& sx, float& sy) const
    {
        const V3 pos(p.position[0][i], p.position[1][i], p.position[2][i]);
        q.centre = Point(job.localToWorld, pos);
        const float depth =
            job.depthPlane[0] * pos.x + job.depthPlane[1] * pos.y + job.depthPlane[2] * pos.z + job.depthPlane[3];
        const float lo = job.orthoMinSize + job.perspMinSize * depth;
        const float hi = job.orthoMaxSize + job.perspMaxSize * depth;
        sx = r.sizeX[i];
        sy = r.sizeY[i];
        const float m = std::fmax(sx, sy);
        // The limits act on the larger side and k carries them to both, so the aspect ratio holds.
        // Sizes 2 by 1 with lo = 4 and hi = 10 give half = 2, k = 1 and a 4 by 2 quad; with lo = 0
        // and hi = 1, half = 0.5, k = 0.25 and the quad is 1 by 0.5. A negative lo collapses the
        // quad, while a negative hi means no upper limit.
        float half = lo >= 0.0f ? std::fmax(m, lo) * 0.5f : 0.0f;
        if (hi >= 0.0f)
            half = std::fmin(half, hi * 0.5f);
        const float k = m > 0.0f && std::isfinite(m) ? half / m : 0.0f;
        q.hx = sx * k;
        q.hy = sy * k;
        // The negated less-than makes a NaN age count as expired too. An expired particle still
        // takes its four vertices, with zero extent.
        if (!(p.agePercent[i] < 100.0f) || !std::isfinite(q.hx) || !std::isfinite(q.hy))
            q.hx = q.hy = 0.0f;
    }

    void Billboard(size_t i, Quad& q, float sx, float sy) const
    {
        V3 c[3];
        if (s.m_RenderAlignment == kParticleAlignFacing)
        {
            // Facing builds a frame per particle from the line between camera and centre. The 1e-5
            // tests are on squared lengths, so they cut at about 0.003: a particle at the camera
            // falls back to the z direction, and one straight along the camera's y axis, where the
            // cross product vanishes, takes x as its right.
            const V3 d = q.centre - job.cameraToWorld.GetPosition();
            const V3 dir = SqrMagnitude(d) > 1e-5f ? d * (1.0f / Magnitude(d)) : V3(0, 0, 1);
            const V3 rr = Cross(job.cameraToWorld.GetAxisY(), dir);
            const V3 right = SqrMagnitude(rr) > 1e-5f ? rr * (1.0f / Magnitude(rr)) : V3(1, 0, 0);
            c[0] = right, c[1] = Cross(dir, right), c[2] = dir;
        }
        else
            c[0] = basis[0], c[1] = basis[1], c[2] = basis[2];
        V3 R, U, F;
        if (useShared && s.m_RenderAlignment != kParticleAlignFacing)
            R = shared[0], U = shared[1], F = shared[2];
        else if (p.uses3DRotation)
        {
            V3 e[3], o[3];
            EulerToMatrix3x3(-p.rotation[0][i], -p.rotation[1][i], -p.rotation[2][i], true, e);
            RotateBasis(c, e, o);
            R = o[0], U = o[1], F = o[2];
        }
        else
        {
            // At a quarter turn cs is 0 and sn is 1, so R = -c[1] and U = c[0]: a positive angle
            // turns the quad clockwise with c[0] to the right and c[1] up.
            float cs, sn;
            PolySinCos(p.rotation[2][i], cs, sn);
            R = c[0] * cs - c[1] * sn;
            U = c[0] * sn + c[1] * cs;
            F = c[2];
        }
        V3 O(0, 0, 0);
        // The pivot counts in whole particle sizes and uses the unclamped sx and sy, with z scaled
        // by sx: pivot x = 0.5 and sx = 2 shift the quad by one R.
        if (pivot)
            O = F * (s.m_Pivot.z * sx) + R * (s.m_Pivot.x * sx) + U * (s.m_Pivot.y * sy);
        const V3 base = q.centre + O;
        q.corner[0] = base - R * q.hx + U * q.hy;
        q.corner[1] = base + R * q.hx + U * q.hy;
        q.corner[2] = base + R * q.hx - U * q.hy;
        q.corner[3] = base - R * q.hx - U * q.hy;
        q.offset[0] = q.corner[0] - q.centre;
        q.offset[1] = q.corner[1] - q.centre;
    }

    void Stretch(size_t i, Quad& q, float sx, float sy) const
    {
        const Matrix4x4f& M = job.cameraToWorld;
        const V3 v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                   p.velocity[2][i] + p.animatedVelocity[2][i]);
        const V3 Vc = Lin(job.localToCamera, v) - job.cameraVelocity * (job.emitterScale.x * s.m_CameraVelocityScale);
        const float l2 = SqrMagnitude(Vc);
        // Below a speed of about 0.003 the direction counts as unknown: rr = 0 removes the
        // length-scale term and the pivot shift along the streak.
        const float rr = l2 > 1e-5f && std::isfinite(l2) ? 1.0f / std::sqrt(l2) : 0.0f;
        const V3 C = Point(job.worldToCamera, q.centre);
        const float py = pivot ? s.m_Pivot.y : 0.0f, px = pivot ? s.m_Pivot.x : 0.0f;
        const V3 A = C + Vc * (py * sy * rr);
        // Length grows with speed on top of a share of the size: speed 3, velocity scale 0.5,
        // length scale 2, emitter scale 1 and sy = 1 give 1.5 + 2 = 3.5.
        const V3 L = Vc * s.m_VelocityScale + Vc * rr * (s.m_LengthScale * job.emitterScale.x * sy);
        // In camera space A is also the ray from the eye to the particle, so the cross product is
        // at right angles to both the view ray and the streak. Its z is dropped before normalizing
        // to keep the side in the screen plane. A streak seen end-on gives a zero product and a
        // quad with no width.
        const V3 qv = Cross(A, L);
        const float ql = std::sqrt(qv.x * qv.x + qv.y * qv.y);
        const V3 S = ql > 0.0f && std::isfinite(ql) ? V3(qv.x / ql, qv.y / ql, 0.0f) : V3(0, 0, 0);
        const V3 side = S * q.hx;
        const V3 head = pivot ? Point(M, A + side * (px * sx)) : q.centre;
        const V3 tail = Point(M, A - L + side * (px * sx));
        V3 cols[3] = {M.GetAxisX(), M.GetAxisY(), M.GetAxisZ()};
        ScaleBasis(cols, job.emitterScale);
        const V3 sideW = cols[0] * side.x + cols[1] * side.y + cols[2] * side.z;
        // Corners 0 and 3 are the head and 1 and 2 the tail, so an unflipped u runs from head to
        // tail.
        q.corner[0] = head + sideW;
        q.corner[1] = tail + sideW;
        q.corner[2] = tail - sideW;
        q.corner[3] = head - sideW;
        q.offset[0] = q.offset[1] = sideW;
    }

    void Flat(size_t i, Quad& q, float sx, float sy, bool horizontal) const
    {
        float c, sn;
        // The added angle is an eighth of a turn, which points a and b at two neighbouring
        // corners; the other two are their negatives. At rotation 0, c and sn are about 0.707, so
        // a is 0.707 * (hx, hy) and b is 0.707 * (-hx, hy) along X and Y.
        PolySinCos(p.rotation[2][i] + 0.785398126f, c, sn);
        const V3 X = job.billboardAxisA, Y = job.billboardAxisB;
        const V3 a = X * (c * q.hx) + Y * (sn * q.hy);
        const V3 b = Y * (c * q.hy) - X * (sn * q.hx);
        V3 cols[3] = {job.cameraToWorld.GetAxisX(), job.cameraToWorld.GetAxisY(), job.cameraToWorld.GetAxisZ()};
        ScaleBasis(cols, job.emitterScale);
        auto toWorld = [&](const V3& v) { return cols[0] * v.x + cols[1] * v.y + cols[2] * v.z; };
        const V3 A = toWorld(a), B = toWorld(b);
        V3 PW(0, 0, 0);
        if (pivot)
        {
            float c2, s2;
            PolySinCos(-p.rotation[2][i], c2, s2);
            const V3& pv = s.m_Pivot;
            const V3 P = horizontal ? V3(pv.x * sx, pv.z * sx * c2 + pv.y * sy * s2, pv.y * sy * c2 - pv.z * sx * s2)
                                    : V3(pv.x * sx * c2 - pv.y * sy * s2, pv.y * sy * c2 + pv.x * sx * s2, pv.z * sx);
            PW = toWorld(P);
        }
        const V3 base = q.centre + PW;
        q.corner[0] = base + A;
        q.corner[1] = base + B;
        q.corner[2] = base - A;
        q.corner[3] = base - B;
        q.offset[0] = A;
        q.offset[1] = B;
    }

    void WriteParticle(uint8_t*& out, size_t i) const
    {
        Quad q;
        float sx, sy;
        Sizes(i, q, sx, sy);
        switch (s.m_RenderMode)
        {
        case kParticleRenderBillboard:
            Billboard(i, q, sx, sy);
            break;
        case kParticleRenderStretch:
            Stretch(i, q, sx, sy);
            break;
        case kParticleRenderHorizontalBillboard:
            Flat(i, q, sx, sy, true);
            break;
        default:
            Flat(i, q, sx, sy, false);
            break;
        }
        // Normals: vertices 0 and 1 add their own offset, 2 and 3 subtract
        // those of 0 and 1.
        V3 normal[4];
        const V3 u0 = Unit(q.offset[0]), u1 = Unit(q.offset[1]);
        normal[0] = job.normalBendVector + u0 * job.normalBendCos;
        normal[1] = job.normalBendVector + u1 * job.normalBendCos;
        normal[2] = job.normalBendVector - u0 * job.normalBendCos;
        normal[3] = job.normalBendVector - u1 * job.normalBendCos;

        static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        float uv[4][2], uv2[4][4];
        for (int c = 0; c < 4; ++c)
        {
            uv[c][0] = uv2[c][0] = kUV[c][0];
            uv[c][1] = uv2[c][1] = kUV[c][1];
            uv2[c][2] = uv2[c][3] = 0.0f;
        }
        const uint32_t seed = p.randomSeed[i];
        if ((job.renderFlags & kParticleFlagFrames) && r.frame != nullptr)
        {
            // Frame 0.35 on a 4 by 4 sheet: K = 5.6, Lf = 5, row = floor(5.6 / 4) = 1, u = 0.25 *
            // (5 - 4) = 0.25 and v = 0.75 - 0.25 = 0.5, with row 0 at the top of the v range. The
            // low 12 bits of renderFlags carry the tile columns and must not be 0. The second UV
            // set gets the next tile, 6, with blend weight 0.6.
            const float K = job.tileCount * r.frame[i];
            const float Lf = std::floor(K);
            const float tx = float(job.renderFlags & 0xFFFu);
            const float iX = job.invTilesX, iY = job.invTilesY;
            auto tile = [&](float frame, float rowSource, float out[4][2])
            {
                const float row = std::floor(rowSource / tx);
                const float u = iX * (frame - tx * row);
                const float v = (1.0f - iY) - iY * row;
                out[0][0] = u, out[0][1] = v + iY;
                out[1][0] = u + iX, out[1][1] = v + iY;
                out[2][0] = u + iX, out[2][1] = v;
                out[3][0] = u, out[3][1] = v;
            };
            if (job.renderFlags & kParticleFlagSheetUV)
                tile(Lf, K, uv);
            if (job.renderFlags & kParticleFlagSheetUV2)
            {
                float next[4][2];
                tile(Lf + 1.0f, K + 1.0f, next);
                for (int c = 0; c < 4; ++c)
                {
                    uv2[c][0] = next[c][0];
                    uv2[c][1] = next[c][1];
                    uv2[c][2] = K - Lf;
                    uv2[c][3] = K;
                }
            }
        }
        // Flips permute the UV index by XOR: 1 swaps vertices 0 with 1 and 2 with 3, mirroring u;
        // 3 swaps 0 with 3 and 1 with 2, mirroring v; both together make 2, a half turn. The draws
        // take the particle's seed plus fixed offsets, so a particle keeps its flip from frame to
        // frame.
        int flip = 0;
        if ((job.renderFlags & kParticleFlagFlip) && modules != nullptr)
        {
            if (modules->uv.flipU > RandomFromSeed(seed + 693089735u))
                flip ^= 1;
            if (modules->uv.flipV > RandomFromSeed(seed + 13945730u))
                flip ^= 3;
        }
        const uint32_t colour = r.colour[i];
        const uint32_t mask = s.effectiveStreamMask;
        auto put = [&](const void* src, size_t bytes)
        {
            std::memcpy(out, src, bytes);
            out += bytes;
        };
        auto put3 = [&](const V3& v)
        {
            const float f[3] = {v.x, v.y, v.z};
            put(f, 12);
        };
        if (mask == kParticleStreamsDefault)
        {
            for (int j = 0; j < 4; ++j)
            {
                put3(q.corner[j]);
                put3(normal[j]);
                put(&colour, 4);
                put(uv[j ^ flip], 8);
            }
            return;
        }
        const V3 tangent = Unit(q.corner[1] - q.corner[0]);
        const bool rot3 = p.uses3DRotation;
        const float rz = p.rotation[2][i];
        const float rotation[3] = {rot3 ? p.rotation[0][i] : rz, rot3 ? p.rotation[1][i] : rz, rz};
        const V3 vel = Lin(job.localToWorld,
                           V3(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                              p.velocity[2][i] + p.animatedVelocity[2][i]));
        const float lifetime[2] = {p.agePercent[i] * 0.01f, p.inverseStartLifetime[i]};
        // The first three numbers depend on the seed alone and stay fixed for a particle; the
        // fourth adds the age to the seed, 5000000 at 50 percent, and so changes over its life.
        const float random[4] = {RandomFromSeed(seed + 1068538453u), RandomFromSeed(seed + 1068538454u),
                                 RandomFromSeed(seed + 1068538455u),
                                 RandomFromSeed(seed + 1068538453u + uint32_t(int64_t(p.agePercent[i] * 100000.0f)))};
        const float zeros[4] = {0, 0, 0, 0};
        for (int j = 0; j < 4; ++j)
        {
            // The order of these writes is the vertex layout: position without a flag, then the
            // streams whose bits are set. The vertex declaration must match it in order and sizes.
            put3(q.corner[j]);
            if (mask & kParticleStreamNormal)
                put3(normal[j]);
            if (mask & kParticleStreamColor)
                put(&colour, 4);
            if (mask & kParticleStreamUV)
                put(uv[j ^ flip], 8);
            if (mask & kParticleStreamUV2BlendFrame)
                put(uv2[j ^ flip], 16);
            if (mask & kParticleStreamCenterVertexIndex)
            {
                const float c[4] = {q.centre.x, q.centre.y, q.centre.z, float(j)};
                put(c, 16);
            }
            if (mask & kParticleStreamSize)
                put3(V3(2.0f * q.hx, 2.0f * q.hy, 0.0f));
            if (mask & kParticleStreamRotation)
                put(rotation, 12);
            if (mask & kParticleStreamVelocity)
                put3(vel);
            if (mask & kParticleStreamLifetime)
                put(lifetime, 8);
            if (mask & kParticleStreamCustom1)
                put(zeros, 16);
            if (mask & kParticleStreamCustom2)
                put(zeros, 16);
            if (mask & kParticleStreamRandom)
                put(random, 16);
            if (mask & kParticleStreamTangent)
            {
                const float t[4] = {tangent.x, tangent.y, tangent.z, -1.0f};
                put(t, 16);
            }
        }
    }

    // The fixed 36-byte layout of unsheeted, unflipped billboards in a
    // camera-independent basis: its own loop, same values as WriteParticle.
    bool FastQuads(void* vertices)
    {
        // Returns false before writing anything when a case needs the general path, so Run can go
        // on with the same memory. A kernel with its pivot enabled still passes when the pivot
        // vector is zero.
        if (s.m_RenderMode != kParticleRenderBillboard || s.effectiveStreamMask != kParticleStreamsDefault ||
            s.m_RenderAlignment == kParticleAlignFacing || p.uses3DRotation ||
            (job.renderFlags & (kParticleFlagFrames | kParticleFlagFlip)) || (pivot && SqrMagnitude(s.m_Pivot) != 0.0f))
            return false;
        struct Vertex
        {
            float position[3];
            float normal[3];
            uint32_t colour;
            float uv[2];
        };
        static_assert(sizeof(Vertex) == 36, "the fixed layout");
        Vertex* out = static_cast<Vertex*>(vertices);
        const size_t n = p.count(), n4 = (n + 3) / 4 * 4;
        const V3 bend = job.normalBendVector;
        const float bendCos = job.normalBendCos;
        for (size_t b = 0; b < n4; ++b)
        {
            size_t i = b < n ? b : n - 1;
            // The sort list is read for the padding lanes too, so it must hold n4 entries, 8 for 5
            // particles.
            if (r.sortEntries != nullptr)
                i = r.sortEntries[b].index;
            Quad q;
            float sx, sy;
            Sizes(i, q, sx, sy);
            V3 R, U;
            if (useShared)
                R = shared[0], U = shared[1];
            else
            {
                float cs, sn;
                PolySinCos(p.rotation[2][i], cs, sn);
                R = basis[0] * cs - basis[1] * sn;
                U = basis[0] * sn + basis[1] * cs;
            }
            // The same operations in the same order as the general loop.
            const V3& W = q.centre;
            const V3 corner[4] = {W - R * q.hx + U * q.hy, W + R * q.hx + U * q.hy, W + R * q.hx - U * q.hy,
                                  W - R * q.hx - U * q.hy};
            const V3 u0 = Unit(corner[0] - W) * bendCos, u1 = Unit(corner[1] - W) * bendCos;
            const V3 normal[4] = {bend + u0, bend + u1, bend - u0, bend - u1};
            static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            const uint32_t colour = r.colour[i];
            for (int j = 0; j < 4; ++j)
            {
                Vertex& v = out[4 * b + size_t(j)];
                v.position[0] = corner[j].x, v.position[1] = corner[j].y, v.position[2] = corner[j].z;
                v.normal[0] = normal[j].x, v.normal[1] = normal[j].y, v.normal[2] = normal[j].z;
                v.colour = colour;
                v.uv[0] = kUV[j][0], v.uv[1] = kUV[j][1];
            }
        }
        return true;
    }

    void Run(void* vertices)
    {
        const size_t n = p.count();
        if (n == 0 || s.m_RenderMode > kParticleRenderVerticalBillboard)
            return;
        // Must come before FastQuads, because both paths read the basis and the shared rotation
        // made here.
        Setup();
        if (FastQuads(vertices))
            return;
        uint8_t* out = static_cast<uint8_t*>(vertices);
        const size_t n4 = (n + 3) / 4 * 4;
        for (size_t b = 0; b < n4; ++b)
        {
            // Padding lanes repeat the last particle.
            size_t i = b < n ? b : n - 1;
            if (r.sortEntries != nullptr)
                i = r.sortEntries[b].index;
            WriteParticle(out, i < n ? i : n - 1);
        }
    }
};
} // namespace

// Works in turns: 0.159154937 is 1 / (2 pi), and P approximates sin(2 pi x) for x from -0.25 to
// 0.25. Folding the distance to the nearest whole turn into that range gives the cosine; the same
// fold a quarter turn earlier gives the sine. For theta = pi / 2, t is 0.25, so c = P(0) = 0, and
// t2 is 0, so s = P(0.25), about 1.
void PolySinCos(float theta, float& c, float& s)
{
    auto P = [](float x)
    {
        const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
        return x * (6.28318501f + x2 * -41.3416595f + x4 * (81.6018219f + x2 * -76.5686188f) + x8 * 39.6570320f);
    };
    const float t = theta * 0.159154937f;
    c = P(0.25f - std::fabs(t - std::nearbyint(t)));
    const float t2 = t - 0.25f;
    s = P(0.25f - std::fabs(t2 - std::nearbyint(t2)));
}

void GenerateBillboardGeometry(void* out, const ParticleRenderJob& job, const ParticleRendererSettings& settings,
                               const ParticleRenderModules* modules, const ParticleArrays& particles,
                               const ParticleRenderArrays& render)
{
    Kernel k{job, settings, modules, particles, render, true, {}, {}};
    k.Run(out);
}

void GenerateBillboardGeometryNoPivot(void* out, const ParticleRenderJob& job, const ParticleRendererSettings& settings,
                                      const ParticleRenderModules* modules, const ParticleArrays& particles,
                                      const ParticleRenderArrays& render)
{
    // Facing alignment runs the general quads, pivot included.
    Kernel k{job, settings, modules, particles, render, settings.m_RenderAlignment == kParticleAlignFacing, {}, {}};
    k.Run(out);
}

void GenerateParticleBillboards(void* vertices, const ParticleRenderJob& job, ParticleRenderArrays& arrays)
{
    const Vector3f& pv = job.settings.m_Pivot;
    // A pivot shorter than about 0.003 takes the second call unless sizes are 3D. `vertices` needs
    // four vertices per lane with the count rounded up to four: 5 particles need 32.
    if (SqrMagnitude(pv) > 1e-5f || job.particles->uses3DSize)
        GenerateBillboardGeometry(vertices, job, job.settings, job.modules, *job.particles, arrays);
    else
        GenerateBillboardGeometryNoPivot(vertices, job, job.settings, job.modules, *job.particles, arrays);
}
