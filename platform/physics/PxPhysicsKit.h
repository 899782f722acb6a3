#pragma once

// The 3D physics kit as the engine sees it: foundation, physics object,
// cooking object, scenes, rigid actors, shapes with four filter words,
// materials (at most 65535), the simulation event callback, the CPU
// dispatcher and its tasks. Written over Bullet: each rigid actor is one
// btRigidBody whose compound shape holds the actor's simulation shapes, in
// the actor's mass frame. Everything but the tasks is main-thread only; a
// step runs as a task on the dispatcher and touches nothing the main thread
// touches until the completion task has run.
//
// Sections: maths; errors, memory and tasks; geometry and materials; shapes;
// actors; scene; physics object and creation functions; extensions.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef uint32_t PxU32;
typedef float PxReal;

// The kit version every creation call passes.
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030300;

// ---- maths ----
struct PxVec3
{
    float x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    PxVec3 operator+(const PxVec3& o) const { return PxVec3(x + o.x, y + o.y, z + o.z); }
    PxVec3 operator-(const PxVec3& o) const { return PxVec3(x - o.x, y - o.y, z - o.z); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator*(float s) const { return PxVec3(x * s, y * s, z * s); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return PxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    float magnitude() const { return std::sqrt(dot(*this)); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PxQuat
{
    float x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                      w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z);
    }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    float magnitude() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    PxTransform operator*(const PxTransform& o) const { return PxTransform(q.rotate(o.p) + p, q * o.q); }
    PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    bool isFinite() const { return p.isFinite() && q.isFinite(); }
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

struct PxTolerancesScale
{
    float length = 1;
    float mass = 1000;
    float speed = 10;
};

// ---- errors, memory and tasks ----
enum PxErrorCode : PxU32
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode code, const char* message, const char* file, int line) = 0;
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // Blocks are 16-byte aligned.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxTaskManager;

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // Called by the dispatcher after run.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    // From the main thread and from running tasks; the task runs once, then
    // the dispatcher calls its release.
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

// A scene's task manager: only the dispatcher tasks are handed to.
class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : mDispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    // With no dispatcher the task runs on the calling thread.
    void submit(PxBaseTask& task);

private:
    PxCpuDispatcher* mDispatcher;
};

// A task with a continuation and a reference count: when the count drops to
// zero the task goes to its task manager's dispatcher. The count is atomic
// because the step's own task drops its reference on a job thread.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
    {
        mTm = &tm;
        mCont = continuation;
        mRefCount.store(1, std::memory_order_relaxed);
        if (PxLightCpuTask* c = asLight(continuation))
            c->addReference();
    }
    PxBaseTask* getContinuation() const { return mCont; }
    virtual void addReference() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    virtual void removeReference()
    {
        if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && mTm != nullptr)
            mTm->submit(*this);
    }
    virtual int32_t getReference() const { return mRefCount.load(std::memory_order_acquire); }
    void release() override
    {
        if (PxLightCpuTask* c = asLight(mCont))
            c->removeReference();
    }

protected:
    static PxLightCpuTask* asLight(PxBaseTask* t) { return dynamic_cast<PxLightCpuTask*>(t); }
    PxBaseTask* mCont = nullptr;
    std::atomic<int32_t> mRefCount{0};
};

class PxFoundation
{
public:
    virtual ~PxFoundation() = default;
    virtual void release() = 0;
    // Codes whose bit is clear in the level reach no callback.
    virtual void setErrorLevel(PxU32 mask) = 0;
    virtual PxU32 getErrorLevel() const = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;
    // How the kit reports its own errors.
    virtual void error(PxErrorCode code, const char* file, int line, const char* message) = 0;
};

// ---- geometry and materials ----
enum class PxGeometryType : int
{
    eSPHERE = 0,
    ePLANE = 1,
    eCAPSULE = 2,
    eBOX = 3,
    eCONVEXMESH = 4,
    eTRIANGLEMESH = 5,
    eHEIGHTFIELD = 6,
    eINVALID = -1,
};

class PxGeometry
{
public:
    PxGeometryType getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType type) : mType(type) {}
    PxGeometryType mType;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    bool isValid() const
    {
        return halfExtents.isFinite() && halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0;
    }
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(float r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const { return std::isfinite(radius) && radius > 0; }
    float radius = 0;
};

// Along the local x axis; halfHeight is half the cylinder between the caps.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(float r, float hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    bool isValid() const { return std::isfinite(radius) && std::isfinite(halfHeight) && radius > 0 && halfHeight >= 0; }
    float radius = 0;
    float halfHeight = 0;
};

class PxConvexMesh;
class PxTriangleMesh;

// A mesh's scale along the axes of its rotation.
struct PxMeshScale
{
    PxMeshScale() = default;
    explicit PxMeshScale(const PxVec3& s) : scale(s) {}
    PxMeshScale(const PxVec3& s, const PxQuat& q) : scale(s), rotation(q) {}
    bool isValid() const
    {
        return scale.isFinite() && scale.x != 0 && scale.y != 0 && scale.z != 0;
    }
    // A mesh vertex in the shape's space.
    PxVec3 transform(const PxVec3& v) const
    {
        const PxVec3 l = rotation.rotateInv(v);
        return rotation.rotate(PxVec3(l.x * scale.x, l.y * scale.y, l.z * scale.z));
    }
    PxVec3 scale{1, 1, 1};
    PxQuat rotation;
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    bool isValid() const { return convexMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale(), PxU32 flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(flags), triangleMesh(mesh)
    {
    }
    bool isValid() const { return triangleMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxU32 meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

// ---- height fields ----
// Strided points, triangles or samples handed to cooking and creation.
struct PxBoundedData
{
    PxU32 count = 0;
    PxU32 stride = 0;
    const void* data = nullptr;
};

// One sample: a signed height and the materials of the cell's two triangles
// (low 7 bits; 127 leaves the triangle out, a hole). Bit 7 of the first is
// the cell's tessellation flag: set, the cell from (r, c) to (r + 1, c + 1)
// splits along that diagonal; clear, along (r + 1, c)-(r, c + 1).
struct PxHeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
    bool tessFlag() const { return (materialIndex0 & 0x80) != 0; }
};
static_assert(sizeof(PxHeightFieldSample) == 4, "the 4-byte sample layout");
constexpr uint8_t kPxHeightFieldHoleMaterial = 0x7F;

enum class PxHeightFieldFormat : PxU32
{
    eS16_TM = 1, // 16-bit height with material indices
};

struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    PxHeightFieldFormat format = PxHeightFieldFormat::eS16_TM;
    PxBoundedData samples; // row after row; stride at least 4 bytes
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    PxU32 flags = 0;
    // At least 2 x 2 samples, at most 2^24 of them, and their data.
    bool isValid() const;
};

// Shared by every shape that uses it: each shape holds a reference,
// release() drops the creator's. Its collision form is a triangle mesh of
// the cells in sample units (x along rows, z along columns).
class PxHeightField
{
public:
    virtual ~PxHeightField() = default;
    virtual void release() = 0;
    virtual void acquireReference() = 0;
    virtual PxU32 getReferenceCount() const = 0;
    virtual PxU32 getNbRows() const = 0;
    virtual PxU32 getNbColumns() const = 0;
    virtual PxHeightFieldFormat getFormat() const = 0;
    virtual float getThickness() const = 0;
    virtual float getConvexEdgeThreshold() const = 0;
    virtual PxU32 getFlags() const = 0;
    // Clamped to the grid.
    virtual const PxHeightFieldSample& getSample(PxU32 row, PxU32 column) const = 0;
    virtual float getHeight(PxU32 row, PxU32 column) const = 0;
    // The lowest and highest sample heights.
    virtual float getMinHeight() const = 0;
    virtual float getMaxHeight() const = 0;
    virtual const PxTriangleMesh& getCollisionMesh() const = 0;
};

// Kind 6: a height field with its height, row and column scales; a
// sample's point is (row * rowScale, height * heightScale, column * columnScale).
class PxHeightFieldGeometry : public PxGeometry
{
public:
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* field, PxU32 flags, float heightScale_, float rowScale_, float columnScale_)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(field), heightScale(heightScale_),
          rowScale(rowScale_), columnScale(columnScale_), heightFieldFlags(flags)
    {
    }
    bool isValid() const
    {
        return heightField != nullptr && std::isfinite(heightScale) && std::isfinite(rowScale) &&
               std::isfinite(columnScale) && heightScale != 0 && rowScale != 0 && columnScale != 0;
    }
    // The field's box in the shape's space: rows by columns by the height
    // range, scaled (a negative scale turns its axis over).
    void getLocalBounds(PxVec3& lo, PxVec3& hi) const
    {
        const PxVec3 a(0, heightField->getMinHeight() * heightScale, 0);
        const PxVec3 b(float(heightField->getNbRows() - 1) * rowScale, heightField->getMaxHeight() * heightScale,
                       float(heightField->getNbColumns() - 1) * columnScale);
        lo = PxVec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
        hi = PxVec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    }
    PxHeightField* heightField = nullptr;
    float heightScale = 1;
    float rowScale = 1;
    float columnScale = 1;
    PxU32 heightFieldFlags = 0;
};

// One of the supported geometries by value. A height field is also held as
// the triangle mesh geometry of its collision form with its scales, which
// the queries and the Bullet shape read.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    explicit PxGeometryHolder(const PxGeometry& g) { storeAny(g); }
    void storeAny(const PxGeometry& g);
    PxGeometryType getType() const { return mType; }
    const PxGeometry& any() const;
    PxBoxGeometry& box() { return mBox; }
    PxSphereGeometry& sphere() { return mSphere; }
    PxCapsuleGeometry& capsule() { return mCapsule; }
    PxConvexMeshGeometry& convexMesh() { return mConvex; }
    PxTriangleMeshGeometry& triangleMesh() { return mTriangles; }
    const PxConvexMeshGeometry& convexMesh() const { return mConvex; }
    const PxTriangleMeshGeometry& triangleMesh() const { return mTriangles; }
    const PxBoxGeometry& box() const { return mBox; }
    const PxSphereGeometry& sphere() const { return mSphere; }
    const PxCapsuleGeometry& capsule() const { return mCapsule; }
    const PxHeightFieldGeometry& heightField() const { return mHeightField; }

private:
    PxGeometryType mType = PxGeometryType::eINVALID;
    PxHeightFieldGeometry mHeightField;
    PxBoxGeometry mBox;
    PxSphereGeometry mSphere;
    PxCapsuleGeometry mCapsule;
    PxConvexMeshGeometry mConvex;
    PxTriangleMeshGeometry mTriangles;
};

enum class PxCombineMode : int
{
    eAVERAGE = 0,
    eMIN = 1,
    eMULTIPLY = 2,
    eMAX = 3,
};

class PxMaterial
{
public:
    void release();
    void setStaticFriction(float v) { mStaticFriction = v; }
    void setDynamicFriction(float v) { mDynamicFriction = v; }
    void setRestitution(float v) { mRestitution = v; }
    void setFrictionCombineMode(PxCombineMode m) { mFrictionCombine = m; }
    void setRestitutionCombineMode(PxCombineMode m) { mRestitutionCombine = m; }
    float getStaticFriction() const { return mStaticFriction; }
    float getDynamicFriction() const { return mDynamicFriction; }
    float getRestitution() const { return mRestitution; }
    PxCombineMode getFrictionCombineMode() const { return mFrictionCombine; }
    PxCombineMode getRestitutionCombineMode() const { return mRestitutionCombine; }
    // The material's slot in the physics object's list.
    PxU32 getIndex() const { return mIndex; }
    void* userData = nullptr;

private:
    friend class PxPhysicsImpl;
    PxMaterial() = default;
    class PxPhysicsImpl* mOwner = nullptr;
    PxU32 mIndex = 0;
    float mStaticFriction = 0, mDynamicFriction = 0, mRestitution = 0;
    PxCombineMode mFrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode mRestitutionCombine = PxCombineMode::eAVERAGE;
};

// ---- shapes ----
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const PxFilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
};

namespace PxShapeFlag
{
enum Enum : PxU32
{
    eSIMULATION_SHAPE = 1,
    eSCENE_QUERY_SHAPE = 2,
    eTRIGGER_SHAPE = 4,
    eVISUALIZATION = 8,
};
}
typedef PxU32 PxShapeFlags;

class PxRigidActor;

class PxShape
{
public:
    virtual ~PxShape() = default;
    virtual PxGeometryType getGeometryType() const = 0;
    virtual bool getBoxGeometry(PxBoxGeometry& out) const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& out) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& out) const = 0;
    virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const = 0;
    virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const = 0;
    virtual PxGeometryHolder getGeometry() const = 0;
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    virtual PxRigidActor* getActor() const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose() const = 0;
    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setMaterials(PxMaterial* const* materials, uint16_t count) = 0;
    virtual uint16_t getNbMaterials() const = 0;
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const = 0;
    virtual void setFlags(PxShapeFlags flags) = 0;
    virtual PxShapeFlags getFlags() const = 0;
    virtual void setContactOffset(float offset) = 0;
    virtual float getContactOffset() const = 0;
    virtual void setRestOffset(float offset) = 0;
    virtual float getRestOffset() const = 0;
    void* userData = nullptr;
};

// ---- actors ----
enum class PxConcreteType : uint16_t
{
    eUNDEFINED = 0,
    eRIGID_DYNAMIC = 5,
    eRIGID_STATIC = 6,
};

namespace PxActorTypeFlag
{
enum Enum : PxU32
{
    eRIGID_STATIC = 1,
    eRIGID_DYNAMIC = 2,
};
}
typedef PxU32 PxActorTypeFlags;

namespace PxActorFlag
{
enum Enum : PxU32
{
    eVISUALIZATION = 1,
    eDISABLE_GRAVITY = 2,
    eSEND_SLEEP_NOTIFIES = 4,
    eDISABLE_SIMULATION = 8,
};
}

namespace PxRigidBodyFlag
{
enum Enum : PxU32
{
    eKINEMATIC = 1,
    eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2,
    eENABLE_CCD = 4,
};
}
typedef PxU32 PxRigidBodyFlags;

enum class PxForceMode : int
{
    eFORCE = 0,
    eIMPULSE = 1,
    eVELOCITY_CHANGE = 2,
    eACCELERATION = 3,
};

class PxScene;

class PxActor
{
public:
    virtual ~PxActor() = default;
    virtual PxConcreteType getConcreteType() const = 0;
    virtual PxScene* getScene() const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual PxU32 getActorFlags() const = 0;
    // Removes the actor from its scene and frees it with its shapes.
    virtual void release() = 0;
    void* userData = nullptr;
};

class PxRigidActor : public PxActor
{
public:
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    // An exclusive shape, attached at once; null (and an error reported)
    // for an invalid geometry.
    virtual PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags) = 0;
    virtual PxU32 getNbShapes() const = 0;
    virtual PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start = 0) const = 0;
    // The shape is exclusive, so detaching frees it.
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
};

class PxRigidStatic : public PxRigidActor
{
};

class PxRigidDynamic : public PxRigidActor
{
public:
    virtual void setMass(float mass) = 0;
    virtual float getMass() const = 0;
    virtual void setMassSpaceInertiaTensor(const PxVec3& m) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    // autowake wakes a sleeping body when the velocity is not zero.
    virtual void setLinearVelocity(const PxVec3& v, bool autowake = true) = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& v, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setLinearDamping(float d) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float d) = 0;
    virtual float getAngularDamping() const = 0;
    virtual void setMaxAngularVelocity(float v) = 0;
    virtual float getMaxAngularVelocity() const = 0;
    virtual void setMaxDepenetrationVelocity(float v) = 0;
    virtual float getMaxDepenetrationVelocity() const = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    virtual PxRigidBodyFlags getRigidBodyFlags() const = 0;
    virtual void setSolverIterationCounts(PxU32 position, PxU32 velocity = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& position, PxU32& velocity) const = 0;
    virtual void setSleepThreshold(float threshold) = 0;
    virtual float getSleepThreshold() const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual void setKinematicTarget(const PxTransform& target) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
    virtual void addForce(const PxVec3& force, PxForceMode mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3& torque, PxForceMode mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    // The stand-in's record of the last force and torque calls (vector and
    // mode as received), for tests of what the engine hands over.
    virtual void getLastForce(PxVec3& force, PxForceMode& mode) const = 0;
    virtual void getLastTorque(PxVec3& torque, PxForceMode& mode) const = 0;
};

// ---- scene queries ----
namespace PxHitFlag
{
enum Enum : PxU32
{
    ePOSITION = 1,
    eNORMAL = 2,
    eDISTANCE = 4,
    eUV = 8,
    eMESH_BOTH_SIDES = 128,
    eMTD = 512,
};
}
typedef PxU32 PxHitFlags;

namespace PxQueryFlag
{
enum Enum : PxU32
{
    eSTATIC = 1,
    eDYNAMIC = 2,
    ePREFILTER = 4,
    ePOSTFILTER = 8,
    eANY_HIT = 16,
};
}
typedef PxU32 PxQueryFlags;

namespace PxQueryHitType
{
enum Enum : PxU32
{
    eNONE = 0,
    eTOUCH = 1,
    eBLOCK = 2,
};
}

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    // Triangle meshes only; 0xFFFFFFFF elsewhere.
    PxU32 faceIndex = 0xFFFFFFFFu;
};
struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    // Negative for an initial overlap asked with eMTD: the penetration.
    float distance = 0;
};
struct PxRaycastHit : PxLocationHit
{
    float u = 0, v = 0;
};
struct PxSweepHit : PxLocationHit
{
};
struct PxOverlapHit : PxQueryHit
{
};

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() = default;
};

// Where a query puts its hits: the closest blocking hit, and touching hits
// in batches of the touch buffer (handed to processTouches whenever it is
// full and once more for the remainder; false stops the query).
template <class HitType> class PxHitCallback
{
public:
    PxHitCallback(HitType* touchBuffer, PxU32 maxTouches) : touches(touchBuffer), maxNbTouches(maxTouches) {}
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

template <class HitType> class PxHitBuffer : public PxHitCallback<HitType>
{
public:
    explicit PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 maxTouches = 0)
        : PxHitCallback<HitType>(touchBuffer, maxTouches)
    {
    }
    bool processTouches(const HitType*, PxU32) override { return false; }
};

template <class HitType, PxU32 N> class PxHitBufferN : public PxHitBuffer<HitType>
{
public:
    PxHitBufferN() : PxHitBuffer<HitType>(mStorage, N) {}

private:
    HitType mStorage[N];
};
template <PxU32 N> using PxOverlapBufferN = PxHitBufferN<PxOverlapHit, N>;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxSweepHit> PxSweepBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

// ---- scene ----
namespace PxSceneFlag
{
enum Enum : PxU32
{
    eENABLE_ACTIVETRANSFORMS = 1,
    eENABLE_CCD = 4,
    eADAPTIVE_FORCE = 16,
    eENABLE_PCM = 512,
};
}
typedef PxU32 PxSceneFlags;

namespace PxFilterFlag
{
enum Enum : PxU32
{
    eDEFAULT = 0,
    eKILL = 1,
    eSUPPRESS = 2,
    eCALLBACK = 4,
    eNOTIFY = 8,
};
}
typedef PxU32 PxFilterFlags;
typedef PxU32 PxPairFlags;
// Bit 0: static actor; bit 1: kinematic; bit 2: trigger shape.
constexpr PxU32 kFilterAttributeTrigger = 4;
typedef PxU32 PxFilterObjectAttributes;

// Decides per pair of simulation shapes whether they collide; may run on
// the step's task thread.
typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock,
                                                  PxU32 constantBlockSize);

// What the filter shader asks the kit to do and report for a pair.
namespace PxPairFlag
{
enum Enum : PxU32
{
    eSOLVE_CONTACT = 1,
    eNOTIFY_TOUCH_FOUND = 4,
    eNOTIFY_TOUCH_PERSISTS = 8,
    eNOTIFY_TOUCH_LOST = 16,
    eNOTIFY_CONTACT_POINTS = 512,
    eDETECT_DISCRETE_CONTACT = 1024,
    eDETECT_CCD_CONTACT = 2048,
};
}

namespace PxTriggerPairFlag
{
enum Enum : PxU32
{
    eREMOVED_SHAPE_TRIGGER = 1,
    eREMOVED_SHAPE_OTHER = 2,
};
}

// Trigger shapes against simulation shapes of other actors, found (4) and
// lost (16) at the end of each step; a removed shape's pair is reported
// lost with its removed flag (its pointers then are only keys).
struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxActor* otherActor = nullptr;
    PxU32 status = 0;
    PxU32 flags = 0;
};

namespace PxContactPairHeaderFlag
{
enum Enum : PxU32
{
    eREMOVED_ACTOR_0 = 1,
    eREMOVED_ACTOR_1 = 2,
};
}

struct PxContactPairHeader
{
    PxActor* actors[2] = {nullptr, nullptr};
    PxU32 flags = 0;
    // The actors' linear velocities when the step started (zero for
    // statics), before the solver changed them.
    PxVec3 preSolverVelocity[2];
};

namespace PxContactPairFlag
{
enum Enum : PxU32
{
    eREMOVED_SHAPE_0 = 1,
    eREMOVED_SHAPE_1 = 2,
    eINTERNAL_HAS_IMPULSES = 32,
};
}

// The normal points from shape 1 to shape 0; the impulse is the solver's
// along it.
struct PxContactPairPoint
{
    PxVec3 position;
    float separation = 0;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0xFFFFFFFFu;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0xFFFFFFFFu;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    // Touch found 4, persists 8, lost 16, as the pair's flags asked.
    PxU32 events = 0;
    PxU32 flags = 0;
    PxU32 contactCount = 0;
    const PxContactPairPoint* points = nullptr;
    // Copies up to size points; the number written.
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 size) const
    {
        const PxU32 n = contactCount < size ? contactCount : size;
        for (PxU32 i = 0; i < n; ++i)
            buffer[i] = points[i];
        return n;
    }
};
struct PxConstraintInfo
{
    void* externalReference = nullptr;
};

class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) = 0;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
};

struct PxSimulationStatistics
{
    // Dynamic bodies in the scene, kinematic ones included.
    PxU32 nbDynamicBodies = 0;
    PxU32 nbKinematicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbActiveDynamicBodies = 0;
};

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale) : tolerancesScale(scale) {}
    PxTolerancesScale tolerancesScale;
    PxVec3 gravity;
    PxSimulationFilterShader filterShader = nullptr;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSceneFlags flags = 0;
    float bounceThresholdVelocity = 2.0f;
};

class PxPhysics;

class PxScene
{
public:
    virtual ~PxScene() = default;
    virtual void release() = 0;
    virtual PxPhysics& getPhysics() = 0;
    virtual PxSceneFlags getFlags() const = 0;
    virtual void addActor(PxActor& actor) = 0;
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbActors(PxActorTypeFlags types) const = 0;
    virtual PxU32 getActors(PxActorTypeFlags types, PxActor** buffer, PxU32 size, PxU32 start = 0) const = 0;
    virtual void setGravity(const PxVec3& g) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(float v) = 0;
    virtual float getBounceThresholdVelocity() const = 0;
    virtual void getSimulationStatistics(PxSimulationStatistics& stats) const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client = 0) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback(PxU32 client = 0) const = 0;
    virtual PxSimulationFilterShader getFilterShader() const = 0;
    virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
    virtual PxTaskManager* getTaskManager() = 0;
    // Starts one step of elapsedTime as a task on the dispatcher; the
    // completion task's reference is dropped when the step is done.
    virtual void simulate(float elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                          PxU32 scratchMemBlockSize = 0, bool controlSimulation = true) = 0;
    // Waits for a started step (block) and hands its results over; false
    // while a step runs and block is false. True with no step started.
    virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;
    // Scene queries over the scene-query shapes of the scene's actors, in
    // the order the actors were added (the kit's reporting order). The
    // direction is unit length; distances beyond the scene's content are
    // clipped to it, so the largest finite float works.
    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance,
                         PxHitCallback<PxRaycastHit>& hitCall, PxHitFlags hitFlags = 15,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr, const void* cache = nullptr) const = 0;
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
                       PxHitCallback<PxSweepHit>& hitCall, PxHitFlags hitFlags = 7,
                       const PxQueryFilterData& filterData = PxQueryFilterData(),
                       PxQueryFilterCallback* filterCall = nullptr, const void* cache = nullptr,
                       float inflation = 0) const = 0;
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxHitCallback<PxOverlapHit>& hitCall,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    // Simulation filter-data writes so far (each write re-filters the
    // shape's pairs).
    virtual uint64_t getFilterDataWriteCount() const = 0;
    // Steps finished so far.
    virtual uint64_t getStepCount() const = 0;
};

// ---- streams ----
// Where cooking writes and where kit meshes are read from.
class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    // The bytes taken.
    virtual PxU32 write(const void* source, PxU32 count) = 0;
};
class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    // The bytes read: fewer at the end of the data.
    virtual PxU32 read(void* destination, PxU32 count) = 0;
};

// ---- meshes and cooking ----

namespace PxMeshFlag
{
enum Enum : PxU32
{
    eFLIPNORMALS = 1,
    e16_BIT_INDICES = 2,
};
}
namespace PxConvexFlag
{
enum Enum : PxU32
{
    eCOMPUTE_CONVEX = 4,
    eINFLATE_CONVEX = 8,
};
}

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles; // three indices each, 16-bit with e16_BIT_INDICES
    PxU32 flags = 0;
    PxBoundedData materialIndices;
    float convexEdgeThreshold = 0.001f;
};

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxU32 flags = 0;
    uint16_t vertexLimit = 256;
};

// Cooked meshes are shared by every shape that uses them: each shape holds a
// reference, release() drops the creator's.
class PxTriangleMesh
{
public:
    virtual ~PxTriangleMesh() = default;
    virtual void release() = 0;
    virtual void acquireReference() = 0;
    virtual PxU32 getReferenceCount() const = 0;
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    // Three 32-bit indices per triangle, in the order they were cooked.
    virtual const PxU32* getTriangles() const = 0;
    virtual bool getFlipsNormals() const = 0;
};

class PxConvexMesh
{
public:
    virtual ~PxConvexMesh() = default;
    virtual void release() = 0;
    virtual void acquireReference() = 0;
    virtual PxU32 getReferenceCount() const = 0;
    // The hull's vertices (pushed out by the inflation when cooked inflated).
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    // The hull's faces as triangles, wound outwards (three indices each).
    virtual PxU32 getNbTriangles() const = 0;
    virtual const PxU32* getTriangles() const = 0;
};

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale) : scale(scale) {}
    int targetPlatform = 2; // ARM; 0 the PC layout
    float skinWidth = 0.025f; // what an inflated hull is pushed out by
    PxTolerancesScale scale;
};

class PxCooking
{
public:
    virtual ~PxCooking() = default;
    virtual void release() = 0;
    virtual const PxCookingParams& getParams() const = 0;
    virtual void setParams(const PxCookingParams& params) = 0;
    // False (and an error reported) for a description without points or
    // triangles, an index beyond the points or a non-finite point.
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const = 0;
    // False (and an error reported) when no hull of volume can be made.
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const = 0;
};

// ---- character controllers ----
// Our own collide-and-slide over the scene's sweeps (PxCharacterKit.cpp):
// an upright capsule on a kinematic actor of its own.
struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
};

namespace PxControllerCollisionFlag
{
enum Enum : PxU32
{
    eCOLLISION_SIDES = 1,
    eCOLLISION_UP = 2,
    eCOLLISION_DOWN = 4,
};
}

class PxController;

struct PxControllerShapeHit
{
    PxController* controller = nullptr;
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    float length = 0;
};

class PxUserControllerHitReport
{
public:
    virtual ~PxUserControllerHitReport() = default;
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
};

struct PxControllerFilters
{
    const PxFilterData* mFilterData = nullptr;
    PxQueryFilterCallback* mFilterCallback = nullptr;
    PxQueryFlags mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
};

struct PxCapsuleControllerDesc
{
    PxExtendedVec3 position;
    PxVec3 upDirection{0, 1, 0};
    float slopeLimit = 0.707f; // cosine of the steepest walkable slope
    float contactOffset = 0.1f;
    float stepOffset = 0.5f;
    float density = 10;
    float scaleCoeff = 0.8f;
    float volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    PxMaterial* material = nullptr;
    void* userData = nullptr;
    float radius = 0;
    float height = 0; // between the hemisphere centres
    bool isValid() const
    {
        return scaleCoeff >= 0 && volumeGrowth >= 1 && density >= 0 && slopeLimit >= 0 && stepOffset >= 0 &&
               contactOffset > 0 && material != nullptr && radius > 0 && height > 0 &&
               stepOffset <= height + 2 * radius;
    }
};

class PxController
{
public:
    virtual ~PxController() = default;
    virtual void release() = 0;
    // Slides along what it meets, climbs up to the step offset and reports
    // every shape it touched; the collision flags.
    virtual PxU32 move(const PxVec3& displacement, float minDistance, float elapsedTime,
                       const PxControllerFilters& filters) = 0;
    virtual const PxExtendedVec3& getPosition() const = 0;
    virtual bool setPosition(const PxExtendedVec3& position) = 0;
    virtual bool setRadius(float radius) = 0;
    virtual bool setHeight(float height) = 0;
    virtual float getRadius() const = 0;
    virtual float getHeight() const = 0;
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void* getUserData() const = 0;
};

class PxControllerManager
{
public:
    virtual ~PxControllerManager() = default;
    // Releases its controllers too.
    virtual void release() = 0;
    // Null for an invalid description.
    virtual PxController* createController(const PxCapsuleControllerDesc& desc) = 0;
    virtual PxU32 getNbControllers() const = 0;
    virtual PxController* getController(PxU32 index) const = 0;
    virtual PxScene& getScene() const = 0;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);

// The stand-in's cooking and cooked meshes (PxMeshCooking.cpp), behind the
// cooking and physics objects.
namespace detail
{
void KitReportError(PxErrorCode code, const char* file, int line, const char* message);
bool CookTriangleMesh(const PxCookingParams& params, const PxTriangleMeshDesc& desc, PxOutputStream& stream);
bool CookConvexMesh(const PxCookingParams& params, const PxConvexMeshDesc& desc, PxOutputStream& stream);
PxTriangleMesh* ReadTriangleMesh(PxInputStream& stream);
PxConvexMesh* ReadConvexMesh(PxInputStream& stream);
PxU32 LiveTriangleMeshes();
PxU32 LiveConvexMeshes();
// The cells of a valid description as a height field (PxMeshCooking.cpp).
PxHeightField* MakeHeightField(const PxHeightFieldDesc& desc);
PxU32 LiveHeightFields();
} // namespace detail

// ---- joints ----
// Kit joints tie two rigid actors (none stands for the world) by a frame on
// each, given relative to the actor's pose. Each maps onto one Bullet
// six-degree constraint (the distance joint onto a spring of our own) that
// is rebuilt before a step when its settings changed; a joint whose
// impulse in a step passes its break force or torque breaks and is
// reported to the scene's event callback after the step.
namespace PxConstraintFlag
{
enum Enum : PxU32
{
    eBROKEN = 1,
    ePROJECT_TO_ACTOR0 = 2,
    ePROJECT_TO_ACTOR1 = 4,
    ePROJECTION = 6,
    eCOLLISION_ENABLED = 8,
    eVISUALIZATION = 32,
    eDISABLE_PREPROCESSING = 512,
};
}
typedef PxU32 PxConstraintFlags;

class PxConstraint
{
public:
    virtual ~PxConstraint() = default;
    // The force and torque the constraint applied in the last step.
    virtual void getForce(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setMinResponseThreshold(float threshold) = 0;
    virtual float getMinResponseThreshold() const = 0;
    virtual void* getExternalReference() const = 0;
};

struct PxJointAngularLimitPair
{
    float restitution = 0;
    float bounceThreshold = 0;
    float stiffness = 0;
    float damping = 0;
    float contactDistance = 0;
    float upper = 0;
    float lower = 0;
};

struct PxJointLimitCone
{
    float restitution = 0;
    float bounceThreshold = 0;
    float stiffness = 0;
    float damping = 0;
    float contactDistance = 0;
    float yAngle = 0;
    float zAngle = 0;
};

struct PxJointLinearLimit
{
    float restitution = 0;
    float bounceThreshold = 0;
    float stiffness = 0;
    float damping = 0;
    float contactDistance = 0;
    float value = 0;
};

enum class PxJointType : int
{
    eREVOLUTE,
    eFIXED,
    eDISTANCE,
    eD6,
};

class PxJoint
{
public:
    virtual ~PxJoint() = default;
    virtual PxJointType getType() const = 0;
    virtual void release() = 0;
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    virtual void setLocalPose(int actor, const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose(int actor) const = 0;
    virtual void setBreakForce(float force, float torque) = 0;
    virtual void getBreakForce(float& force, float& torque) const = 0;
    virtual void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    virtual PxConstraintFlags getConstraintFlags() const = 0;
    virtual PxConstraint* getConstraint() const = 0;
    void* userData = nullptr;
};

namespace PxRevoluteJointFlag
{
enum Enum : PxU32
{
    eLIMIT_ENABLED = 1,
    eDRIVE_ENABLED = 2,
    eDRIVE_FREESPIN = 4,
};
}

class PxRevoluteJoint : public PxJoint
{
public:
    virtual void setLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getLimit() const = 0;
    // The angular velocity of actor 1 relative to actor 0 about the frame's
    // x axis that the drive keeps.
    virtual void setDriveVelocity(float velocity) = 0;
    virtual float getDriveVelocity() const = 0;
    virtual void setDriveForceLimit(float limit) = 0;
    virtual float getDriveForceLimit() const = 0;
    virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
    virtual PxU32 getRevoluteJointFlags() const = 0;
};

class PxFixedJoint : public PxJoint
{
};

namespace PxDistanceJointFlag
{
enum Enum : PxU32
{
    eMAX_DISTANCE_ENABLED = 2,
    eMIN_DISTANCE_ENABLED = 4,
    eSPRING_ENABLED = 8,
};
}

class PxDistanceJoint : public PxJoint
{
public:
    virtual void setStiffness(float stiffness) = 0;
    virtual float getStiffness() const = 0;
    virtual void setDamping(float damping) = 0;
    virtual float getDamping() const = 0;
    virtual void setTolerance(float tolerance) = 0;
    virtual float getTolerance() const = 0;
    virtual void setMinDistance(float distance) = 0;
    virtual float getMinDistance() const = 0;
    // A negative or non-finite distance is refused (an error reported).
    virtual void setMaxDistance(float distance) = 0;
    virtual float getMaxDistance() const = 0;
    virtual void setDistanceJointFlags(PxU32 flags) = 0;
    virtual PxU32 getDistanceJointFlags() const = 0;
};

namespace PxD6Axis
{
enum Enum : int
{
    eX = 0,
    eY = 1,
    eZ = 2,
    eTWIST = 3,
    eSWING1 = 4,
    eSWING2 = 5,
};
}
namespace PxD6Motion
{
enum Enum : int
{
    eLOCKED = 0,
    eLIMITED = 1,
    eFREE = 2,
};
}
namespace PxD6Drive
{
enum Enum : int
{
    eX = 0,
    eY = 1,
    eZ = 2,
    eSWING = 3,
    eTWIST = 4,
    eSLERP = 5,
};
}

struct PxD6JointDrive
{
    float stiffness = 0;
    float damping = 0;
    float forceLimit = 3.4028235e38f;
    PxU32 flags = 0;
};

class PxD6Joint : public PxJoint
{
public:
    virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) = 0;
    virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;
    virtual void setLinearLimit(const PxJointLinearLimit& limit) = 0;
    virtual PxJointLinearLimit getLinearLimit() const = 0;
    virtual void setTwistLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getTwistLimit() const = 0;
    virtual void setSwingLimit(const PxJointLimitCone& limit) = 0;
    virtual PxJointLimitCone getSwingLimit() const = 0;
    virtual void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) = 0;
    virtual PxD6JointDrive getDrive(PxD6Drive::Enum index) const = 0;
    virtual void setDrivePosition(const PxTransform& pose) = 0;
    virtual PxTransform getDrivePosition() const = 0;
    virtual void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) = 0;
    virtual void getDriveVelocity(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setProjectionLinearTolerance(float tolerance) = 0;
    virtual float getProjectionLinearTolerance() const = 0;
    virtual void setProjectionAngularTolerance(float tolerance) = 0;
    virtual float getProjectionAngularTolerance() const = 0;
};

// Null (and an error reported) for two missing actors, an actor given twice
// or a non-finite pose.
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);
namespace detail
{
PxU32 LiveJoints();
}

// ---- physics object and creation functions ----

class PxPhysics
{
public:
    virtual ~PxPhysics() = default;
    virtual void release() = 0;
    virtual PxFoundation& getFoundation() = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    virtual PxU32 getNbScenes() const = 0;
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    // Null (and an error reported) once 65535 materials exist.
    virtual PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    // By slot from `start`; the number written.
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start = 0) const = 0;
    // From cooked bytes; null (and an error reported) for bytes that are no
    // cooked mesh of that kind, whatever they hold.
    virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
    virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;
    virtual PxU32 getNbTriangleMeshes() const = 0;
    virtual PxU32 getNbConvexMeshes() const = 0;
    // Null (and an error reported) for a description that is not valid, or
    // with the failure switch below set.
    virtual PxHeightField* createHeightField(const PxHeightFieldDesc& desc) = 0;
    virtual PxU32 getNbHeightFields() const = 0;
    // The kit version in use offers no debugger connection manager.
    virtual void* getPvdConnectionManager() { return nullptr; }
};

constexpr PxU32 kMaxMaterialCount = 65535;

// Null on a version mismatch or while another foundation lives.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// Null on a version mismatch.
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);
void PxRegisterHeightFields(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();
// Makes the next foundation or physics creations fail, as a kit that
// cannot start would: a test's switch for the start-up's failure path.
void PxSetCreationFailsForTesting(bool foundation, bool physics);
// Makes static actor, shape and height-field creations fail after that many
// more succeed (-1: never), as a kit out of memory would: a test's switch
// for its callers' failure paths.
void PxSetObjectCreationFailsForTesting(int actorsBeforeFailure, int shapesBeforeFailure,
                                        int heightFieldsBeforeFailure);

// ---- extensions ----
namespace PxRigidBodyExt
{
// Mass, centre and inertia from the actor's simulation shapes (all shapes
// when includeNonSimShapes) for a total mass; an explicit centre keeps it.
bool setMassAndUpdateInertia(PxRigidDynamic& body, float mass, const PxVec3* massLocalPose = nullptr,
                             bool includeNonSimShapes = false);
// A force in the body's axes at a point in body space.
void addLocalForceAtLocalPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& pos,
                             PxForceMode mode = PxForceMode::eFORCE, bool wakeup = true);
} // namespace PxRigidBodyExt

namespace PxShapeExt
{
PxTransform getGlobalPose(const PxShape& shape, const PxRigidActor& actor);
PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation = 1.01f);
} // namespace PxShapeExt

namespace PxGeometryQuery
{
PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation = 1.01f);
// geometry0 (sphere, capsule or box) swept along unitDir over distance
// against geometry1; an initial overlap is a hit at distance 0, or at minus
// the penetration depth when eMTD is asked. Position and normal are on
// geometry1, the normal facing the swept geometry.
bool sweep(const PxVec3& unitDir, float distance, const PxGeometry& geometry0, const PxTransform& pose0,
           const PxGeometry& geometry1, const PxTransform& pose1, PxSweepHit& sweepHit, PxHitFlags hitFlags = 7,
           float inflation = 0);
bool overlap(const PxGeometry& geometry0, const PxTransform& pose0, const PxGeometry& geometry1,
             const PxTransform& pose1);
// A ray against one geometry; a ray starting inside hits at distance 0.
bool raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
             float maxDist, PxRaycastHit& hit);
} // namespace PxGeometryQuery
} // namespace physx
