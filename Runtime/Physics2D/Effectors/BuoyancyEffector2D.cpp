/*
 * Finds how much of each touching fixture lies under a level surface and turns that area into
 * lift, flow and drag. FixedUpdate works out the surface height and flow once, then handles the
 * contact records one by one; Submerged picks a circle or polygon cut and hands back area and
 * world centroid. The records need no sorting, because Box2D only stores forces until its next
 * step and the velocities read in the loop stay the same.
 */
#include "Runtime/Physics2D/Effectors/Effector2D.h"

// BuoyancyEffector2D: a fluid below a horizontal surface. Each step every
// record's fixture gets, at the centroid of its submerged part, the weight
// of the displaced fluid against gravity, the flow and a linear drag; the
// body's rotation is damped.

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include "Runtime/Physics2D/Effectors/Effector2DInternal.h"
#include "Runtime/Physics2D/Library/CapsuleShape.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/UserData2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace effector2d;

template <class TransferFunction> void BuoyancyEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_SurfaceLevel, "m_SurfaceLevel");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_FlowAngle, "m_FlowAngle");
    transfer.Transfer(m_FlowMagnitude, "m_FlowMagnitude");
    transfer.Transfer(m_FlowVariation, "m_FlowVariation");
}

IMPLEMENT_OBJECT_SERIALIZE(BuoyancyEffector2D)

void BuoyancyEffector2D::Reset()
{
    Effector2D::Reset();
    m_SurfaceLevel = 0.0f;
    m_Density = 2.0f;
    m_LinearDrag = m_AngularDrag = 5.0f;
    m_FlowAngle = m_FlowMagnitude = m_FlowVariation = 0.0f;
}

void BuoyancyEffector2D::CheckConsistency()
{
    Effector2D::CheckConsistency();
    m_SurfaceLevel = Clamp(m_SurfaceLevel, -kLimit, kLimit);
    m_FlowMagnitude = Clamp(m_FlowMagnitude, -kLimit, kLimit);
    m_FlowVariation = Clamp(m_FlowVariation, -kLimit, kLimit);
    m_Density = Clamp(m_Density, 0.0f, kLimit);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kLimit);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kLimit);
    m_FlowAngle = Clamp(m_FlowAngle, -359.9999f, 359.9999f);
}

namespace
{
bool SubmergedCircle(const b2Vec2& p, float r, float s, float& area, b2Vec2& c)
{
    const float d = s - p.y;
    // d is the surface's height above the centre, so below -r the circle is dry. The tiny term
    // makes a circle with r and d both 0 leave here, before d / r would divide 0 by 0.
    if (d < 1.1754944e-38f - r)
        return false;
    if (r < d)
    {
        area = b2_pi * r * r;
        c = p;
        return true;
    }
    const double dr = double(d) / double(r);
    // Area of the circular segment below the surface. With r = 1 and d = 0 it is pi / 2, about
    // 1.571, and the centroid below then lies 0.424 under the centre.
    area = float(double(r) * r * (std::asin(dr) + 1.5707963267948966) + double(d) * std::sqrt(double(r) * r - double(d) * d));
    if (!(area > 0.0f))
        return false;
    const float k = r * r - d * d;
    c = p + b2Vec2(0.0f, -(2.0f / 3.0f) * std::pow(std::max(k, 0.0f), 1.5f) / area);
    return true;
}

// V in local space, n <= 8; `whole` the fixture's own area and local centre.
bool SubmergedPolygon(const b2Vec2* V, int n, const b2Transform& xf, float s, float wholeArea,
                      const b2Vec2& wholeCentre, float& area, b2Vec2& c)
{
    // The world's up direction is turned into local space once, so the vertices need no transform.
    // D is then each vertex's height above the surface, negative below it.
    const b2Vec2 nL = b2MulT(xf.q, b2Vec2(0.0f, 1.0f));
    const float o = s - xf.p.y;
    float D[8];
    bool under[8];
    for (int i = 0; i < n; ++i)
    {
        D[i] = b2Dot(nL, V[i]) - o;
        // A vertex on the surface, or under it by no more than kEpsilon, counts as dry.
        under[i] = D[i] < -kEpsilon;
    }
    int into = -1, out = -1, changes = 0;
    for (int i = 0; i < n; ++i)
    {
        const int j = (i + 1) % n;
        if (under[i] == under[j])
            continue;
        ++changes;
        if (under[j])
            into = i;
        else
            out = i;
    }
    if (changes == 0)
    {
        // With no crossing the vertices all share one side, so the last one answers for all.
        if (!under[n - 1])
            return false;
        area = wholeArea;
        c = b2Mul(xf, wholeCentre);
        return area > 0.0f;
    }
    if (into < 0)
        into = n - 1;
    if (out < 0)
        out = n - 1;
    const int into2 = (into + 1) % n, out2 = (out + 1) % n;
    // Heights 1 and -3 give a factor of 0.25, a quarter of the way along the edge. The divisor is
    // not 0 because the two ends differ in under.
    const b2Vec2 P = V[into] + (-D[into] / (D[into2] - D[into])) * (V[into2] - V[into]);
    const b2Vec2 Q = V[out] + (-D[out] / (D[out2] - D[out])) * (V[out2] - V[out]);
    b2Vec2 prev = V[into2];
    b2Vec2 sum(0, 0);
    area = 0.0f;
    int i = into2;
    // Triangles fan out from P over the wet vertices and end at Q. For the square with corners at
    // -1 and 1 cut at height 0 they are two of area 1, together 2.
    while (i != out2)
    {
        i = (i + 1) % n;
        const b2Vec2 next = i == out2 ? Q : V[i];
        const float a = 0.5f * b2Cross(prev - P, next - P);
        area += a;
        sum += (a / 3.0f) * (P + prev + next);
        prev = next;
    }
    if (!(std::fabs(area) >= kEpsilon))
        return false;
    c = b2Mul(xf, (1.0f / area) * sum);
    return true;
}
} // namespace

bool BuoyancyEffector2D::Submerged(const b2Fixture& fixture, float s, float& area, Vector2f& centroid)
{
    const b2Shape* shape = fixture.GetShape();
    const b2Transform& xf = fixture.GetBody()->GetTransform();
    b2Vec2 c(0, 0);
    bool any = false;
    area = 0.0f;
    b2MassData whole;
    fixture.GetMassData(&whole);
    const float wholeArea = ShapeArea(*shape);
    if (shape->GetType() == b2Shape::e_circle)
    {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        any = SubmergedCircle(b2Mul(xf, circle->m_p), circle->m_radius, s, area, c);
    }
    else if (shape->GetType() == b2Shape::e_polygon && IsCapsule(shape))
    {
        // Capsules also report e_polygon, so they must be caught before the plain polygon branch.
        // A partly submerged one is cut as its enclosing rectangle: axis length 2 and radius 0.5
        // give 3 by 1.
        const auto* capsule = static_cast<const b2CapsuleShape*>(shape);
        const b2Vec2 a = capsule->GetVertex1(), b = capsule->GetVertex2();
        b2Vec2 e = b - a;
        const float len = e.Length();
        if (len >= kEpsilon)
            e *= 1.0f / len;
        const b2Vec2 u = capsule->m_radius * e;
        const b2Vec2 nrm(-u.y, u.x);
        const b2Vec2 box[4] = {a - u + nrm, a - u - nrm, b + u - nrm, b + u + nrm};
        any = SubmergedPolygon(box, 4, xf, s, wholeArea, whole.center, area, c);
    }
    else if (shape->GetType() == b2Shape::e_polygon)
    {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        // SubmergedPolygon keeps its heights in arrays of 8, which sets the upper bound.
        if (polygon->m_count >= 3 && polygon->m_count <= 8)
            any = SubmergedPolygon(polygon->m_vertices, polygon->m_count, xf, s, wholeArea, whole.center, area, c);
    }
    centroid = Vector2f(c.x, c.y);
    return any && area >= kEpsilon && std::isfinite(c.x) && std::isfinite(c.y);
}

void BuoyancyEffector2D::FixedUpdate(float dt)
{
    const float f = m_FlowAngle * kDegToRad;
    // Drawn before the early return, so the sequence moves on with each call even if nothing is
    // done.
    const float flowMagnitude = m_FlowMagnitude + m_FlowVariation * random.Draw();
    const b2Vec2 flow(std::cos(f) * flowMagnitude, std::sin(f) * flowMagnitude);
    if (GetGameObjectPtr() == nullptr || m_Contacts.empty() || !(dt > 0.0f))
        return;
    const Transform& transform = *GetGameObject().GetTransform();
    // Height 3, scale 2 and level 0.5 put the surface at 4; the effector's rotation plays no part.
    const float s = transform.GetPosition().y + transform.GetWorldScaleLossy().y * m_SurfaceLevel;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const b2Vec2 gravity = settings != nullptr ? b2Vec2(settings->m_Gravity.x, settings->m_Gravity.y) : b2Vec2(0, -9.81f);
    const float linearTolerance = settings != nullptr ? settings->m_LinearSleepTolerance : 0.01f;
    const float angularTolerance = (settings != nullptr ? settings->m_AngularSleepTolerance : 2.0f) * kDegToRad;
    for (const EffectorContact2D& r : m_Contacts)
    {
        b2Body* body = r.otherBody;
        const b2Fixture* fixture = r.otherFixture;
        if (body == nullptr || body->GetType() != b2_dynamicBody || fixture->IsSensor() ||
            ShapeArea(*fixture->GetShape()) == 0.0f)
            continue;
        const Rigidbody2D* rb = RigidbodyOf(body);
        if (rb != nullptr && rb->m_UseAutoMass && rb->m_BodyType == Rigidbody2D::kDynamic && fixture->GetDensity() == 0.0f)
            continue;
        float A;
        Vector2f centroid;
        if (!Submerged(*fixture, s, A, centroid))
            continue;
        const b2Vec2 c(centroid.x, centroid.y);
        const b2Vec2 m = body->GetWorldCenter();
        const b2Vec2 v = body->GetLinearVelocity();
        const float w = body->GetAngularVelocity();
        // Velocity of the body at the centroid, spin included: w = 2 with the centroid 1 to the
        // right adds 2 to the y part. The effector body's own velocity there is then taken off, so
        // drag follows relative motion.
        b2Vec2 u(v.x - w * (c.y - m.y), v.y + w * (c.x - m.x));
        if (const b2Body* fluid = r.effectorBody)
        {
            const b2Vec2 fm = fluid->GetWorldCenter();
            const b2Vec2 fv = fluid->GetLinearVelocity();
            const float fw = fluid->GetAngularVelocity();
            u -= b2Vec2(fv.x - fw * (c.y - fm.y), fv.y + fw * (c.x - fm.x));
        }
        // The mass / dt cap keeps one record's drag from taking more than the momentum mass * u in
        // a step. Mass 1 and dt 0.02 give a cap of 50.
        const float k = std::min(body->GetMass() / dt, A * m_LinearDrag);
        const float gravityScale = rb != nullptr ? rb->m_GravityScale : 1.0f;
        // Gravity is subtracted, so lift opposes it: area 1, density 2, scale 1 and gravity -9.81
        // give 19.62 upwards.
        const b2Vec2 F = A * flow - (A * m_Density * gravityScale) * gravity - k * u;
        // ApplyForce wakes the body, so a force within the tolerance is dropped to let a floating
        // body fall asleep.
        if (b2Dot(F, F) > linearTolerance * linearTolerance)
            body->ApplyForce(F, c, true);
        // Each record adds damping from the same w, so a body with two submerged fixtures is
        // damped by both.
        const float T = w * std::min(body->GetInertia() / dt, A * m_AngularDrag);
        if (T * T > angularTolerance * angularTolerance)
            body->ApplyTorque(-T, true);
    }
}

void BuoyancyEffector2D::RegisterClass()
{
    RegisterObjectClass<BuoyancyEffector2D, Effector2D>("BuoyancyEffector2D", "", 253, false, true);
}
