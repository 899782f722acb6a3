/*
 * Sets the emission shape's defaults, forces its settings into range and estimates the box its
 * particles can occupy. ComputeBounds reads the fields as they stand, so it relies on the limits
 * CheckConsistency enforces. It builds the box of birth points for the kind, scales it, then picks
 * a range of start directions and pushes the box out along them. The mesh kinds take their box
 * from the mesh cache, which Reset empties.
 */
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include <cmath>

ShapeModule::ShapeModule()
{
    enabled = false;
    Reset();
}

void ShapeModule::Reset()
{
    enabled = true;
    type = ShapeModule::ConeBaseDisc;
    radius = 1.0f;
    angle = 25.0f;
    length = 5.0f;
    boxX = boxY = boxZ = 1.0f;
    arc = 360.0f;
    placementMode = 0;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_MeshScale = 1.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    alignToDirection = false;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    DropMeshCache();
}

namespace
{
int32_t ClampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}
// Not greater than the limit (NaN included) becomes the limit.
float AboveOr(float v, float limit)
{
    return v > limit ? v : limit;
}
} // namespace

void ShapeModule::CheckConsistency()
{
    // 0 to 16 spans Type from SphereVolume to BoxEdges. A kind added after BoxEdges needs this
    // limit and the last test of the direction switch in ComputeBounds raised with it.
    type = ClampInt(type, 0, 16);
    placementMode = ClampInt(placementMode, 0, 2);
    angle = ClampParticleValue(angle, 0.0f, 90.0f);
    radius = AboveOr(radius, 0.01f);
    length = AboveOr(length, 0.0f);
    boxX = AboveOr(boxX, 0.0f);
    boxY = AboveOr(boxY, 0.0f);
    boxZ = AboveOr(boxZ, 0.0f);
    arc = ClampParticleValue(arc, 0.0f, 360.0f);
    randomDirectionAmount = ClampParticleValue(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = ClampParticleValue(sphericalDirectionAmount, 0.0f, 1.0f);
    // Without a cached mesh the upper limit would be -1 and ClampInt would turn every index into
    // -1, so the stored index is left alone until the sub-mesh count is known.
    if (cachedSubMeshCount > 0)
        m_MeshMaterialIndex = ClampInt(m_MeshMaterialIndex, 0, cachedSubMeshCount - 1);
}

// lo and hi are also inputs: a type outside the enum keeps the box passed in, apart from the
// scaling.
void ShapeModule::ComputeBounds(Vector3f& lo, Vector3f& hi, const Vector3f& scale, float dmin, float dmax) const
{
    const float R = radius;
    // The factor is pi / 180, since angle is in degrees: 25 gives a sine of about 0.4226.
    const float sinA = std::sin(angle * 0.0174532925f);
    Vector3f shapeLo = lo, shapeHi = hi;
    switch (type)
    {
    case SphereVolume:
    case SphereSurface:
        shapeLo = Vector3f(-R, -R, -R);
        shapeHi = Vector3f(R, R, R);
        break;
    case HemisphereVolume:
    case HemisphereSurface:
        shapeLo = Vector3f(-R, -R, 0.0f);
        shapeHi = Vector3f(R, R, R);
        break;
    case ConeBaseDisc:
    case ConeBaseRim:
        shapeLo = Vector3f(-R, -R, -0.0f);
        shapeHi = Vector3f(R, R, 0.0f);
        break;
    case FromMesh:
    case FromMeshRenderer:
    case FromSkinnedMeshRenderer:
        shapeLo = cachedBoundsCenter - cachedBoundsExtents;
        shapeHi = cachedBoundsCenter + cachedBoundsExtents;
        break;
    case ConeVolume:
    case ConeSurface:
    {
        // Points on the axis reach the full length, not only length cos(angle).
        const float f = R + length * sinA;
        // With radius 1, length 5 and angle 25, f is 1 + 5 * 0.4226, about 3.11, and z runs from 0
        // to 5.
        shapeLo = Vector3f(-f, -f, -0.0f);
        shapeHi = Vector3f(f, f, length);
        break;
    }
    case ArcDisc:
    case ArcRim:
        // The arc is not consulted, so a partial arc gets the full disc's box; 0.1 gives the flat
        // shape some depth.
        shapeLo = Vector3f(-R, -R, -0.1f);
        shapeHi = Vector3f(R, R, 0.1f);
        break;
    case Line:
        shapeLo = Vector3f(-R, -0.1f, -0.1f);
        shapeHi = Vector3f(R, 0.1f, 0.1f);
        break;
    case BoxVolume:
    case BoxSurface:
    case BoxEdges:
        shapeHi = Vector3f(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
        shapeLo = -shapeHi;
        break;
    default:
        break;
    }
    // Scaling comes before the travel is added, so dmin and dmax are not scaled.
    shapeLo = Vector3f(shapeLo.x * scale.x, shapeLo.y * scale.y, shapeLo.z * scale.z);
    shapeHi = Vector3f(shapeHi.x * scale.x, shapeHi.y * scale.y, shapeHi.z * scale.z);

    // The directions particles may leave in.
    Vector3f dirLo(-1.0f, -1.0f, -1.0f), dirHi(1.0f, 1.0f, 1.0f);
    bool grows = true;
    const bool cone = type == ConeBaseDisc || type == ConeBaseRim;
    // Any random share widens the directions to the full -1 to 1 on each axis, except for the two
    // cone base kinds, which keep the cone's spread.
    if (randomDirectionAmount > 0.0f)
    {
        if (cone)
        {
            dirLo = Vector3f(-sinA, -sinA, 0.0f);
            dirHi = Vector3f(sinA, sinA, 1.0f);
        }
        else
        {
            // Directions of both signs are possible here, so only the size of the travel counts. A
            // dmax of -3 would move the low side inwards and be dropped by fmin; as 3 it widens
            // the box on both sides.
            dmin = std::fabs(dmin);
            dmax = std::fabs(dmax);
        }
    }
    else
        switch (type)
        {
        case HemisphereVolume:
        case HemisphereSurface:
            dirLo.z = 0.0f;
            break;
        case ConeBaseDisc:
        case ConeBaseRim:
        case ConeVolume:
        case ConeSurface:
            dirLo = Vector3f(-sinA, -sinA, 0.0f);
            dirHi = Vector3f(sinA, sinA, 1.0f);
            break;
        case BoxVolume:
        case BoxSurface:
        case BoxEdges:
            dirLo = Vector3f(0.0f, 0.0f, 0.0f);
            dirHi = Vector3f(0.0f, 0.0f, 1.0f);
            break;
        case Line:
            dirLo = Vector3f(0.0f, 0.0f, 0.0f);
            dirHi = Vector3f(0.0f, 1.0f, 0.0f);
            break;
        default:
            // Spheres, arcs and mesh kinds arrive here and grow in all directions; a type above
            // BoxEdges does not grow.
            grows = type <= BoxEdges;
            break;
        }
    for (int a = 0; a < 3; ++a)
    {
        // Indexing from x relies on x, y and z being consecutive floats.
        float& outLo = (&lo.x)[a];
        float& outHi = (&hi.x)[a];
        const float sLo = (&shapeLo.x)[a], sHi = (&shapeHi.x)[a];
        if (!grows)
        {
            outLo = sLo;
            outHi = sHi;
            continue;
        }
        const float dLo = (&dirLo.x)[a], dHi = (&dirHi.x)[a];
        // Taking the birth box into the minimum and maximum keeps it covered when the travel
        // points away from a side. A unit box with z directions 0 to 1 and dmax 10 spans -0.5 to
        // 10.5 in z.
        float mn = std::fmin(sLo, sLo + dLo * dmax);
        float mx = std::fmax(sHi, sHi + dHi * dmax);
        mn = std::fmin(mn, std::fmin(dLo * dmin, dHi * dmin));
        mx = std::fmax(mx, std::fmax(dLo * dmin, dHi * dmin));
        outLo = mn;
        outHi = mx;
    }
}
