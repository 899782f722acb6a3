#pragma once

// The engine's contacts in the 2D library: the five capsule contacts, the
// changed chain contacts (two-sided; rounded when a radius exceeds the
// skin) and the 5 × 5 contact table that names them. The library's own
// registry has room for its four shape types only, so the capsule (a
// two-vertex polygon, CapsuleShape.h) is told apart inside dispatchers that
// replace the polygon–polygon, edge–polygon, chain–polygon and chain–circle
// entries; every other pair keeps the library's saved functions.

#include <box2d/b2_collision.h>

class b2PolygonShape;

// Installs the dispatchers once (before the first contact is created);
// repeated calls do nothing.
void InstallEngineContacts();

// The class name the engine's 5 × 5 table gives a pair of shape types
// (0 circle, 1 edge, 2 polygon, 3 chain, 4 capsule), "" for no contact, and
// whether the pair is created in that order (primary) or swapped.
struct ContactTableEntry
{
    const char* className;
    bool primary;
};
ContactTableEntry GetContactTableEntry(int typeA, int typeB);
// The engine's shape type: the library's, with 4 for a capsule.
int EngineShapeType(const class b2Shape& shape);
// The class name of a live contact ("b2PolygonContact", "b2CapsuleContact", ...).
const char* ContactClassName(const class b2Contact& contact);

// The library's polygon collision with the side planes at the reference
// face's ends and, when clipping keeps no point within reach, one
// circles-type point between the nearest end vertices.
void CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                            const b2PolygonShape* polygonB, const b2Transform& xfB);
