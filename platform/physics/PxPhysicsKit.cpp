/*
 * Implements the physx interface on top of Bullet: a scene wraps one Bullet world, an actor wraps
 * one rigid body, and shapes and joints are turned into Bullet shapes and constraints. A step
 * takes two calls: simulate prepares bodies and joints and starts a task that steps the world, and
 * fetchResults waits for it, finishes bodies and joints and reports contacts, triggers and broken
 * joints. Scene queries do not ask Bullet; they walk the actors through a culling tree and test
 * geometry directly. Joints sit in one list shared by the scenes and rebuild their constraints
 * lazily before a step. The foundation, the physics object and the Bullet allocator are globals,
 * so the foundation has to be created first and released last.
 */
#include "platform/physics/PxPhysicsKit.h"
#include "platform/physics/PxQueryPruner.h"

// Sections: tasks and geometry; foundation and memory; shapes; actor core;
// actors; scene; physics object; extensions.

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace physx
{
// ---- tasks and geometry ----
void PxTaskManager::submit(PxBaseTask& task)
{
    // Without a dispatcher the task runs to its end on the calling thread before submit returns,
    // so a scene made without one does its whole step inside simulate. The release after the run
    // is needed: for a scene's step it is release, not run, that raises the done flag fetchResults
    // waits for.
    if (mDispatcher != nullptr)
        mDispatcher->submitTask(task);
    else
    {
        task.run();
        task.release();
    }
}

// Copies the geometry into the member that fits its type tag; the casts rely on getType naming the
// real class. A type outside the list leaves the holder eINVALID. No mesh reference is taken here:
// a holder kept for longer needs ShapeImpl::AcquireMesh as well.
void PxGeometryHolder::storeAny(const PxGeometry& g)
{
    mType = g.getType();
    switch (mType)
    {
    case PxGeometryType::eBOX:
        mBox = static_cast<const PxBoxGeometry&>(g);
        break;
    case PxGeometryType::eSPHERE:
        mSphere = static_cast<const PxSphereGeometry&>(g);
        break;
    case PxGeometryType::eCAPSULE:
        mCapsule = static_cast<const PxCapsuleGeometry&>(g);
        break;
    case PxGeometryType::eCONVEXMESH:
        mConvex = static_cast<const PxConvexMeshGeometry&>(g);
        break;
    case PxGeometryType::eTRIANGLEMESH:
        mTriangles = static_cast<const PxTriangleMeshGeometry&>(g);
        break;
    case PxGeometryType::eHEIGHTFIELD:
    {
        mHeightField = static_cast<const PxHeightFieldGeometry&>(g);
        // A geometry without a height field turns the holder invalid, which the switches further
        // down treat as an empty shape of radius 0 instead of reading through the null pointer.
        if (mHeightField.heightField == nullptr)
        {
            mType = PxGeometryType::eINVALID;
            break;
        }
        const PxTriangleMesh& cells = mHeightField.heightField->getCollisionMesh();
        // A height field fills two members: its own geometry for bounds and getters, and its cells
        // as a scaled triangle mesh for building the Bullet shape. The tag stays eHEIGHTFIELD, so
        // any() still hands out the height field. Rows run along x, heights along y and columns
        // along z, hence the order of the scale.
        mTriangles = PxTriangleMeshGeometry(
            const_cast<PxTriangleMesh*>(&cells),
            PxMeshScale(PxVec3(mHeightField.rowScale, mHeightField.heightScale, mHeightField.columnScale)));
        break;
    }
    default:
        mType = PxGeometryType::eINVALID;
        break;
    }
}

// Returns a reference into the holder itself, so it lives no longer than the holder does. The
// default case serves boxes and also invalid holders, which then show the box member.
const PxGeometry& PxGeometryHolder::any() const
{
    switch (mType)
    {
    case PxGeometryType::eSPHERE:
        return mSphere;
    case PxGeometryType::eCAPSULE:
        return mCapsule;
    case PxGeometryType::eCONVEXMESH:
        return mConvex;
    case PxGeometryType::eTRIANGLEMESH:
        return mTriangles;
    case PxGeometryType::eHEIGHTFIELD:
        return mHeightField;
    default:
        return mBox;
    }
}

namespace
{
btVector3 ToBt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
PxVec3 FromBt(const btVector3& v)
{
    return PxVec3(float(v.x()), float(v.y()), float(v.z()));
}
btTransform ToBt(const PxTransform& t)
{
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), ToBt(t.p));
}
PxTransform FromBt(const btTransform& t)
{
    // A btTransform keeps its rotation as a matrix, so the quaternion is derived anew here. A pose
    // that went through Bullet can come back slightly rounded or with all four signs flipped,
    // which is the same rotation but not an equal value.
    const btQuaternion q = t.getRotation();
    return PxTransform(FromBt(t.getOrigin()), PxQuat(float(q.x()), float(q.y()), float(q.z()), float(q.w())));
}

// The gate in front of createShape, setGeometry, sweep and overlap. It dispatches on the type tag
// because the check is made on the concrete classes; an unknown type counts as invalid.
bool IsValidGeometry(const PxGeometry& g)
{
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
        return static_cast<const PxBoxGeometry&>(g).isValid();
    case PxGeometryType::eSPHERE:
        return static_cast<const PxSphereGeometry&>(g).isValid();
    case PxGeometryType::eCAPSULE:
        return static_cast<const PxCapsuleGeometry&>(g).isValid();
    case PxGeometryType::eCONVEXMESH:
        return static_cast<const PxConvexMeshGeometry&>(g).isValid();
    case PxGeometryType::eTRIANGLEMESH:
        return static_cast<const PxTriangleMeshGeometry&>(g).isValid();
    case PxGeometryType::eHEIGHTFIELD:
        return static_cast<const PxHeightFieldGeometry&>(g).isValid();
    default:
        return false;
    }
}

// A triangle mesh shape that owns the scaled copy of the mesh it is built on.
struct OwnedTriangles
{
    // The order of these members matters: the array stores raw pointers into the two vectors, and
    // members are initialised in the order they are declared. The vectors must not be resized
    // afterwards, and a copy of the object would still point into the original.
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
    // Counts are in triangles and vertices, strides in bytes: 2 triangles give 6 indices, so 6 / 3
    // = 2 triangles with a stride of 3 * 4 = 12 bytes where int has four. The indices are copied
    // too, so the Bullet shape does not depend on the mesh's own buffers.
    OwnedTriangles(const PxTriangleMeshGeometry& g)
        : vertices(Scaled(g)), indices(g.triangleMesh->getTriangles(),
                                        g.triangleMesh->getTriangles() + 3 * g.triangleMesh->getNbTriangles()),
          array(int(indices.size() / 3), indices.data(), 3 * int(sizeof(int)), int(vertices.size() / 3),
                vertices.data(), 3 * int(sizeof(btScalar)))
    {
    }
    // Bakes the scale into the vertices, three scalars a vertex. The result is a snapshot: a new
    // scale needs a new shape, as setGeometry builds.
    static std::vector<btScalar> Scaled(const PxTriangleMeshGeometry& g)
    {
        std::vector<btScalar> out;
        const PxVec3* v = g.triangleMesh->getVertices();
        for (PxU32 i = 0; i < g.triangleMesh->getNbVertices(); ++i)
        {
            const PxVec3 p = g.scale.transform(v[i]);
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        return out;
    }
};
// OwnedTriangles is the first base on purpose. Bases are built left to right and destroyed in
// reverse, so the arrays exist before the Bullet base builds its tree from them and are still
// there while that base is torn down.
class OwningTriangleMeshShape final : private OwnedTriangles, public btBvhTriangleMeshShape
{
public:
    // The second argument asks Bullet for quantised bounds in the tree, which take less memory.
    explicit OwningTriangleMeshShape(const PxTriangleMeshGeometry& g)
        : OwnedTriangles(g), btBvhTriangleMeshShape(&array, true)
    {
    }
};

// Bullet keeps a margin inside boxes; a thin one keeps tiny boxes valid.
btCollisionShape* MakeBulletShape(const PxGeometryHolder& g)
{
    // Returns a new shape in every case, never null, so that a caller can set its user pointer
    // without a test. The caller owns the result and must delete it after no body or compound uses
    // it.
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = g.box().halfExtents;
        btBoxShape* box = new btBoxShape(ToBt(he));
        // The margin is at most half the thinnest half extent, so the inner box Bullet works with
        // keeps a positive size. A box with half extents 0.5, 0.5, 0.004 gets min(0.01, 0.002) =
        // 0.002; one of 0.5 all round gets 0.01. Bullet's box takes the margin out of its inside,
        // so the outer size stays.
        const float smallest = std::min(he.x, std::min(he.y, he.z));
        box->setMargin(std::min(0.01f, smallest * 0.5f));
        return box;
    }
    case PxGeometryType::eSPHERE:
        return new btSphereShape(g.sphere().radius);
    case PxGeometryType::eCAPSULE:
        // Bullet wants the full distance between the two cap centres, the kit stores half of it:
        // radius 0.5 with half height 1 becomes a height of 2. The long axis is x in both.
        return new btCapsuleShapeX(g.capsule().radius, 2.0f * g.capsule().halfHeight);
    case PxGeometryType::eCONVEXMESH:
    {
        const PxConvexMeshGeometry& c = g.convexMesh();
        // The points go in with the bounds update switched off and the bounds are computed once
        // after the loop, which avoids a pass over the points for each one added. The scale is
        // applied here, so the hull holds its own scaled copy.
        auto* hull = new btConvexHullShape();
        for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i)
            hull->addPoint(ToBt(c.scale.transform(c.convexMesh->getVertices()[i])), false);
        hull->recalcLocalAabb();
        // Bullet adds the margin of a hull outside its points, so a thin one keeps the contact
        // surface close to the mesh; its default is ten times as thick.
        hull->setMargin(0.004f);
        return hull;
    }
    case PxGeometryType::eTRIANGLEMESH:
        return new OwningTriangleMeshShape(g.triangleMesh());
    case PxGeometryType::eHEIGHTFIELD:
        // Its cells as triangles, so that each cell's flag picks its
        // diagonal and holes stay open.
        if (g.triangleMesh().triangleMesh->getNbTriangles() == 0)
            return new btEmptyShape();
        // The triangle member is valid for a height field as well, because storeAny filled it with
        // the scaled cells.
        return new OwningTriangleMeshShape(g.triangleMesh());
    default:
        return new btEmptyShape();
    }
}

// ---- foundation and memory ----
PxPhysicsImpl* g_PhysicsObject = nullptr;
// These two switches and the counters below exist for tests: PxCreateFoundation and
// PxCreatePhysics refuse to start while theirs is set.
bool g_FailFoundation = false;
bool g_FailPhysics = false;
// Creations left before the test switch makes them fail; -1 never.
int g_ActorsBeforeFailure = -1;
int g_ShapesBeforeFailure = -1;
int g_HeightFieldsBeforeFailure = -1;
// Counts a budget down and tells whether this creation has to fail. With 2 left, two calls succeed
// and bring it to 0, and from then on each call fails until the counter is set again. A negative
// value is left alone and means no limit.
bool CreationFails(int& left)
{
    if (left < 0)
        return false;
    if (left == 0)
        return true;
    --left;
    return false;
}

class FoundationImpl;
// The one foundation alive, or null. It is where KitError finds the error callback, so an error
// raised while there is none is dropped.
FoundationImpl* g_Foundation = nullptr;
// Bullet's allocation hooks are plain functions without a context argument, so they have to find
// the allocator through a global.
PxAllocatorCallback* g_BulletAllocator = nullptr;

// Reads the global without a test, so the hooks may be installed only while it is set.
// PxCreateFoundation sets the allocator before it installs them and FoundationImpl::release takes
// them out before it clears it.
void* BulletAllocate(size_t size)
{
    return g_BulletAllocator->allocate(size, "Bullet", __FILE__, __LINE__);
}
void BulletFree(void* p)
{
    g_BulletAllocator->deallocate(p);
}

class FoundationImpl : public PxFoundation
{
public:
    FoundationImpl(PxAllocatorCallback& a, PxErrorCallback& e) : mAllocator(a), mErrors(e) {}
    // Gives Bullet its default allocator back. Memory Bullet still holds at that moment would
    // later go to a different free function than the one that belongs to it, so scenes, actors and
    // joints have to be gone before the foundation is released.
    void release() override
    {
        btAlignedAllocSetCustom(nullptr, nullptr);
        g_BulletAllocator = nullptr;
        g_Foundation = nullptr;
        delete this;
    }
    void setErrorLevel(PxU32 mask) override { mLevel = mask; }
    PxU32 getErrorLevel() const override { return mLevel; }
    PxErrorCallback& getErrorCallback() override { return mErrors; }
    PxAllocatorCallback& getAllocatorCallback() override { return mAllocator; }
    void error(PxErrorCode code, const char* file, int line, const char* message) override
    {
        // Error codes are single bits tested against the level mask, whose default of all ones
        // lets any code through. A masked message is dropped without a trace.
        if ((mLevel & PxU32(code)) != 0)
            mErrors.reportError(code, message, file, line);
    }

private:
    PxAllocatorCallback& mAllocator;
    PxErrorCallback& mErrors;
    PxU32 mLevel = 0xFFFFFFFFu;
};

// How this code reports: the failing function calls it with its own line and then returns without
// changing anything. The foundation applies its level mask before the callback is reached.
void KitError(PxErrorCode code, int line, const char* message)
{
    if (g_Foundation != nullptr)
        g_Foundation->error(code, __FILE__, line, message);
}

class SceneImpl;
struct ActorCore;
// Joints (at the end of this file): an actor going away leaves its joints
// bound to the world where its frame was (`pose`, the actor's last pose);
// before a step each joint's constraint is brought up to date, after it the
// joints that broke are collected.
void DetachJointsFrom(PxRigidActor& actor, const PxTransform& pose);
void PrepareJoints(SceneImpl& scene, float dt);
void FinishJoints(SceneImpl& scene, std::vector<PxConstraintInfo>& broken);

// Actors still alive go with the physics object that made them.
void ForgetActor(PxActor* actor);

// ---- shapes ----
class ShapeImpl : public PxShape
{
public:
    // The geometry is copied first, then its mesh is referenced, then the Bullet shape is built
    // from the copy. The user pointer is what leads ShapePairFilter from a Bullet shape back to
    // this object, so a rebuilt shape needs it set again. The material is held as a bare pointer
    // and has to outlive the shape.
    ShapeImpl(ActorCore& owner, const PxGeometry& g, const PxMaterial& m, PxShapeFlags flags)
        : mOwner(&owner), mFlags(flags)
    {
        mGeometry.storeAny(g);
        AcquireMesh(mGeometry);
        mBullet = MakeBulletShape(mGeometry);
        mBullet->setUserPointer(this);
        mMaterials.push_back(const_cast<PxMaterial*>(&m));
    }
    // Does not unhook the Bullet shape from its body; ActorCore::Detach rebuilds the compound
    // without the shape before it deletes it. The mesh reference goes last.
    ~ShapeImpl() override
    {
        delete mBullet;
        ReleaseMesh(mGeometry);
    }
    // A shape holds a reference on the mesh its geometry names.
    static void AcquireMesh(const PxGeometryHolder& g)
    {
        if (g.getType() == PxGeometryType::eCONVEXMESH)
            g.convexMesh().convexMesh->acquireReference();
        else if (g.getType() == PxGeometryType::eTRIANGLEMESH)
            g.triangleMesh().triangleMesh->acquireReference();
        else if (g.getType() == PxGeometryType::eHEIGHTFIELD)
            g.heightField().heightField->acquireReference();
    }
    // Mirrors AcquireMesh type by type. A height field is counted through the field itself, not
    // through the triangle mesh made from its cells, so both functions must take the same branch
    // for a type.
    static void ReleaseMesh(const PxGeometryHolder& g)
    {
        if (g.getType() == PxGeometryType::eCONVEXMESH)
            g.convexMesh().convexMesh->release();
        else if (g.getType() == PxGeometryType::eTRIANGLEMESH)
            g.triangleMesh().triangleMesh->release();
        else if (g.getType() == PxGeometryType::eHEIGHTFIELD)
            g.heightField().heightField->release();
    }

    PxGeometryType getGeometryType() const override { return mGeometry.getType(); }
    bool getBoxGeometry(PxBoxGeometry& out) const override
    {
        if (mGeometry.getType() != PxGeometryType::eBOX)
            return false;
        out = mGeometry.box();
        return true;
    }
    bool getSphereGeometry(PxSphereGeometry& out) const override
    {
        if (mGeometry.getType() != PxGeometryType::eSPHERE)
            return false;
        out = mGeometry.sphere();
        return true;
    }
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const override
    {
        if (mGeometry.getType() != PxGeometryType::eCAPSULE)
            return false;
        out = mGeometry.capsule();
        return true;
    }
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const override
    {
        if (mGeometry.getType() != PxGeometryType::eCONVEXMESH)
            return false;
        out = mGeometry.convexMesh();
        return true;
    }
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const override
    {
        if (mGeometry.getType() != PxGeometryType::eTRIANGLEMESH)
            return false;
        out = mGeometry.triangleMesh();
        return true;
    }
    PxGeometryHolder getGeometry() const override { return mGeometry; }
    void setGeometry(const PxGeometry& geometry) override;
    PxRigidActor* getActor() const override;
    void setLocalPose(const PxTransform& pose) override;
    PxTransform getLocalPose() const override { return mLocalPose; }
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getSimulationFilterData() const override { return mSimFilter; }
    void setQueryFilterData(const PxFilterData& data) override { mQueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return mQueryFilter; }
    void setMaterials(PxMaterial* const* materials, uint16_t count) override;
    uint16_t getNbMaterials() const override { return uint16_t(mMaterials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const override
    {
        PxU32 n = std::min<PxU32>(size, PxU32(mMaterials.size()));
        for (PxU32 i = 0; i < n; ++i)
            buffer[i] = mMaterials[i];
        return n;
    }
    void setFlags(PxShapeFlags flags) override;
    PxShapeFlags getFlags() const override { return mFlags; }
    void setContactOffset(float offset) override { mContactOffset = offset; }
    float getContactOffset() const override { return mContactOffset; }
    void setRestOffset(float offset) override { mRestOffset = offset; }
    float getRestOffset() const override { return mRestOffset; }

    // The core of the actor the shape was created on. It is set once: a shape does not move
    // between actors, and detaching it deletes it.
    ActorCore* mOwner;
    // Names the shape in pair records after it is gone.
    uint64_t mSerial = ++s_ShapeSerials;
    // Counts up and is never set back, so a serial is not handed out twice; the first shape gets
    // 1. That lets a pair table tell a removed shape from a new one that happens to sit at the
    // same address. The counter is a plain integer, so shapes must not be created on two threads
    // at once.
    static inline uint64_t s_ShapeSerials = 0;
    PxGeometryHolder mGeometry;
    btCollisionShape* mBullet = nullptr;
    // Relative to the actor's frame. The Bullet child transform is relative to the mass frame
    // instead; RebuildCompound converts between the two.
    PxTransform mLocalPose;
    PxFilterData mSimFilter, mQueryFilter;
    std::vector<PxMaterial*> mMaterials;
    PxShapeFlags mFlags;
    // Decides which contact points are reported: GenerateReports drops a point whose gap is wider
    // than the larger offset of its two shapes. It is not passed on to Bullet.
    float mContactOffset = 0.02f;
    float mRestOffset = 0.0f;
};

// ---- actor core ----
// What static and dynamic actors share: the Bullet body, its compound of
// simulation shapes and the mass frame (identity for statics).
struct ActorCore
{
    // The body starts with mass 0 and the empty shape. RigidDynamicImpl gives it mass in its
    // constructor, and the first simulation shape replaces the empty one through RebuildCompound.
    // Pose and mass frame coincide here because the mass frame is still the identity.
    ActorCore(PxRigidActor& self, bool dynamic, const PxTransform& pose) : self(self), dynamic(dynamic)
    {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &empty);
        info.m_startWorldTransform = ToBt(pose);
        body = new btRigidBody(info);
        // Stored as a PxRigidActor pointer and must be read back as exactly that type, as
        // GenerateReports does; with a void pointer in between, a cast to another class of the
        // hierarchy could give a wrong address.
        body->setUserPointer(&self);
        // Keeps the world from handing its own gravity to the body. Gravity is set per body by
        // AddBody, FlagsChanged and SceneImpl::setGravity instead, which is how a single actor can
        // have it switched off.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setSleepingThresholds(0.1f, 0.1f);
        if (!dynamic)
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    }
    // Joints go first: they need the last pose, and their constraints refer to the body deleted
    // below. The concrete actor is already partly destroyed at this point, so DetachJointsFrom may
    // use its address but call nothing on it. The body must have left the world before, which
    // release sees to.
    ~ActorCore()
    {
        DetachJointsFrom(self, GetGlobalPose());
        for (ShapeImpl* s : shapes)
            delete s;
        delete body;
        delete compound;
    }

    // The Bullet body tracks the mass frame, so the actor's pose is that frame with the mass
    // offset undone. With a mass centre at (0, 1, 0) and no rotation, a body at (0, 5, 0) belongs
    // to an actor at (0, 4, 0).
    PxTransform GetGlobalPose() const { return FromBt(body->getWorldTransform()) * cmass.getInverse(); }
    void SetGlobalPose(const PxTransform& pose)
    {
        const btTransform t = ToBt(pose * cmass);
        body->setWorldTransform(t);
        // Setting both transforms makes the move a teleport. Bullet works out the speed of a
        // kinematic body from the difference between them, so a world transform set alone would
        // read as motion; PrepareStep uses just that for kinematic targets.
        body->setInterpolationWorldTransform(t);
    }
    // AddBody asks this to choose the collision mask. Shapes that are there for queries or as
    // triggers alone do not count.
    bool HasSimulationShapes() const
    {
        for (ShapeImpl* s : shapes)
            if ((s->mFlags & PxShapeFlag::eSIMULATION_SHAPE) != 0)
                return true;
        return false;
    }
    void RebuildCompound();
    void Reinsert();
    void UpdateMaterial();
    // The shape must be in this actor's list, because the result of the search is erased without a
    // test; detachShape checks the owner before it comes here.
    void Detach(ShapeImpl& shape)
    {
        // The body lets go of the Bullet shape before it is freed.
        shapes.erase(std::find(shapes.begin(), shapes.end(), &shape));
        RebuildCompound();
        delete &shape;
    }

    PxRigidActor& self;
    bool dynamic;
    // Null while the actor is in no scene. Most calls that would touch the world or wake the body
    // test it first.
    SceneImpl* scene = nullptr;
    btRigidBody* body = nullptr;
    // Null when the body carries a single shape directly or the empty one. ShapeOfChild relies on
    // this to know whether a contact's child index means anything.
    btCompoundShape* compound = nullptr;
    // What the body carries while it has no simulation shape, since Bullet expects a collision
    // shape on a body in the world.
    btEmptyShape empty;
    std::vector<ShapeImpl*> shapes;
    // The mass frame in actor space. Whoever changes it has to put the body's transform right and
    // rebuild the compound, as setCMassLocalPose does, or the actor and its collision shapes would
    // shift.
    PxTransform cmass;
    PxU32 actorFlags = PxActorFlag::eVISUALIZATION;
    // Linear velocity when the current step started.
    PxVec3 preStepVelocity;
};

// One Bullet world with its actors, its query tree and its pair tables. Control moves between
// threads: simulate runs on the caller, RunStep on whatever thread the dispatcher picks, and
// fetchResults on the caller again. While a step is under way the bodies belong to it, so changes
// to the world and its actors have to wait until fetchResults has returned true.
class SceneImpl : public PxScene
{
public:
    SceneImpl(PxPhysics& physics, const PxSceneDesc& desc);
    ~SceneImpl() override;

    void release() override;
    PxPhysics& getPhysics() override { return mPhysics; }
    PxSceneFlags getFlags() const override { return mFlags; }
    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true) override;
    PxU32 getNbActors(PxActorTypeFlags types) const override;
    PxU32 getActors(PxActorTypeFlags types, PxActor** buffer, PxU32 size, PxU32 start = 0) const override;
    void setGravity(const PxVec3& g) override;
    PxVec3 getGravity() const override { return mGravity; }
    void setBounceThresholdVelocity(float v) override
    {
        mBounceThreshold = v;
        // Bullet gives no bounce to contacts that close more slowly than this, which lets stacked
        // bodies come to rest.
        mWorld->getSolverInfo().m_restitutionVelocityThreshold = v;
    }
    float getBounceThresholdVelocity() const override { return mBounceThreshold; }
    void getSimulationStatistics(PxSimulationStatistics& stats) const override { stats = mStats; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32) override { mCallback = callback; }
    PxSimulationEventCallback* getSimulationEventCallback(PxU32) const override { return mCallback; }
    PxSimulationFilterShader getFilterShader() const override { return mShader; }
    PxCpuDispatcher* getCpuDispatcher() const override { return mDispatcher; }
    PxTaskManager* getTaskManager() override { return &mTaskManager; }
    void simulate(float elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool) override;
    bool fetchResults(bool block, PxU32* errorState) override;
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxHitCallback<PxRaycastHit>& hitCall,
                 PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                 const void* cache) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
               PxHitCallback<PxSweepHit>& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
               PxQueryFilterCallback* filterCall, const void* cache, float inflation) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxHitCallback<PxOverlapHit>& hitCall,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    uint64_t getFilterDataWriteCount() const override { return mFilterWrites; }
    uint64_t getStepCount() const override { return mSteps; }

    // Counts filter data writes on shapes whose actor is in the scene; writes before an actor
    // joins are not counted.
    void CountFilterWrite() { ++mFilterWrites; }
    // Throws away the collision algorithms, and the contacts with them, that Bullet cached for
    // this body's overlapping pairs. The pairs themselves stay in the cache, so the next step asks
    // the filter about them again. A body outside the world has no broad phase handle and is left
    // alone.
    void ForgetPairs(btRigidBody& body)
    {
        if (body.getBroadphaseHandle() != nullptr)
            mWorld->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(body.getBroadphaseHandle(),
                                                                                    mWorld->getDispatcher());
    }
    void AddBody(ActorCore& core);
    void RemoveBody(ActorCore& core) { mWorld->removeRigidBody(core.body); }
    // An actor came, went, or a static one moved or changed its shapes.
    void QueryTreeChanged()
    {
        // The counter is reset before the flag is raised with release order. A query that sees the
        // flag through its acquire load then also sees the count at zero, and is the first one
        // after the change.
        mDirtyQueries.store(0, std::memory_order_relaxed);
        mQueryTreeDirty.store(true, std::memory_order_release);
    }
    btDiscreteDynamicsWorld& World() { return *mWorld; }
    void RecountKinds();
    void RunStep();
    // Contact and trigger pairs of the finished step against the last
    // step's, handed to the event callback.
    void GenerateReports();

    // Public because ShapePairFilter, a plain function called by Bullet, has to reach it. A null
    // shader lets all pairs collide.
    PxSimulationFilterShader mShader;

private:
    class StepTask : public PxLightCpuTask
    {
    public:
        explicit StepTask(SceneImpl& scene) : mScene(scene) {}
        void run() override { mScene.RunStep(); }
        const char* getName() const override { return "Bullet Step"; }
        void release() override
        {
            // The flag is the last thing this thread touches: once it is seen
            // the main thread may prepare the next step.
            SceneImpl& scene = mScene;
            PxLightCpuTask::release();
            scene.mStepDone.store(true, std::memory_order_release);
        }

    private:
        SceneImpl& mScene;
    };

    PxPhysics& mPhysics;
    PxSceneFlags mFlags;
    PxVec3 mGravity;
    float mBounceThreshold;
    PxCpuDispatcher* mDispatcher;
    PxTaskManager mTaskManager;
    PxSimulationEventCallback* mCallback;
    btDefaultCollisionConfiguration* mConfig;
    btCollisionDispatcher* mCollisionDispatcher;
    btDbvtBroadphase* mBroadphase;
    btSequentialImpulseConstraintSolver* mSolver;
    btDiscreteDynamicsWorld* mWorld;
    // In the order the actors were added. Queries report in this order and the query tree stores
    // positions in this list, so an actor that is added or removed makes the tree stale.
    std::vector<ActorCore*> mActors;
    // The queries' broad phase: static actors in a tree, the rest (dynamic
    // actors, statics with a non-finite bound) tested one by one, all in
    // actor order. Rebuilt lazily by the second query after a change, so a
    // change between every two queries costs no rebuilds.
    bool GatherQueryActors(const PxVec3& origin, const PxVec3& unitDir, float length, float extra,
                           const std::vector<uint32_t>*& order) const;
    void RebuildQueryTree() const;
    // Keeps two query threads from rebuilding the tree together. Queries read the finished tree
    // without it, so actors must not change while queries run on other threads.
    mutable std::mutex mQueryTreeLock;
    mutable PxQueryPruner mStaticPruner;
    // Positions in mActors, ascending by construction; GatherQueryActors merges them with the
    // sorted tree result and depends on that.
    mutable std::vector<uint32_t> mUnprunedActors;
    mutable std::atomic<bool> mQueryTreeDirty{true};
    mutable std::atomic<int> mDirtyQueries{0};
    PxSimulationStatistics mStats;
    StepTask mStepTask{*this};
    float mStepTime = 0;
    // Touched by the thread that calls simulate and fetchResults. mStepDone below is the one that
    // crosses threads.
    bool mStepRunning = false;
    std::atomic<bool> mStepDone{false};
    uint64_t mFilterWrites = 0;
    uint64_t mSteps = 0;

    // The serials of two shapes. A contact pair has the smaller serial first, so the order in
    // which Bullet names the bodies does not matter; a trigger pair has the trigger shape first
    // and the other shape second.
    typedef std::pair<uint64_t, uint64_t> PairKey;
    struct PairState
    {
        ShapeImpl* shapes[2];
        PxRigidActor* actors[2];
        // What the filter answered when the pair was last seen. A lost touch is judged by these
        // flags, because by then one of the shapes may no longer exist to be asked about.
        PxU32 pairFlags = 0;
    };
    // Pair tables sorted by key. They and the scratch below keep their
    // capacity from step to step, so a steady scene reports without
    // touching the heap.
    struct KeyedPair
    {
        PairKey key;
        PairState state;
    };
    // One contact point with the pair it belongs to. `order` is its place in discovery order and
    // makes the sort by key deterministic for points of the same pair.
    struct PointRecord
    {
        PairKey key;
        uint32_t order;
        PairState state;
        PxContactPairPoint point;
        bool impulse;
    };
    // The points of one pair as a stretch of mPoints, count entries from first. An index is stored
    // rather than a pointer because mPoints may still grow while the runs are made.
    struct TouchRun
    {
        PairKey key;
        PairState state;
        uint32_t first = 0, count = 0;
        bool impulses = false;
    };
    // A binary search, so the table must be sorted by key. The contact table inherits that from
    // the sorted runs and the trigger table is kept sorted as entries go in.
    static bool Holds(const std::vector<KeyedPair>& table, const PairKey& key)
    {
        auto it = std::lower_bound(table.begin(), table.end(), key,
                                   [](const KeyedPair& e, const PairKey& k) { return e.key < k; });
        return it != table.end() && it->key == key;
    }
    bool IsLive(uint64_t serial) const { return std::binary_search(mLive.begin(), mLive.end(), serial); }
    std::vector<KeyedPair> mContactPairs;
    std::vector<KeyedPair> mTriggerPairs;
    std::vector<KeyedPair> mNextPairs;
    // The serials of the shapes now in the scene, sorted, rebuilt at the start of each report. It
    // is the test for whether a pointer in an old pair record may still be followed.
    std::vector<uint64_t> mLive;
    std::vector<PointRecord> mPointRecords;
    std::vector<TouchRun> mTouchRuns;
    std::vector<PxContactPairPoint> mPoints;
    std::vector<PxTriggerPair> mTriggerReports;
};

// Invalid geometry leaves the shape as it was. The order guards two lifetimes: the body lets go of
// the old Bullet shape in RebuildCompound before it is deleted, and the new mesh is referenced
// before the old one is released, so setting the same mesh again cannot drop its last reference in
// between.
void ShapeImpl::setGeometry(const PxGeometry& geometry)
{
    if (!IsValidGeometry(geometry))
    {
        KitError(eINVALID_PARAMETER, __LINE__, "PxShape::setGeometry: invalid geometry");
        return;
    }
    btCollisionShape* old = mBullet;
    const PxGeometryHolder previous = mGeometry;
    mGeometry.storeAny(geometry);
    AcquireMesh(mGeometry);
    mBullet = MakeBulletShape(mGeometry);
    mBullet->setUserPointer(this);
    mOwner->RebuildCompound();
    delete old;
    ReleaseMesh(previous);
}

void ShapeImpl::setLocalPose(const PxTransform& pose)
{
    mLocalPose = pose;
    mOwner->RebuildCompound();
}

void ShapeImpl::setSimulationFilterData(const PxFilterData& data)
{
    // For an actor outside a scene storing the data is enough, as no pairs exist yet.
    mSimFilter = data;
    if (mOwner->scene != nullptr)
    {
        mOwner->scene->CountFilterWrite();
        // Cached pair state goes, so the next step runs the filter afresh.
        mOwner->scene->ForgetPairs(*mOwner->body);
    }
}

void ShapeImpl::setMaterials(PxMaterial* const* materials, uint16_t count)
{
    if (count == 0 || materials == nullptr)
    {
        KitError(eINVALID_PARAMETER, __LINE__, "PxShape::setMaterials: no material");
        return;
    }
    // All materials are kept for the getters, but contact behaviour follows the first one alone,
    // and that of the actor's first simulation shape; see UpdateMaterial.
    mMaterials.assign(materials, materials + count);
    mOwner->UpdateMaterial();
}

void ShapeImpl::setFlags(PxShapeFlags flags)
{
    // Only the simulation bit decides what sits in the Bullet compound. The trigger and query bits
    // are read afresh by GenerateReports and RunQuery, so a change to them costs no rebuild.
    const bool wasSim = (mFlags & PxShapeFlag::eSIMULATION_SHAPE) != 0;
    mFlags = flags;
    if (wasSim != ((flags & PxShapeFlag::eSIMULATION_SHAPE) != 0))
        mOwner->RebuildCompound();
}

PxRigidActor* ShapeImpl::getActor() const
{
    return &mOwner->self;
}

// Makes the body's Bullet shape match the list of shapes: the empty shape for no simulation shape,
// the shape itself for a single one at the mass frame, a compound for the rest. It has to run
// after a change to the shapes, their poses or simulation flags, or the mass frame. A compound is
// built anew each time, not patched.
void ActorCore::RebuildCompound()
{
    btCompoundShape* old = compound;
    compound = nullptr;
    ShapeImpl* single = nullptr;
    int simulated = 0;
    for (ShapeImpl* s : shapes)
        if ((s->mFlags & PxShapeFlag::eSIMULATION_SHAPE) != 0)
        {
            single = s;
            ++simulated;
        }
    // The pose of the lone simulation shape seen from the mass frame; with none or several it
    // stays the identity and is not used.
    const PxTransform child = simulated == 1 ? cmass.getInverse() * single->mLocalPose : PxTransform();
    // The comparison is exact. A rotation with x, y and z at 0 is the identity whatever the sign
    // of w. A pose that misses by rounding goes into a compound, which collides in the same place
    // at a higher cost.
    const bool centred =
        simulated == 1 && child.p == PxVec3(0, 0, 0) && child.q.x == 0 && child.q.y == 0 && child.q.z == 0;
    if (centred)
    {
        // One shape at the mass frame needs no compound: Bullet's direct
        // pair algorithms are much cheaper, and the dispatcher filters such
        // pairs itself.
        body->setCollisionShape(single->mBullet);
    }
    else if (simulated != 0)
    {
        // The first argument asks for a bounds tree over the children, the second reserves room.
        // Children are added in list order with non-simulation shapes left out, and ShapeOfChild
        // counts the same way to turn a contact's child index back into a shape; the two loops
        // must stay alike.
        compound = new btCompoundShape(true, int(shapes.size()));
        const PxTransform toMass = cmass.getInverse();
        for (ShapeImpl* s : shapes)
            if ((s->mFlags & PxShapeFlag::eSIMULATION_SHAPE) != 0)
                compound->addChildShape(ToBt(toMass * s->mLocalPose), s->mBullet);
    }
    if (!centred)
        body->setCollisionShape(compound != nullptr ? static_cast<btCollisionShape*>(compound) : &empty);
    // The old compound is freed last. Until Reinsert has taken the body out of the world, cached
    // collision algorithms may still refer to it.
    UpdateMaterial();
    Reinsert();
    delete old;
}

// Taking the body out and putting it back drops its cached pairs and gives it a new broad phase
// entry, with bounds for the present shape and a collision group and mask for its present state.
// Outside a scene there is nothing to refresh; addActor will do it.
void ActorCore::Reinsert()
{
    if (scene == nullptr)
        return;
    scene->QueryTreeChanged();
    scene->RemoveBody(*this);
    scene->AddBody(*this);
}

// A Bullet body has one friction and one restitution, so the first simulation shape that has a
// material speaks for the whole actor. The two combine modes travel in the body's spare user
// indices, where CombinedFriction and CombinedRestitution read them. Without such a shape the
// previous values stay.
void ActorCore::UpdateMaterial()
{
    for (ShapeImpl* s : shapes)
        if ((s->mFlags & PxShapeFlag::eSIMULATION_SHAPE) != 0 && !s->mMaterials.empty())
        {
            const PxMaterial& m = *s->mMaterials[0];
            body->setFriction(m.getDynamicFriction());
            body->setRestitution(m.getRestitution());
            body->setUserIndex2(int(m.getFrictionCombineMode()));
            body->setUserIndex3(int(m.getRestitutionCombineMode()));
            return;
        }
}

// ---- actors ----
template <class Base> class RigidActorImpl : public Base
{
public:
    RigidActorImpl(bool dynamic, const PxTransform& pose) : mCore(*this, dynamic, pose) {}
    ~RigidActorImpl() override = default;

    PxScene* getScene() const override { return mCore.scene; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        // The mask is widened before it is inverted so that no bit outside the flag is cleared.
        // FlagsChanged lets a dynamic actor act on it at once; for a static one it does nothing.
        mCore.actorFlags = value ? (mCore.actorFlags | flag) : (mCore.actorFlags & ~PxU32(flag));
        FlagsChanged();
    }
    PxU32 getActorFlags() const override { return mCore.actorFlags; }
    // The order matters: the actor leaves its scene, which wakes what rested on it, then the
    // physics object drops it from its set, and then it is deleted. The core's destructor frees
    // the shapes and binds any joints to the world.
    void release() override
    {
        if (mCore.scene != nullptr)
            mCore.scene->removeActor(*this, true);
        ForgetActor(this);
        delete this;
    }
    PxTransform getGlobalPose() const override { return mCore.GetGlobalPose(); }
    void setGlobalPose(const PxTransform& pose, bool autowake) override
    {
        mCore.SetGlobalPose(pose);
        if (mCore.scene != nullptr)
        {
            // The query tree stores where static actors are, so a moved one has to be put in
            // again. Dynamic actors are outside the tree and tested where they are. With autowake
            // off, a sleeping dynamic actor is moved and goes on sleeping.
            if (!mCore.dynamic)
                mCore.Reinsert();
            else if (autowake)
                mCore.body->activate(true);
        }
    }
    // Creates a shape that belongs to this actor and is freed with it or by detachShape. Invalid
    // geometry and a spent test budget both report an error and return null with the actor
    // unchanged. If the flags include simulation, the body collides with the new shape from the
    // next step.
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags) override
    {
        if (!IsValidGeometry(geometry))
        {
            KitError(eINVALID_PARAMETER, __LINE__, "PxRigidActor::createShape: invalid geometry");
            return nullptr;
        }
        if (CreationFails(g_ShapesBeforeFailure))
        {
            KitError(eOUT_OF_MEMORY, __LINE__, "PxRigidActor::createShape: out of memory");
            return nullptr;
        }
        ShapeImpl* s = new ShapeImpl(mCore, geometry, material, flags);
        mCore.shapes.push_back(s);
        mCore.RebuildCompound();
        return s;
    }
    PxU32 getNbShapes() const override { return PxU32(mCore.shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start) const override
    {
        PxU32 n = 0;
        for (PxU32 i = start; i < mCore.shapes.size() && n < size; ++i)
            buffer[n++] = mCore.shapes[i];
        return n;
    }
    // Detaching also destroys the shape, so the caller's reference is dead afterwards. A shape of
    // another actor is refused before anything changes, as Detach needs it in the list.
    void detachShape(PxShape& shape, bool wakeOnLostTouch) override
    {
        ShapeImpl& s = static_cast<ShapeImpl&>(shape);
        if (s.mOwner != &mCore)
        {
            KitError(eINVALID_PARAMETER, __LINE__, "PxRigidActor::detachShape: shape is not attached");
            return;
        }
        mCore.Detach(s);
        if (wakeOnLostTouch && mCore.dynamic && mCore.scene != nullptr)
            mCore.body->activate(true);
    }

    ActorCore mCore;

protected:
    // Called after each change of an actor flag; overridden where a flag has to reach Bullet.
    virtual void FlagsChanged() {}
};

class RigidStaticImpl : public RigidActorImpl<PxRigidStatic>
{
public:
    explicit RigidStaticImpl(const PxTransform& pose) : RigidActorImpl(false, pose) {}
    PxConcreteType getConcreteType() const override { return PxConcreteType::eRIGID_STATIC; }
};

class RigidDynamicImpl : public RigidActorImpl<PxRigidDynamic>
{
public:
    // The core made a body without mass. ApplyMass gives it the defaults of this class, mass 1 and
    // unit inertia, after which Bullet treats it as movable.
    explicit RigidDynamicImpl(const PxTransform& pose) : RigidActorImpl(true, pose)
    {
        mCore.body->setActivationState(ACTIVE_TAG);
        ApplyMass();
    }
    PxConcreteType getConcreteType() const override { return PxConcreteType::eRIGID_DYNAMIC; }

    void setMass(float mass) override
    {
        mMass = mass;
        ApplyMass();
    }
    float getMass() const override { return mMass; }
    void setMassSpaceInertiaTensor(const PxVec3& m) override
    {
        // The three moments are about the axes of the mass frame. Bullet takes a zero moment as
        // infinite, so the body then does not turn about that axis.
        mInertia = m;
        ApplyMass();
    }
    PxVec3 getMassSpaceInertiaTensor() const override { return mInertia; }
    // Moves the mass frame without moving the actor: the pose is read with the old offset and
    // written back with the new one. An actor at (0, 4, 0) given a mass centre of (0, 1, 0) keeps
    // its pose while its Bullet body goes to (0, 5, 0). The compound's children are placed
    // relative to the mass frame, so it is rebuilt.
    void setCMassLocalPose(const PxTransform& pose) override
    {
        const PxTransform global = mCore.GetGlobalPose();
        mCore.cmass = pose;
        mCore.SetGlobalPose(global);
        mCore.RebuildCompound();
    }
    PxTransform getCMassLocalPose() const override { return mCore.cmass; }
    void setLinearVelocity(const PxVec3& v, bool autowake) override
    {
        mCore.body->setLinearVelocity(ToBt(v));
        // Only a non-zero velocity wakes a sleeping body.
        if (autowake && mCore.scene != nullptr && !IsKinematic() && !(v.x == 0 && v.y == 0 && v.z == 0))
            mCore.body->activate(true);
    }
    PxVec3 getLinearVelocity() const override { return FromBt(mCore.body->getLinearVelocity()); }
    void setAngularVelocity(const PxVec3& v, bool autowake) override
    {
        mCore.body->setAngularVelocity(ToBt(v));
        // Only a non-zero velocity wakes a sleeping body.
        if (autowake && mCore.scene != nullptr && !IsKinematic() && !(v.x == 0 && v.y == 0 && v.z == 0))
            mCore.body->activate(true);
    }
    PxVec3 getAngularVelocity() const override { return FromBt(mCore.body->getAngularVelocity()); }
    // The damping values stay here and are applied by PrepareStep before a step; Bullet's own
    // damping is not used.
    void setLinearDamping(float d) override { mLinearDamping = d; }
    float getLinearDamping() const override { return mLinearDamping; }
    void setAngularDamping(float d) override { mAngularDamping = d; }
    float getAngularDamping() const override { return mAngularDamping; }
    void setMaxAngularVelocity(float v) override { mMaxAngular = v; }
    float getMaxAngularVelocity() const override { return mMaxAngular; }
    void setMaxDepenetrationVelocity(float v) override { mMaxDepenetration = v; }
    float getMaxDepenetrationVelocity() const override { return mMaxDepenetration; }
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) override
    {
        const bool wasKinematic = IsKinematic();
        mBodyFlags = value ? (mBodyFlags | flag) : (mBodyFlags & ~PxU32(flag));
        if (flag == PxRigidBodyFlag::eENABLE_CCD)
        {
            // Bullet sweeps a body once its travel in one step exceeds the first value, using a
            // sphere of the second value as its radius. A threshold of 0 switches the sweep off.
            mCore.body->setCcdMotionThreshold(value ? 0.01f : 0.0f);
            mCore.body->setCcdSweptSphereRadius(value ? 0.05f : 0.0f);
        }
        if (wasKinematic == IsKinematic())
            return;
        btRigidBody& b = *mCore.body;
        // A kinematic body is moved by targets alone, so leftover velocity is cleared. It is kept
        // from deactivating, because Bullet skips sleeping bodies when it derives the speed of
        // kinematic ones from their moves.
        if (IsKinematic())
        {
            b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            b.forceActivationState(DISABLE_DEACTIVATION);
        }
        else
        {
            b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            // Has to be the forcing call: Bullet's ordinary setter does not leave the
            // DISABLE_DEACTIVATION state. The idle time is reset so that the body does not fall
            // asleep at once, and a pending target is dropped so that FinishStep does not move a
            // body that is now free.
            b.forceActivationState(ACTIVE_TAG);
            b.setDeactivationTime(0);
            mHasTarget = false;
        }
        // Depends on the flags set above: the mass becomes 0 for a kinematic body and mMass
        // otherwise. It comes before Reinsert because Bullet looks at the body's static and
        // kinematic state when it is added to choose its collision group.
        ApplyMass();
        if (mCore.scene != nullptr)
        {
            mCore.Reinsert();
            mCore.scene->RecountKinds();
        }
    }
    PxRigidBodyFlags getRigidBodyFlags() const override { return mBodyFlags; }
    void setSolverIterationCounts(PxU32 position, PxU32 velocity) override
    {
        // Both counts are held between 1 and 255. The position count feeds the scene-wide
        // iteration count that simulate chooses.
        mPositionIterations = std::clamp<PxU32>(position, 1, 255);
        mVelocityIterations = std::clamp<PxU32>(velocity, 1, 255);
    }
    void getSolverIterationCounts(PxU32& position, PxU32& velocity) const override
    {
        position = mPositionIterations;
        velocity = mVelocityIterations;
    }
    // The threshold is kinetic energy per unit mass, e = v * v / 2, while Bullet compares speeds,
    // so v = sqrt(2e). The default of 0.005 gives sqrt(0.01) = 0.1, the value the core's
    // constructor sets. Negative thresholds count as 0. The same number serves for linear and
    // angular speed.
    void setSleepThreshold(float threshold) override
    {
        mSleepThreshold = threshold;
        // Mass-normalised kinetic energy to a speed.
        const float speed = std::sqrt(2.0f * std::max(threshold, 0.0f));
        mCore.body->setSleepingThresholds(speed, speed);
    }
    float getSleepThreshold() const override { return mSleepThreshold; }
    // An actor in no scene counts as sleeping. A kinematic one in a scene does not, since its body
    // is kept from deactivating.
    bool isSleeping() const override
    {
        return mCore.scene == nullptr || mCore.body->getActivationState() == ISLAND_SLEEPING;
    }
    void wakeUp() override
    {
        if (mCore.scene != nullptr && !IsKinematic())
            mCore.body->activate(true);
    }
    // The velocities are cleared so that the body does not carry on with its old speed when
    // something wakes it. Kinematic bodies stay as they are.
    void putToSleep() override
    {
        if (IsKinematic())
            return;
        mCore.body->setLinearVelocity(btVector3(0, 0, 0));
        mCore.body->setAngularVelocity(btVector3(0, 0, 0));
        mCore.body->setActivationState(ISLAND_SLEEPING);
    }
    // Stores the target and moves nothing yet. PrepareStep hands it to Bullet at the next simulate
    // and FinishStep clears it in fetchResults, so a target lasts for one step and the last one
    // set before the step wins.
    void setKinematicTarget(const PxTransform& target) override
    {
        if (!IsKinematic() || mCore.scene == nullptr)
        {
            KitError(eINVALID_OPERATION, __LINE__,
                     "PxRigidDynamic::setKinematicTarget: the body must be kinematic and in a scene");
            return;
        }
        mTarget = target;
        mHasTarget = true;
    }
    bool getKinematicTarget(PxTransform& target) const override
    {
        if (!mHasTarget)
            return false;
        target = mTarget;
        return true;
    }
    void addForce(const PxVec3& force, PxForceMode mode, bool autowake) override
    {
        // Recorded before the tests below, so getLastForce also shows a force that a kinematic
        // actor or one without a scene did not take.
        mLastForce = force;
        mLastForceMode = mode;
        if (IsKinematic() || mCore.scene == nullptr)
            return;
        btRigidBody& b = *mCore.body;
        // Forces are gathered and act over the whole next step, changing the velocity by F * dt /
        // m; an impulse changes it at once by J / m; a velocity change ignores mass. An
        // acceleration becomes a force by multiplying with the mass: 3 on a mass of 2 is a force
        // of 6, which moves the body as 3 asks.
        switch (mode)
        {
        case PxForceMode::eFORCE:
            b.applyCentralForce(ToBt(force));
            break;
        case PxForceMode::eIMPULSE:
            b.applyCentralImpulse(ToBt(force));
            break;
        case PxForceMode::eVELOCITY_CHANGE:
            b.setLinearVelocity(b.getLinearVelocity() + ToBt(force));
            break;
        case PxForceMode::eACCELERATION:
            b.applyCentralForce(ToBt(force) * mMass);
            break;
        }
        if (autowake)
            b.activate(true);
    }
    void addTorque(const PxVec3& torque, PxForceMode mode, bool autowake) override
    {
        // As with forces, the request is remembered even when the body cannot take it.
        mLastTorque = torque;
        mLastTorqueMode = mode;
        if (IsKinematic() || mCore.scene == nullptr)
            return;
        btRigidBody& b = *mCore.body;
        const btVector3 t = ToBt(torque);
        switch (mode)
        {
        case PxForceMode::eFORCE:
            b.applyTorque(t);
            break;
        case PxForceMode::eIMPULSE:
            b.applyTorqueImpulse(t);
            break;
        case PxForceMode::eVELOCITY_CHANGE:
            b.setAngularVelocity(b.getAngularVelocity() + t);
            break;
        case PxForceMode::eACCELERATION:
        {
            // World inertia times the angular acceleration.
            const btMatrix3x3& r = b.getWorldTransform().getBasis();
            // In Bullet, vector times matrix multiplies by the transpose, which for a rotation is
            // its inverse: the world vector goes into body axes. There the inertia is diagonal and
            // can be applied component by component, and r turns the result back into world axes.
            const btVector3 local = t * r;
            b.applyTorque(r * (local * ToBt(mInertia)));
            break;
        }
        }
        if (autowake)
            b.activate(true);
    }
    void getLastForce(PxVec3& force, PxForceMode& mode) const override
    {
        force = mLastForce;
        mode = mLastForceMode;
    }
    void getLastTorque(PxVec3& torque, PxForceMode& mode) const override
    {
        torque = mLastTorque;
        mode = mLastTorqueMode;
    }

    bool IsKinematic() const { return (mBodyFlags & PxRigidBodyFlag::eKINEMATIC) != 0; }
    bool GravityDisabled() const { return (mCore.actorFlags & PxActorFlag::eDISABLE_GRAVITY) != 0; }
    // Hands the stored mass to Bullet, or 0 for a kinematic body, which makes it immovable for the
    // solver. Values set while the actor is kinematic are kept and take effect when it becomes
    // dynamic again. The world inertia depends on the orientation and is refreshed afterwards.
    void ApplyMass()
    {
        if (IsKinematic())
            mCore.body->setMassProps(0, btVector3(0, 0, 0));
        else
            mCore.body->setMassProps(mMass, ToBt(mInertia));
        mCore.body->updateInertiaTensor();
    }
    // Main thread, before the step: targets and damping.
    void PrepareStep(float dt)
    {
        if (IsKinematic())
        {
            // Sets the world transform and leaves the interpolation transform behind. Bullet takes
            // the difference over the step as the body's velocity, so a kinematic body pushes and
            // carries what it touches instead of jumping into it.
            if (mHasTarget)
                mCore.body->setWorldTransform(ToBt(mTarget * mCore.cmass));
            return;
        }
        if (mCore.body->isActive())
        {
            btRigidBody& b = *mCore.body;
            // Damping in implicit form: with dt 0.02 and damping 0.5 the factor is 1 / 1.01, about
            // 0.99. For damping of 0 or more the factor stays between 0 and 1, so a large value or
            // a long step slows the body but cannot turn it round. Sleeping bodies are skipped.
            b.setLinearVelocity(b.getLinearVelocity() * (1.0f / (1.0f + dt * mLinearDamping)));
            b.setAngularVelocity(b.getAngularVelocity() * (1.0f / (1.0f + dt * mAngularDamping)));
        }
    }
    // Puts the actor exactly at its target and brings the interpolation transform level, so the
    // next step sees no motion unless a new target is set.
    void FinishStep()
    {
        if (mHasTarget)
        {
            mHasTarget = false;
            mCore.SetGlobalPose(mTarget);
        }
    }
    PxU32 PositionIterations() const { return mPositionIterations; }

protected:
    // Acts while the actor is in a scene, because the gravity comes from there; for an actor set
    // up beforehand AddBody applies the same flag.
    void FlagsChanged() override
    {
        if (mCore.scene != nullptr)
            mCore.body->setGravity(GravityDisabled() ? btVector3(0, 0, 0) : ToBt(mCore.scene->getGravity()));
    }

private:
    float mMass = 1;
    PxVec3 mInertia{1, 1, 1};
    float mLinearDamping = 0, mAngularDamping = 0.05f;
    float mMaxAngular = 7, mMaxDepenetration = 1e32f;
    PxRigidBodyFlags mBodyFlags = 0;
    PxU32 mPositionIterations = 4, mVelocityIterations = 1;
    float mSleepThreshold = 0.005f;
    PxTransform mTarget;
    bool mHasTarget = false;
    PxVec3 mLastForce, mLastTorque;
    PxForceMode mLastForceMode = PxForceMode::eFORCE, mLastTorqueMode = PxForceMode::eFORCE;
};

// The core is a member of two unrelated template instances with no common base to reach it
// through, so the concrete type picks the cast. The actor has to be one this code created.
ActorCore& CoreOf(PxActor& actor)
{
    if (actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC)
        return static_cast<RigidDynamicImpl&>(actor).mCore;
    return static_cast<RigidStaticImpl&>(actor).mCore;
}

// ---- scene ----
PxFilterObjectAttributes AttributesOf(const ShapeImpl& s)
{
    // Packs what a filter shader may want to know: 1 for a static actor, 2 for a kinematic one, 4
    // for a trigger shape. A plain dynamic actor's shape has 0, a trigger on a static actor 1 + 4
    // = 5.
    PxFilterObjectAttributes a = 0;
    if (!s.mOwner->dynamic)
        a |= 1;
    else if ((static_cast<RigidDynamicImpl&>(s.mOwner->self).getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        a |= 2;
    if ((s.mFlags & PxShapeFlag::eTRIGGER_SHAPE) != 0)
        a |= 4;
    return a;
}

// Every actor's shapes sit in a compound, so each pair of simulation
// shapes passes here.
bool ShapePairFilter(const btCollisionShape* a, const btCollisionShape* b)
{
    const ShapeImpl* sa = static_cast<const ShapeImpl*>(a->getUserPointer());
    const ShapeImpl* sb = static_cast<const ShapeImpl*>(b->getUserPointer());
    // An empty shape has no user pointer, and an actor outside a scene has no shader to ask; such
    // pairs are let through.
    if (sa == nullptr || sb == nullptr || sa->mOwner->scene == nullptr)
        return true;
    PxSimulationFilterShader shader = sa->mOwner->scene->mShader;
    if (shader == nullptr)
        return true;
    // Bullet needs just a yes or no here, so the notification flags the shader writes are dropped.
    // GenerateReports asks again after the step to get them. This runs inside the step, on its
    // thread, so the shader must be fit to be called from there.
    PxPairFlags pairFlags = 0;
    const PxFilterFlags f =
        shader(AttributesOf(*sa), sa->mSimFilter, AttributesOf(*sb), sb->mSimFilter, pairFlags, nullptr, 0);
    return (f & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
}

// Pairs of bodies without a compound meet only when the filter agrees; it
// runs for every overlapping pair each step, as the compounds' child
// callback does.
class FilteringDispatcher : public btCollisionDispatcher
{
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override
    {
        // Bullet's own test goes first, as it is cheap and turns away pairs in which neither body
        // is active.
        if (!btCollisionDispatcher::needsCollision(a, b))
            return false;
        const btCollisionShape* sa = a->getCollisionShape();
        const btCollisionShape* sb = b->getCollisionShape();
        // A compound has several shapes with filter data of their own, so the pair is let through
        // as a whole and its children are filtered one by one by the callbacks set in the scene's
        // constructor.
        if (sa->isCompound() || sb->isCompound())
            return true;
        return ShapePairFilter(sa, sb);
    }
};

// When two materials ask for different modes, the one with the higher enum value wins, so the
// result does not depend on the order of the bodies. For 0.2 and 0.6 the minimum gives 0.2, the
// product 0.12, the maximum 0.6 and the default average 0.4.
float CombineValue(float a, float b, int modeA, int modeB)
{
    switch (PxCombineMode(std::max(modeA, modeB)))
    {
    case PxCombineMode::eMIN:
        return std::min(a, b);
    case PxCombineMode::eMULTIPLY:
        return a * b;
    case PxCombineMode::eMAX:
        return std::max(a, b);
    default:
        return 0.5f * (a + b);
    }
}
// Replaces Bullet's own rule for combining friction. User index 2 holds the friction mode and user
// index 3 the restitution mode, both written by ActorCore::UpdateMaterial.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    return CombineValue(float(a->getFriction()), float(b->getFriction()), a->getUserIndex2(), b->getUserIndex2());
}
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return CombineValue(float(a->getRestitution()), float(b->getRestitution()), a->getUserIndex3(), b->getUserIndex3());
}

SceneImpl::SceneImpl(PxPhysics& physics, const PxSceneDesc& desc)
    : mShader(desc.filterShader), mPhysics(physics), mFlags(desc.flags), mGravity(desc.gravity),
      mBounceThreshold(desc.bounceThresholdVelocity), mDispatcher(desc.cpuDispatcher), mTaskManager(desc.cpuDispatcher),
      mCallback(desc.simulationEventCallback)
{
    // The world keeps pointers to these four parts without owning them, which is why the
    // destructor deletes the world first and then the parts.
    mConfig = new btDefaultCollisionConfiguration();
    mCollisionDispatcher = new FilteringDispatcher(mConfig);
    mBroadphase = new btDbvtBroadphase();
    mSolver = new btSequentialImpulseConstraintSolver();
    mWorld = new btDiscreteDynamicsWorld(mCollisionDispatcher, mBroadphase, mSolver, mConfig);
    mWorld->setGravity(ToBt(mGravity));
    mWorld->getSolverInfo().m_restitutionVelocityThreshold = mBounceThreshold;
    // These hooks are globals of Bullet and so shared by all scenes. That works because the
    // functions hold no state: they find the scene through the shapes, and the combine modes on
    // the bodies.
    gCompoundChildShapePairCallback = &ShapePairFilter;
    gCompoundCompoundChildShapePairCallback = &ShapePairFilter;
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;
}

// ---- scene queries ----
namespace
{
template <class Hit> float HitDistance(const Hit& hit)
{
    // Overlap hits have no distance and count as 0. In RunQuery an overlap's first block therefore
    // stays, since 0 < 0 fails for the later ones.
    if constexpr (std::is_base_of_v<PxLocationHit, Hit>)
        return hit.distance;
    else
        return 0.0f;
}

// Walks the scene-query shapes in actor order through the filter callback;
// `test` answers one shape within the current limit. Blocking hits shrink
// the limit; touching hits fill the touch buffer.
float BoundingRadius(const PxGeometryHolder& g)
{
    // The radius of a sphere round the shape's own origin, not round its middle, that holds the
    // whole shape. A box with half extents 1, 2, 2 gives sqrt(1 + 4 + 4) = 3, a capsule its radius
    // plus half height. Meshes are walked vertex by vertex with their scale applied. An invalid
    // holder gives 0.
    switch (g.getType())
    {
    case PxGeometryType::eSPHERE:
        return g.sphere().radius;
    case PxGeometryType::eCAPSULE:
        return g.capsule().radius + g.capsule().halfHeight;
    case PxGeometryType::eBOX:
        return g.box().halfExtents.magnitude();
    case PxGeometryType::eHEIGHTFIELD:
    {
        // The farthest corner of its box: no walk over the samples.
        PxVec3 lo, hi;
        g.heightField().getLocalBounds(lo, hi);
        // Takes the larger magnitude on each axis, which may mix corners: bounds from (-1, 0, 0)
        // to (4, 2, 3) give (4, 2, 3) and a radius of sqrt(29), about 5.4.
        const PxVec3 far(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y)),
                         std::max(std::fabs(lo.z), std::fabs(hi.z)));
        return far.magnitude();
    }
    case PxGeometryType::eCONVEXMESH:
    case PxGeometryType::eTRIANGLEMESH:
    {
        const bool convex = g.getType() == PxGeometryType::eCONVEXMESH;
        const PxMeshScale& scale = convex ? g.convexMesh().scale : g.triangleMesh().scale;
        const PxVec3* v = convex ? g.convexMesh().convexMesh->getVertices() : g.triangleMesh().triangleMesh->getVertices();
        const PxU32 n =
            convex ? g.convexMesh().convexMesh->getNbVertices() : g.triangleMesh().triangleMesh->getNbVertices();
        float r = 0;
        for (PxU32 i = 0; i < n; ++i)
            r = std::max(r, scale.transform(v[i]).magnitude());
        return r;
    }
    default:
        return 0;
    }
}

// Whether a segment from origin along unitDir over length passes within
// reach of centre.
bool SegmentReaches(const PxVec3& origin, const PxVec3& unitDir, float length, const PxVec3& centre, float reach)
{
    // Finds the point of the segment nearest the centre and compares squared distances. From the
    // origin along x over length 10, a centre at (12, 1, 0) projects to 12, is clamped to 10 and
    // lies (2, 1, 0) away: 5 against reach squared, so reach 2 misses and reach 3 hits. The small
    // slack keeps rounding from culling a shape that just touches. The direction must have unit
    // length; a length of 0 makes this a plain distance test.
    const PxVec3 m = centre - origin;
    const float t = std::clamp(m.dot(unitDir), 0.0f, length);
    const PxVec3 off = m - unitDir * t;
    return off.dot(off) <= reach * reach * 1.0001f + 1e-6f;
}

// The radius round the mass frame's origin that holds all of an actor's
// shapes.
float ActorReach(const ActorCore& core)
{
    // By the triangle inequality: a shape 2 away from the actor's origin with radius 1 reaches 3,
    // and a mass centre 0.5 off that origin makes it 3.5 as seen from the mass frame. The mass
    // frame is used because its position can be read from the body without composing poses.
    float actorReach = 0;
    for (ShapeImpl* s : core.shapes)
        actorReach = std::max(actorReach, s->mLocalPose.p.magnitude() + BoundingRadius(s->mGeometry));
    return actorReach + core.cmass.p.magnitude();
}

// `order`, when given, lists (ascending) the only actors the cast can reach;
// the rest would fail the whole-actor cull below.
template <class Hit, class Cull, class Test>
bool RunQuery(const std::vector<ActorCore*>& actors, const std::vector<uint32_t>* order, PxHitCallback<Hit>& cb,
              PxHitFlags hitFlags, const PxQueryFilterData& fd, PxQueryFilterCallback* filter, float maxDist,
              Cull&& cull, Test&& test)
{
    // Tests run from cheap to dear: actor type, sphere of the whole actor, query flag, sphere of
    // the shape, pre-filter, exact test, post-filter. `limit` starts at the full distance and
    // shrinks to the nearest block so far, so later shapes behind it are culled early.
    cb.hasBlock = false;
    cb.nbTouches = 0;
    float limit = maxDist;
    bool stopped = false;
    const size_t count = order != nullptr ? order->size() : actors.size();
    for (size_t a = 0; a < count && !stopped; ++a)
    {
        // `order` holds positions in `actors`, so it must come from a tree built for the present
        // list.
        ActorCore& core = *actors[order != nullptr ? (*order)[a] : a];
        if ((fd.flags & (core.dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)) == 0)
            continue;
        // Whole actors first, round the mass frame's origin, before the
        // dearer pose of each shape.
        const float actorReach = ActorReach(core);
        if (core.shapes.empty() || !cull(FromBt(core.body->getWorldTransform().getOrigin()), actorReach, limit))
            continue;
        const PxTransform actorPose = core.GetGlobalPose();
        for (ShapeImpl* s : core.shapes)
        {
            if ((s->mFlags & PxShapeFlag::eSCENE_QUERY_SHAPE) == 0)
                continue;
            // The bounding sphere stands in for the kit's broad phase: the
            // filter sees only shapes the query can reach.
            const PxTransform shapePose = actorPose * s->mLocalPose;
            if (!cull(shapePose.p, BoundingRadius(s->mGeometry), limit))
                continue;
            // Without a filter callback each hit blocks. The pre-filter may change this, and may
            // change the hit flags for this one shape, which is why they are copied.
            PxQueryHitType::Enum type = PxQueryHitType::eBLOCK;
            PxHitFlags flags = hitFlags;
            if ((fd.flags & PxQueryFlag::ePREFILTER) != 0 && filter != nullptr)
            {
                type = filter->preFilter(fd.data, s, &core.self, flags);
                if (type == PxQueryHitType::eNONE)
                    continue;
            }
            Hit hit;
            // The filter has run already, so a pre-filter callback sees shapes that the exact test
            // may still turn down.
            if (!test(s->mGeometry.any(), shapePose, limit, flags, hit))
                continue;
            hit.actor = &core.self;
            hit.shape = s;
            if ((fd.flags & PxQueryFlag::ePOSTFILTER) != 0 && filter != nullptr)
            {
                type = filter->postFilter(fd.data, hit);
                if (type == PxQueryHitType::eNONE)
                    continue;
            }
            if (type == PxQueryHitType::eBLOCK)
            {
                // Strictly nearer, so of two blocks at the same distance the first in actor order
                // stays. The limit shrinks only for hits that have a distance; an overlap keeps
                // its zero-length limit.
                if (!cb.hasBlock || HitDistance(hit) < HitDistance(cb.block))
                {
                    cb.block = hit;
                    cb.hasBlock = true;
                    if constexpr (std::is_base_of_v<PxLocationHit, Hit>)
                        limit = hit.distance;
                }
                // Any block will do for such a query, so both loops end at the first one, which
                // need not be the nearest.
                if ((fd.flags & PxQueryFlag::eANY_HIT) != 0)
                {
                    stopped = true;
                    break;
                }
                continue;
            }
            // A callback without a touch buffer is interested in blocks alone.
            if (cb.maxNbTouches == 0)
                continue;
            cb.touches[cb.nbTouches++] = hit;
            // A full buffer is handed over at once and then reused. Touches given out here have
            // been compared with the blocks found so far, not with a nearer one that may come
            // later. When the callback returns false, the whole query ends.
            if (cb.nbTouches == cb.maxNbTouches)
            {
                if (!cb.processTouches(cb.touches, cb.nbTouches))
                {
                    stopped = true;
                    break;
                }
                cb.nbTouches = 0;
            }
        }
    }
    if (!stopped && cb.nbTouches > 0)
    {
        // Touches found before the block may lie behind it. They are removed in place, keeping
        // their order and those at the same distance: with a block at 5, touches at 3, 7 and 5
        // become 3 and 5.
        if (cb.hasBlock)
        {
            PxU32 kept = 0;
            for (PxU32 i = 0; i < cb.nbTouches; ++i)
                if (HitDistance(cb.touches[i]) <= HitDistance(cb.block))
                    cb.touches[kept++] = cb.touches[i];
            cb.nbTouches = kept;
        }
        if (cb.nbTouches > 0)
            cb.processTouches(cb.touches, cb.nbTouches);
    }
    // Runs after a stopped query as well, so a callback can rely on it as the last call of a walk.
    cb.finalizeQuery();
    return cb.hasAnyHits();
}
} // namespace

bool SceneImpl::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance,
                        PxHitCallback<PxRaycastHit>& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                        PxQueryFilterCallback* filterCall, const void*) const
{
    // Written as a negated comparison so that a NaN distance is refused along with a negative one.
    // The result is cleared, because the caller may reuse a callback that still holds an earlier
    // hit.
    if (!origin.isFinite() || !unitDir.isFinite() || !(distance >= 0))
    {
        hitCall.hasBlock = false;
        hitCall.nbTouches = 0;
        return false;
    }
    const std::vector<uint32_t>* order = nullptr;
    // The return value is not needed: on false `order` stays null and RunQuery goes through all
    // actors.
    GatherQueryActors(origin, unitDir, distance, 0.0f, order);
    return RunQuery(
        mActors, order, hitCall, hitFlags, filterData, filterCall, distance,
        [&](const PxVec3& centre, float radius, float limit)
        { return SegmentReaches(origin, unitDir, limit, centre, radius); },
        [&](const PxGeometry& g, const PxTransform& pose, float limit, PxHitFlags, PxRaycastHit& hit)
        { return PxGeometryQuery::raycast(origin, unitDir, g, pose, limit, hit); });
}

bool SceneImpl::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
                      PxHitCallback<PxSweepHit>& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                      PxQueryFilterCallback* filterCall, const void*, float inflation) const
{
    if (!pose.isFinite() || !unitDir.isFinite() || !(distance >= 0) || !IsValidGeometry(geometry))
    {
        hitCall.hasBlock = false;
        hitCall.nbTouches = 0;
        return false;
    }
    // A moving shape is treated as a ray with thick targets: its own radius plus the inflation is
    // added to that of whatever it may hit. The same sum goes to the tree, so tree and culling
    // agree on what can be reached.
    const float sweptRadius = BoundingRadius(PxGeometryHolder(geometry)) + inflation;
    const std::vector<uint32_t>* order = nullptr;
    GatherQueryActors(pose.p, unitDir, distance, sweptRadius, order);
    return RunQuery(
        mActors, order, hitCall, hitFlags, filterData, filterCall, distance,
        [&](const PxVec3& centre, float radius, float limit)
        { return SegmentReaches(pose.p, unitDir, limit, centre, radius + sweptRadius); },
        [&](const PxGeometry& g, const PxTransform& shapePose, float limit, PxHitFlags flags, PxSweepHit& hit)
        { return PxGeometryQuery::sweep(unitDir, limit, geometry, pose, g, shapePose, hit, flags, inflation); });
}

bool SceneImpl::overlap(const PxGeometry& geometry, const PxTransform& pose, PxHitCallback<PxOverlapHit>& hitCall,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    if (!pose.isFinite() || !IsValidGeometry(geometry))
    {
        hitCall.hasBlock = false;
        hitCall.nbTouches = 0;
        return false;
    }
    const float ownRadius = BoundingRadius(PxGeometryHolder(geometry));
    const std::vector<uint32_t>* order = nullptr;
    // A segment of length 0 turns the ray tests into distance tests between two spheres; the
    // direction plays no part then and any unit vector would do.
    GatherQueryActors(pose.p, PxVec3(1, 0, 0), 0.0f, ownRadius, order);
    return RunQuery(
        mActors, order, hitCall, 0, filterData, filterCall, 0.0f,
        [&](const PxVec3& centre, float radius, float)
        { return SegmentReaches(pose.p, PxVec3(1, 0, 0), 0.0f, centre, radius + ownRadius); },
        [&](const PxGeometry& g, const PxTransform& shapePose, float, PxHitFlags, PxOverlapHit&)
        { return PxGeometryQuery::overlap(geometry, pose, g, shapePose); });
}

void SceneImpl::RebuildQueryTree() const
{
    // Kept per thread and cleared, so that a rebuild reuses the memory of the last one.
    thread_local std::vector<PxQueryPruner::Sphere> spheres;
    spheres.clear();
    mUnprunedActors.clear();
    for (uint32_t i = 0; i < uint32_t(mActors.size()); ++i)
    {
        const ActorCore& core = *mActors[i];
        // Skipped here because RunQuery passes over an actor without shapes anyway. Creating a
        // shape on it later marks the tree as changed.
        if (core.shapes.empty())
            continue; // never reported
        const PxVec3 centre = FromBt(core.body->getWorldTransform().getOrigin());
        const float reach = ActorReach(core);
        // Dynamic actors move in each step and would make the tree stale at once. A static one
        // with a non-finite bound cannot be placed in it. Both are tested one by one in each
        // query.
        if (core.dynamic || !centre.isFinite() || !std::isfinite(reach))
            mUnprunedActors.push_back(i);
        else
            spheres.push_back(PxQueryPruner::Sphere{i, {centre.x, centre.y, centre.z}, reach});
    }
    mStaticPruner.Build(spheres);
}

// False (and no order: every actor in turn) when the tree is out of date.
bool SceneImpl::GatherQueryActors(const PxVec3& origin, const PxVec3& unitDir, float length, float extra,
                                  const std::vector<uint32_t>*& order) const
{
    order = nullptr;
    // The tree needs a finite, non-negative thickness. Anything else falls back to testing all
    // actors.
    if (!std::isfinite(extra) || extra < 0)
        return false;
    if (mQueryTreeDirty.load(std::memory_order_acquire))
    {
        // The first query after a change sees the count at 0, returns false and walks all actors;
        // the second sees 1 and rebuilds. In a run of change, query, change, query the tree is
        // thus never rebuilt.
        if (mDirtyQueries.fetch_add(1, std::memory_order_relaxed) < 1)
            return false;
        std::lock_guard<std::mutex> lock(mQueryTreeLock);
        // Tested again under the lock, because another thread may have finished the rebuild while
        // this one waited. The release store publishes the new tree to queries that read the flag
        // with acquire.
        if (mQueryTreeDirty.load(std::memory_order_acquire))
        {
            RebuildQueryTree();
            mQueryTreeDirty.store(false, std::memory_order_release);
        }
    }
    // Per-thread scratch: no allocation once warm, and queries from jobs do
    // not share it.
    thread_local std::vector<uint32_t> pruned;
    // `order` points into one of these two vectors, so it is good until the next query on the same
    // thread.
    thread_local std::vector<uint32_t> merged;
    pruned.clear();
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {unitDir.x, unitDir.y, unitDir.z};
    mStaticPruner.Query(o, d, length, extra, pruned);
    // The walk has to go in actor order and the merge below needs ascending input. An actor is
    // either in the tree or in the unpruned list, so the merged list holds none twice.
    std::sort(pruned.begin(), pruned.end());
    if (mUnprunedActors.empty())
    {
        order = &pruned;
        return true;
    }
    merged.resize(pruned.size() + mUnprunedActors.size());
    std::merge(pruned.begin(), pruned.end(), mUnprunedActors.begin(), mUnprunedActors.end(), merged.begin());
    order = &merged;
    return true;
}

SceneImpl::~SceneImpl()
{
    // A step may still be running on another thread and using the world, so it is waited for
    // first. That call can still hand its reports to the event callback.
    fetchResults(true, nullptr);
    // The actors are taken out, not deleted: they belong to the physics object and can join
    // another scene. Going from the back keeps the erase in removeActor from shifting the others.
    while (!mActors.empty())
        removeActor(mActors.back()->self, false);
    delete mWorld;
    delete mSolver;
    delete mBroadphase;
    delete mCollisionDispatcher;
    delete mConfig;
}

void SceneImpl::AddBody(ActorCore& core)
{
    btRigidBody* body = core.body;
    // Group 1 with mask 0 matches no other body, so Bullet moves this one but makes no pairs for
    // it. Without this the empty shape would take part in the broad phase. The choice is made
    // again on each Reinsert.
    if (!core.HasSimulationShapes())
        mWorld->addRigidBody(body, 1, 0); // integrated, never paired
    else
        mWorld->addRigidBody(body);
    if (core.dynamic)
    {
        // Set after the body is added, from the scene's own value, because the body ignores the
        // world's gravity. An actor with gravity disabled gets zero.
        const bool off = static_cast<RigidDynamicImpl&>(core.self).GravityDisabled();
        body->setGravity(off ? btVector3(0, 0, 0) : ToBt(mGravity));
    }
}

void SceneImpl::addActor(PxActor& actor)
{
    ActorCore& core = CoreOf(actor);
    // The test covers this scene as well as others: an actor is in one scene at a time and has to
    // be removed before it can move.
    if (core.scene != nullptr)
    {
        KitError(eINVALID_OPERATION, __LINE__, "PxScene::addActor: the actor is already in a scene");
        return;
    }
    // The scene has to be set before the body goes in, because the pair filter reads the shader
    // through it.
    core.scene = this;
    mActors.push_back(&core);
    QueryTreeChanged();
    AddBody(core);
    if (core.dynamic)
        core.body->activate(true);
    RecountKinds();
}

// Takes the actor out of the world but keeps it alive, with its shapes and joints. An actor of
// another scene or of none is ignored. The pair tables still hold its shapes; the next report
// finds their serials missing from mLive and acts on that.
void SceneImpl::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    ActorCore& core = CoreOf(actor);
    if (core.scene != this)
        return;
    if (wakeOnLostTouch)
    {
        // Bodies resting on this one fall again.
        btBroadphasePairArray& pairs = mWorld->getBroadphase()->getOverlappingPairCache()->getOverlappingPairArray();
        // Has to happen while the body is still in the world, because its removal also clears its
        // pairs from this cache. The pairs are overlaps of bounds, so a body close by can be woken
        // without having touched this one.
        for (int i = 0; i < pairs.size(); ++i)
        {
            btCollisionObject* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            btCollisionObject* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            if (a == core.body && !b->isStaticOrKinematicObject())
                b->activate(true);
            if (b == core.body && !a->isStaticOrKinematicObject())
                a->activate(true);
        }
    }
    RemoveBody(core);
    core.scene = nullptr;
    mActors.erase(std::find(mActors.begin(), mActors.end(), &core));
    QueryTreeChanged();
    RecountKinds();
}

// Counts from scratch on each change of the actor list or of a kinematic flag. Two static and
// three dynamic actors, one of them kinematic, give 2, 3 and 1: a kinematic one is counted as
// dynamic too. The active count comes from the last step and is carried over, as only fetchResults
// can renew it.
void SceneImpl::RecountKinds()
{
    PxSimulationStatistics s;
    for (ActorCore* a : mActors)
    {
        if (!a->dynamic)
            ++s.nbStaticBodies;
        else
        {
            ++s.nbDynamicBodies;
            if (static_cast<RigidDynamicImpl&>(a->self).IsKinematic())
                ++s.nbKinematicBodies;
        }
    }
    s.nbActiveDynamicBodies = mStats.nbActiveDynamicBodies;
    mStats = s;
}

PxU32 SceneImpl::getNbActors(PxActorTypeFlags types) const
{
    PxU32 n = 0;
    if ((types & PxActorTypeFlag::eRIGID_STATIC) != 0)
        n += mStats.nbStaticBodies;
    if ((types & PxActorTypeFlag::eRIGID_DYNAMIC) != 0)
        n += mStats.nbDynamicBodies;
    return n;
}

PxU32 SceneImpl::getActors(PxActorTypeFlags types, PxActor** buffer, PxU32 size, PxU32 start) const
{
    PxU32 seen = 0, n = 0;
    for (ActorCore* a : mActors)
    {
        const PxActorTypeFlags kind = a->dynamic ? PxActorTypeFlag::eRIGID_DYNAMIC : PxActorTypeFlag::eRIGID_STATIC;
        if ((types & kind) == 0)
            continue;
        // `start` counts actors of the wanted kinds, not places in the list, so a caller can page
        // through one kind.
        if (seen++ < start)
            continue;
        if (n == size)
            break;
        buffer[n++] = &a->self;
    }
    return n;
}

void SceneImpl::setGravity(const PxVec3& g)
{
    mGravity = g;
    mWorld->setGravity(ToBt(g));
    // Bodies do not follow the world's gravity, so the new value is given to each dynamic one that
    // has not switched gravity off. Sleeping bodies are not woken.
    for (ActorCore* a : mActors)
        if (a->dynamic && !static_cast<RigidDynamicImpl&>(a->self).GravityDisabled())
            a->body->setGravity(ToBt(g));
}

// Runs on the thread that executes the step task. A substep limit of 0 selects Bullet's variable
// mode, which does one step of the given length and leaves no remainder to interpolate.
void SceneImpl::RunStep()
{
    // A single step of exactly the elapsed time.
    mWorld->stepSimulation(mStepTime, 0);
}

void SceneImpl::simulate(float elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (mStepRunning)
    {
        KitError(eINVALID_OPERATION, __LINE__, "PxScene::simulate: the previous step has not been fetched");
        return;
    }
    PxU32 iterations = 1;
    for (ActorCore* a : mActors)
        if (a->dynamic)
        {
            RigidDynamicImpl& d = static_cast<RigidDynamicImpl&>(a->self);
            // Saved before PrepareStep applies damping, so contact reports carry the velocity the
            // actor had when simulate was called.
            a->preStepVelocity = FromBt(a->body->getLinearVelocity());
            d.PrepareStep(elapsedTime);
            iterations = std::max(iterations, d.PositionIterations());
        }
    // Bullet has one iteration count for the whole world, so the most demanding dynamic actor sets
    // it for all, and it is not below 4. Counts of 4 and 8 give 8; a scene where all ask for 1
    // gets 4.
    mWorld->getSolverInfo().m_numIterations = int(std::max<PxU32>(iterations, 4));
    // After the loop over the actors, because distance joints read the body velocities, which are
    // damped by then.
    PrepareJoints(*this, elapsedTime);
    mStepTime = elapsedTime;
    mStepRunning = true;
    // Relaxed order is enough, since the task has not been handed over yet. All state the step
    // reads has to be written before the reference is removed below; from then on another thread
    // may be in RunStep, or without a dispatcher the step may already be done.
    mStepDone.store(false, std::memory_order_relaxed);
    mStepTask.setContinuation(mTaskManager, completionTask);
    mStepTask.removeReference();
}

// Returns true at once when no step is running, false when one is unfinished and block is not set.
// Otherwise it completes the step on the calling thread, callbacks included. A caller that polls
// has to go on until it gets true, as simulate refuses to start before that.
bool SceneImpl::fetchResults(bool block, PxU32* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    if (!mStepRunning)
        return true;
    // The acquire load pairs with the release store in StepTask::release: once the flag is seen,
    // all that the step wrote to the bodies is visible here.
    while (!mStepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    mStepRunning = false;
    ++mSteps;
    PxU32 active = 0;
    for (ActorCore* a : mActors)
        if (a->dynamic)
        {
            RigidDynamicImpl& d = static_cast<RigidDynamicImpl&>(a->self);
            d.FinishStep();
            // Kinematic actors are counted as active too, because they do not sleep.
            if (!d.isSleeping())
                ++active;
        }
    mStats.nbActiveDynamicBodies = active;
    std::vector<PxConstraintInfo> broken;
    // Joints are finished before the reports, so their flags and forces are up to date when a
    // callback looks at them. Breaks are announced last, after contacts and triggers.
    FinishJoints(*this, broken);
    GenerateReports();
    if (!broken.empty() && mCallback != nullptr)
        mCallback->onConstraintBreak(broken.data(), PxU32(broken.size()));
    return true;
}

namespace
{
bool IsMovingDynamic(const ActorCore& core)
{
    return core.dynamic && !static_cast<const RigidDynamicImpl&>(core.self).IsKinematic();
}

// The shape behind a contact's child index.
ShapeImpl* ShapeOfChild(const ActorCore& core, int index)
{
    // With a compound, the index counts the simulation shapes in list order, as RebuildCompound
    // added them. Without one the body carries its single shape directly and the index is ignored.
    // Null means that no shape fits, and the caller skips the point.
    ShapeImpl* single = nullptr;
    int n = 0;
    for (ShapeImpl* s : core.shapes)
        if ((s->mFlags & PxShapeFlag::eSIMULATION_SHAPE) != 0)
        {
            if (core.compound != nullptr && n == index)
                return s;
            single = s;
            ++n;
        }
    return core.compound == nullptr && n == 1 ? single : nullptr;
}

bool BoundsOverlap(const PxBounds3& a, const PxBounds3& b)
{
    // The comparisons include equality, so boxes that merely touch overlap and go on to the exact
    // test.
    return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y &&
           b.minimum.y <= a.maximum.y && a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
}
} // namespace

// Works in four phases: gather and sort the contact points of listened pairs, report found and
// persisting contacts, report lost ones by comparing with last step's table, then do the same for
// triggers by testing geometry directly. The callbacks run from here, on the thread that called
// fetchResults.
void SceneImpl::GenerateReports()
{
    mLive.clear();
    for (ActorCore* a : mActors)
        for (ShapeImpl* s : a->shapes)
            mLive.push_back(s->mSerial);
    std::sort(mLive.begin(), mLive.end());
    // Asks the filter shader about a pair and hands back its flags; false means the pair was
    // killed or suppressed. Without a shader a pair is accepted but with flags 0, so nothing is
    // reported for it.
    auto pairFlagsOf = [this](const ShapeImpl& a, const ShapeImpl& b, PxU32& pairFlags)
    {
        pairFlags = 0;
        if (mShader == nullptr)
            return true;
        const PxFilterFlags f =
            mShader(AttributesOf(a), a.mSimFilter, AttributesOf(b), b.mSimFilter, pairFlags, nullptr, 0);
        return (f & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
    };
    auto byKey = [](const KeyedPair& x, const KeyedPair& y) { return x.key < y.key; };

    // Contacts from Bullet's manifolds, per shape pair, in serial order.
    mPointRecords.clear();
    btDispatcher* dispatcher = mWorld->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
    {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        PxRigidActor* a0 = static_cast<PxRigidActor*>(m->getBody0()->getUserPointer());
        PxRigidActor* a1 = static_cast<PxRigidActor*>(m->getBody1()->getUserPointer());
        if (a0 == nullptr || a1 == nullptr)
            continue;
        const ActorCore& c0 = CoreOf(*a0);
        const ActorCore& c1 = CoreOf(*a1);
        // Pairs nobody listens to cost no bookkeeping: their flags ask for
        // no notification, so they are neither recorded nor tracked.
        const ShapeImpl* askedA = nullptr;
        const ShapeImpl* askedB = nullptr;
        bool listened = false;
        for (int p = 0; p < m->getNumContacts(); ++p)
        {
            const btManifoldPoint& pt = m->getContactPoint(p);
            ShapeImpl* s0 = ShapeOfChild(c0, pt.m_index0);
            ShapeImpl* s1 = ShapeOfChild(c1, pt.m_index1);
            if (s0 == nullptr || s1 == nullptr)
                continue;
            // The points of one manifold mostly share their shapes, so the answer for the last
            // pair is kept and the shader is asked again only when a shape changes.
            if (s0 != askedA || s1 != askedB)
            {
                askedA = s0;
                askedB = s1;
                PxU32 flags = 0;
                listened = pairFlagsOf(*s0, *s1, flags) &&
                           (flags & (PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS |
                                     PxPairFlag::eNOTIFY_TOUCH_LOST)) != 0;
            }
            if (!listened)
                continue;
            // Bullet keeps points whose surfaces have moved a little apart. A positive distance is
            // a gap, and beyond the larger contact offset the pair does not count as touching.
            if (float(pt.getDistance()) > std::max(s0->mContactOffset, s1->mContactOffset))
                continue;
            PxContactPairPoint point;
            point.position = FromBt(pt.getPositionWorldOnB());
            point.separation = float(pt.getDistance());
            point.normal = FromBt(pt.m_normalWorldOnB);
            point.impulse = point.normal * float(pt.getAppliedImpulse());
            PxRigidActor* actors[2] = {a0, a1};
            // The report is brought into serial order. The normal then points the other way, and
            // the impulse with it. Bullet gave the point on the surface of its body B; adding
            // normal times distance moves it to the surface of body A, which has become the second
            // body. With normal (0, 1, 0) and separation -0.01 the point moves down by 0.01.
            if (s0->mSerial > s1->mSerial)
            {
                std::swap(s0, s1);
                std::swap(actors[0], actors[1]);
                point.normal = -point.normal;
                point.impulse = -point.impulse;
                point.position = point.position + FromBt(pt.m_normalWorldOnB) * point.separation;
            }
            PointRecord r;
            r.key = PairKey(s0->mSerial, s1->mSerial);
            r.order = uint32_t(mPointRecords.size());
            r.state.shapes[0] = s0;
            r.state.shapes[1] = s1;
            r.state.actors[0] = actors[0];
            r.state.actors[1] = actors[1];
            r.point = point;
            r.impulse = pt.getAppliedImpulse() != 0;
            mPointRecords.push_back(r);
        }
    }
    // By pair, each pair's points in the order they were found (std::sort
    // with the order as tie-break: a stable sort would take a buffer).
    std::sort(mPointRecords.begin(), mPointRecords.end(), [](const PointRecord& x, const PointRecord& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    mPoints.clear();
    mTouchRuns.clear();
    for (const PointRecord& r : mPointRecords)
    {
        // The records are sorted, so the points of a pair are neighbours and a change of key
        // starts a new run. Its first index is where the next point will land in mPoints.
        if (mTouchRuns.empty() || mTouchRuns.back().key != r.key)
        {
            TouchRun run;
            run.key = r.key;
            run.state = r.state;
            run.first = uint32_t(mPoints.size());
            mTouchRuns.push_back(run);
        }
        TouchRun& run = mTouchRuns.back();
        // The last point's actors stand for the pair, as the map kept them.
        run.state.shapes[0] = r.state.shapes[0];
        run.state.shapes[1] = r.state.shapes[1];
        run.state.actors[0] = r.state.actors[0];
        run.state.actors[1] = r.state.actors[1];
        run.impulses = run.impulses || r.impulse;
        ++run.count;
        mPoints.push_back(r.point);
    }

    mNextPairs.clear();
    for (TouchRun& t : mTouchRuns)
    {
        PxU32 flags = 0;
        // Asked again rather than remembered from the gathering, to have the flags at hand for the
        // report and for the step in which the touch ends.
        if (!pairFlagsOf(*t.state.shapes[0], *t.state.shapes[1], flags))
            continue;
        t.state.pairFlags = flags;
        // The runs are in key order, so the new table comes out sorted, as Holds requires. The
        // pair is recorded even when no event follows, so that it counts as known in the next
        // step.
        mNextPairs.push_back(KeyedPair{t.key, t.state});
        const bool known = Holds(mContactPairs, t.key);
        const PxU32 events = flags & (known ? PxPairFlag::eNOTIFY_TOUCH_PERSISTS : PxPairFlag::eNOTIFY_TOUCH_FOUND);
        if (events == 0 || mCallback == nullptr)
            continue;
        PxContactPairHeader header;
        PxContactPair pair;
        for (int side = 0; side < 2; ++side)
        {
            const ActorCore& core = CoreOf(*t.state.actors[side]);
            header.actors[side] = t.state.actors[side];
            // Static actors have no velocity to report, so theirs is zero.
            header.preSolverVelocity[side] = core.dynamic ? core.preStepVelocity : PxVec3();
            pair.shapes[side] = t.state.shapes[side];
        }
        pair.events = events;
        if ((flags & PxPairFlag::eNOTIFY_CONTACT_POINTS) != 0)
        {
            pair.contactCount = t.count;
            // Points into storage that the next report overwrites, so a callback that wants to
            // keep the points must copy them.
            pair.points = mPoints.data() + t.first;
            if (t.impulses)
                pair.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
        }
        mCallback->onContact(header, &pair, 1);
    }
    for (const KeyedPair& e : mContactPairs)
    {
        // The shape and actor pointers of an old entry may belong to freed objects. Nothing here
        // follows them until both serials have been found among the live shapes.
        const PairKey& key = e.key;
        const PairState& old = e.state;
        if (Holds(mNextPairs, key) || (old.pairFlags & PxPairFlag::eNOTIFY_TOUCH_LOST) == 0 ||
            mCallback == nullptr)
            continue;
        // A removed shape's pair goes without a report, as the engine
        // records none for it.
        if (!IsLive(key.first) || !IsLive(key.second))
            continue;
        PxContactPairHeader header;
        PxContactPair pair;
        for (int side = 0; side < 2; ++side)
        {
            const ActorCore& core = CoreOf(*old.actors[side]);
            header.actors[side] = old.actors[side];
            header.preSolverVelocity[side] = core.dynamic ? core.preStepVelocity : PxVec3();
            pair.shapes[side] = old.shapes[side];
        }
        pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
        mCallback->onContact(header, &pair, 1);
    }
    // The swap keeps both buffers with their capacity; the old table becomes the scratch for the
    // next use.
    mContactPairs.swap(mNextPairs);

    // Trigger shapes against the simulation shapes of other actors.
    mNextPairs.clear();
    for (ActorCore* ta : mActors)
        for (ShapeImpl* t : ta->shapes)
        {
            if ((t->mFlags & PxShapeFlag::eTRIGGER_SHAPE) == 0)
                continue;
            // Triggers are not in the Bullet world as such, so each one is tested by geometry at
            // the poses after the step.
            const PxTransform tPose = ta->GetGlobalPose() * t->mLocalPose;
            const PxBounds3 tBounds = PxGeometryQuery::getWorldBounds(t->mGeometry.any(), tPose, 1.0f);
            for (ActorCore* oa : mActors)
            {
                // A trigger does not react to its own actor, and one of the two actors has to be
                // dynamic and not kinematic; static and kinematic actors among themselves give no
                // trigger events.
                if (oa == ta || !(IsMovingDynamic(*ta) || IsMovingDynamic(*oa)))
                    continue;
                for (ShapeImpl* o : oa->shapes)
                {
                    // Two triggers do not see each other, and shapes meant for queries alone are
                    // passed over.
                    if ((o->mFlags & PxShapeFlag::eSIMULATION_SHAPE) == 0 ||
                        (o->mFlags & PxShapeFlag::eTRIGGER_SHAPE) != 0)
                        continue;
                    PxU32 flags = 0;
                    if (!pairFlagsOf(*t, *o, flags))
                        continue;
                    const PxTransform oPose = oa->GetGlobalPose() * o->mLocalPose;
                    // The bounds are a cheap first test that spares most pairs the exact overlap.
                    if (!BoundsOverlap(tBounds, PxGeometryQuery::getWorldBounds(o->mGeometry.any(), oPose, 1.0f)) ||
                        !PxGeometryQuery::overlap(t->mGeometry.any(), tPose, o->mGeometry.any(), oPose))
                        continue;
                    PairState st;
                    st.shapes[0] = t;
                    st.shapes[1] = o;
                    st.actors[0] = &ta->self;
                    st.actors[1] = &oa->self;
                    // Kept sorted, one entry a key, the first found kept (as
                    // the map's emplace did); no sort buffer per step.
                    const KeyedPair entry{PairKey(t->mSerial, o->mSerial), st};
                    auto at = std::lower_bound(mNextPairs.begin(), mNextPairs.end(), entry, byKey);
                    if (at == mNextPairs.end() || at->key != entry.key)
                        mNextPairs.insert(at, entry);
                }
            }
        }
    mTriggerReports.clear();
    for (const KeyedPair& e : mNextPairs)
        if (!Holds(mTriggerPairs, e.key))
        {
            PxTriggerPair pair;
            pair.triggerShape = e.state.shapes[0];
            pair.triggerActor = e.state.actors[0];
            pair.otherShape = e.state.shapes[1];
            pair.otherActor = e.state.actors[1];
            pair.status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
            mTriggerReports.push_back(pair);
        }
    // The end of a trigger touch is reported without regard to notify flags, also when one of the
    // shapes is gone. In that case a flag says which side was removed and the actors are left
    // unset. The shape pointer then only identifies the shape and must not be followed.
    for (const KeyedPair& e : mTriggerPairs)
        if (!Holds(mNextPairs, e.key))
        {
            PxTriggerPair pair;
            pair.triggerShape = e.state.shapes[0];
            pair.otherShape = e.state.shapes[1];
            pair.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
            if (!IsLive(e.key.first))
                pair.flags |= PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER;
            if (!IsLive(e.key.second))
                pair.flags |= PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
            if (pair.flags == 0)
            {
                pair.triggerActor = e.state.actors[0];
                pair.otherActor = e.state.actors[1];
            }
            mTriggerReports.push_back(pair);
        }
    mTriggerPairs.swap(mNextPairs);
    // All trigger changes of the step go out in one call, new touches first, while contacts are
    // reported pair by pair.
    if (!mTriggerReports.empty() && mCallback != nullptr)
        mCallback->onTrigger(mTriggerReports.data(), PxU32(mTriggerReports.size()));
}

} // namespace

// ---- physics object ----
class PxPhysicsImpl : public PxPhysics
{
public:
    PxPhysicsImpl(PxFoundation& foundation, const PxTolerancesScale& scale) : mFoundation(foundation), mScale(scale) {}
    // The loop ends because release calls ForgetActor, which erases the actor from this set
    // through g_PhysicsObject. The materials go after the actors, whose shapes point to them;
    // empty slots are null, which delete accepts.
    ~PxPhysicsImpl() override
    {
        while (!mActors.empty())
            (*mActors.begin())->release();
        for (PxMaterial* m : mMaterials)
            delete m;
    }
    void release() override
    {
        // The global is cleared after the deletion, not before: the destructor's loop needs it to
        // take the released actors out of the set.
        delete this;
        g_PhysicsObject = nullptr;
    }
    PxFoundation& getFoundation() override { return mFoundation; }
    const PxTolerancesScale& getTolerancesScale() const override { return mScale; }
    // The scene belongs to the caller and is only counted here; its release brings the count down
    // again.
    PxScene* createScene(const PxSceneDesc& desc) override
    {
        ++mScenes;
        return new SceneImpl(*this, desc);
    }
    PxU32 getNbScenes() const override { return mScenes; }
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override
    {
        // A pose with NaN or infinity would spread through bounds and contacts, so it is refused
        // before a body exists.
        if (!pose.isFinite())
        {
            KitError(eINVALID_PARAMETER, __LINE__, "PxPhysics::createRigidStatic: invalid pose");
            return nullptr;
        }
        if (CreationFails(g_ActorsBeforeFailure))
        {
            KitError(eOUT_OF_MEMORY, __LINE__, "PxPhysics::createRigidStatic: out of memory");
            return nullptr;
        }
        PxRigidStatic* a = new RigidStaticImpl(pose);
        mActors.insert(a);
        return a;
    }
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override
    {
        if (!pose.isFinite())
        {
            KitError(eINVALID_PARAMETER, __LINE__, "PxPhysics::createRigidDynamic: invalid pose");
            return nullptr;
        }
        PxRigidDynamic* a = new RigidDynamicImpl(pose);
        mActors.insert(a);
        return a;
    }
    // Gives the material the index of its slot, which stays the same for its lifetime. A freed
    // slot is used again before the table grows, the latest one first: with 0, 1 and 2 in use,
    // releasing 1 makes the next material number 1. The limit applies to the materials alive, not
    // to those ever made.
    PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution) override
    {
        if (mLive >= kMaxMaterialCount)
        {
            KitError(eOUT_OF_MEMORY, __LINE__, "PxPhysics::createMaterial: the material limit is reached");
            return nullptr;
        }
        PxMaterial* m = new PxMaterial();
        m->mOwner = this;
        m->mStaticFriction = staticFriction;
        m->mDynamicFriction = dynamicFriction;
        m->mRestitution = restitution;
        if (!mFreeSlots.empty())
        {
            m->mIndex = mFreeSlots.back();
            mFreeSlots.pop_back();
            mMaterials[m->mIndex] = m;
        }
        else
        {
            m->mIndex = PxU32(mMaterials.size());
            mMaterials.push_back(m);
        }
        ++mLive;
        return m;
    }
    PxU32 getNbMaterials() const override { return mLive; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const override
    {
        PxU32 seen = 0, n = 0;
        for (PxMaterial* m : mMaterials)
        {
            // Skips freed slots, so `start` counts living materials and not indices.
            if (m == nullptr || seen++ < start)
                continue;
            if (n == size)
                break;
            buffer[n++] = m;
        }
        return n;
    }
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override { return detail::ReadTriangleMesh(stream); }
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override { return detail::ReadConvexMesh(stream); }
    PxU32 getNbTriangleMeshes() const override { return detail::LiveTriangleMeshes(); }
    PxU32 getNbConvexMeshes() const override { return detail::LiveConvexMeshes(); }
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc) override
    {
        if (!desc.isValid())
        {
            KitError(eINVALID_PARAMETER, __LINE__, "PxPhysics::createHeightField: invalid height field description");
            return nullptr;
        }
        if (CreationFails(g_HeightFieldsBeforeFailure))
        {
            KitError(eOUT_OF_MEMORY, __LINE__, "PxPhysics::createHeightField: out of memory");
            return nullptr;
        }
        return detail::MakeHeightField(desc);
    }
    PxU32 getNbHeightFields() const override { return detail::LiveHeightFields(); }
    // The slot is emptied, not erased, because erasing would shift the index of each material
    // behind it. No shape may use the material after this.
    void ReleaseMaterial(PxMaterial* m)
    {
        mMaterials[m->mIndex] = nullptr;
        mFreeSlots.push_back(m->mIndex);
        --mLive;
        delete m;
    }
    void SceneReleased() { --mScenes; }
    void Forget(PxActor* a) { mActors.erase(a); }

private:
    PxFoundation& mFoundation;
    PxTolerancesScale mScale;
    std::vector<PxMaterial*> mMaterials;
    std::vector<PxU32> mFreeSlots;
    // Actors created here and not yet released. A set, so that releasing one finds it by its
    // address.
    std::set<PxActor*> mActors;
    PxU32 mLive = 0;
    PxU32 mScenes = 0;
};

namespace
{
void ForgetActor(PxActor* actor)
{
    // The test covers an actor released after the physics object is gone, when there is no set
    // left to leave.
    if (g_PhysicsObject != nullptr)
        g_PhysicsObject->Forget(actor);
}
} // namespace

void PxMaterial::release()
{
    mOwner->ReleaseMaterial(this);
}

namespace
{
void SceneImpl::release()
{
    // The count goes down first, while the scene still exists to name its physics object.
    static_cast<PxPhysicsImpl&>(mPhysics).SceneReleased();
    delete this;
}

class CookingImpl : public PxCooking
{
public:
    // The parameters are copied, so later changes to the caller's own have no effect until
    // setParams.
    explicit CookingImpl(const PxCookingParams& params) : mParams(params) {}
    void release() override { delete this; }
    const PxCookingParams& getParams() const override { return mParams; }
    void setParams(const PxCookingParams& params) override { mParams = params; }
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const override
    {
        return detail::CookTriangleMesh(mParams, desc, stream);
    }
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const override
    {
        return detail::CookConvexMesh(mParams, desc, stream);
    }

private:
    PxCookingParams mParams;
};
} // namespace

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    // No foundation exists to report through yet, so this error goes straight to the callback that
    // was passed in, past any level mask.
    if (version != PX_PHYSICS_VERSION || g_FailFoundation)
    {
        errorCallback.reportError(eINVALID_PARAMETER, "PxCreateFoundation: the kit cannot start", __FILE__, __LINE__);
        return nullptr;
    }
    // There can be one foundation at a time, since it and the Bullet allocator are globals. The
    // error goes to the existing foundation's callback and the new arguments are not used.
    if (g_Foundation != nullptr)
    {
        g_Foundation->error(eINVALID_OPERATION, __FILE__, __LINE__,
                            "PxCreateFoundation: a foundation object already exists");
        return nullptr;
    }
    g_Foundation = new FoundationImpl(allocator, errorCallback);
    g_BulletAllocator = &allocator;
    // From here on Bullet allocates through the given allocator, which must outlive the
    // foundation. Bullet objects made before this call would later be freed by the wrong function,
    // so the foundation comes first.
    btAlignedAllocSetCustom(&BulletAllocate, &BulletFree);
    return g_Foundation;
}

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, void*)
{
    if (version != PX_PHYSICS_VERSION || g_FailPhysics)
    {
        foundation.error(eINVALID_PARAMETER, __FILE__, __LINE__, "PxCreatePhysics: the kit cannot start");
        return nullptr;
    }
    g_PhysicsObject = new PxPhysicsImpl(foundation, scale);
    return g_PhysicsObject;
}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
    {
        foundation.error(eINVALID_PARAMETER, __FILE__, __LINE__, "PxCreateCooking: version mismatch");
        return nullptr;
    }
    return new CookingImpl(params);
}

// The same as KitError for callers outside this file, who pass their own file name.
void detail::KitReportError(PxErrorCode code, const char* file, int line, const char* message)
{
    if (g_Foundation != nullptr)
        g_Foundation->error(code, file, line, message);
}

// Height fields need no registration here, and the extensions below have nothing to set up or
// close; the calls exist so that code written for the interface links and runs.
void PxRegisterHeightFields(PxPhysics&) {}
bool PxInitExtensions(PxPhysics&)
{
    return true;
}
void PxCloseExtensions() {}

// The switches stay as set until the next call, so a test has to put them back.
void PxSetCreationFailsForTesting(bool foundation, bool physics)
{
    g_FailFoundation = foundation;
    g_FailPhysics = physics;
}

// The numbers are how many more creations succeed: 0 fails the next one, 2 lets two through, and a
// negative value removes the limit.
void PxSetObjectCreationFailsForTesting(int actorsBeforeFailure, int shapesBeforeFailure,
                                        int heightFieldsBeforeFailure)
{
    g_ActorsBeforeFailure = actorsBeforeFailure;
    g_ShapesBeforeFailure = shapesBeforeFailure;
    g_HeightFieldsBeforeFailure = heightFieldsBeforeFailure;
}

// ---- extensions ----
namespace
{
// One shape's share of an actor's mass properties, worked out for a density of 1 so that the real
// density can be multiplied in once at the end.
struct MassPart
{
    float volume;
    PxVec3 centre;    // in actor space
    float inertia[9]; // about the part's centre, actor axes, per unit density
};

// Computes R * D * R transposed, with the rotated unit axes as the columns of R, which turns
// moments about the shape's axes into a full tensor in the actor's axes. No rotation leaves the
// diagonal as it is; a quarter turn about z swaps the first two moments.
void RotateTensor(const PxQuat& q, const PxVec3& diagonal, float out[9])
{
    const PxVec3 c0 = q.rotate(PxVec3(1, 0, 0)), c1 = q.rotate(PxVec3(0, 1, 0)), c2 = q.rotate(PxVec3(0, 0, 1));
    const PxVec3 cols[3] = {c0, c1, c2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float s = 0;
            for (int k = 0; k < 3; ++k)
                s += cols[k][i] * diagonal[k] * cols[k][j];
            out[i * 3 + j] = s;
        }
}

// Fills in volume, centre and inertia of a solid shape and returns false for one that has none,
// such as a triangle mesh, a height field or a shape of zero volume. `part` is then not to be
// used.
bool PartOf(const PxShape& shape, MassPart& part)
{
    const PxGeometryHolder g = shape.getGeometry();
    PxVec3 d; // principal moments per unit density
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = g.box().halfExtents;
        part.volume = 8.0f * h.x * h.y * h.z;
        const float m = part.volume;
        // A solid box with half extents h has the moment m / 3 * (hy * hy + hz * hz) about x. For
        // half extents of 1 the volume is 8 and each moment 8 / 3 * 2, about 5.33.
        d = PxVec3(m / 3.0f * (h.y * h.y + h.z * h.z), m / 3.0f * (h.x * h.x + h.z * h.z),
                   m / 3.0f * (h.x * h.x + h.y * h.y));
        break;
    }
    case PxGeometryType::eSPHERE:
    {
        const float r = g.sphere().radius;
        part.volume = 4.0f / 3.0f * float(M_PI) * r * r * r;
        const float i = 0.4f * part.volume * r * r;
        d = PxVec3(i, i, i);
        break;
    }
    case PxGeometryType::eCAPSULE:
    {
        const float r = g.capsule().radius, hh = g.capsule().halfHeight;
        // A cylinder along x and two half spheres that make one full sphere. The extra terms hh *
        // hh + 0.75 * hh * r move the half spheres out to the ends. With half height 0 the
        // cylinder vanishes and the moments are those of the sphere.
        const float cyl = float(M_PI) * r * r * 2.0f * hh;
        const float caps = 4.0f / 3.0f * float(M_PI) * r * r * r;
        part.volume = cyl + caps;
        const float ix = cyl * r * r * 0.5f + caps * 0.4f * r * r;
        const float iy =
            cyl * (3.0f * r * r + 4.0f * hh * hh) / 12.0f + caps * (0.4f * r * r + hh * hh + 0.75f * hh * r);
        d = PxVec3(ix, iy, iy);
        break;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        // Volume and centre from the hull's tetrahedra; moments as of the
        // box the hull spans about that centre.
        const PxConvexMeshGeometry& c = g.convexMesh();
        const PxVec3* v = c.convexMesh->getVertices();
        const PxU32* t = c.convexMesh->getTriangles();
        double volume = 0;
        PxVec3 centre, lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (PxU32 i = 0; i < c.convexMesh->getNbTriangles(); ++i)
        {
            const PxVec3 a = c.scale.transform(v[t[3 * i]]), b = c.scale.transform(v[t[3 * i + 1]]),
                         e = c.scale.transform(v[t[3 * i + 2]]);
            // Each face forms a tetrahedron with the origin; the triple product is six times its
            // signed volume. Its centre is the mean of four corners, one of them the origin, so it
            // enters as the sum over 4 times volume, six / 24. Because the volumes are signed, the
            // parts outside the hull cancel and the origin need not lie inside.
            const double six = double(a.dot(b.cross(e)));
            volume += six / 6.0;
            centre = centre + (a + b + e) * float(six / 24.0);
        }
        for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i)
        {
            const PxVec3 p = c.scale.transform(v[i]);
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        volume = std::fabs(volume);
        // Also catches NaN, and a flat hull, before the division by the volume.
        if (!(volume > 0))
            return false;
        part.volume = float(volume);
        centre = centre * float(1.0 / volume);
        const PxVec3 h = (hi - lo) * 0.5f;
        const float m = part.volume;
        d = PxVec3(m / 3.0f * (h.y * h.y + h.z * h.z), m / 3.0f * (h.x * h.x + h.z * h.z),
                   m / 3.0f * (h.x * h.x + h.y * h.y));
        const PxTransform pose = shape.getLocalPose();
        part.centre = pose.transform(centre);
        RotateTensor(pose.q, d, part.inertia);
        return true;
    }
    default:
        return false;
    }
    // Shared by box, sphere and capsule, whose centre of mass is their own origin, so the local
    // position is the centre.
    const PxTransform pose = shape.getLocalPose();
    part.centre = pose.p;
    RotateTensor(pose.q, d, part.inertia);
    return part.volume > 0;
}

// Principal axes of a symmetric tensor (Jacobi sweeps).
void Diagonalise(const float in[9], PxVec3& diagonal, PxQuat& rotation)
{
    // `a` is turned step by step into a diagonal matrix and `v` gathers the rotations that do it.
    // At the end the diagonal of `a` holds the principal moments and the columns of `v` the axes
    // they belong to, in the same order and not sorted by size.
    double a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = in[i * 3 + j];
    for (int sweep = 0; sweep < 32; ++sweep)
    {
        // The sum of the off-diagonal entries is what is left to do. The sweeps stop when it is
        // practically zero, and after 32 in any case.
        double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (off < 1e-12)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
            {
                if (std::fabs(a[p][q]) < 1e-15)
                    continue;
                // t is the tangent of the angle that makes a[p][q] zero, taken as the smaller of
                // the two solutions, which keeps the iteration stable. With equal diagonal entries
                // theta is 0 and t is 1, a turn of 45 degrees with c and s about 0.707.
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // The columns are turned first and then the rows, which together keep the matrix
                // symmetric; both old values are read before either is written. The third loop
                // adds the same turn to the axes.
                for (int k = 0; k < 3; ++k)
                {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    // A right-handed frame from the eigenvector columns.
    double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                 v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
    // A mirrored frame cannot be written as a quaternion. Reversing one axis makes it right-handed
    // and leaves the moment about that axis the same.
    if (det < 0)
        for (int k = 0; k < 3; ++k)
            v[k][2] = -v[k][2];
    diagonal = PxVec3(float(a[0][0]), float(a[1][1]), float(a[2][2]));
    btMatrix3x3 m(v[0][0], v[0][1], v[0][2], v[1][0], v[1][1], v[1][2], v[2][0], v[2][1], v[2][2]);
    btQuaternion q;
    m.getRotation(q);
    rotation = PxQuat(float(q.x()), float(q.y()), float(q.z()), float(q.w()));
}
} // namespace

namespace PxRigidBodyExt
{
// Treats the shapes as one solid of even density: it sums their volumes and centres, moves each
// inertia to the common centre, finds the principal axes and gives the body that frame with the
// diagonal moments. Returns false when no shape has volume; the mass is set even then, while mass
// frame and inertia stay as they were.
bool setMassAndUpdateInertia(PxRigidDynamic& body, float mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    std::vector<MassPart> parts;
    const PxU32 count = body.getNbShapes();
    std::vector<PxShape*> shapes(count);
    body.getShapes(shapes.data(), count, 0);
    float volume = 0;
    PxVec3 centre;
    for (PxShape* s : shapes)
    {
        if (!includeNonSimShapes && (s->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) == 0)
            continue;
        MassPart part;
        if (!PartOf(*s, part))
            continue;
        parts.push_back(part);
        volume += part.volume;
        centre = centre + part.centre * part.volume;
    }
    body.setMass(mass);
    if (parts.empty() || !(volume > 0))
        return false;
    // The centre weighted by volume, unless the caller names one. The inertia is then taken about
    // the given point, in actor space.
    centre = massLocalPose != nullptr ? *massLocalPose : centre * (1.0f / volume);
    // A mass of 20 over volumes of 8 and 2 gives a density of 2, so the shapes count for 16 and 4.
    const float density = mass / volume;
    float total[9] = {};
    for (const MassPart& p : parts)
    {
        // The parallel axis theorem: moving by d adds m * (|d| * |d| * identity - d * d
        // transposed). For d = (2, 0, 0) and m = 1 that is 0 about x and 4 about y and z.
        const PxVec3 d = p.centre - centre;
        const float m = p.volume;
        const float dd = d.dot(d);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                total[i * 3 + j] += p.inertia[i * 3 + j] + m * ((i == j ? dd : 0.0f) - d[i] * d[j]);
    }
    for (float& t : total)
        t *= density;
    PxVec3 diagonal;
    PxQuat rotation;
    Diagonalise(total, diagonal, rotation);
    // The moments are about the axes of the frame set here, so the two values belong together and
    // one without the other would describe a different body.
    body.setCMassLocalPose(PxTransform(centre, rotation));
    body.setMassSpaceInertiaTensor(diagonal);
    return true;
}

void addLocalForceAtLocalPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& pos, PxForceMode mode,
                             bool wakeup)
{
    const PxTransform pose = body.getGlobalPose();
    const PxVec3 worldForce = pose.q.rotate(force);
    const PxVec3 worldPos = pose.transform(pos);
    // The lever arm starts at the centre of mass, not at the actor's origin, since addForce acts
    // on the centre of mass.
    const PxVec3 centre = (pose * body.getCMassLocalPose()).p;
    body.addForce(worldForce, mode, wakeup);
    // A force away from the centre is the same force at the centre plus the torque arm x force: an
    // arm of (1, 0, 0) with a force of (0, 5, 0) gives (0, 0, 5). A force through the centre gives
    // none, and the call is left out, so getLastTorque keeps its earlier value.
    const PxVec3 torque = (worldPos - centre).cross(worldForce);
    if (torque.x != 0 || torque.y != 0 || torque.z != 0)
        body.addTorque(torque, mode, wakeup);
}
} // namespace PxRigidBodyExt

namespace PxGeometryQuery
{
// An axis-aligned box round the posed geometry. The inflation is a factor on its size about the
// middle, not a distance: 1 leaves it as it is and 1.01 makes it one percent larger.
PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation)
{
    PxVec3 extents;
    const PxGeometryHolder g(geometry);
    const PxVec3 c0 = pose.q.rotate(PxVec3(1, 0, 0)), c1 = pose.q.rotate(PxVec3(0, 1, 0)),
                 c2 = pose.q.rotate(PxVec3(0, 0, 1));
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = g.box().halfExtents;
        // How far a turned box reaches along a world axis is the sum of its half extents, each
        // weighted by how much its own axis points that way. A cube of half extent 1 turned by 45
        // degrees about z reaches about 1.414 along x and y and 1 along z.
        for (int i = 0; i < 3; ++i)
            extents[i] = std::fabs(c0[i]) * h.x + std::fabs(c1[i]) * h.y + std::fabs(c2[i]) * h.z;
        break;
    }
    case PxGeometryType::eSPHERE:
        extents = PxVec3(g.sphere().radius, g.sphere().radius, g.sphere().radius);
        break;
    case PxGeometryType::eCAPSULE:
        // The caps are round, so the radius counts in full in each direction and only the core
        // segment along x depends on the rotation.
        for (int i = 0; i < 3; ++i)
            extents[i] = std::fabs(c0[i]) * g.capsule().halfHeight + g.capsule().radius;
        break;
    case PxGeometryType::eHEIGHTFIELD:
    {
        // The eight corners of its box in the pose.
        PxVec3 a, b, lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        g.heightField().getLocalBounds(a, b);
        for (int corner = 0; corner < 8; ++corner)
        {
            // The three low bits of the counter choose minimum or maximum for x, y and z: corner 5
            // is binary 101, so it takes the maximum x, the minimum y and the maximum z.
            const PxVec3 p = pose.transform(PxVec3((corner & 1) ? b.x : a.x, (corner & 2) ? b.y : a.y,
                                                   (corner & 4) ? b.z : a.z));
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        const PxVec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * (0.5f * inflation);
        return PxBounds3{centre - half, centre + half};
    }
    case PxGeometryType::eCONVEXMESH:
    case PxGeometryType::eTRIANGLEMESH:
    {
        const bool convex = g.getType() == PxGeometryType::eCONVEXMESH;
        const PxMeshScale& scale = convex ? g.convexMesh().scale : g.triangleMesh().scale;
        const PxVec3* v = convex ? g.convexMesh().convexMesh->getVertices() : g.triangleMesh().triangleMesh->getVertices();
        const PxU32 n =
            convex ? g.convexMesh().convexMesh->getNbVertices() : g.triangleMesh().triangleMesh->getNbVertices();
        PxVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (PxU32 i = 0; i < n; ++i)
        {
            const PxVec3 p = pose.transform(scale.transform(v[i]));
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        // Without vertices the bounds would still hold the inverted start values, so they shrink
        // to the point of the pose.
        if (n == 0)
            lo = hi = pose.p;
        const PxVec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * (0.5f * inflation);
        return PxBounds3{centre - half, centre + half};
    }
    default:
        break;
    }
    extents = extents * inflation;
    return PxBounds3{pose.p - extents, pose.p + extents};
}
} // namespace PxGeometryQuery

namespace PxShapeExt
{
PxTransform getGlobalPose(const PxShape& shape, const PxRigidActor& actor)
{
    return actor.getGlobalPose() * shape.getLocalPose();
}
PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation)
{
    // The holder is a temporary and any() refers into it; that holds because the temporary lives
    // until the full call has returned.
    return PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), getGlobalPose(shape, actor), inflation);
}
} // namespace PxShapeExt
// ---- joints ----
namespace
{
// The largest float. A break limit at this value means that the joint does not break, and a drive
// limit at this value that its force is not bounded.
constexpr float kUnlimited = 3.4028235e38f;

class JointCore;
// The joints of all scenes, entered by the JointCore constructor and taken out by its destructor.
// It is a local static, so it exists as soon as the first joint needs it. Joints must not be
// created or released while the list is being walked.
std::vector<JointCore*>& LiveJointList()
{
    static std::vector<JointCore*> joints;
    return joints;
}

// Shows the force of the last finished step. JointCore::Finish writes it from Bullet's feedback,
// except for a distance joint, which has no Bullet constraint and writes its own spring force.
class ConstraintImpl final : public PxConstraint
{
public:
    void getForce(PxVec3& linear, PxVec3& angular) const override
    {
        linear = mLinear;
        angular = mAngular;
    }
    void setMinResponseThreshold(float threshold) override { mThreshold = threshold; }
    float getMinResponseThreshold() const override { return mThreshold; }
    void* getExternalReference() const override { return mJoint; }
    PxJoint* mJoint = nullptr;
    PxVec3 mLinear, mAngular;
    float mThreshold = 0;
};

// What every joint type shares: actors, frames, break limits, flags and the
// Bullet constraint built from them.
class JointCore
{
public:
    JointCore(PxJoint& self, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
        : self(self)
    {
        actors[0] = a0;
        actors[1] = a1;
        poses[0] = p0;
        poses[1] = p1;
        constraint.mJoint = &self;
        LiveJointList().push_back(this);
    }
    // The constraint goes before the anchor body it may refer to, and out of the world before that
    // body and the feedback record disappear.
    virtual ~JointCore()
    {
        Drop();
        delete fixedBody;
        auto& list = LiveJointList();
        list.erase(std::find(list.begin(), list.end(), this));
    }

    // The first actor that is in a scene decides. A joint without one is in no scene and is passed
    // over by Prepare and FinishJoints.
    SceneImpl* Scene() const
    {
        for (PxRigidActor* a : actors)
            if (a != nullptr && CoreOf(*a).scene != nullptr)
                return CoreOf(*a).scene;
        return nullptr;
    }
    // The world keeps a pointer to the constraint, so it is taken out before it is deleted. Can be
    // called repeatedly, as the pointer is cleared.
    void Drop()
    {
        if (bt != nullptr)
        {
            if (world != nullptr)
                world->removeConstraint(bt);
            delete bt;
            bt = nullptr;
            world = nullptr;
        }
    }
    bool Broken() const { return (flags & PxConstraintFlag::eBROKEN) != 0; }

    // The frame of `actor`'s pose in its Bullet body's mass frame.
    btTransform BodyFrame(int i) const
    {
        // For a missing actor the stored frame is already in world space, and the anchor body
        // stands at the origin without rotation, so it is used unchanged. Otherwise the frame goes
        // from actor space to the mass frame, where Bullet's body lives.
        if (actors[i] == nullptr)
            return ToBt(poses[i]);
        return ToBt(CoreOf(*actors[i]).cmass.getInverse() * poses[i]);
    }

    // Runs before each step and builds the Bullet constraint when it is first needed or no longer
    // fits. A broken joint stays as it is, and one that belongs to another scene is left to that
    // scene.
    void Prepare(SceneImpl& scene, float dt)
    {
        if (Broken() || Scene() != &scene)
            return;
        const PxTransform c0 = actors[0] != nullptr ? CoreOf(*actors[0]).cmass : PxTransform();
        const PxTransform c1 = actors[1] != nullptr ? CoreOf(*actors[1]).cmass : PxTransform();
        auto same = [](const PxTransform& a, const PxTransform& b) {
            return a.p == b.p && a.q.x == b.q.x && a.q.y == b.q.y && a.q.z == b.q.z && a.q.w == b.q.w;
        };
        // Besides a change through the setters, a moved mass frame calls for a rebuild, because
        // the frames handed to Bullet were computed from it. The comparison is exact, so any
        // change at all counts.
        if (bt == nullptr || dirty || !same(c0, mass[0]) || !same(c1, mass[1]))
        {
            Drop();
            mass[0] = c0;
            mass[1] = c1;
            dirty = false;
            bt = Build();
            if (bt != nullptr)
            {
                world = &scene.World();
                // Bullet writes the applied forces only for a constraint that has a feedback
                // record. The second argument of addConstraint switches off collisions between the
                // two bodies, so it is the reverse of the joint's collision flag.
                bt->setJointFeedback(&feedback);
                world->addConstraint(bt, (flags & PxConstraintFlag::eCOLLISION_ENABLED) == 0);
            }
        }
        if (bt != nullptr)
        {
            // Bullet knows one limit and measures impulses, so the smaller of force and torque is
            // used, times the step length: 600 at a step of 1/60 gives 10. It is set before each
            // step because dt may differ and the limits can change without a rebuild.
            const float limit = std::min(breakForce, breakTorque);
            bt->setBreakingImpulseThreshold(limit >= kUnlimited ? SIMD_INFINITY : limit * dt);
        }
        BeforeStep(dt);
    }

    void Finish(std::vector<PxConstraintInfo>& broken)
    {
        if (bt == nullptr || world == nullptr)
            return;
        constraint.mLinear = FromBt(feedback.m_appliedForceBodyA);
        constraint.mAngular = FromBt(feedback.m_appliedTorqueBodyA);
        // Bullet disables a constraint whose impulse passed the threshold. That is turned into the
        // broken flag and reported once, since the flag keeps this branch from being taken again.
        if (!bt->isEnabled() && !Broken())
        {
            flags |= PxConstraintFlag::eBROKEN;
            PxConstraintInfo info;
            info.externalReference = userRef();
            broken.push_back(info);
        }
    }
    // Read when the break is reported, so user data set after the joint was created is included.
    void* userRef() const { return self.userData; }

    // A six-degree constraint between the two bodies (the world's fixed
    // body for a missing actor); the one present actor goes first.
    btGeneric6DofSpring2Constraint* MakeSixDof()
    {
        // Body A has to be a real actor; the anchor can only be body B. Without any actor there is
        // nothing to constrain and the result is null.
        int first = actors[0] != nullptr ? 0 : 1;
        if (actors[first] == nullptr)
            return nullptr;
        btRigidBody* a = CoreOf(*actors[first]).body;
        if (fixedBody == nullptr)
        {
            // Our own world anchor: Bullet's shared fixed body outlives the
            // allocator its constraint list was made with.
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &fixedShape);
            fixedBody = new btRigidBody(info);
        }
        btRigidBody* b = actors[1 - first] != nullptr ? CoreOf(*actors[1 - first]).body : fixedBody;
        auto* c = new btGeneric6DofSpring2Constraint(*a, *b, BodyFrame(first), BodyFrame(1 - first), RO_XYZ);
        // True when actor 1 had to be body A. The sign of angles and drive targets depends on it.
        swapped = first == 1;
        return c;
    }
    // Equal lower and upper limits hold an axis at that value; here that is zero offset.
    static void Lock(btGeneric6DofSpring2Constraint& c, int axis) { c.setLimit(axis, 0, 0); }
    // Bullet's angles turn body A against body B, the kit's actor 1 against
    // actor 0: with actor 0 as body A the two have opposite signs.
    float AngularSign() const { return swapped ? 1.0f : -1.0f; }
    void SetAngularLimit(btGeneric6DofSpring2Constraint& c, int axis, float lower, float upper) const
    {
        // Turning the sign also turns the order of the limits: -0.5 to 1 becomes 0.5 and -1, and
        // Bullet needs them as -1 to 0.5. A lower limit above the upper one would mean a free axis
        // instead.
        const float a = AngularSign() * lower, b = AngularSign() * upper;
        c.setLimit(axis, std::min(a, b), std::max(a, b));
    }
    // Bullet reads a lower limit above the upper one as no limit at all.
    static void Free(btGeneric6DofSpring2Constraint& c, int axis) { c.setLimit(axis, 1, -1); }

    // Makes the constraint for the present settings and passes it to JointCore, which owns it.
    // Null is a valid answer: the joint then works through BeforeStep alone, or not at all.
    virtual btTypedConstraint* Build() = 0;
    virtual void BeforeStep(float) {}

    PxJoint& self;
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxTransform poses[2];
    // The mass frames the present constraint was built with, against which Prepare compares.
    PxTransform mass[2];
    float breakForce = kUnlimited, breakTorque = kUnlimited;
    PxConstraintFlags flags = 0;
    ConstraintImpl constraint;
    btTypedConstraint* bt = nullptr;
    btDynamicsWorld* world = nullptr;
    btJointFeedback feedback;
    btEmptyShape fixedShape;
    btRigidBody* fixedBody = nullptr;
    bool dirty = true;
    bool swapped = false;
};

template <class Base> class JointImpl : public Base, public JointCore
{
public:
    JointImpl(PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
        : JointCore(*this, a0, p0, a1, p1)
    {
    }
    void release() override { delete this; }
    void setActors(PxRigidActor* a0, PxRigidActor* a1) override
    {
        actors[0] = a0;
        actors[1] = a1;
        // Settings that are baked into the Bullet constraint raise this flag, here and in the
        // setters below. The rebuild waits for the next step, so several changes in a row cost
        // one.
        dirty = true;
    }
    void getActors(PxRigidActor*& a0, PxRigidActor*& a1) const override
    {
        a0 = actors[0];
        a1 = actors[1];
    }
    void setLocalPose(int actor, const PxTransform& pose) override
    {
        if (actor < 0 || actor > 1 || !pose.isFinite())
        {
            KitError(eINVALID_PARAMETER, __LINE__, "PxJoint::setLocalPose: invalid actor or pose");
            return;
        }
        poses[actor] = pose;
        dirty = true;
    }
    PxTransform getLocalPose(int actor) const override { return poses[actor == 1 ? 1 : 0]; }
    // No rebuild is needed, because Prepare passes the limits on before each step.
    void setBreakForce(float force, float torque) override
    {
        breakForce = force;
        breakTorque = torque;
    }
    void getBreakForce(float& force, float& torque) const override
    {
        force = breakForce;
        torque = breakTorque;
    }
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) override
    {
        const PxConstraintFlags before = flags;
        flags = value ? (flags | flag) : (flags & ~PxConstraintFlags(flag));
        // Collision between the bodies is fixed when the constraint is added to the world, so a
        // change of this flag needs a new one. The other flags do not alter the constraint.
        if (((before ^ flags) & PxConstraintFlag::eCOLLISION_ENABLED) != 0)
            dirty = true;
    }
    PxConstraintFlags getConstraintFlags() const override { return flags; }
    PxConstraint* getConstraint() const override { return const_cast<ConstraintImpl*>(&constraint); }
};

class RevoluteJointImpl final : public JointImpl<PxRevoluteJoint>
{
public:
    using JointImpl::JointImpl;
    PxJointType getType() const override { return PxJointType::eREVOLUTE; }
    void setLimit(const PxJointAngularLimitPair& limit) override
    {
        mLimit = limit;
        dirty = true;
    }
    PxJointAngularLimitPair getLimit() const override { return mLimit; }
    void setDriveVelocity(float velocity) override
    {
        mVelocity = velocity;
        dirty = true;
    }
    float getDriveVelocity() const override { return mVelocity; }
    void setDriveForceLimit(float limit) override
    {
        mForceLimit = limit;
        dirty = true;
    }
    float getDriveForceLimit() const override { return mForceLimit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        mFlags = value ? (mFlags | flag) : (mFlags & ~PxU32(flag));
        dirty = true;
    }
    PxU32 getRevoluteJointFlags() const override { return mFlags; }

    btTypedConstraint* Build() override
    {
        btGeneric6DofSpring2Constraint* c = MakeSixDof();
        if (c == nullptr)
            return nullptr;
        // Axes 0 to 2 are the shifts and 3 to 5 the turns about x, y and z. All are locked except
        // the turn about x, the hinge axis, which is limited or free.
        for (int i = 0; i < 3; ++i)
            Lock(*c, i);
        Lock(*c, 4);
        Lock(*c, 5);
        if ((mFlags & PxRevoluteJointFlag::eLIMIT_ENABLED) != 0)
            SetAngularLimit(*c, 3, mLimit.lower, mLimit.upper);
        else
            Free(*c, 3);
        if ((mFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0)
        {
            c->enableMotor(3, true);
            // The target speed takes the same sign as the limits, so a positive drive turns actor
            // 1 against actor 0 the same way whichever of them is body A.
            c->setTargetVelocity(3, AngularSign() * mVelocity);
            c->setMaxMotorForce(3, mForceLimit);
        }
        return c;
    }

private:
    PxJointAngularLimitPair mLimit;
    float mVelocity = 0;
    float mForceLimit = kUnlimited;
    PxU32 mFlags = 0;
};

class FixedJointImpl final : public JointImpl<PxFixedJoint>
{
public:
    using JointImpl::JointImpl;
    PxJointType getType() const override { return PxJointType::eFIXED; }
    btTypedConstraint* Build() override
    {
        btGeneric6DofSpring2Constraint* c = MakeSixDof();
        if (c != nullptr)
            for (int i = 0; i < 6; ++i)
                Lock(*c, i);
        return c;
    }
};

// Our own spring between the two anchors, applied as forces before each
// step; its break is judged on the spring force.
class DistanceJointImpl final : public JointImpl<PxDistanceJoint>
{
public:
    using JointImpl::JointImpl;
    PxJointType getType() const override { return PxJointType::eDISTANCE; }
    void setStiffness(float v) override { mStiffness = v; }
    float getStiffness() const override { return mStiffness; }
    void setDamping(float v) override { mDamping = v; }
    float getDamping() const override { return mDamping; }
    void setTolerance(float v) override { mTolerance = v; }
    float getTolerance() const override { return mTolerance; }
    void setMinDistance(float v) override
    {
        if (!(v >= 0) || !std::isfinite(v))
        {
            KitError(eINVALID_PARAMETER, __LINE__, "PxDistanceJoint::setMinDistance: invalid distance");
            return;
        }
        mMin = v;
    }
    float getMinDistance() const override { return mMin; }
    void setMaxDistance(float v) override
    {
        if (!(v >= 0) || !std::isfinite(v))
        {
            KitError(eINVALID_PARAMETER, __LINE__, "PxDistanceJoint::setMaxDistance: invalid distance");
            return;
        }
        mMax = v;
    }
    float getMaxDistance() const override { return mMax; }
    void setDistanceJointFlags(PxU32 f) override { mFlags = f; }
    PxU32 getDistanceJointFlags() const override { return mFlags; }

    // Without a Bullet constraint JointCore::Finish returns early and does not overwrite the
    // spring force written in BeforeStep.
    btTypedConstraint* Build() override { return nullptr; }
    void BeforeStep(float) override
    {
        PxVec3 points[2];
        btRigidBody* bodies[2] = {nullptr, nullptr};
        for (int i = 0; i < 2; ++i)
        {
            if (actors[i] != nullptr)
            {
                // The anchors in world space; a missing actor's frame is in world space already.
                // Static and kinematic bodies give an anchor but take no force.
                points[i] = actors[i]->getGlobalPose().transform(poses[i].p);
                ActorCore& core = CoreOf(*actors[i]);
                if (core.dynamic && !core.body->isStaticOrKinematicObject())
                    bodies[i] = core.body;
            }
            else
                points[i] = poses[i].p;
        }
        const PxVec3 d = points[1] - points[0];
        const float length = d.magnitude();
        // How far the length is past a limit, positive for too long and negative for too short.
        // The tolerance only decides when the spring starts; the stretch is measured from the
        // limit itself. With a maximum of 2 and a tolerance of 0.025, a length of 2.02 gives 0 and
        // one of 2.5 gives 0.5.
        float stretch = 0;
        if ((mFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) != 0 && length > mMax + mTolerance)
            stretch = length - mMax;
        else if ((mFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) != 0 && length < mMin - mTolerance)
            stretch = length - mMin;
        // Cleared before the early return, so a slack joint reports no force. A length of 0 also
        // leaves here, as it has no direction to divide out.
        constraint.mLinear = PxVec3();
        if (stretch == 0 || length <= 0 || (mFlags & PxDistanceJointFlag::eSPRING_ENABLED) == 0)
            return;
        const PxVec3 n = d * (1.0f / length);
        // The velocity of anchor 1 as seen from anchor 0, including what the bodies' rotation adds
        // at the anchors. Its part along n is the speed at which they move apart.
        btVector3 v(0, 0, 0);
        for (int i = 0; i < 2; ++i)
            if (bodies[i] != nullptr)
            {
                const btVector3 rel = ToBt(points[i]) - bodies[i]->getCenterOfMassPosition();
                const btVector3 vi = bodies[i]->getVelocityInLocalPoint(rel);
                v += i == 0 ? -vi : vi;
            }
        // Positive f pulls the anchors together: body 0 gets the force towards body 1 and body 1
        // the opposite. Stiffness 100 at a stretch of 0.5 with damping 10 at a speed of 0.2 gives
        // 50 + 2 = 52. When the length is too short, stretch is negative and the bodies are pushed
        // apart.
        const float f = mStiffness * stretch + mDamping * FromBt(v).dot(n);
        const PxVec3 force = n * f;
        constraint.mLinear = force;
        for (int i = 0; i < 2; ++i)
            if (bodies[i] != nullptr)
            {
                const btVector3 rel = ToBt(points[i]) - bodies[i]->getCenterOfMassPosition();
                bodies[i]->applyForce(ToBt(i == 0 ? force : -force), rel);
                bodies[i]->activate(true);
            }
        // The force of this step has been applied already. The break is just noted, and
        // FinishJoints makes it final and reports it after the step, alongside those found by
        // Bullet.
        if (std::fabs(f) >= breakForce && !Broken())
            pendingBreak = true;
    }
    bool pendingBreak = false;

private:
    float mStiffness = 0, mDamping = 0, mTolerance = 0.025f, mMin = 0, mMax = 0;
    PxU32 mFlags = 0;
};

class D6JointImpl final : public JointImpl<PxD6Joint>
{
public:
    D6JointImpl(PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
        : JointImpl(a0, p0, a1, p1)
    {
        // All six axes start locked, so a new joint holds like a fixed one until motions are set.
        for (auto& m : mMotion)
            m = PxD6Motion::eLOCKED;
    }
    PxJointType getType() const override { return PxJointType::eD6; }
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) override
    {
        // An axis outside the six is ignored here and reads as locked in getMotion.
        if (axis < 0 || axis > 5)
            return;
        mMotion[axis] = motion;
        dirty = true;
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override
    {
        return axis >= 0 && axis <= 5 ? mMotion[axis] : PxD6Motion::eLOCKED;
    }
    void setLinearLimit(const PxJointLinearLimit& limit) override
    {
        mLinear = limit;
        dirty = true;
    }
    PxJointLinearLimit getLinearLimit() const override { return mLinear; }
    void setTwistLimit(const PxJointAngularLimitPair& limit) override
    {
        mTwist = limit;
        dirty = true;
    }
    PxJointAngularLimitPair getTwistLimit() const override { return mTwist; }
    void setSwingLimit(const PxJointLimitCone& limit) override
    {
        mSwing = limit;
        dirty = true;
    }
    PxJointLimitCone getSwingLimit() const override { return mSwing; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) override
    {
        if (index < 0 || index > 5)
            return;
        mDrive[index] = drive;
        dirty = true;
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override
    {
        return index >= 0 && index <= 5 ? mDrive[index] : PxD6JointDrive();
    }
    void setDrivePosition(const PxTransform& pose) override
    {
        mTarget = pose;
        dirty = true;
    }
    PxTransform getDrivePosition() const override { return mTarget; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        mTargetLinear = linear;
        mTargetAngular = angular;
        dirty = true;
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = mTargetLinear;
        angular = mTargetAngular;
    }
    void setProjectionLinearTolerance(float t) override { mProjLinear = t; }
    float getProjectionLinearTolerance() const override { return mProjLinear; }
    void setProjectionAngularTolerance(float t) override { mProjAngular = t; }
    float getProjectionAngularTolerance() const override { return mProjAngular; }

    btTypedConstraint* Build() override
    {
        btGeneric6DofSpring2Constraint* c = MakeSixDof();
        if (c == nullptr)
            return nullptr;
        // One linear limit serves the three axes, the same distance to both sides of zero.
        for (int i = 0; i < 3; ++i)
            Axis(*c, i, mMotion[i], -mLinear.value, mLinear.value);
        const float a = AngularSign();
        // The twist range can be lopsided, so its sign matters; Axis puts the two values in order.
        // The swing ranges are symmetric and come out the same with either sign.
        Axis(*c, 3, mMotion[PxD6Axis::eTWIST], a * mTwist.lower, a * mTwist.upper);
        Axis(*c, 4, mMotion[PxD6Axis::eSWING1], -mSwing.yAngle, mSwing.yAngle);
        Axis(*c, 5, mMotion[PxD6Axis::eSWING2], -mSwing.zAngle, mSwing.zAngle);
        // Drives as springs towards the target pose, in the frame's axes.
        const float sign = swapped ? -1.0f : 1.0f;
        for (int i = 0; i < 3; ++i)
            Spring(*c, i, mDrive[i], sign * mTarget.p[i]);
        const float angular = a;
        const PxQuat q = mTarget.q;
        // The angle of a pure turn about x: q = (0.7071, 0, 0, 0.7071) gives 2 * atan2(0.7071,
        // 0.7071), a quarter turn. The same formula is used below with y and z, one axis at a
        // time.
        const float twist = 2.0f * std::atan2(q.x, q.w);
        // A slerp drive with any stiffness or damping takes over all three turns. Otherwise twist
        // has its own drive and the two swings share one.
        if (mDrive[PxD6Drive::eSLERP].stiffness > 0 || mDrive[PxD6Drive::eSLERP].damping > 0)
        {
            Spring(*c, 3, mDrive[PxD6Drive::eSLERP], angular * twist);
            Spring(*c, 4, mDrive[PxD6Drive::eSLERP], angular * 2.0f * std::atan2(q.y, q.w));
            Spring(*c, 5, mDrive[PxD6Drive::eSLERP], angular * 2.0f * std::atan2(q.z, q.w));
        }
        else
        {
            Spring(*c, 3, mDrive[PxD6Drive::eTWIST], angular * twist);
            Spring(*c, 4, mDrive[PxD6Drive::eSWING], angular * 2.0f * std::atan2(q.y, q.w));
            Spring(*c, 5, mDrive[PxD6Drive::eSWING], angular * 2.0f * std::atan2(q.z, q.w));
        }
        return c;
    }

private:
    static void Axis(btGeneric6DofSpring2Constraint& c, int axis, PxD6Motion::Enum motion, float lo, float hi)
    {
        if (motion == PxD6Motion::eLOCKED)
            Lock(c, axis);
        else if (motion == PxD6Motion::eFREE)
            Free(c, axis);
        else
            c.setLimit(axis, std::min(lo, hi), std::max(lo, hi));
    }
    // A drive with neither stiffness nor damping leaves the spring off, so the axis moves within
    // its limits undriven.
    static void Spring(btGeneric6DofSpring2Constraint& c, int axis, const PxD6JointDrive& drive, float target)
    {
        if (drive.stiffness <= 0 && drive.damping <= 0)
            return;
        c.enableSpring(axis, true);
        c.setStiffness(axis, drive.stiffness);
        c.setDamping(axis, drive.damping);
        c.setEquilibriumPoint(axis, target);
    }

    PxD6Motion::Enum mMotion[6];
    PxJointLinearLimit mLinear;
    PxJointAngularLimitPair mTwist;
    PxJointLimitCone mSwing;
    PxD6JointDrive mDrive[6];
    PxTransform mTarget;
    PxVec3 mTargetLinear, mTargetAngular;
    float mProjLinear = 1e10f, mProjAngular = 3.1415927f;
};

void DetachJointsFrom(PxRigidActor& actor, const PxTransform& pose)
{
    for (JointCore* j : LiveJointList())
        for (int i = 0; i < 2; ++i)
            if (j->actors[i] == &actor)
            {
                // The constraint has to go while the actor's body still exists, as it refers to
                // it.
                j->Drop();
                j->actors[i] = nullptr;
                // The frame was relative to the actor and becomes a world frame, which is how a
                // null actor's frame is read. An actor at (5, 0, 0) with its frame at (1, 0, 0)
                // leaves an anchor at (6, 0, 0), so the other actor feels no jerk.
                j->poses[i] = pose * j->poses[i];
                j->dirty = true;
            }
}

void PrepareJoints(SceneImpl& scene, float dt)
{
    for (JointCore* j : LiveJointList())
        j->Prepare(scene, dt);
}

// Collects the breaks of this scene from two sources: constraints disabled by Bullet, through
// Finish, and distance joints that noted their own during BeforeStep. The broken flag makes sure
// that a joint is reported once.
void FinishJoints(SceneImpl& scene, std::vector<PxConstraintInfo>& broken)
{
    for (JointCore* j : LiveJointList())
    {
        if (j->Scene() != &scene)
            continue;
        j->Finish(broken);
        if (auto* d = dynamic_cast<DistanceJointImpl*>(j); d != nullptr && d->pendingBreak && !j->Broken())
        {
            d->pendingBreak = false;
            j->flags |= PxConstraintFlag::eBROKEN;
            PxConstraintInfo info;
            info.externalReference = j->userRef();
            broken.push_back(info);
        }
    }
}

// The shared path of the four creation functions. One actor may be null and stands for the world;
// two nulls, the same actor twice or a non-finite frame report the caller's message and give null.
// The new joint enters the live list by itself and belongs to the caller, who ends it with
// release.
template <class Impl>
Impl* CreateJoint(const char* what, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
{
    if ((a0 == nullptr && a1 == nullptr) || a0 == a1 || !p0.isFinite() || !p1.isFinite())
    {
        KitError(eINVALID_PARAMETER, __LINE__, what);
        return nullptr;
    }
    return new Impl(a0, p0, a1, p1);
}
} // namespace

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1,
                                       const PxTransform& p1)
{
    return CreateJoint<RevoluteJointImpl>("PxRevoluteJointCreate: invalid actors or frames", a0, p0, a1, p1);
}
PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1,
                                 const PxTransform& p1)
{
    return CreateJoint<FixedJointImpl>("PxFixedJointCreate: invalid actors or frames", a0, p0, a1, p1);
}
PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1,
                                       const PxTransform& p1)
{
    return CreateJoint<DistanceJointImpl>("PxDistanceJointCreate: invalid actors or frames", a0, p0, a1, p1);
}
PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1,
                           const PxTransform& p1)
{
    return CreateJoint<D6JointImpl>("PxD6JointCreate: invalid actors or frames", a0, p0, a1, p1);
}
namespace detail
{
// Counts the joints of all scenes, including broken ones and those whose actors are in no scene,
// until they are released.
PxU32 LiveJoints()
{
    return PxU32(LiveJointList().size());
}
} // namespace detail
} // namespace physx
