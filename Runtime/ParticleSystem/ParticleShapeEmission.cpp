// Emission shapes: a point and a direction in shape space per new particle,
// then the finishing step every shape shares. Four particles at a time, one
// generator lane each.
#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"

namespace
{
// Places newly emitted particles on a shape and points their velocities accordingly. Emit walks
// the new range in groups of four, draws random numbers from the module's generator lanes and
// builds a position and an unnormalised direction per lane in shape space. FinishEmission then
// randomises the directions, applies scale and frame, and merges the result into the store, where
// each particle must already hold its emission position and a velocity whose length is its speed.
// Since the lanes advance with each draw, the number and order of draws decide what later
// particles get.
const float kTwoPi = 6.2831853f;

float Phi(float r)
{
    // The fraction is reversed: r = 0 gives the full turn, r = 0.25 three quarters of it, and r =
    // 1 gives 0.
    return kTwoPi * (1.0f - r);
}
// Area-uniform over a disc with a hole of about 0.0707 of the radius.
float DiscFraction(float r)
{
    return std::sqrt(0.005f * r + (1.0f - r));
}
// Volume-uniform over a ball with a hole of about 0.171 of the radius.
float BallFraction(float r)
{
    return std::cbrt(0.005f * r + (1.0f - r));
}

float Length2(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

Vector3f Normalized(const Vector3f& v, const Vector3f& fallback)
{
    const float l2 = Length2(v);
    // The limit applies to the squared length, so vectors up to about 0.0032 long count as zero
    // and yield the fallback.
    return l2 > 0.00001f ? v * (1.0f / std::sqrt(l2)) : fallback;
}

Vector3f Turn(const Matrix4x4f& m, const Vector3f& v)
{
    // Uses the upper 3x3 of a column-major matrix. The translation in elements 12 to 14 is left
    // out, so this suits offsets and directions.
    return Vector3f(m.m_Data[0] * v.x + m.m_Data[4] * v.y + m.m_Data[8] * v.z,
                    m.m_Data[1] * v.x + m.m_Data[5] * v.y + m.m_Data[9] * v.z,
                    m.m_Data[2] * v.x + m.m_Data[6] * v.y + m.m_Data[10] * v.z);
}

// A point on the unit sphere from u in [-1, 1] and an angle.
Vector3f SpherePoint(float u, float phi)
{
    // Clamped so that a u rounded slightly beyond 1 yields a pole instead of the NaN of a negative
    // root.
    const float s = std::sqrt(std::fmax(0.0f, 1.0f - u * u));
    return Vector3f(s * std::cos(phi), s * std::sin(phi), u);
}
} // namespace

void ShapeModule::FinishEmission(const Matrix4x4f& frame, const Vector3f& scale, ParticleArrays& p, size_t first,
                                 Vector3f pos[4], Vector3f dir[4], float randomAmount, bool setAxis)
{
    float r1[4] = {0, 0, 0, 0}, r2[4] = {0, 0, 0, 0};
    // Without a random amount the lanes do not advance here. With one, all four lanes draw twice,
    // even when the last group is only partly filled.
    if (randomAmount > 0.0f)
    {
        for (int k = 0; k < 4; ++k)
            r1[k] = RandomFactorFromBits(NextXorshift128(random.lane[k]));
        for (int k = 0; k < 4; ++k)
            r2[k] = RandomFactorFromBits(NextXorshift128(random.lane[k]));
    }
    const size_t count = p.count();
    for (int k = 0; k < 4; ++k)
    {
        Vector3f d = Normalized(dir[k], Vector3f(1.0f, 0.0f, 0.0f));
        if (randomAmount > 0.0f)
        {
            // Builds a uniform direction on the unit sphere: z is uniform in [-1, 1] and w turns
            // about it. The blend is not renormalised: halfway between two perpendicular unit
            // directions the length is about 0.707, and the final speed shrinks with it.
            const float z = 1.0f - 2.0f * r1[k];
            const float rr = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
            const float w = kTwoPi * (1.0f - r2[k]);
            const Vector3f v(rr * std::cos(w), rr * std::sin(w), z);
            d = d + (v - d) * randomAmount;
        }
        // Blends toward the outward direction from the shape's centre. It needs the position
        // before scale and frame, so it must run before pos is overwritten below.
        if (sphericalDirectionAmount > 0.0f)
            d = d + (Normalized(pos[k], Vector3f(1.0f, 0.0f, 0.0f)) - d) * sphericalDirectionAmount;
        const Vector3f q = Turn(frame, Vector3f(pos[k].x * scale.x, pos[k].y * scale.y, pos[k].z * scale.z));
        pos[k] = q;
        dir[k] = d;
        const size_t i = first + size_t(k);
        // The last group may run past the particle count; its spare lanes must not reach the
        // arrays.
        if (i >= count)
            continue;
        // Added, not assigned: the emission position already stored serves as the shape's origin.
        p.position[0][i] += q.x;
        p.position[1][i] += q.y;
        p.position[2][i] += q.z;
        // Of the old velocity only the length survives, as the speed: (0, 3, 4) gives the turned d
        // times 5.
        const Vector3f old(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
        const Vector3f v = Turn(frame, d) * std::sqrt(Length2(old));
        p.velocity[0][i] = v.x;
        p.velocity[1][i] = v.y;
        p.velocity[2][i] = v.z;
        if (p.uses3DRotation && alignToDirection)
        {
            // Pitch compares d.y with the horizontal length, and yaw comes from x and -z, both
            // before the frame turns d. For d = (1, 0, 0) this adds 0 about x and pi / 2 about y.
            // A vertical d has no horizontal length to divide by, so c and s keep their preset
            // values.
            const float h2 = d.x * d.x + d.z * d.z;
            float c = 0.0f, s = d.y;
            if (h2 > 0.00001f)
            {
                const float h = std::sqrt(h2);
                c = d.z / h;
                s = -d.x / h;
            }
            p.rotation[0][i] += std::atan2(-d.y, d.z * c - d.x * s);
            p.rotation[1][i] += std::atan2(-s, -c);
        }
        if (p.usesAxisOfRotation && setAxis)
        {
            // Perpendicular to both the z axis and the direction. If the direction runs nearly
            // along z, the turned position is used instead, and +y if that fails too. For d = (0,
            // 0, 1) and q = (0, 3, 0) this gives (-3, 0, 0), stored as (-1, 0, 0).
            Vector3f a(-d.y, d.x, 0.0f);
            if (Length2(a) <= 0.01f)
                a = Vector3f(-q.y, q.x, 0.0f);
            a = Length2(a) <= 0.01f ? Vector3f(0.0f, 1.0f, 0.0f) : a * (1.0f / std::sqrt(Length2(a)));
            p.axisOfRotation[0][i] = a.x;
            p.axisOfRotation[1][i] = a.y;
            p.axisOfRotation[2][i] = a.z;
        }
    }
}

void ShapeModule::Emit(const Vector3f& scale, ParticleArrays& p, const Matrix4x4f& frame, size_t first, bool setAxis)
{
    // Mesh shapes sample their held mesh; without one (and for unknown
    // kinds) the particles keep the emission origin and direction.
    if (IsMeshKind())
        return EmitFromMesh(scale, p, frame, first, setAxis);
    if (type < 0 || type > BoxEdges)
        return;
    const float R = radius;
    const float alpha = angle / 360.0f * kTwoPi;
    const float sinA = std::sin(alpha), cosA = std::cos(alpha);
    const float arcRad = arc / 360.0f * kTwoPi;
    const Vector3f half(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
    const float A = randomDirectionAmount;
    for (size_t group = first; group < p.count(); group += 4)
    {
        float r[4][4];
        uint32_t lastRaw[4] = {0, 0, 0, 0};
        // Fills rows 0 to n - 1 with one number per lane; n may be at most 4. A second call
        // overwrites from row 0, and lastRaw keeps the raw bits of the latest row.
        auto draw = [&](int n)
        {
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < 4; ++k)
                {
                    lastRaw[k] = NextXorshift128(random.lane[k]);
                    r[j][k] = RandomFactorFromBits(lastRaw[k]);
                }
        };
        Vector3f pos[4], dir[4];
        // The randomising left for FinishEmission; the cone base shapes do their own and set this
        // to zero.
        float passOn = A;
        switch (type)
        {
        case SphereVolume:
        case HemisphereVolume:
            draw(3);
            for (int k = 0; k < 4; ++k)
            {
                pos[k] = SpherePoint(1.0f - 2.0f * r[0][k], Phi(r[1][k])) * (R * BallFraction(r[2][k]));
                // Mirroring the lower half upwards keeps the density even without another draw.
                if (type == HemisphereVolume)
                    pos[k].z = std::fabs(pos[k].z);
                // The position doubles as the direction. FinishEmission normalises it, and falls
                // back to +x when a zero radius puts the point at the centre.
                dir[k] = pos[k];
            }
            break;
        case SphereSurface:
        case HemisphereSurface:
            draw(2);
            for (int k = 0; k < 4; ++k)
            {
                pos[k] = SpherePoint(1.0f - 2.0f * r[0][k], Phi(r[1][k])) * R;
                if (type == HemisphereSurface)
                    pos[k].z = std::fabs(pos[k].z);
                dir[k] = pos[k];
            }
            break;
        case ConeBaseDisc:
        case ConeBaseRim:
        {
            const bool disc = type == ConeBaseDisc;
            draw(disc ? 2 : 1);
            float c[4], e[4];
            for (int k = 0; k < 4; ++k)
            {
                const float phi = Phi(r[0][k]);
                if (disc)
                {
                    const float rho = DiscFraction(r[1][k]);
                    c[k] = rho * std::cos(phi);
                    e[k] = rho * std::sin(phi);
                }
                else
                {
                    const Vector3f n = Normalized(Vector3f(std::cos(phi), std::sin(phi), 0.0f), Vector3f(0, 0, 0));
                    c[k] = n.x;
                    e[k] = n.y;
                }
                pos[k] = Vector3f(R * c[k], R * e[k], 0.0f);
            }
            // Positions are already fixed by the first draws, so only directions change here. For
            // amounts up to 1 the blend stays inside the unit disc and so within the cone angle,
            // which the whole-sphere blend in FinishEmission would not ensure.
            if (A > 0.0f)
            {
                // Toward another direction of the cone.
                draw(2);
                for (int k = 0; k < 4; ++k)
                {
                    const float phi = Phi(r[0][k]), rho = DiscFraction(r[1][k]);
                    c[k] += (rho * std::cos(phi) - c[k]) * A;
                    e[k] += (rho * std::sin(phi) - e[k]) * A;
                }
            }
            // The disc point sets the tilt. With an angle of 30, the rim point (1, 0) gives (0.5,
            // 0, 0.866), the full 30 degrees, while the centre points straight along z.
            for (int k = 0; k < 4; ++k)
                dir[k] = Vector3f(sinA * c[k], sinA * e[k], cosA);
            passOn = 0.0f;
            break;
        }
        case BoxVolume:
        case BoxSurface:
        case BoxEdges:
            draw(type == BoxVolume ? 3 : 4);
            for (int k = 0; k < 4; ++k)
            {
                Vector3f b(half.x * (1.0f - 2.0f * r[0][k]), half.y * (1.0f - 2.0f * r[1][k]),
                           half.z * (1.0f - 2.0f * r[2][k]));
                if (type != BoxVolume)
                {
                    // The fourth draw's raw bits choose the axis, whatever the box's proportions.
                    // A surface pushes that axis out to a face; edges push the other two, the sign
                    // choosing the side. With axis 1, half (1, 2, 3) and b (0.4, -0.5, -1), the
                    // surface gives (0.4, -2, -1) and the edges give (1, -0.5, -3).
                    const int axis = int(lastRaw[k] % 3u);
                    for (int a = 0; a < 3; ++a)
                    {
                        const bool push = type == BoxSurface ? a == axis : a != axis;
                        if (push)
                            (&b.x)[a] = (&b.x)[a] < 0.0f ? -(&half.x)[a] : (&half.x)[a];
                    }
                }
                pos[k] = b;
                dir[k] = Vector3f(0.0f, 0.0f, 1.0f);
            }
            break;
        case ConeVolume:
            draw(3);
            for (int k = 0; k < 4; ++k)
            {
                const float phi = Phi(r[0][k]), rho = DiscFraction(r[1][k]);
                dir[k] = Vector3f(sinA * rho * std::cos(phi), sinA * rho * std::sin(phi), cosA);
                const Vector3f n = Normalized(dir[k], Vector3f(0, 0, 0));
                // The length runs along the slanted direction, not the cone's axis: at the rim
                // with an angle of 60, a length of 2 ends at height 1.
                pos[k] = Vector3f(R * rho * std::cos(phi), R * rho * std::sin(phi), 0.0f) + n * (length * r[2][k]);
            }
            break;
        case ConeSurface:
            draw(2);
            for (int k = 0; k < 4; ++k)
            {
                const float phi = Phi(r[0][k]);
                // With no radius draw, the base point stays on the rim and the tilt is the full
                // angle.
                const Vector3f ce = Normalized(Vector3f(std::cos(phi), std::sin(phi), 0.0f), Vector3f(0, 0, 0));
                dir[k] = Vector3f(sinA * ce.x, sinA * ce.y, cosA);
                const Vector3f n = Normalized(dir[k], Vector3f(0, 0, 0));
                pos[k] = Vector3f(R * ce.x, R * ce.y, 0.0f) + n * (length * r[1][k]);
            }
            break;
        case ArcDisc:
            draw(2);
            for (int k = 0; k < 4; ++k)
            {
                const float theta = arcRad * (1.0f - r[0][k]);
                // Uniform in length, from an absolute 0.005 out to the radius.
                const float q = 0.005f * r[1][k] + R * (1.0f - r[1][k]);
                pos[k] = Vector3f(q * std::cos(theta), q * std::sin(theta), 0.0f);
                dir[k] = pos[k];
            }
            break;
        case ArcRim:
            draw(1);
            for (int k = 0; k < 4; ++k)
            {
                const float theta = arcRad * (1.0f - r[0][k]);
                pos[k] = Vector3f(R * std::cos(theta), R * std::sin(theta), 0.0f);
                dir[k] = pos[k];
            }
            break;
        case Line:
            draw(1);
            for (int k = 0; k < 4; ++k)
            {
                // Spans -R to R along x: r = 0.25 gives 0.5 R.
                pos[k] = Vector3f(R * (1.0f - 2.0f * r[0][k]), 0.0f, 0.0f);
                dir[k] = Vector3f(0.0f, 1.0f, 0.0f);
            }
            break;
        default:
            return;
        }
        FinishEmission(frame, scale, p, group, pos, dir, passOn, setAxis);
    }
}
