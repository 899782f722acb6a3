/*
 * Adapts the library's broad-phase query, which reports bare proxy ids, to a callback that
 * receives the fixture proxy itself.
 */
#include "Runtime/Physics2D/Library/QueryProxies.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

namespace
{
// Query is a template that calls QueryCallback by name, so no base class is needed.
struct ProxyWalker
{
    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
    bool QueryCallback(int32 proxyId)
    {
        return callback->ReportProxy(static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
    }
};
} // namespace

void QueryProxies(const b2World& world, b2QueryProxyCallback* callback, const b2AABB& box)
{
    const b2BroadPhase& broadPhase = world.GetContactManager().m_broadPhase;
    ProxyWalker walker{&broadPhase, callback};
    broadPhase.Query(&walker, box);
}
