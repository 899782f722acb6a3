#pragma once

// A broad-phase query that hands over the fixture proxies themselves (box,
// fixture, child index, proxy id), not only their fixtures: the casts test
// each child shape on its own.

#include <box2d/b2_collision.h>

struct b2FixtureProxy;
class b2World;

class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() = default;
    // False stops the query.
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

void QueryProxies(const b2World& world, b2QueryProxyCallback* callback, const b2AABB& box);
