// Against a real peer: stock Box2D given the same bodies, shapes and mass
// data steps to our poses (boxes and circles, 300 steps).

#include <cmath>
#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using StockPeer2DTest = Physics2DTest;

// Runs our world beside a plain Box2D world and compares the poses after 300 steps. The bodies are
// copied before the first step, the ground first and then ours in creation order, so both worlds
// start from the same state.
TEST_F(StockPeer2DTest, StockLibraryWithTheSameMassDataGivesOurPoses)
{
    std::vector<Rigidbody2D*> ours;
    // The floor has no body of its own, so it reaches the peer through the copy of the ground
    // body.
    Make<BoxCollider2D>("floor", Vector3f(0, -1, 0), -1)->SetSize(Vector2f(40, 1));
    for (int i = 0; i < 6; ++i)
    {
        // Three columns at x -1.3, 0 and 1.3, each body 1.2 above the last. Body 3 is back at x
        // -1.3 at height 4.1, over body 0 at 0.5, so bodies also meet each other.
        const Vector3f at(float(i % 3) * 1.3f - 1.3f, float(i) * 1.2f + 0.5f, 0);
        Collider2D* c = i % 2 == 0 ? static_cast<Collider2D*>(Make<BoxCollider2D>("box", at, Rigidbody2D::kDynamic))
                                   : static_cast<Collider2D*>(Make<CircleCollider2D>("ball", at, Rigidbody2D::kDynamic));
        ours.push_back(BodyOf(*c));
    }

    // The peer: the same shapes and definitions, our mass data set on it.
    b2World peer(b2Vec2(0, -9.81f));
    std::vector<b2Body*> theirs;
    for (b2Body* body = GetWorld2D()->GetBodyList(); body != nullptr; body = body->GetNext())
        ; // (order below follows ours)
    auto copyBody = [&](const b2Body* source) {
        b2BodyDef def;
        def.type = source->GetType();
        def.position = source->GetPosition();
        def.angle = source->GetAngle();
        def.angularDamping = source->GetAngularDamping();
        def.linearDamping = source->GetLinearDamping();
        b2Body* body = peer.CreateBody(&def);
        for (const b2Fixture* f = source->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            body->CreateFixture(&fd);
        }
        if (source->GetType() == b2_dynamicBody)
        {
            // Creating fixtures makes the library work out a mass from their density, so our mass
            // data has to be set after them to last.
            b2MassData md;
            const_cast<b2Body*>(source)->GetMassData(&md);
            body->SetMassData(&md);
        }
        return body;
    };
    copyBody(GetGroundBody2D());
    for (Rigidbody2D* rb : ours)
        theirs.push_back(copyBody(rb->GetBody()));
    for (int step = 0; step < 300; ++step)
    {
        Step();
        // Step length and iteration counts must equal those of our own step, or the poses would
        // drift apart beyond the tolerance.
        peer.Step(0.02f, 8, 3);
    }
    for (size_t i = 0; i < ours.size(); ++i)
    {
        SCOPED_TRACE(i);
        const b2Body* a = ours[i]->GetBody();
        const b2Body* b = theirs[i];
        EXPECT_NEAR(a->GetPosition().x, b->GetPosition().x, 1e-6f);
        EXPECT_NEAR(a->GetPosition().y, b->GetPosition().y, 1e-6f);
        EXPECT_NEAR(a->GetAngle(), b->GetAngle(), 1e-6f);
        // And the Transform carries the pose.
        EXPECT_FLOAT_EQ(ours[i]->GetGameObject().GetTransform()->GetPosition().y, a->GetPosition().y);
    }
}
} // namespace
