/*
 * Owns the library world and drives it from the player loop. Each fixed step saves the poses to
 * interpolate from, steps the library, copies body poses to the Transforms by hierarchy depth,
 * then runs effectors, joint breaks and contact callbacks; between steps, interpolation writes
 * display poses without changing the simulated ones. The world record and the manager are created
 * and destroyed separately, in either order, so each side tests the other for null and links
 * itself when it appears.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

// Sections: the world record; the manager's lists and ignored pairs; the
// fixed step and write-back; interpolation; IPhysics2D services; module
// life and class registration.

#include <cmath>
#include <new>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Library/CapsuleContacts.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/UserData2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// ---- the world record ----
struct Physics2DWorld
{
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    // Listener and filter live in the record, not in the library world, which holds only pointers
    // to them. A rebuilt world is given the same two objects, so the record must outlive its
    // world.
    CollisionListener2D listener;
    ContactFilter2D filter;

    // Rebuilds the library world with the current gravity when it holds
    // nothing but the ground body (and at most one other body, no joint).
    void ResetIfEmpty();
};

Physics2DWorld* g_World = nullptr;
Physics2DManager* g_Manager = nullptr;
ManagedCollision2DBuilder g_Collision2DBuilder = nullptr;

void BuildLibraryWorld(Physics2DWorld& record, const b2Vec2& gravity)
{
    InstallEngineContacts();
    record.world = new b2World(gravity);
    record.world->SetContactListener(&record.listener);
    record.world->SetContactFilter(&record.filter);
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.awake = false;
    record.groundBody = record.world->CreateBody(&ground);
}

// Tells the components to let go, then frees the library world; it does nothing when there is
// none. The loops read GetNext after the Forget calls, so those must not destroy the library
// object being visited.
void DestroyLibraryWorld(Physics2DWorld& record)
{
    if (record.world == nullptr)
        return;
    // Components still holding library objects forget them, so none is
    // touched after the world frees them.
    for (b2Joint* joint = record.world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        if (auto* owner = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer))
            owner->ForgetJoint();
    for (b2Body* body = record.world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
            if (Collider2D* c = ColliderOf(f))
            {
                // The library ends no contact as it goes: records would dangle.
                if (Effector2D* effector = c->m_UsedByEffector ? Effector2D::EffectorOf(*c) : nullptr)
                    effector->ForgetContacts();
                c->ForgetFixtures();
            }
        if (Rigidbody2D* rb = RigidbodyOf(body))
        {
            // The body forgets its library object first and then leaves the depth and
            // interpolation lists. During world destruction the manager may already be gone, hence
            // the null test.
            rb->ForgetBody();
            if (record.manager != nullptr)
                record.manager->RemoveRigidbody(*rb);
        }
    }
    record.world->DestroyBody(record.groundBody);
    delete record.world;
    record.world = nullptr;
    // Both pointers are nulled together, so GetWorld2D and GetGroundBody2D return null until the
    // next build.
    record.groundBody = nullptr;
}

void FixedStepHook()
{
    if (g_Manager != nullptr && g_World != nullptr && GetLoopPlayModeFlag())
        g_Manager->FixedUpdate();
}

void InterpolateHook()
{
    if (g_Manager != nullptr && g_World != nullptr && GetLoopPlayModeFlag())
        g_Manager->Interpolate();
}

void ResetAfterSceneUnload(int)
{
    ResetPhysics2DWorldIfEmpty();
}

// Builds one key for a pair in either order by putting the smaller id in the upper half. For ids 7
// and -3 the upper half is 0xFFFFFFFD and the lower 7, whichever comes first. The casts to
// uint32_t stop a negative lower id from sign-extending over the upper half.
uint64_t PairKey(const Collider2D& a, const Collider2D& b)
{
    int32_t x = a.GetInstanceID(), y = b.GetInstanceID();
    if (y < x)
        std::swap(x, y);
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}

bool NonFinite(float v)
{
    return !std::isfinite(v);
}
} // namespace

b2World* GetWorld2D()
{
    return g_World != nullptr ? g_World->world : nullptr;
}
b2Body* GetGroundBody2D()
{
    return g_World != nullptr ? g_World->groundBody : nullptr;
}
Physics2DManager* GetPhysics2DManager()
{
    return g_Manager;
}
CollisionListener2D* GetCollisionListener2D()
{
    return g_World != nullptr ? &g_World->listener : nullptr;
}
// A missing world counts as unlocked, so callers need not test for one first.
bool IsWorld2DLocked()
{
    return g_World != nullptr && g_World->world != nullptr && g_World->world->IsLocked();
}

void SetManagedCollision2DBuilder(ManagedCollision2DBuilder builder)
{
    g_Collision2DBuilder = builder;
}

void CreatePhysics2DWorld()
{
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    if (g_World != nullptr)
        return;
    GetGlobalCallbacks().sceneUnloaded.Register(&ResetAfterSceneUnload);
    void* memory = ZZ_MALLOC_ALIGNED(kMemPhysics, sizeof(Physics2DWorld), 16);
    g_World = new (memory) Physics2DWorld();
    // May still be null here; CreatePhysics2DManager fills it in when the manager comes later.
    g_World->manager = g_Manager;
    // Starts with default gravity; ResetIfEmpty later rebuilds the world with the settings' value
    // while it is still empty.
    BuildLibraryWorld(*g_World, b2Vec2(0.0f, -9.81f));
    PlayerLoopHooks[40] = &FixedStepHook;
    PlayerLoopHooks[44] = &InterpolateHook;
}

void DestroyPhysics2DWorld()
{
    // A hook is removed only while it is still this module's, so a replacement installed by others
    // stays.
    if (PlayerLoopHooks[40] == &FixedStepHook)
        PlayerLoopHooks[40] = nullptr;
    if (PlayerLoopHooks[44] == &InterpolateHook)
        PlayerLoopHooks[44] = nullptr;
    GetGlobalCallbacks().sceneUnloaded.Unregister(&ResetAfterSceneUnload);
    if (g_World == nullptr)
        return;
    // The manager pointer must still be set here, because the teardown uses it to unlink the
    // bodies; it is cleared just after.
    DestroyLibraryWorld(*g_World);
    g_World->manager = nullptr;
    g_World->listener.Clear();
    // The record was built by placement new in aligned memory, so its destructor is called by hand
    // before the memory goes back under the same label.
    g_World->~Physics2DWorld();
    ZZ_FREE(kMemPhysics, g_World);
    g_World = nullptr;
}

void ResetPhysics2DWorldIfEmpty()
{
    if (g_World != nullptr)
        g_World->ResetIfEmpty();
}

void Physics2DWorld::ResetIfEmpty()
{
    if (this->world == nullptr)
        return;
    b2World& world = *this->world;
    const b2Body* ground = groundBody;
    // The body count includes the ground body: alone it gives 1 and the rebuild goes on, while one
    // more body gives 2 and the world stays. Anything attached to the ground body also keeps the
    // world.
    if (world.GetBodyCount() >= 2 || world.GetJointCount() != 0 || ground->GetFixtureList() != nullptr ||
        ground->GetJointList() != nullptr)
        return;
    // A world left with a body other than the ground one keeps it.
    if (world.GetBodyCount() == 1 && world.GetBodyList() != ground)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const b2Vec2 gravity = settings != nullptr ? b2Vec2(settings->m_Gravity.x, settings->m_Gravity.y)
                                               : b2Vec2(0.0f, -9.81f);
    // The old world is freed here, so no pointer from GetWorld2D or GetGroundBody2D may be kept
    // across this call. The listener's records are cleared before the new world can report
    // contacts to it.
    DestroyLibraryWorld(*this);
    listener.Clear();
    BuildLibraryWorld(*this, gravity);
}

// ---- the manager's lists and ignored pairs ----
Physics2DManager::~Physics2DManager()
{
    // The links are members of the components, so clearing a list only detaches them and destroys
    // no component. Without it they would keep pointing at list heads that are about to be freed.
    for (auto& list : m_DepthLists)
        list.Clear();
    m_Interpolation.Clear();
    m_Effectors.Clear();
    m_BreakableJoints.Clear();
}

void Physics2DManager::AddEffector(Effector2D& effector)
{
    // PushBack unlinks first, so adding an effector twice moves it to the end instead of listing
    // it twice.
    m_Effectors.PushBack(effector.managerLink);
}

void Physics2DManager::RemoveEffector(Effector2D& effector)
{
    effector.managerLink.Unlink();
}

void Physics2DManager::AddBreakableJoint(Joint2D& joint)
{
    m_BreakableJoints.PushBack(joint.breakLink);
}

// Files the body under its Transform's depth, or 0 without one. Calling it again for a listed body
// moves it to the list of its current depth.
void Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    int depth = 0;
    if (GameObject* go = body.GetGameObjectPtr())
        if (Transform* t = go->GetTransform())
            depth = t->GetDepth();
    // Depths beyond the last list share it: a depth of 70 goes to list 63, where bodies run in the
    // order they were added.
    depth = depth < 0 ? 0 : (depth > kDepthListCount - 1 ? kDepthListCount - 1 : depth);
    m_DepthLists[depth].PushBack(body.depthLink);
    // The interpolation list is not touched here; the next FixedUpdate rebuilds it from the depth
    // lists.
    m_InterpolationDirty = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    body.depthLink.Unlink();
    body.interpolationLink.Unlink();
    m_InterpolationDirty = true;
}

bool Physics2DManager::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b || m_IgnoredPairs.empty())
        return false;
    return m_IgnoredPairs.count(PairKey(*a, *b)) != 0;
}

void Physics2DManager::SetIgnoreCollision(const Collider2D& a, const Collider2D& b, bool ignore)
{
    if (&a == &b)
        return;
    if (ignore)
        m_IgnoredPairs.insert(PairKey(a, b));
    else
        m_IgnoredPairs.erase(PairKey(a, b));
}

// Drops each pair that has this collider's id in either half of the key. The set has no index by
// single collider, so the whole of it is scanned.
void Physics2DManager::RemoveIgnoreCollisions(const Collider2D& collider)
{
    const uint32_t id = uint32_t(collider.GetInstanceID());
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
        it = (uint32_t(*it >> 32) == id || uint32_t(*it) == id) ? m_IgnoredPairs.erase(it) : std::next(it);
}

// ---- the fixed step and write-back ----
void Physics2DManager::WriteBack(Rigidbody2D& rb, int depth)
{
    b2Body* body = rb.GetBody();
    if (body == nullptr)
        return;
    // A body the step put to sleep still moved in that step: it is written
    // once more, so the Transform keeps its final pose.
    const b2Vec2& at = body->GetPosition();
    // The step fields hold the pose of the last write-back, so a sleeping body that has not moved
    // since is skipped. A NaN compares unequal to everything, so a non-static body with a NaN pose
    // gets through to the reset below even when asleep.
    const bool movedWhileFallingAsleep =
        body->GetType() != b2_staticBody && (at.x != rb.stepBodyPosition.x || at.y != rb.stepBodyPosition.y || body->GetAngle() != rb.stepBodyAngle);
    // A static body below the root is written every step, even asleep, since a moving parent
    // carries its Transform away from the library pose.
    const bool due = body->IsAwake() || (depth >= 1 && rb.IsStaticType()) || movedWhileFallingAsleep;
    if (!due)
        return;
    if (NonFinite(body->GetPosition().x) || NonFinite(body->GetPosition().y) || NonFinite(body->GetAngle()))
    {
        // A pose that is NaN or infinite would spread into the Transform, so the body restarts at
        // the origin with angle 0 and, unless static, without velocity. The joints are rebuilt
        // after the move, against the new pose.
        body->SetTransform(b2Vec2(0, 0), 0.0f);
        if (body->GetType() != b2_staticBody)
        {
            body->SetLinearVelocity(b2Vec2(0, 0));
            if (!body->IsFixedRotation())
                body->SetAngularVelocity(0.0f);
        }
        rb.RecreateJoints();
    }
    Transform* transform = rb.GetGameObject().GetTransform();
    Vector3f position;
    Quaternionf q;
    transform->GetPositionAndRotation(position, q);
    // Only x and y come from the library; z keeps the Transform's value.
    position.x = body->GetPosition().x;
    position.y = body->GetPosition().y;
    // q and -q are the same rotation; choosing w >= 0 keeps the half angle below within -90 to 90
    // degrees.
    if (q.w < 0)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    // a is half of the Transform's present turn about z, and r is the extra turn about world z
    // that brings it to the body's angle, so any tilt about x or y survives. With the Transform at
    // 90 degrees and the body at 180, a is 0.785, half is 1.571 - 0.785 = 0.785, and r adds the
    // missing 90 degrees.
    const float a = std::atan2(q.z, q.w);
    const float half = body->GetAngle() * 0.5f - a;
    const Quaternionf r(0.0f, 0.0f, std::sin(half), std::cos(half));
    const Quaternionf rotation = r * q;
    rb.syncing = true;
    transform->SetPositionAndRotation(position, rotation);
    rb.syncing = false;
    // Taken after a possible reset, so the next step compares against the pose that was really
    // written.
    rb.stepBodyPosition = Vector2f(body->GetPosition().x, body->GetPosition().y);
    rb.stepBodyAngle = body->GetAngle();
    rb.currentPose.position = rb.writtenPose.position = position;
    rb.currentPose.rotation = rb.writtenPose.rotation = rotation;
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = GetWorld2D();
    if (world == nullptr)
        return;
    const float dt = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetFixedDeltaTime() : 0.02f;
    // Must run before the step: currentPose still holds the last step's result and becomes the
    // start of the interpolation, and WriteBack then replaces it with the new one.
    m_Interpolation.ForEach([](Rigidbody2D& rb) {
        if (!rb.m_Simulated)
            return;
        if (rb.m_Interpolate == 0)
            rb.hasPreviousPose = false;
        else
        {
            rb.previousPose = rb.currentPose;
            rb.hasPreviousPose = true;
        }
    });
    const Physics2DSettings* settings = GetPhysics2DSettings();
    world->Step(dt, settings != nullptr ? settings->m_VelocityIterations : 8,
                settings != nullptr ? settings->m_PositionIterations : 3);

    m_TransformMessagesEnabled = false;
    // A dirty list is emptied and refilled by the loop below, which puts it in depth order and
    // leaves out bodies that are not simulated or not interpolated. A body that joins here gets
    // its first previousPose at the following step.
    if (m_InterpolationDirty)
        m_Interpolation.Clear();
    // Shallow bodies go first: writing a parent moves its children's Transforms, and each child's
    // own write then puts it at its library pose. In the reverse order the parent would drag
    // children already placed.
    for (int d = 0; d < kDepthListCount; ++d)
        m_DepthLists[d].ForEach([&](Rigidbody2D& rb) {
            if (!rb.m_Simulated)
                return;
            rb.ApplyPendingVelocity();
            rb.ApplyPendingAngularVelocity();
            if (m_InterpolationDirty && rb.m_Interpolate != 0)
                m_Interpolation.PushBack(rb.interpolationLink);
            WriteBack(rb, d);
        });
    m_InterpolationDirty = false;
    m_TransformMessagesEnabled = true;

    // From here on the Transforms hold the step's result and their messages are on again.
    RunEffector2DStep(m_Effectors, dt);
    RunJoint2DBreakTest(m_BreakableJoints, dt);

    // Callbacks come last, when the library world is no longer locked. Immediate destruction is
    // held off while the listener walks its records, and the earlier setting is put back
    // afterwards.
    const int restriction = SetDisableImmediateDestroy(1);
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->DispatchCallbacks();
    SetDisableImmediateDestroy(restriction);
}

double Physics2DManager::ElapsedSinceFixedStep()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the elapsed time is 0, which makes InterpolationFactor return 0 for a
    // positive step.
    return time != nullptr ? ElapsedBetween(time->GetCurTimeDouble(), time->GetFixedTimeDouble()) : 0.0;
}

double Physics2DManager::ElapsedBetween(double frameTime, double fixedTime)
{
    return frameTime - fixedTime;
}

// ---- interpolation ----
void Physics2DManager::Interpolate()
{
    TimeManager* time = GetTimeManagerPtr();
    InterpolateAt(ElapsedSinceFixedStep(), time != nullptr ? time->GetFixedDeltaTime() : 0.02f);
}

float Physics2DManager::InterpolationFactor(double elapsed, float step)
{
    // With a step of 0.02, 0.005 elapsed gives 0.25 and 0.03 is cut from 1.5 to 1. A step of zero
    // or less gives 1, the current pose. The negated test below sends NaN to 0 as well as negative
    // values.
    float t = step > 0 ? float(elapsed / double(step)) : 1.0f;
    return !(t > 0) ? 0.0f : (t > 1 ? 1.0f : t);
}

void Physics2DManager::InterpolateAt(double elapsedSinceStep, float step)
{
    if (m_Interpolation.Empty())
        return;
    const float elapsed = float(elapsedSinceStep);
    const float t = InterpolationFactor(elapsedSinceStep, step);
    m_TransformMessagesEnabled = false;
    m_Interpolation.ForEach([&](Rigidbody2D& rb) {
        b2Body* body = rb.GetBody();
        // A sleeping body stays where WriteBack last put it.
        if (!rb.m_Simulated || rb.m_Interpolate == 0 || !rb.hasPreviousPose || (body != nullptr && !body->IsAwake()))
            return;
        Vector3f position;
        Quaternionf rotation;
        if (rb.m_Interpolate == 1)
        {
            // Mode 1 blends the last two simulated poses, so it shows the body up to one step
            // late: from x = 1 to x = 2 with t = 0.25 it is drawn at 1.25.
            position = rb.currentPose.position * t + rb.previousPose.position * (1.0f - t);
            rotation = QuaternionSlerp(rb.previousPose.rotation, rb.currentPose.rotation, t);
        }
        else if (rb.m_Interpolate == 2)
        {
            const bool moving = body != nullptr && !rb.IsStaticType();
            Vector2f v(0, 0);
            float w = 0;
            if (moving)
            {
                // Mode 2 runs ahead of the last pose by velocity, using a pending velocity in
                // place of the library's. It uses the elapsed seconds, not the clamped t: 4 units
                // per second after 0.01 s puts the body 0.04 ahead.
                v = rb.velocityPending ? rb.pendingVelocity
                                       : Vector2f(body->GetLinearVelocity().x, body->GetLinearVelocity().y);
                w = rb.angularVelocityPending ? rb.pendingAngularVelocity : body->GetAngularVelocity();
            }
            position = rb.currentPose.position + Vector3f(elapsed * v.x, elapsed * v.y, 0.0f);
            // The turn rate is compared in degrees per second; below the limit the stored rotation
            // is used unchanged.
            if (std::fabs(w) * 57.29578f <= 1e-6f)
                rotation = rb.currentPose.rotation;
            else
            {
                const float half = elapsed * w * 0.5f;
                rotation = Quaternionf(0, 0, std::sin(half), std::cos(half)) * rb.currentPose.rotation;
            }
        }
        else
            return;
        Transform* transform = rb.GetGameObject().GetTransform();
        position.z = transform->GetPosition().z;
        rb.syncing = true;
        transform->SetPositionAndRotation(position, rotation);
        // Only writtenPose takes the display pose. currentPose must stay the simulated one, or the
        // next step would interpolate from a blended position.
        rb.writtenPose.position = position;
        rb.writtenPose.rotation = rotation;
        rb.syncing = false;
    });
    m_TransformMessagesEnabled = true;
}

// ---- IPhysics2D services ----
void* Physics2DManager::CreateCollision2DObject(const Collision2D& record)
{
    return g_Collision2DBuilder != nullptr ? g_Collision2DBuilder(record) : nullptr;
}

bool Physics2DManager::GetRayIntersectionFirst(const Ray3D& ray, int32_t layerMask, RaycastHit2D& hit, float distance)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // On a miss, hit keeps whatever the caller had in it.
    if (GetRayIntersection2D(ray, layerMask, nullptr, hits, distance) == 0)
        return false;
    hit = hits[0];
    return true;
}

GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // A collider attached to a body reports the body's GameObject, which may be a parent of its
    // own.
    if (Rigidbody2D* rb = hit.collider->GetAttachedRigidbody(false))
        return rb->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

// Accepts ids of GameObjects or components and writes at most one collider for each. Ids that lead
// to none are skipped without a gap, so out[i] need not belong to ids[i]. The caller's array must
// have room for count entries, and two ids on one GameObject can give the same collider twice.
int Physics2DManager::GetCollidersFromInstanceIDs(const int32_t* ids, int count, Collider2D** out)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        Object* o = PPtr<Object>::Dereference(ids[i]);
        GameObject* go = nullptr;
        if (o != nullptr && o->Is<GameObject>())
            go = static_cast<GameObject*>(o);
        else if (o != nullptr && o->Is<Zazav::Component>())
            go = static_cast<Zazav::Component*>(o)->GetGameObjectPtr();
        if (go != nullptr)
            if (Collider2D* c = go->QueryComponent<Collider2D>())
                out[written++] = c;
    }
    return written;
}

Vector2f Physics2DManager::GetRigidbodyVelocity(Rigidbody2D& rb)
{
    b2Body* body = rb.GetBody();
    if (body == nullptr || rb.IsStaticType())
        return Vector2f(0, 0);
    // A velocity not yet handed to the library wins over the library's, so a reader sees the
    // latest value set.
    if (rb.velocityPending)
        return rb.pendingVelocity;
    return Vector2f(body->GetLinearVelocity().x, body->GetLinearVelocity().y);
}

// The leading :: selects the free function; without it the call would find this member and
// recurse.
void Physics2DManager::ParticleCollisionCasts(const SweepSegmentPacket* blocks, size_t blockCount, size_t count,
                                              dynamic_array<SphereSweepContact>& out, int32_t layerMask)
{
    ::ParticleCollisionCasts(blocks, blockCount, count, out, layerMask);
}

void Physics2DManager::TestParticlesInsideColliders(SweepTestPacket* blocks, size_t blockCount,
                                                    Collider2D* const* colliders, int colliderCount)
{
    ::TestParticlesInsideColliders(blocks, blockCount, colliders, colliderCount);
}

bool Physics2DManager::IsRigidbodyKinematic(Rigidbody2D& rb)
{
    return rb.m_BodyType == Rigidbody2D::kKinematic;
}

// ---- module life and class registration ----
void CreatePhysics2DManager()
{
    if (g_Manager != nullptr)
        return;
    void* memory = ZZ_MALLOC_ALIGNED(kMemPhysics2D, sizeof(Physics2DManager), 16);
    g_Manager = new (memory) Physics2DManager();
    if (g_World != nullptr)
        g_World->manager = g_Manager;
    SetIPhysics2D(g_Manager);
}

void DestroyPhysics2DManager()
{
    if (g_Manager == nullptr)
        return;
    // The interface slot and the world's back pointer are cleared before the destructor runs, so
    // neither can lead to a dead manager.
    if (GetIPhysics2D() == g_Manager)
        SetIPhysics2D(nullptr);
    if (g_World != nullptr)
        g_World->manager = nullptr;
    g_Manager->~Physics2DManager();
    ZZ_FREE(kMemPhysics2D, g_Manager);
    g_Manager = nullptr;
}

namespace
{
// Fills the registry's class step with nothing, because RegisterPhysics2DModuleClasses registers
// the classes itself.
void NoModuleStep() {}
} // namespace

void RegisterPhysics2DModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    // The three callbacks are registered together, so finding the first one stands for all.
    if (registry.initializeModule.IsRegistered(&CreatePhysics2DManager))
        return;
    registry.initializeModule.Register(&CreatePhysics2DManager);
    registry.registerModuleClasses.Register(&NoModuleStep);
    registry.cleanupModule.Register(&DestroyPhysics2DManager);
}

void RegisterPhysics2DModuleClasses()
{
    RegisterPhysics2DModuleCallbacks();
    Physics2DSettings::RegisterClass();
    PhysicsMaterial2D::RegisterClass();
    Rigidbody2D::RegisterClass();
    Collider2D::RegisterClass();
    BoxCollider2D::RegisterClass();
    CircleCollider2D::RegisterClass();
    CapsuleCollider2D::RegisterClass();
    EdgeCollider2D::RegisterClass();
    PolygonCollider2D::RegisterClass();
    RegisterJoint2DClasses();
    RegisterEffector2DClasses();
    PhysicsUpdateBehaviour2D::RegisterClass();
    ConstantForce2D::RegisterClass();
}
