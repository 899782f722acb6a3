/*
 * Turns Box2D broad-phase callbacks into ordered hit lists with one entry per collider, for
 * points, rays and swept circles. The world queries filter through Accept and order their depth
 * limits with Normalise, and the callback classes append to lists owned by the caller. Raycast2D
 * and GetRayIntersection2D both reduce to RunSegment, which first adds the colliders around the
 * start and then casts; the 3D ray then retests each hit on the collider's own depth plane. Circle
 * casts gather proxies in the swept box, time each impact and build contacts in ascending time.
 * The particle trigger test bypasses the world and asks the listed colliders' fixtures directly.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/b2_world.h>

#include "Runtime/Physics2D/Library/CapsuleShape.h"
#include "Runtime/Physics2D/Library/QueryProxies.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/UserData2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/UserData2D.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Stands in for an infinite distance, since an infinite end point would make the segment
// arithmetic produce infinities and NaN. Callers that substitute it multiply the fraction by it
// afterwards to get back a length.
constexpr float kFar = 100000.0f;
// Square of about 1.19e-7, the shortest segment still treated as having a direction. Box2D asserts
// on a zero-length ray, so anything at or below this skips the cast.
constexpr float kTinySquared = 1.4210855e-14f;

struct DepthRange
{
    float low, high;
};

// Gives finite, ascending limits whatever the caller passes. An infinite or NaN limit opens that
// side to the float range, and reversed limits are exchanged: (5, -2) becomes {-2, 5}.
// GetRayIntersection2D relies on the exchange when its ray runs towards lower z.
DepthRange Normalise(float minDepth, float maxDepth)
{
    if (minDepth == -INFINITY || std::isnan(minDepth))
        minDepth = -3.4028235e38f;
    if (maxDepth == INFINITY || std::isnan(maxDepth))
        maxDepth = 3.4028235e38f;
    // Written as a negated less-than; equal limits are exchanged too, which changes nothing and
    // leaves a range that accepts exactly one depth.
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
    return {minDepth, maxDepth};
}

bool HitTriggers()
{
    // Without a settings object triggers count as hits, which agrees with the default set by
    // Physics2DSettings::Reset.
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s == nullptr || s->m_QueriesHitTriggers;
}

bool StartInColliders()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s == nullptr || s->m_QueriesStartInColliders;
}

// The collider of a fixture when it passes the common rules, else null.
Collider2D* Accept(const b2Fixture* fixture, int32_t layerMask, const Collider2D* ignored, const DepthRange& depth,
                   bool hitTriggers)
{
    // The sensor test comes first because it needs nothing but the fixture, before any collider or
    // game object is looked up.
    if (fixture->IsSensor() && !hitTriggers)
        return nullptr;
    auto* c = ColliderOf(fixture);
    if (c == nullptr || c == ignored || c->GetGameObjectPtr() == nullptr)
        return nullptr;
    const uint32_t layer = c->GetGameObject().GetLayer();
    // A layer of 32 or more must be refused before the shift, which would be undefined. The mask
    // is read as unsigned bits, so -1 admits all 32 layers and layer 31 works like the others;
    // mask 0x5 admits layers 0 and 2.
    if (layer >= 32 || (uint32_t(layerMask) & (1u << layer)) == 0)
        return nullptr;
    const float z = c->GetDepth();
    // Both limits are inclusive. The negated form also rejects a NaN depth, which would slip
    // through a plain outside-the-range test.
    if (!(z >= depth.low && z <= depth.high))
        return nullptr;
    return c;
}

// Collects colliders whose fixtures contain the point. The trigger switch is read once at
// construction, so a single query applies one rule to everything it visits.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const b2Vec2& point, int32_t mask, const Collider2D* ignored, DepthRange depth,
                        dynamic_array<Collider2D*>& out)
        : m_Point(point), m_Mask(mask), m_Ignored(ignored), m_Depth(depth), m_Out(out), m_HitTriggers(HitTriggers())
    {
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* c = Accept(fixture, m_Mask, m_Ignored, m_Depth, m_HitTriggers);
        // A collider with several fixtures may be reported repeatedly; once it is listed, the
        // later reports skip the shape test.
        if (c == nullptr || std::find(m_Out.begin(), m_Out.end(), c) != m_Out.end())
            return true;
        // The broad phase compares enlarged boxes, so a reported fixture may still miss the point;
        // the shape decides. Edge and chain shapes have no interior and fail this test in Box2D.
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), m_Point))
            m_Out.push_back(c);
        // Returning true keeps the query going; false would end it at the first collider.
        return true;
    }

private:
    b2Vec2 m_Point;
    int32_t m_Mask;
    const Collider2D* m_Ignored;
    DepthRange m_Depth;
    dynamic_array<Collider2D*>& m_Out;
    bool m_HitTriggers;
};

// Collects the nearest hit of each collider along a segment. The callback order of Box2D is not by
// distance, so hits are merged here and sorted later by RunSegment.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const b2Vec2& start, int32_t mask, const Collider2D* ignored, DepthRange depth,
                   dynamic_array<RaycastHit2D>& out)
        : m_Start(start), m_Mask(mask), m_Ignored(ignored), m_Depth(depth), m_Out(out), m_HitTriggers(HitTriggers())
    {
    }
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        // A return of -1 tells Box2D to disregard this fixture and go on with the ray unchanged.
        if (fixture->IsSensor() && !m_HitTriggers)
            return -1.0f;
        // The null check matters: a fixture without a collider would otherwise match an absent
        // ignored collider. Returning 1 leaves the ray at full length, whereas returning the
        // fraction would clip it and lose the hits behind.
        if (ColliderOf(fixture) == m_Ignored && m_Ignored != nullptr)
            return 1.0f;
        Collider2D* c = Accept(fixture, m_Mask, m_Ignored, m_Depth, m_HitTriggers);
        if (c == nullptr)
            return -1.0f;
        RaycastHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        // Distance is measured from the true start point; a fraction of zero or less is reported
        // as exactly zero rather than as rounding noise.
        hit.distance = fraction <= 0.0f ? 0.0f : (point - m_Start).Length();
        hit.fraction = fraction;
        hit.collider = c;
        // The list may already hold this collider, either from another fixture or from the start
        // overlap that RunSegment records first. A strictly smaller fraction replaces the entry,
        // so with fractions 0.6 then 0.4 the collider ends up with 0.4, and a tie keeps the older
        // hit.
        for (RaycastHit2D& old : m_Out)
            if (old.collider == c)
            {
                if (fraction < old.fraction)
                    old = hit;
                return 1.0f;
            }
        m_Out.push_back(hit);
        return 1.0f;
    }
    // Every hit between two points (one per collider, its nearest), nearest
    // first; the start's colliders first when forced or set to.
    static int RunSegment(const b2Vec2& start, const b2Vec2& end, int32_t layerMask, const Collider2D* ignored,
                          bool force, dynamic_array<RaycastHit2D>& out, float minDepth, float maxDepth);

private:
    // Kept because the callback receives the hit point and fraction but not the ray's origin.
    b2Vec2 m_Start;
    int32_t m_Mask;
    const Collider2D* m_Ignored;
    DepthRange m_Depth;
    // Refers to the caller's list, which must outlive the query; RunSegment may have put start
    // hits in it already.
    dynamic_array<RaycastHit2D>& m_Out;
    bool m_HitTriggers;
};

int OverlapPointInto(const b2Vec2& point, int32_t layerMask, const Collider2D* ignored, DepthRange depth,
                     dynamic_array<Collider2D*>& out)
{
    // Cleared before the input is checked, so a refused query leaves an empty list and not the
    // results of an earlier one.
    out.clear();
    b2World* world = GetWorld2D();
    if (world == nullptr || !std::isfinite(point.x) || !std::isfinite(point.y))
        return 0;
    OverlapPointQuery2D query(point, layerMask, ignored, depth, out);
    b2AABB box;
    // A box of zero size is enough, since the broad phase returns everything whose box touches the
    // point.
    box.lowerBound = box.upperBound = point;
    world->QueryAABB(&query, box);
    // Orders by ascending depth; the stable sort leaves colliders of equal depth in the order they
    // were reported.
    std::stable_sort(out.begin(), out.end(),
                     [](const Collider2D* a, const Collider2D* b) { return a->GetDepth() < b->GetDepth(); });
    return int(out.size());
}
} // namespace

int OverlapPoint2D(const Vector2f& point, int32_t layerMask, const Collider2D* ignored,
                   dynamic_array<Collider2D*>& out, float minDepth, float maxDepth)
{
    return OverlapPointInto(b2Vec2(point.x, point.y), layerMask, ignored, Normalise(minDepth, maxDepth), out);
}

int Raycast2DSegment(const Vector2f& start, const Vector2f& end, int32_t layerMask, const Collider2D* ignored,
                     bool force, dynamic_array<RaycastHit2D>& out, float minDepth, float maxDepth)
{
    return Raycast2DQuery::RunSegment(b2Vec2(start.x, start.y), b2Vec2(end.x, end.y), layerMask, ignored, force, out,
                                      minDepth, maxDepth);
}

int Raycast2DQuery::RunSegment(const b2Vec2& s, const b2Vec2& e, int32_t layerMask, const Collider2D* ignored,
                               bool force, dynamic_array<RaycastHit2D>& out, float minDepth, float maxDepth)
{
    out.clear();
    b2World* world = GetWorld2D();
    const Vector2f start(s.x, s.y);
    if (world == nullptr || !s.IsValid() || !e.IsValid())
        return 0;
    const DepthRange depth = Normalise(minDepth, maxDepth);
    // Squared length is compared throughout to avoid a root; it may overflow to infinity for
    // far-apart finite ends, which the cast below checks.
    const float lengthSquared = (e - s).LengthSquared();
    // These hits go in before the cast so that the stable sort keeps them ahead of cast hits with
    // an equal fraction, and so that ReportFixture finds the collider already listed.
    if (force || StartInColliders())
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        OverlapPointInto(s, layerMask, ignored, depth, inside);
        // There is no surface to take a normal from inside a collider, so the normal points back
        // along the ray, or stays zero when the segment has no direction. A ray from (0, 0) to (4,
        // 0) gives (-1, 0).
        b2Vec2 normal(0, 0);
        if (lengthSquared > kTinySquared)
        {
            normal = s - e;
            normal.Normalize();
        }
        for (Collider2D* c : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = start;
            hit.normal = Vector2f(normal.x, normal.y);
            hit.collider = c;
            out.push_back(hit);
        }
    }
    // A degenerate segment returns the start hits alone. The finite check drops ends so far apart
    // that the square overflows: a gap of 1e20 squares to 1e40, beyond a float.
    if (lengthSquared > kTinySquared && std::isfinite(lengthSquared))
    {
        Raycast2DQuery query(s, layerMask, ignored, depth, out);
        world->RayCast(&query, s, e);
        std::stable_sort(out.begin(), out.end(),
                         [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return int(out.size());
}

int Raycast2D(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, const Collider2D* ignored,
              bool force, RaycastHit2D* out, int maxHits, float distance, float minDepth, float maxDepth)
{
    // Checked before any work, because the results are written straight to the caller's array,
    // which must have room for maxHits entries.
    if (maxHits <= 0 || out == nullptr)
        return 0;
    b2Vec2 d(direction.x, direction.y);
    if (!d.IsValid())
        return 0;
    // A zero direction is left as zero, so the segment collapses to the origin and just the
    // colliders around it can be found.
    if (d.Length() > 0.0f)
        d.Normalize();
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kFar : distance;
    b2Vec2 end = b2Vec2(origin.x, origin.y) + length * d;
    const b2Vec2 offset = end - b2Vec2(origin.x, origin.y);
    // Covers a NaN distance and one so large that the offset's length overflows; both fall back to
    // the far limit. An origin that is itself not finite is refused later by RunSegment.
    if (!std::isfinite(offset.Length()))
        end = b2Vec2(origin.x, origin.y) + kFar * d;
    // The full list is collected and sorted before truncation, because stopping after maxHits
    // callbacks could keep farther hits and drop nearer ones.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    const int found = Raycast2DSegment(origin, Vector2f(end.x, end.y), layerMask, ignored, force, hits, minDepth,
                                       maxDepth);
    const int n = std::min(found, maxHits);
    for (int i = 0; i < n; ++i)
    {
        out[i] = hits[i];
        // The fraction was relative to the 100000-unit segment, so scaling turns it into a length:
        // 0.00025 becomes 25.
        if (infinite)
            out[i].fraction *= kFar;
    }
    return n;
}

// Uses the ray's shadow on the xy plane as a coarse filter, then intersects the ray with each
// candidate's own z plane and tests the collider at that exact point.
int GetRayIntersection2D(const Ray3D& ray, int32_t layerMask, const Collider2D* ignored,
                         dynamic_array<RaycastHit2D>& out, float distance)
{
    out.clear();
    Vector3f dir = ray.direction;
    const float dirLength = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // The negated comparison refuses a NaN length along with zero, before the division below.
    if (!(dirLength > 0.0f) || !std::isfinite(dirLength))
        return 0;
    dir = Vector3f(dir.x / dirLength, dir.y / dirLength, dir.z / dirLength);
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kFar : distance;
    const Vector3f& o = ray.origin;
    const float endZ = o.z + dir.z * length;
    // A ray that stays at one depth crosses no collider plane. NaN from a bad origin or distance
    // also fails the comparison and ends here.
    if (!(std::fabs(o.z - endZ) > 1e-6f))
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Start colliders are forced in regardless of the settings. A ray straight along z has a
    // shadow of zero length, so without this it could hit nothing. The ray's own z span serves as
    // the depth range, in either direction.
    if (Raycast2DSegment(Vector2f(o.x, o.y), Vector2f(o.x + dir.x * length, o.y + dir.y * length), layerMask,
                         ignored, true, hits, o.z, endZ) == 0)
        return 0;
    const bool forward = endZ > o.z;
    // RunSegment sorted by position in the xy plane, but along the 3D ray the order is that of the
    // planes, so the hits are sorted again: ascending depth when moving up in z, descending
    // otherwise.
    std::stable_sort(hits.begin(), hits.end(), [&](const RaycastHit2D& a, const RaycastHit2D& b) {
        return forward ? a.collider->GetDepth() < b.collider->GetDepth()
                       : a.collider->GetDepth() > b.collider->GetDepth();
    });
    for (RaycastHit2D& hit : hits)
    {
        // The plane z = the collider's depth, facing along the ray.
        const float nz = forward ? -1.0f : 1.0f;
        const float denom = dir.z * nz;
        // The span check above can pass for a nearly flat ray, as with dir.z of 5e-7 over 100000
        // units, which spans 0.05; dividing by so small a number would give an unreliable point.
        if (std::fabs(denom) <= 1e-6f)
            continue;
        // With the origin at z -10, direction (0, 0, 1) and a collider at depth 0, nz and denom
        // are -1 and t is 10 * -1 / -1 = 10.
        const float t = (hit.collider->GetDepth() - o.z) * nz / denom;
        // A collider lying exactly in the origin's plane gives t of zero and is left out, as are
        // planes behind the origin.
        if (!(t > 0.0f))
            continue;
        const Vector2f p(o.x + t * dir.x, o.y + t * dir.y);
        // The shadow may cross a collider at a place where the ray is at a different depth, so the
        // collider has to contain the point on its own plane.
        if (!hit.collider->OverlapPoint(p))
            continue;
        hit.point = p;
        hit.distance = hit.fraction = infinite ? t : t / distance;
        out.push_back(hit);
    }
    return int(out.size());
}

// ---- circle casts ----
namespace
{
// One child shape that the sweep may meet. The first stage fills just the proxy; Execute adds the
// time, distance and both transforms once an impact is found. The proxy belongs to its fixture, so
// a candidate is valid only while the world is unchanged.
struct CastCandidate
{
    b2FixtureProxy* proxy;
    float t;
    float distance;
    b2Transform castAt;
    b2Transform body;
};

// The manifold of the circle (as fixture B) against a child shape (A).
bool CircleManifold(const b2Shape& shape, int32 child, const b2Transform& xfShape, const b2Shape& cast,
                    const b2Transform& xfCircle, b2WorldManifold& world, int& count, float separations[2])
{
    if (cast.GetType() != b2Shape::e_circle)
        return false;
    const b2CircleShape& circle = static_cast<const b2CircleShape&>(cast);
    b2Manifold m;
    m.pointCount = 0;
    float radiusA = shape.m_radius;
    switch (shape.GetType())
    {
    case b2Shape::e_circle:
        b2CollideCircles(&m, static_cast<const b2CircleShape*>(&shape), xfShape, &circle, xfCircle);
        break;
    case b2Shape::e_polygon:
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(&shape), xfShape, &circle, xfCircle);
        break;
    case b2Shape::e_edge:
    {
        // Works on a copy since the fixture's shape is const. Box2D drops contacts from behind a
        // one-sided edge, while a cast should meet the edge from either side.
        b2EdgeShape edge = static_cast<const b2EdgeShape&>(shape);
        edge.m_oneSided = false;
        b2CollideEdgeAndCircle(&m, &edge, xfShape, &circle, xfCircle);
        break;
    }
    case b2Shape::e_chain:
    {
        b2EdgeShape edge;
        static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, child);
        // Must follow GetChildEdge, which marks the edge it fills in as one-sided.
        edge.m_oneSided = false;
        radiusA = edge.m_radius;
        b2CollideEdgeAndCircle(&m, &edge, xfShape, &circle, xfCircle);
        break;
    }
    default:
        return false;
    }
    // Time of impact stops slightly inside the combined radii, so a touching pair normally yields
    // a point; without one there is no normal or position to report.
    if (m.pointCount == 0)
        return false;
    // The radii place the points between the two surfaces and give the separations, which are
    // negative where the shapes overlap.
    world.Initialize(&m, xfShape, radiusA, xfCircle, circle.m_radius);
    count = m.pointCount;
    separations[0] = world.separations[0];
    separations[1] = world.separations[1];
    return true;
}

// The sweep of a shape from start to end (angle 0) against the world's
// fixtures by time of impact; one hit per collider, its earliest.
class Cast2DQueryBase : public b2QueryProxyCallback
{
public:
    Cast2DQueryBase(const b2Vec2& start, const b2Vec2& end, int32_t mask, const Collider2D* ignored,
                    const b2Body* ignoredBody, float minDepth, float maxDepth)
        : m_Start(start), m_End(end), m_Mask(mask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Ignored(ignored),
          m_IgnoredBody(ignoredBody)
    {
    }
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        const b2Fixture* f = proxy->fixture;
        // Skips all fixtures of one body, guarded so that a null body means no exclusion. Accept
        // handles the narrower case of a single ignored collider.
        if (f->GetBody() == m_IgnoredBody && m_IgnoredBody != nullptr)
            return true;
        // Just records the proxy. The depth range and trigger switch used here are filled in by
        // Prepare, which Execute runs before it queries the world.
        if (Accept(f, m_Mask, m_Ignored, m_Depth, m_HitTriggers) != nullptr)
            m_Candidates.push_back(CastCandidate{proxy, 0, 0, {}, {}});
        return true;
    }
    // Called from Prepare and not from the constructor, because a virtual call there would not
    // reach the derived class. The returned shape is kept by pointer, so it must live as long as
    // the query.
    virtual b2Shape* GetShape() = 0;

    // Hits by ascending time of impact into `hits`; returns their count.
    int Execute(bool force, std::vector<RaycastHit2D>& hits)
    {
        b2World* world = GetWorld2D();
        if (world == nullptr)
            return 0;
        // Preparation happens once; repeated calls to Execute reuse the swept box, the sweep and
        // the trigger switch as they were then.
        if (!m_Prepared)
            Prepare();
        hits.clear();
        m_Candidates.clear();
        QueryProxies(*world, this, m_Swept);
        const bool startIn = force || StartInColliders();
        std::vector<CastCandidate> accepted;
        for (CastCandidate& c : m_Candidates)
        {
            const b2Body* body = c.proxy->fixture->GetBody();
            c.body = body->GetTransform();
            b2TOIInput input;
            input.proxyA = m_Proxy;
            input.proxyB.Set(c.proxy->fixture->GetShape(), c.proxy->childIndex);
            input.sweepA = m_Sweep;
            input.sweepB.localCenter = body->GetLocalCenter();
            // Start and end positions are equal, as are the angles below, so the other body stands
            // still and the cast shape does all the moving.
            input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
            input.sweepB.a0 = input.sweepB.a = body->GetAngle();
            input.sweepB.alpha0 = 0;
            input.tMax = 1.0f;
            b2TOIOutput output;
            b2TimeOfImpact(&output, &input);
            bool accept = false;
            // A contact after some movement is a plain hit. A contact at time zero counts when
            // starting inside is allowed, or when the shapes do not really overlap at the start.
            // Separated and failed results leave accept false.
            if (output.state == b2TOIOutput::e_touching)
                accept = startIn || output.t > 1.1920929e-06f ||
                         !b2TestOverlap(m_Shape, 0, c.proxy->fixture->GetShape(), c.proxy->childIndex, m_XfStart,
                                        c.body);
            else if (output.state == b2TOIOutput::e_overlapped)
                accept = startIn;
            if (!accept)
                continue;
            // An overlap at the start is an impact at time zero.
            c.t = output.state == b2TOIOutput::e_overlapped ? 0.0f : output.t;
            // Places the cast shape where it meets the other one. From (0, 0) to (10, 0) with t =
            // 0.4 it stands at (4, 0), and the distance is 4.
            m_Sweep.GetTransform(&c.castAt, c.t);
            c.distance = (c.castAt.p - m_Start).Length();
            accepted.push_back(c);
        }
        // AddResult keeps the first usable hit of a collider, so candidates must arrive in
        // ascending time for that to be its earliest.
        std::stable_sort(accepted.begin(), accepted.end(),
                         [](const CastCandidate& x, const CastCandidate& y) { return x.t < y.t; });
        for (const CastCandidate& c : accepted)
            AddResult(c, hits);
        return int(hits.size());
    }

protected:
    ~Cast2DQueryBase() = default;

private:
    void Prepare()
    {
        m_Shape = GetShape();
        m_Depth = Normalise(m_MinDepth, m_MaxDepth);
        m_HitTriggers = HitTriggers();
        m_XfStart = b2Transform(m_Start, b2Rot(m_Angle));
        m_XfEnd = b2Transform(m_End, b2Rot(m_Angle));
        b2AABB a, b;
        m_Shape->ComputeAABB(&a, m_XfStart, 0);
        m_Shape->ComputeAABB(&b, m_XfEnd, 0);
        // The shape moves in a straight line without turning, so the box around its two end
        // positions covers everything between them.
        m_Swept.Combine(a, b);
        // For a circle the proxy points at the shape's own centre and copies no vertex, so the
        // shape must not move in memory after this.
        m_Proxy.Set(m_Shape, 0);
        // The sweep then tracks the shape's origin, which makes its start and end the very points
        // passed to the constructor.
        m_Sweep.localCenter.SetZero();
        m_Sweep.c0 = m_Start, m_Sweep.c = m_End;
        m_Sweep.a0 = m_Sweep.a = m_Angle;
        m_Sweep.alpha0 = 0;
        m_Prepared = true;
    }
    // Skips a candidate whose collider already has a hit no later.
    void AddResult(const CastCandidate& c, std::vector<RaycastHit2D>& hits)
    {
        Collider2D* collider = ColliderOf(c.proxy->fixture);
        auto old = std::find_if(hits.begin(), hits.end(), [&](const RaycastHit2D& h) { return h.collider == collider; });
        // Sorted input makes later fixtures of a listed collider stop here. If an earlier
        // candidate gave no manifold, nothing was listed and the next fixture still gets its turn.
        if (old != hits.end() && old->fraction <= c.t)
            return;
        b2WorldManifold manifold;
        int count = 0;
        float separations[2] = {0, 0};
        // The manifold's normal runs from the collider to the cast shape;
        // the hit's runs from the cast shape towards the collider, as the
        // engine's temporary contact (cast fixture first) gives it.
        if (!CircleManifold(*c.proxy->fixture->GetShape(), c.proxy->childIndex, c.body, *m_Shape, c.castAt, manifold,
                            count, separations))
            return;
        RaycastHit2D hit;
        hit.collider = collider;
        hit.normal = Vector2f(-manifold.normal.x, -manifold.normal.y);
        hit.fraction = c.t;
        hit.distance = c.distance;
        // The centroid is the cast shape's centre at impact; the contact itself goes into point.
        hit.centroid = Vector2f(c.castAt.p.x, c.castAt.p.y);
        b2Vec2 point = manifold.points[0];
        // With two points of nearly equal separation the midpoint is reported, otherwise the
        // deeper one. Separations of -0.010 and -0.012 differ by more than 2.5e-5, so the second
        // point is taken.
        if (count == 2)
            point = std::fabs(separations[0] - separations[1]) <= 2.5e-5f
                        ? 0.5f * (manifold.points[0] + manifold.points[1])
                        : (separations[0] < separations[1] ? manifold.points[0] : manifold.points[1]);
        hit.point = Vector2f(point.x, point.y);
        if (old != hits.end())
            *old = hit;
        else
            hits.push_back(hit);
    }

    b2Vec2 m_Start, m_End;
    float m_Angle = 0.0f;
    int32_t m_Mask;
    float m_MinDepth, m_MaxDepth;
    DepthRange m_Depth{};
    bool m_HitTriggers = false;
    const Collider2D* m_Ignored;
    const b2Body* m_IgnoredBody;
    b2Shape* m_Shape = nullptr;
    b2Transform m_XfStart, m_XfEnd;
    b2AABB m_Swept;
    b2DistanceProxy m_Proxy;
    b2Sweep m_Sweep;
    std::vector<CastCandidate> m_Candidates;
    bool m_Prepared = false;
};

// Supplies a circle as the shape to sweep. It owns that circle, and the base holds pointers into
// it after preparation, so a prepared query should not be copied.
class CircleCast2DQuery final : public Cast2DQueryBase
{
public:
    CircleCast2DQuery(const b2Vec2& start, const b2Vec2& end, float radius, int32_t mask, const Collider2D* ignored,
                      const b2Body* ignoredBody, float minDepth, float maxDepth)
        : Cast2DQueryBase(start, end, mask, ignored, ignoredBody, minDepth, maxDepth), m_Radius(radius)
    {
        // The local centre is zero so that the sweep's position is the circle's centre, as the
        // reported centroid assumes.
        m_Circle.m_p.SetZero();
    }
    b2Shape* GetShape() override
    {
        m_Circle.m_radius = m_Radius;
        return &m_Circle;
    }

private:
    b2CircleShape m_Circle;
    float m_Radius;
};
} // namespace

int CircleCast2D(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, const Collider2D* ignored,
                 bool ignoreWholeBody, RaycastHit2D* out, int maxHits, float radius, float distance, float minDepth,
                 float maxDepth)
{
    b2World* world = GetWorld2D();
    // Negated so that a NaN radius is refused with the small ones; infinity passes that comparison
    // and needs its own check.
    if (world == nullptr || !(radius > 0.0001f) || maxHits <= 0 || out == nullptr || !std::isfinite(radius))
        return 0;
    b2Vec2 d(direction.x, direction.y);
    const b2Vec2 start(origin.x, origin.y);
    if (!d.IsValid() || !start.IsValid())
        return 0;
    if (d.Length() > 0.0f)
        d.Normalize();
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kFar : distance;
    // Unlike Raycast2D, a NaN or negative infinite distance is refused here and not replaced by
    // the far limit.
    if (!std::isfinite(length))
        return 0;
    const b2Vec2 end = start + length * d;
    const b2Body* ignoredBody = nullptr;
    // The body comes from the collider's first fixture, else from its attached rigidbody, else the
    // ground body is used. With ignoreWholeBody false the pointer stays null and just the ignored
    // collider is skipped.
    if (ignoreWholeBody && ignored != nullptr)
    {
        if (!ignored->GetFixtures().empty())
            ignoredBody = ignored->GetFixtures()[0]->GetBody();
        else if (Rigidbody2D* rb = ignored->GetAttachedRigidbody(true); rb != nullptr && rb->GetBody() != nullptr)
            ignoredBody = rb->GetBody();
        else
            ignoredBody = GetGroundBody2D();
    }
    CircleCast2DQuery query(start, end, radius, layerMask, ignored, ignoredBody, minDepth, maxDepth);
    std::vector<RaycastHit2D> hits;
    // Not forced, so the settings decide whether colliders overlapping the start are reported.
    if (query.Execute(false, hits) == 0)
        return 0;
    const int n = std::min(int(hits.size()), maxHits);
    for (int i = 0; i < n; ++i)
    {
        out[i] = hits[i];
        if (infinite)
            out[i].fraction *= kFar;
    }
    return n;
}

// Runs one CircleCast2D per usable lane and appends to out without clearing it, so contacts from
// several calls accumulate. Each contact carries its lane's id, since lanes without a hit leave no
// entry.
void ParticleCollisionCasts(const SweepSegmentPacket* blocks, size_t blockCount, size_t count,
                            dynamic_array<SphereSweepContact>& out, int32_t layerMask)
{
    if (blocks == nullptr || GetWorld2D() == nullptr)
        return;
    for (size_t b = 0; b < blockCount; ++b)
    {
        const SweepSegmentPacket& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            // A negative id is tested before the cast to size_t, which would turn it into a huge
            // index.
            if (block.laneId[lane] < 0 || size_t(block.laneId[lane]) >= count)
                continue;
            const Vector2f start(block.startX[lane], block.startY[lane]);
            const Vector2f movement(block.endX[lane] - start.x, block.endY[lane] - start.y);
            const float lengthSquared = movement.x * movement.x + movement.y * movement.y;
            const float distance = std::sqrt(lengthSquared);
            // Moves shorter than about 0.003 get a zero direction, which avoids dividing by a tiny
            // or zero length; the cast then tests the start position alone. A move of (0.001, 0)
            // has a squared length of 1e-6 and falls in this case.
            const Vector2f direction =
                lengthSquared > 1e-5f ? Vector2f(movement.x / distance, movement.y / distance) : Vector2f(0, 0);
            RaycastHit2D hit;
            // One hit is enough, as results come nearest first, and the infinite limits accept
            // every finite depth.
            if (CircleCast2D(start, direction, layerMask, nullptr, false, &hit, 1, block.radius[lane], distance,
                             -INFINITY, INFINITY) == 0 ||
                hit.collider == nullptr)
                continue;
            // The cast's normal runs from the circle into the collider; the
            // particle's response (and its hit cache's facing test) needs
            // the surface's, facing the particle, and the nudge off it.
            Vector2f normal = hit.normal;
            // For a particle moving along (1, 0) into a wall the cast gives (1, 0); the dot
            // product is 1, so the normal becomes (-1, 0).
            if (normal.x * direction.x + normal.y * direction.y > 0.0f)
                normal = Vector2f(-normal.x, -normal.y);
            SphereSweepContact contact;
            contact.laneId = block.laneId[lane];
            contact.start = Vector3f(start.x, start.y, block.startZ[lane]);
            contact.direction = Vector3f(direction.x, direction.y, 0.0f);
            contact.normal = Vector3f(normal.x, normal.y, 0.0f);
            contact.sphereCentre =
                Vector3f(hit.centroid.x + normal.x * 1e-6f, hit.centroid.y + normal.y * 1e-6f, block.startZ[lane]);
            contact.colliderInstanceID = hit.collider->GetInstanceID();
            const Rigidbody2D* body = hit.collider->GetAttachedRigidbody(true);
            // A collider without a rigidbody reports its own id, so the field is filled in either
            // case.
            contact.bodyInstanceID = body != nullptr ? body->GetInstanceID() : contact.colliderInstanceID;
            out.push_back(contact);
        }
    }
}

// For each lane, tries the colliders in turn, first for the start point and then for the path, and
// stops at the first match.
void TestParticlesInsideColliders(SweepTestPacket* blocks, size_t blockCount, Collider2D* const* colliders,
                                  int colliderCount)
{
    if (blocks == nullptr || colliders == nullptr)
        return;
    for (size_t b = 0; b < blockCount; ++b)
    {
        SweepTestPacket& block = blocks[b];
        const SweepSegmentPacket& g = block.segments;
        for (int lane = 0; lane < 4; ++lane)
        {
            const b2Vec2 start(g.startX[lane], g.startY[lane]), end(g.endX[lane], g.endY[lane]);
            // A lane with a coordinate that is not finite keeps its earlier result.
            if (!start.IsValid() || !end.IsValid())
                continue;
            // The result is part of the loop condition, so a lane that is already set on entry is
            // not tested again.
            for (int k = 0; k < colliderCount && block.result[lane] == 0; ++k)
            {
                if (colliders[k] == nullptr)
                    continue;
                for (const b2Fixture* f : colliders[k]->GetFixtures())
                {
                    const b2Transform& xf = f->GetBody()->GetTransform();
                    bool inside = f->GetShape()->TestPoint(xf, start);
                    // The ray is tried when the start is outside, and needs a segment with some
                    // length to have a direction. It is also what detects edges and chains, which
                    // contain no points.
                    if (!inside && (end - start).LengthSquared() > 0.0f)
                    {
                        b2RayCastInput input{start, end, 1.0f};
                        b2RayCastOutput output;
                        inside = f->GetShape()->RayCast(&output, input, xf, 0);
                    }
                    if (inside)
                    {
                        block.result[lane] = 1;
                        break;
                    }
                }
            }
        }
    }
}
