/*
 * Adds capsule contacts and two-sided chain contacts to the library's contact system.
 * InstallEngineContacts saves the library's registry and puts dispatchers in place of four shape
 * pairs; when the library asks for a contact, a dispatcher makes a b2EngineContact of some kind or
 * passes the call on to the saved function. The kind then decides in Evaluate which shapes are
 * rebuilt as rounded segments or edges and which collision routine fills the manifold. Creation
 * and destruction both read the saved registry, so it must be filled before a dispatcher is
 * registered.
 */
#include "Runtime/Physics2D/Library/CapsuleContacts.h"

// Sections: the engine's contact classes; rounded polygon collision; the
// dispatchers over the saved registry; the 5 × 5 table.

#include <cfloat>
#include <new>

#include <box2d/b2_block_allocator.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include "Runtime/Physics2D/Library/CapsuleShape.h"

namespace
{
// ---- the engine's contact classes ----
enum EngineContactKind
{
    // In the mixed kinds the first shape named is fixture A's. Evaluate casts by that order
    // without checking, so Make must be given the fixtures in it.
    kCapsuleAndCircle,
    kCapsule,
    kChainAndCapsule,
    kEdgeAndCapsule,
    kPolygonAndCapsule,
    kChainAndPolygon,
    kChainAndCircle,
};

// Indexed by Kind(), so the order has to follow EngineContactKind entry by entry.
const char* const kEngineContactNames[] = {"b2CapsuleAndCircleContact", "b2CapsuleContact",
                                           "b2ChainAndCapsuleContact",  "b2EdgeAndCapsuleContact",
                                           "b2PolygonAndCapsuleContact", "b2ChainAndPolygonContact",
                                           "b2ChainAndCircleContact"};

// A segment as a rounded two-vertex polygon on the stack, never stored.
b2PolygonShape RoundedSegment(const b2Vec2& p, const b2Vec2& q, float radius)
{
    b2PolygonShape polygon;
    SetAsSegment(polygon, p, q);
    polygon.m_radius = radius;
    return polygon;
}

// The shape must be a capsule: only vertices 0 and 1 are read, and an ordinary polygon would lose
// the rest unnoticed. The normals are worked out anew from those two points.
b2PolygonShape CapsuleAsSegment(const b2Shape* shape)
{
    const auto* capsule = static_cast<const b2PolygonShape*>(shape);
    return RoundedSegment(capsule->m_vertices[0], capsule->m_vertices[1], capsule->m_radius);
}

// The index is the child index carried by the contact. A chain of n vertices has n - 1 children,
// so index + 1 stays inside the array.
b2PolygonShape ChainSegment(const b2Shape* shape, int32 index)
{
    const auto* chain = static_cast<const b2ChainShape*>(shape);
    return RoundedSegment(chain->m_vertices[index], chain->m_vertices[index + 1], chain->m_radius);
}
} // namespace

// Derived from the library's contact so that it reaches the registry the
// library keeps for its subclasses.
class b2EngineContact : public b2Contact
{
public:
    b2EngineContact(EngineContactKind kind, b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB)
        : b2Contact(fixtureA, indexA, fixtureB, indexB), m_Kind(kind)
    {
    }
    ~b2EngineContact() override = default;

    // The transforms belong to m_fixtureA and m_fixtureB as stored, so they also fit when a
    // dispatcher swapped the fixtures before Make.
    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override
    {
        const b2Shape* a = m_fixtureA->GetShape();
        const b2Shape* b = m_fixtureB->GetShape();
        switch (m_Kind)
        {
        case kCapsuleAndCircle:
        {
            // As a two-vertex polygon the capsule offers its sides as faces and its ends as
            // vertices, and the library's routine adds both radii.
            const b2PolygonShape segment = CapsuleAsSegment(a);
            b2CollidePolygonAndCircle(manifold, &segment, xfA, static_cast<const b2CircleShape*>(b), xfB);
            break;
        }
        case kCapsule:
        {
            const b2PolygonShape sa = CapsuleAsSegment(a), sb = CapsuleAsSegment(b);
            CollideRoundedPolygons(manifold, &sa, xfA, &sb, xfB);
            break;
        }
        case kChainAndCapsule:
        {
            const b2PolygonShape sa = ChainSegment(a, m_indexA), sb = CapsuleAsSegment(b);
            CollideRoundedPolygons(manifold, &sa, xfA, &sb, xfB);
            break;
        }
        case kEdgeAndCapsule:
        {
            const auto* edge = static_cast<const b2EdgeShape*>(a);
            // Only the edge's own two vertices count here; its ghost vertices and one-sided flag
            // have no effect against a capsule.
            const b2PolygonShape sa = RoundedSegment(edge->m_vertex1, edge->m_vertex2, edge->m_radius);
            const b2PolygonShape sb = CapsuleAsSegment(b);
            CollideRoundedPolygons(manifold, &sa, xfA, &sb, xfB);
            break;
        }
        case kPolygonAndCapsule:
        {
            const b2PolygonShape sb = CapsuleAsSegment(b);
            CollideRoundedPolygons(manifold, static_cast<const b2PolygonShape*>(a), xfA, &sb, xfB);
            break;
        }
        case kChainAndPolygon:
        {
            const float skin = GetPolygonSkinRadius();
            const auto* polygon = static_cast<const b2PolygonShape*>(b);
            // Thin shapes go through the library's edge routine. As soon as one radius exceeds the
            // skin, the chain piece is collided as a rounded polygon instead: with a skin of 0.01,
            // a chain radius of 0.2 takes the second branch.
            if (a->m_radius <= skin && polygon->m_radius <= skin)
            {
                b2EdgeShape edge;
                static_cast<const b2ChainShape*>(a)->GetChildEdge(&edge, m_indexA);
                edge.m_oneSided = false; // chains collide on both sides
                b2CollideEdgeAndPolygon(manifold, &edge, xfA, polygon, xfB);
            }
            else
            {
                const b2PolygonShape sa = ChainSegment(a, m_indexA);
                b2CollidePolygons(manifold, &sa, xfA, polygon, xfB);
            }
            break;
        }
        case kChainAndCircle:
        {
            b2EdgeShape edge;
            static_cast<const b2ChainShape*>(a)->GetChildEdge(&edge, m_indexA);
            // GetChildEdge hands back a one-sided edge, which would let circles through from one
            // side.
            edge.m_oneSided = false;
            b2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const b2CircleShape*>(b), xfB);
            break;
        }
        }
    }

    EngineContactKind Kind() const { return m_Kind; }

    static b2Contact* Make(EngineContactKind kind, b2Fixture* a, int32 ia, b2Fixture* b, int32 ib,
                           b2BlockAllocator* allocator)
    {
        // The size must equal the one DestroyAny gives to Free, because the block allocator picks
        // its pool by size.
        void* memory = allocator->Allocate(sizeof(b2EngineContact));
        return new (memory) b2EngineContact(kind, a, ia, b, ib);
    }

    // The library's registry, as its subclasses reach it.
    static b2ContactRegister& Register(b2Shape::Type a, b2Shape::Type b) { return s_registers[a][b]; }
    // Does early what the library otherwise does on creating its first contact. Setting the flag
    // keeps the library from filling the registry again later and overwriting the dispatchers.
    static void EnsureInitialised()
    {
        if (!s_initialized)
        {
            InitializeRegisters();
            s_initialized = true;
        }
    }
    // AddType also stores the reverse order and marks it as not primary, so one call for polygon
    // and circle covers circle and polygon too.
    static void Add(b2ContactCreateFcn* create, b2ContactDestroyFcn* destroy, b2Shape::Type a, b2Shape::Type b)
    {
        AddType(create, destroy, a, b);
    }

private:
    EngineContactKind m_Kind;
};

namespace
{
// ---- the dispatchers ----
b2ContactRegister g_Saved[b2Shape::e_typeCount][b2Shape::e_typeCount];
// A second install would save the dispatchers themselves into g_Saved, and Stock would then call
// back into its caller without end.
bool g_Installed = false;

// Hands the pair to the function the library had registered for these types. A pair without one
// gives null, which means no contact.
b2Contact* Stock(b2Fixture* a, int32 ia, b2Fixture* b, int32 ib, b2BlockAllocator* allocator)
{
    const b2ContactRegister& saved = g_Saved[a->GetType()][b->GetType()];
    return saved.createFcn != nullptr ? saved.createFcn(a, ia, b, ib, allocator) : nullptr;
}

// Every dispatcher is registered as primary for (typeA, typeB), so `a`
// always has the first type of the pair.
b2Contact* CreatePolygonPolygon(b2Fixture* a, int32 ia, b2Fixture* b, int32 ib, b2BlockAllocator* allocator)
{
    // Capsules and plain polygons both report the polygon type, so their four combinations arrive
    // in this one entry and are separated here.
    const bool capA = IsCapsule(a->GetShape()), capB = IsCapsule(b->GetShape());
    if (capA && capB)
        return b2EngineContact::Make(kCapsule, a, ia, b, ib, allocator);
    if (capB)
        return b2EngineContact::Make(kPolygonAndCapsule, a, ia, b, ib, allocator);
    // The kind expects the polygon first, so the fixtures change places, and the child indices
    // must go with them.
    if (capA)
        return b2EngineContact::Make(kPolygonAndCapsule, b, ib, a, ia, allocator);
    return Stock(a, ia, b, ib, allocator);
}

b2Contact* CreatePolygonCircle(b2Fixture* a, int32 ia, b2Fixture* b, int32 ib, b2BlockAllocator* allocator)
{
    if (IsCapsule(a->GetShape()))
        return b2EngineContact::Make(kCapsuleAndCircle, a, ia, b, ib, allocator);
    return Stock(a, ia, b, ib, allocator);
}

b2Contact* CreateEdgePolygon(b2Fixture* a, int32 ia, b2Fixture* b, int32 ib, b2BlockAllocator* allocator)
{
    if (IsCapsule(b->GetShape()))
        return b2EngineContact::Make(kEdgeAndCapsule, a, ia, b, ib, allocator);
    return Stock(a, ia, b, ib, allocator);
}

// Does not fall back to the saved function, so plain polygons get the two-sided chain contact as
// well.
b2Contact* CreateChainPolygon(b2Fixture* a, int32 ia, b2Fixture* b, int32 ib, b2BlockAllocator* allocator)
{
    return b2EngineContact::Make(IsCapsule(b->GetShape()) ? kChainAndCapsule : kChainAndPolygon, a, ia, b, ib,
                                 allocator);
}

b2Contact* CreateChainCircle(b2Fixture* a, int32 ia, b2Fixture* b, int32 ib, b2BlockAllocator* allocator)
{
    return b2EngineContact::Make(kChainAndCircle, a, ia, b, ib, allocator);
}

// One registry entry can hold both sorts of contact, for example plain and capsule polygon pairs,
// so the object's real type decides how it is released. Memory from Make needs an explicit
// destructor call before it returns to the allocator.
void DestroyAny(b2Contact* contact, b2BlockAllocator* allocator)
{
    if (auto* ours = dynamic_cast<b2EngineContact*>(contact))
    {
        ours->~b2EngineContact();
        allocator->Free(ours, sizeof(b2EngineContact));
        return;
    }
    // A contact made by Stock keeps its fixtures in the registered order, so their types lead back
    // to the entry that created it.
    const b2ContactRegister& saved =
        g_Saved[contact->GetFixtureA()->GetType()][contact->GetFixtureB()->GetType()];
    saved.destroyFcn(contact, allocator);
}

// ---- rounded polygon collision ----
float FindMaxSeparation(int32* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                        const b2PolygonShape* poly2, const b2Transform& xf2)
{
    // Maps poly1 into poly2's frame, so the inner loop can use poly2's vertices as they are.
    const b2Transform xf = b2MulT(xf2, xf1);
    int32 bestIndex = 0;
    float maxSeparation = -FLT_MAX;
    for (int32 i = 0; i < poly1->m_count; ++i)
    {
        const b2Vec2 n = b2Mul(xf.q, poly1->m_normals[i]);
        const b2Vec2 v1 = b2Mul(xf, poly1->m_vertices[i]);
        float si = FLT_MAX;
        for (int32 j = 0; j < poly2->m_count; ++j)
        {
            // The smallest value over poly2's vertices is how far the deepest one lies in front of
            // this face, negative when it is behind.
            const float sij = b2Dot(n, poly2->m_vertices[j] - v1);
            si = sij < si ? sij : si;
        }
        // The face with the largest such distance separates best, and the first one wins a tie.
        // For a segment along y = 0 and another at y = 0.8 the two opposite normals give -0.8 and
        // 0.8, so 0.8 is returned.
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

void FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int32 edge1,
                      const b2PolygonShape* poly2, const b2Transform& xf2)
{
    const b2Vec2 normal1 = b2MulT(xf2.q, b2Mul(xf1.q, poly1->m_normals[edge1]));
    int32 index = 0;
    float minDot = FLT_MAX;
    for (int32 i = 0; i < poly2->m_count; ++i)
    {
        // The smallest dot product marks the edge of poly2 that faces the reference face most
        // directly.
        const float dot = b2Dot(normal1, poly2->m_normals[i]);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    // The last edge closes back to vertex 0; on a segment, edge 1 runs from vertex 1 to vertex 0.
    const int32 i1 = index, i2 = i1 + 1 < poly2->m_count ? i1 + 1 : 0;
    c[0].v = b2Mul(xf2, poly2->m_vertices[i1]);
    // The id names poly1's face and poly2's vertex. The library matches ids between steps to carry
    // impulses over, so they must stay the same for the same features.
    c[0].id.cf.indexA = uint8(edge1);
    c[0].id.cf.indexB = uint8(i1);
    c[0].id.cf.typeA = b2ContactFeature::e_face;
    c[0].id.cf.typeB = b2ContactFeature::e_vertex;
    c[1].v = b2Mul(xf2, poly2->m_vertices[i2]);
    c[1].id.cf.indexA = uint8(edge1);
    c[1].id.cf.indexB = uint8(i2);
    c[1].id.cf.typeA = b2ContactFeature::e_face;
    c[1].id.cf.typeB = b2ContactFeature::e_vertex;
}
} // namespace

void CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                            const b2PolygonShape* polyB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const float totalRadius = polyA->m_radius + polyB->m_radius;
    int32 edgeA = 0;
    const float separationA = FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    // The cores may lie apart by up to the sum of the radii and still touch: segments 0.8 apart
    // with radii of 0.5 collide, as 0.8 is below 1.0. Either early return leaves a manifold with
    // no points.
    if (separationA > totalRadius)
        return;
    int32 edgeB = 0;
    const float separationB = FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > totalRadius)
        return;

    const b2PolygonShape *poly1, *poly2;
    b2Transform xf1, xf2;
    int32 edge1;
    bool flip;
    // B becomes the reference only when it is better by more than this margin, so nearly equal
    // separations do not make the reference face jump between the polygons from step to step.
    if (separationB > separationA + 0.1f * b2_linearSlop)
    {
        poly1 = polyB, poly2 = polyA, xf1 = xfB, xf2 = xfA, edge1 = edgeB, flip = true;
        manifold->type = b2Manifold::e_faceB;
    }
    else
    {
        poly1 = polyA, poly2 = polyB, xf1 = xfA, xf2 = xfB, edge1 = edgeA, flip = false;
        manifold->type = b2Manifold::e_faceA;
    }

    b2ClipVertex incident[2];
    FindIncidentEdge(incident, poly1, xf1, edge1, poly2, xf2);
    const int32 iv1 = edge1, iv2 = edge1 + 1 < poly1->m_count ? edge1 + 1 : 0;
    const b2Vec2 localV11 = poly1->m_vertices[iv1], localV12 = poly1->m_vertices[iv2];
    b2Vec2 localTangent = localV12 - localV11;
    localTangent.Normalize();
    // The right-hand perpendicular points outwards for counter-clockwise vertices and agrees with
    // the normals SetAsSegment gives.
    const b2Vec2 localNormal = b2Cross(localTangent, 1.0f);
    const b2Vec2 planePoint = 0.5f * (localV11 + localV12);
    const b2Vec2 tangent = b2Mul(xf1.q, localTangent);
    const b2Vec2 normal = b2Cross(tangent, 1.0f);
    const b2Vec2 v11 = b2Mul(xf1, localV11), v12 = b2Mul(xf1, localV12);
    const float frontOffset = b2Dot(normal, v11);
    // The side planes sit exactly at the face's ends.
    const float sideOffset1 = -b2Dot(tangent, v11);
    const float sideOffset2 = b2Dot(tangent, v12);

    b2ClipVertex clip1[2], clip2[2];
    // Cuts the incident edge to the strip between the two side planes. Fewer than two points left
    // means it lies past an end of the face, which is left to the vertex case at the bottom.
    int32 kept = b2ClipSegmentToLine(clip1, incident, -tangent, sideOffset1, iv1);
    if (kept == 2)
        kept = b2ClipSegmentToLine(clip2, clip1, tangent, sideOffset2, iv2);
    if (kept == 2)
    {
        manifold->localNormal = localNormal;
        manifold->localPoint = planePoint;
        int32 count = 0;
        for (int32 i = 0; i < 2; ++i)
        {
            // Measures each point's height above the reference face. With a total radius of 1.0
            // and heights of 0.4 and 1.3, only the first point is kept, and count keeps the array
            // without gaps.
            if (b2Dot(normal, clip2[i].v) - frontOffset > totalRadius)
                continue;
            b2ManifoldPoint& cp = manifold->points[count];
            // A face manifold holds its points in the frame of the polygon that is not the
            // reference.
            cp.localPoint = b2MulT(xf2, clip2[i].v);
            cp.id = clip2[i].id;
            // FindIncidentEdge wrote poly1 as A; when poly1 is really B, the two halves of the id
            // change places.
            if (flip)
            {
                const b2ContactFeature cf = cp.id.cf;
                cp.id.cf.indexA = cf.indexB;
                cp.id.cf.indexB = cf.indexA;
                cp.id.cf.typeA = cf.typeB;
                cp.id.cf.typeB = cf.typeA;
            }
            ++count;
        }
        manifold->pointCount = count;
        // With no point in reach this must not return yet, since the end vertices may still touch.
        if (count > 0)
            return;
    }

    // The ends: the reference face's vertex and the incident edge's vertex
    // nearest each other, when they lie within reach.
    const b2Vec2 w1 = incident[0].v, w2 = incident[1].v;
    // Picks the end of the reference face nearer to the incident edge's vertices, v12 on a tie.
    // For segments (0, 0)–(2, 0) and (2.6, 0)–(4, 0) with radii of 0.5, m1 is 6.76 and m2 is 0.36;
    // 0.36 is within 1.0 squared, so one point joins (2, 0) and (2.6, 0).
    const float m1 = b2Min(b2DistanceSquared(w1, v11), b2DistanceSquared(w2, v11));
    const float m2 = b2Min(b2DistanceSquared(w1, v12), b2DistanceSquared(w2, v12));
    b2Vec2 f, w;
    if (m2 <= m1)
        f = v12, w = b2DistanceSquared(w1, v12) < b2DistanceSquared(w2, v12) ? w1 : w2;
    else
        f = v11, w = b2DistanceSquared(w1, v11) < b2DistanceSquared(w2, v11) ? w1 : w2;
    manifold->pointCount = 0;
    if (b2DistanceSquared(f, w) > totalRadius * totalRadius)
        return;
    // f belongs to poly1, w to poly2; the manifold wants A's vertex in A's
    // frame and B's in B's.
    const b2Vec2 vertexA = flip ? w : f, vertexB = flip ? f : w;
    manifold->type = b2Manifold::e_circles;
    // For this manifold type the library takes the normal from the line between the two points, so
    // none is stored.
    manifold->localNormal.SetZero();
    manifold->localPoint = b2MulT(xfA, vertexA);
    manifold->points[0].localPoint = b2MulT(xfB, vertexB);
    // A lone point needs no features to tell it apart, and a constant key lets it match itself in
    // the next step.
    manifold->points[0].id.key = 0;
    manifold->pointCount = 1;
}

void InstallEngineContacts()
{
    if (g_Installed)
        return;
    g_Installed = true;
    // The order matters from here on: the library's entries must exist before they are copied, and
    // be copied before Add replaces them.
    b2EngineContact::EnsureInitialised();
    for (int a = 0; a < b2Shape::e_typeCount; ++a)
        for (int b = 0; b < b2Shape::e_typeCount; ++b)
            g_Saved[a][b] = b2EngineContact::Register(b2Shape::Type(a), b2Shape::Type(b));
    b2EngineContact::Add(&CreatePolygonPolygon, &DestroyAny, b2Shape::e_polygon, b2Shape::e_polygon);
    b2EngineContact::Add(&CreatePolygonCircle, &DestroyAny, b2Shape::e_polygon, b2Shape::e_circle);
    b2EngineContact::Add(&CreateEdgePolygon, &DestroyAny, b2Shape::e_edge, b2Shape::e_polygon);
    b2EngineContact::Add(&CreateChainPolygon, &DestroyAny, b2Shape::e_chain, b2Shape::e_polygon);
    b2EngineContact::Add(&CreateChainCircle, &DestroyAny, b2Shape::e_chain, b2Shape::e_circle);
}

// ---- the 5 × 5 table ----
ContactTableEntry GetContactTableEntry(int typeA, int typeB)
{
    // Rows are typeA, columns typeB. A mixed pair with a contact stands in both orders under one
    // name, with one of them primary: (2, 4) is, (4, 2) is not.
    static const ContactTableEntry kTable[5][5] = {
        {{"b2CircleContact", true},
         {"b2EdgeAndCircleContact", false},
         {"b2PolygonAndCircleContact", false},
         {"b2ChainAndCircleContact", false},
         {"b2CapsuleAndCircleContact", false}},
        {{"b2EdgeAndCircleContact", true},
         {"", false},
         {"b2EdgeAndPolygonContact", true},
         {"", false},
         {"b2EdgeAndCapsuleContact", true}},
        {{"b2PolygonAndCircleContact", true},
         {"b2EdgeAndPolygonContact", false},
         {"b2PolygonContact", true},
         {"b2ChainAndPolygonContact", false},
         {"b2PolygonAndCapsuleContact", true}},
        {{"b2ChainAndCircleContact", true},
         {"", false},
         {"b2ChainAndPolygonContact", true},
         {"", false},
         {"b2ChainAndCapsuleContact", true}},
        {{"b2CapsuleAndCircleContact", true},
         {"b2EdgeAndCapsuleContact", false},
         {"b2PolygonAndCapsuleContact", false},
         {"b2ChainAndCapsuleContact", false},
         {"b2CapsuleContact", true}},
    };
    // Types outside the table get the same answer as a pair without a contact.
    if (typeA < 0 || typeA > 4 || typeB < 0 || typeB > 4)
        return {"", false};
    return kTable[typeA][typeB];
}

// The capsule test has to come first, because the library's own type for a capsule is 2, the
// polygon.
int EngineShapeType(const b2Shape& shape)
{
    return IsCapsule(&shape) ? 4 : int(shape.GetType());
}

// An engine contact names itself by its kind; others are looked up by shape types, where fixture
// order does not matter because both orders share a name. The string is static and must not be
// freed.
const char* ContactClassName(const b2Contact& contact)
{
    if (const auto* ours = dynamic_cast<const b2EngineContact*>(&contact))
        return kEngineContactNames[ours->Kind()];
    return GetContactTableEntry(EngineShapeType(*contact.GetFixtureA()->GetShape()),
                                EngineShapeType(*contact.GetFixtureB()->GetShape()))
        .className;
}
