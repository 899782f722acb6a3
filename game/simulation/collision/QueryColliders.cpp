/*
 * Keeps fixed-point box shapes for scene geometry and answers point, ray and thick-ray tests
 * against them. Setup copies engine floats into the settings, and UpdateShape turns those settings
 * into a world-space shape. The tests read the shape alone, so a changed setting has no effect on
 * them until UpdateShape has run. The arithmetic sits in CollisionTests; a collider adds itself to
 * the hit it reports. The footprint test stands apart and needs its region callback installed
 * first.
 */
#include "game/simulation/collision/QueryColliders.h"

#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{

namespace
{
FixedVector3 FromEngine(const ZazavEngine::Vector3& v)
{
    return FixedVector3::FromFloats(v.x, v.y, v.z);
}
// For log text: each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two.
std::string Narrow(const Text& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}
std::string NameOf(ZazavEngine::Object* o)
{
    script::String* s = o->get_name();
    std::string out;
    if (s == nullptr) return out;
    for (int32_t i = 0; i < s->Length(); ++i) out += s->Chars()[i] < 0x80 ? static_cast<char>(s->Chars()[i]) : '?';
    return out;
}
} // namespace

namespace
{
// Shared by the whole process and null until installed; FootprintInsideRegions throws while it is
// null.
RegionContainsTest g_RegionContains = nullptr;
}

void SetRegionContainsTest(RegionContainsTest test)
{
    g_RegionContains = test;
}

// Stops at the first point outside. With p + o = (5, 0, 5) and r = 1 it asks for (6, 0, 5), (4, 0,
// 5), (5, 0, 6) and (5, 0, 4); the centre itself is not asked for.
bool FootprintInsideRegions(const FixedVector3& p, Fixed r, const FixedVector3& o)
{
    if (g_RegionContains == nullptr) throw NullReferenceError("FootprintInsideRegions: no scene query");
    FixedVector3 c = p + o;
    const FixedVector3 points[4] = {{c.x + r, c.y, c.z}, {c.x - r, c.y, c.z}, {c.x, c.y, c.z + r}, {c.x, c.y, c.z - r}};
    for (const FixedVector3& q : points)
        if (!g_RegionContains(q)) return false;
    return true;
}

// Row i of m is the image of axis i, ready to be stored as a box axis. For x = y = 0 and z = w =
// 0.7071, a quarter turn about z, m[0] comes out as (0, 1, 0) and m[1] as (-1, 0, 0). Nothing is
// normalised here, so a quaternion that is not of unit length gives distorted axes.
void RotationColumns(float x, float y, float z, float w, float m[3][3])
{
    m[0][0] = 1 - 2 * (y * y + z * z), m[0][1] = 2 * (x * y + w * z), m[0][2] = 2 * (x * z - w * y);
    m[1][0] = 2 * (x * y - w * z), m[1][1] = 1 - 2 * (x * x + z * z), m[1][2] = 2 * (y * z + w * x);
    m[2][0] = 2 * (x * z + w * y), m[2][1] = 2 * (y * z - w * x), m[2][2] = 1 - 2 * (x * x + y * y);
}

// Starts from default settings, so nothing of an earlier setup survives. bounds stays as it was
// until UpdateShape.
void QueryBoxCollider::Setup(float cx, float cy, float cz, float sx, float sy, float sz)
{
    ZazavEngine::Transform* t = get_transform();
    settings = BoxColliderSettings();
    settings.position.Set(FromEngine(t->get_position()));
    settings.scale.Set(FromEngine(t->get_localScale()));
    settings.centre.Set(cx, cy, cz);
    settings.size.Set(sx, sy, sz);
}

// Per component: position 10, scale 2, centre 1 and size 3 give a centre of 12 and a size of 6,
// hence min 9 and max 15.
void QueryBoxCollider::UpdateShape()
{
    FixedVector3 a = settings.position.Value(), s = settings.scale.Value();
    bounds.centre = a + FixedVector3::Scale(settings.centre.Value(), s);
    bounds.size = FixedVector3::Scale(settings.size.Value(), s);
    FixedVector3 half = bounds.size * Fixed::Half;
    bounds.min = bounds.centre - half;
    bounds.max = bounds.centre + half;
}

void QueryBoxCollider::CheckPlacement()
{
    FixedVector3Field t(FromEngine(get_transform()->get_position()));
    FixedAnchor* anchor = GetComponent<FixedAnchor>();
    // An anchor whose native object is gone counts as none; the position already in the settings
    // is then used.
    if (anchor == nullptr || anchor->m_NativePtr == nullptr)
    {
        UpdateShape();
        return;
    }
    settings.position.Set(anchor->GetWorldPosition());
    // Both positions are held as FixedVector3Field, so they are compared in the same stored form,
    // exactly and without a tolerance.
    if (t.x != settings.position.x || t.y != settings.position.y || t.z != settings.position.z)
    {
        std::string text = NameOf(this) + ": transform position " + Narrow(t.ToString()) +
                           " is off its anchor's position " + Narrow(settings.position.ToString());
        GameDebug::LogError(script::StringNew(text.c_str()), this);
    }
    UpdateShape();
}

bool QueryBoxCollider::ContainsPoint(const FixedVector3& point, Fixed margin)
{
    return CollisionTests::PointInBounds(point, margin, bounds);
}

bool QueryBoxCollider::Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist)
{
    if (!CollisionTests::RayBounds(o, d, bounds, hit, maxDist)) return false;
    // Written after a successful test, so a miss does not name this collider as the one hit.
    hit._colliderSystem = this;
    return true;
}

bool QueryBoxCollider::RaycastThick(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit,
                                    Fixed maxDist)
{
    if (!CollisionTests::RayBoundsThick(o, r, d, bounds, hit, maxDist)) return false;
    hit._colliderSystem = this;
    return true;
}

void QueryOrientedBoxCollider::Initialize()
{
    shape = FixedOrientedBox();
    UpdateShape();
}

void QueryOrientedBoxCollider::Setup(float cx, float cy, float cz, float sx, float sy, float sz, float qx, float qy,
                                     float qz, float qw)
{
    ZazavEngine::Transform* t = get_transform();
    settings = OrientedBoxSettings();
    settings.position.Set(FromEngine(t->get_position()));
    settings.scale.Set(FromEngine(t->get_localScale()));
    settings.centre.Set(cx, cy, cz);
    settings.size.Set(sx, sy, sz);
    float m[3][3];
    RotationColumns(qx, qy, qz, qw, m);
    settings.axis0.Set(m[0][0], m[0][1], m[0][2]);
    settings.axis1.Set(m[1][0], m[1][1], m[1][2]);
    settings.axis2.Set(m[2][0], m[2][1], m[2][2]);
}

// Refreshes position and scale but leaves the axes from Setup, so a later turn of the transform is
// not picked up here. The lossy scale includes the parents, whereas Setup reads the local one.
void QueryOrientedBoxCollider::SyncFromTransform()
{
    ZazavEngine::Transform* t = get_transform();
    settings.position.Set(FromEngine(t->get_position()));
    settings.scale.Set(FromEngine(t->get_lossyScale()));
    UpdateShape();
}

// The centre offset is scaled and added along the world axes; the stored axes orient the extents
// alone.
void QueryOrientedBoxCollider::UpdateShape()
{
    FixedVector3 a = settings.position.Value(), s = settings.scale.Value();
    shape.center = a + FixedVector3::Scale(settings.centre.Value(), s);
    shape.halfExtents = FixedVector3::Scale(settings.size.Value(), s);
    shape.axes[0] = settings.axis0.Value();
    shape.axes[1] = settings.axis1.Value();
    shape.axes[2] = settings.axis2.Value();
}

bool QueryOrientedBoxCollider::ContainsPoint(const FixedVector3& point, Fixed radius)
{
    return CollisionTests::PointInOrientedBox(point, radius, shape);
}

bool QueryOrientedBoxCollider::Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist)
{
    if (!CollisionTests::RayOrientedBox(o, d, shape, hit, maxDist)) return false;
    hit._colliderSystem = this;
    return true;
}

bool QueryOrientedBoxCollider::RaycastThick(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit,
                                            Fixed maxDist)
{
    if (!CollisionTests::RayOrientedBoxThick(o, r, d, shape, hit, maxDist)) return false;
    hit._colliderSystem = this;
    return true;
}

} // namespace zz::game
