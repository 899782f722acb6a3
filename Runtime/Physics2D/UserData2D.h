#pragma once

// The library's user-data links (its getters are not const): a body's is
// its Rigidbody2D, a fixture's its Collider2D.

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

class Collider2D;
class Rigidbody2D;

inline Rigidbody2D* RigidbodyOf(const b2Body* body)
{
    return reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}
inline Collider2D* ColliderOf(const b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}
