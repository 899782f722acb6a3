/*
 * Builds two small 2D physics scenes as engine objects under one parent transform and writes them,
 * each with its own orthographic camera that draws into a fixed rectangle of the frame. The first
 * is written under named local IDs, the second through GroupWriter, which numbers objects as they
 * are created. Script components are written as raw bytes that refer to script assets added by a
 * separate call, so the IDs used in both must agree. The exported positions and pixel rectangles
 * come from the same constants that place the objects and set the cameras.
 */
#include "tools/sample-data/SamplePhysics2D.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "game/sample/SampleGame.h"
#include "game/sample/SampleJoints2D.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleBytes.h"

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kBoxScriptLocalID = 40000;
// In "level0", clear of the scene's other objects.
const int64_t kGroundObjectLocalID = 40001;
// Each game object takes two IDs, as its transform is written under the next one; that is why
// these are spaced by two.
const int64_t kBoxObjectLocalID = 40003;
const int64_t kCapsuleObjectLocalID = 40005;
const int64_t kCameraObjectLocalID = 40007;
const int64_t kEdgeLocalID = 40011;
const int64_t kBoxFilterLocalID = 40012;
const int64_t kBoxRendererLocalID = 40013;
const int64_t kBoxBodyLocalID = 40014;
const int64_t kBoxColliderLocalID = 40015;
const int64_t kBoxBehaviourLocalID = 40016;
const int64_t kCapsuleBodyLocalID = 40017;
const int64_t kCapsuleColliderLocalID = 40018;
const int64_t kCameraLocalID = 40019;
const int64_t kCrateMaterialLocalID = 5; // the physics sample's green, in "sharedassets0.assets"

// Far to the side of the scene, the battle and the UI root: no other camera sees it.
const Vector3f kGroundPosition(1000.0f, -500.0f, 0.0f);
// The joints and effectors group, beside it and out of Camera2D's sight.
const Vector3f kGroupCentre(1020.0f, -500.0f, 0.0f);
// The group's 260 pixels of height show 8.125 units, which makes 32 pixels a unit, and its 140
// pixels of width show 4.375 units: anything more than about 2.18 to either side of the centre is
// out of the picture.
const float kGroupHalfHeight = 4.0625f;
const float kGroupBoxSize = 0.4f;
const int64_t kJointsScriptLocalID = 40099;
// IDs from here up are given by counting, so an object inserted into the group shifts the ID of
// those after it. With the present set they run from 40100 to 40152.
const int64_t kGroupFirstLocalID = 40100;
const float kBoxSize = 0.5f;
const float kViewHalfHeight = 2.0f;
// The camera's centre stands one unit above the edge.
const float kViewAboveGround = 1.0f;
const int kFrameWidth = 750, kFrameHeight = 1334;

// Resets the object to its defaults, so callers set only what differs and must do so afterwards.
// Game objects, scripts and the Material are created directly, without this reset.
template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

struct Placed
{
    GameObject* go;
    Transform* transform;
};

// Under "World" (at the origin, unscaled), level0's one root: local is world here.
Placed MakeChild(Transform& world, const char* name, const Vector3f& position)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = Make<Transform>();
    go->AddComponentInternal(t);
    t->SetParent(&world, 0);
    t->SetLocalPosition(position);
    return {go, t};
}
} // namespace

// The eleven are the Object and Box calls in AddJointsAndEffectors, so a game object added there
// must be counted here too.
const int kSamplePhysics2DGameObjectCount = 4 + 11;
const int kSample2DGroupViewRect[4] = {215, 40, 355, 300};
const Vector3f kSample2DGroupCentre = kGroupCentre;
const float kSample2DGroupPixelsPerUnit = 260.0f / (2.0f * kGroupHalfHeight);
const Vector3f kSamplePendulumPivot(kGroupCentre.x - 0.8f, kGroupCentre.y + 3.0f, 0.0f);
// The box's bottom starts 2.45 below the group's centre and the belt's top lies 2.6 below it, so
// the box drops 0.15 onto the belt, near its left end.
const Vector3f kSampleBeltBoxStart(kGroupCentre.x - 1.8f, kGroupCentre.y - 2.25f, 0.0f);
const Vector3f kSamplePlatformTop(kGroupCentre.x + 0.7f, kGroupCentre.y + 0.5f, 0.0f);
const Vector3f kSampleBox2DRest(kGroundPosition.x, kGroundPosition.y + 0.5f * kBoxSize, 0.0f);
// x0, y0, x1, y1: 150 x 200 pixels in the top right corner.
const int kSample2DViewRect[4] = {562, 60, 712, 260};
// The rest height becomes a fraction of the view from its top, then pixels: the box's centre lies
// 0.75 below the camera's, (2 + 0.75) / 4 = 0.6875 of 200 pixels is 137.5, cut to 137, so y is 60
// + 137 = 197, and x is the middle, 637. Keep this below kSampleBox2DRest, since a file's
// constants are initialised from top to bottom.
const int kSampleBox2DPixel[2] = {
    (kSample2DViewRect[0] + kSample2DViewRect[2]) / 2,
    kSample2DViewRect[1] + int((kViewHalfHeight - (kSampleBox2DRest.y - kGroundPosition.y - kViewAboveGround)) /
                               (2.0f * kViewHalfHeight) * float(kSample2DViewRect[3] - kSample2DViewRect[1]))};

// Both scripts go into the manager assets under the IDs that the raw script components in level0
// refer to; changing an ID here changes both ends.
void AddSamplePhysics2DScripts(SerializedFileWriter& w)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(CoreString(), kSampleBox2DClass, "", kSampleGameImage, false);
    w.AddObject(kBoxScriptLocalID, *script);
    MonoScript* joints =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    joints->Init(CoreString(), kSampleJoints2DClass, "", kSampleGameImage, false);
    w.AddObject(kJointsScriptLocalID, *joints);
}

namespace
{
// The group's objects, numbered from kGroupFirstLocalID in creation order.
class GroupWriter
{
public:
    GroupWriter(SerializedFileWriter& w, Transform& world, int32_t meshID, int32_t materialID)
        : m_Writer(w), m_World(world), m_MeshID(meshID), m_MaterialID(materialID)
    {
    }
    // Numbers the game object first and its transform next, and remembers the game object's ID for
    // a raw component that must name its owner.
    Placed Object(const char* name, const Vector3f& position)
    {
        const Placed p = MakeChild(m_World, name, position);
        m_LastGameObjectID = m_Next;
        Add(*p.go);
        Add(*p.transform);
        return p;
    }
    // A visible green box of the group's size with a body and a collider.
    Placed Box(const char* name, const Vector3f& position, int32_t bodyType)
    {
        const Placed p = Object(name, position);
        p.transform->SetLocalScale(Vector3f(kGroupBoxSize, kGroupBoxSize, 0.05f));
        MeshFilter* filter = Make<MeshFilter>();
        p.go->AddComponentInternal(filter);
        filter->SetSharedMesh(m_MeshID);
        MeshRenderer* renderer = Make<MeshRenderer>();
        p.go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_MaterialID, 0);
        Add(*filter);
        Add(*renderer);
        Body(p, bodyType);
        BoxCollider2D* collider = Make<BoxCollider2D>();
        p.go->AddComponentNoNotify(collider);
        Add(*collider);
        return p;
    }
    Rigidbody2D* Body(const Placed& p, int32_t bodyType)
    {
        Rigidbody2D* body = Make<Rigidbody2D>();
        body->m_BodyType = bodyType;
        p.go->AddComponentNoNotify(body);
        Add(*body);
        return body;
    }
    // An invisible box collider used by the effector that follows it.
    BoxCollider2D* Field(const Placed& p, const Vector2f& size, bool trigger)
    {
        BoxCollider2D* collider = Make<BoxCollider2D>();
        collider->m_Size = size;
        collider->m_IsTrigger = trigger;
        collider->m_UsedByEffector = true;
        p.go->AddComponentNoNotify(collider);
        Add(*collider);
        return collider;
    }
    template <class T> T* Component(const Placed& p)
    {
        T* c = Make<T>();
        p.go->AddComponentNoNotify(c);
        Add(*c);
        return c;
    }
    // The global qualifier is needed because this class has a method named Object, which hides the
    // type. Each call uses up one ID, so the order of calls fixes the numbering.
    void Add(::Object& o) { m_Writer.AddObject(m_Next++, o); }
    int64_t Reserve() { return m_Next++; }
    // Belongs to the latest Object or Box call, so it must be read before the next one; Component,
    // Body and Field leave it as it is.
    int64_t LastGameObjectID() const { return m_LastGameObjectID; }

private:
    SerializedFileWriter& m_Writer;
    Transform& m_World;
    int32_t m_MeshID, m_MaterialID;
    int64_t m_Next = kGroupFirstLocalID;
    int64_t m_LastGameObjectID = 0;
};

// The joints and effectors, in a view of their own: a pendulum, a belt, a
// box thrown up through a one-way platform that it then lands on, and a
// hanging box whose joint a falling box breaks.
void AddJointsAndEffectors(SerializedFileWriter& w, Transform& world, int32_t managerAssets, int32_t meshID,
                           int32_t materialID)
{
    GroupWriter g(w, world, meshID, materialID);
    const Vector3f c = kGroupCentre;

    const Placed pivot = g.Object("PendulumPivot", kSamplePendulumPivot);
    Rigidbody2D* pivotBody = g.Body(pivot, Rigidbody2D::kStatic);
    // The bob starts level with the pivot and swings through the whole run.
    const Placed bob = g.Object("PendulumBob", kSamplePendulumPivot + Vector3f(0.8f, 0.0f, 0.0f));
    bob.transform->SetLocalScale(Vector3f(kGroupBoxSize, kGroupBoxSize, 0.05f));
    {
        // Done by hand instead of through Box, which would also give the bob a collider.
        MeshFilter* filter = Make<MeshFilter>();
        bob.go->AddComponentInternal(filter);
        filter->SetSharedMesh(meshID);
        MeshRenderer* renderer = Make<MeshRenderer>();
        bob.go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(materialID, 0);
        g.Add(*filter);
        g.Add(*renderer);
    }
    g.Body(bob, Rigidbody2D::kDynamic);
    // The anchor is divided by the bob's scale: -0.8 / 0.4 = -2 in local space is 0.8 to the left
    // in the world, exactly where the pivot stands.
    HingeJoint2D* hinge = g.Component<HingeJoint2D>(bob);
    // The anchor at the pivot, in the bob's unscaled local space.
    hinge->m_Anchor = Vector2f(-0.8f / kGroupBoxSize, 0.0f);
    hinge->m_ConnectedRigidBody = PPtr<Rigidbody2D>(pivotBody);

    const Placed belt = g.Object("Belt2D", Vector3f(c.x - 1.1f, c.y - 2.7f, 0.0f));
    g.Field(belt, Vector2f(2.0f, 0.2f), false);
    SurfaceEffector2D* surface = g.Component<SurfaceEffector2D>(belt);
    // At 32 pixels a unit this is about two pixels a second.
    surface->m_Speed = 0.06f;
    // The belt alone moves the box: with friction the contact would hold it.
    surface->m_UseFriction = false;
    g.Box("BeltBox", kSampleBeltBoxStart, Rigidbody2D::kDynamic);

    const Placed launcher = g.Object("Launcher2D", Vector3f(c.x + 0.7f, c.y - 1.0f, 0.0f));
    // A trigger, so the box can be inside it: the zone reaches from 1.6 to 0.4 below the group's
    // centre, and LaunchBox starts at 1.3 below.
    g.Field(launcher, Vector2f(1.0f, 1.2f), true);
    AreaEffector2D* area = g.Component<AreaEffector2D>(launcher);
    area->m_ForceAngle = 90.0f;
    // Against the box's weight of 9.81 this leaves about 25 upward while the box is in the zone,
    // enough to carry it past the platform's top, 0.5 above the group's centre.
    area->m_ForceMagnitude = 35.0f;
    // Placed half the collider's 0.2 thickness lower, so that its upper surface is at
    // kSamplePlatformTop.
    const Placed platform = g.Object("Platform2D", kSamplePlatformTop - Vector3f(0.0f, 0.1f, 0.0f));
    g.Field(platform, Vector2f(1.2f, 0.2f), false);
    g.Component<PlatformEffector2D>(platform);
    g.Box("LaunchBox", Vector3f(c.x + 0.7f, c.y - 1.3f, 0.0f), Rigidbody2D::kDynamic);

    // The anchor has a body but no collider, so FallingBox, which starts 0.3 above it, drops past
    // it onto the hanging box.
    const Placed hook = g.Object("HangAnchor", Vector3f(c.x + 1.7f, c.y + 3.4f, 0.0f));
    Rigidbody2D* hookBody = g.Body(hook, Rigidbody2D::kStatic);
    const Placed hanging = g.Box("HangingBox", Vector3f(c.x + 1.7f, c.y + 2.4f, 0.0f), Rigidbody2D::kDynamic);
    const int64_t hangingID = g.LastGameObjectID();
    DistanceJoint2D* rope = g.Component<DistanceJoint2D>(hanging);
    rope->m_ConnectedRigidBody = PPtr<Rigidbody2D>(hookBody);
    // Holds the box's weight (9.81), not the blow of the one that falls on it.
    rope->m_BreakForce = 30.0f;
    // Created only so that the game object lists a script component. The object itself is never
    // added: its instance ID is mapped to a reserved local ID, and the raw bytes at the end are
    // written under that ID, so the game object's reference leads to them.
    MonoBehaviour* script = static_cast<MonoBehaviour*>(
        Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    hanging.go->AddComponentNoNotify(script);
    const int64_t scriptID = g.Reserve();
    w.MapReference(script->GetInstanceID(), 0, scriptID);
    // Its bottom starts 0.9 above the hanging box's top, so it arrives at about 4.2 units a
    // second.
    g.Box("FallingBox", Vector3f(c.x + 1.7f, c.y + 3.7f, 0.0f), Rigidbody2D::kDynamic);

    const Placed view = g.Object("Camera2DJoints", Vector3f(c.x, c.y, -10.0f));
    Camera* camera = Make<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(kGroupHalfHeight);
    camera->SetNear(1.0f);
    camera->SetFar(20.0f);
    camera->SetDepth(5.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.05f, 0.05f, 1.0f));
    CameraRect rect;
    rect.x = float(kSample2DGroupViewRect[0]) / float(kFrameWidth);
    rect.width = float(kSample2DGroupViewRect[2] - kSample2DGroupViewRect[0]) / float(kFrameWidth);
    // View rectangles count pixels from the top and viewports from the bottom, so the rectangle's
    // lower edge gives y: (1334 - 300) / 1334 is about 0.775, and the height 260 / 1334 is about
    // 0.195.
    rect.y = float(kFrameHeight - kSample2DGroupViewRect[3]) / float(kFrameHeight);
    rect.height = float(kSample2DGroupViewRect[3] - kSample2DGroupViewRect[1]) / float(kFrameHeight);
    camera->SetNormalizedViewportRect(rect);
    view.go->AddComponentInternal(camera);
    g.Add(*camera);

    // The script component: its game object, enabled, its script, an empty name; no fields.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    PutReference(data, 0, hangingID);
    Put(data, 1);
    PutReference(data, managerAssets, kJointsScriptLocalID);
    Put(data, 0);
    w.AddRawObject(scriptID, TypeOf<MonoBehaviour>()->persistentId, data);
}
} // namespace

void AddSamplePhysics2DObjects(SerializedFileWriter& w, Transform& world, int32_t managerAssets, int32_t meshID,
                               int32_t sharedAssets)
{
    const Placed ground = MakeChild(world, "Ground2D", kGroundPosition);
    EdgeCollider2D* edge = Make<EdgeCollider2D>();
    // No body is attached, so the edge stays static. Its 2.8 units fit into the 3 units that
    // Camera2D's 150 by 200 pixel view shows across.
    const Vector2f points[] = {{-1.4f, 0.0f}, {1.4f, 0.0f}};
    edge->m_Points.assign(points, points + 2);
    ground.go->AddComponentNoNotify(edge);

    const Placed box = MakeChild(world, "Box2D", Vector3f(kGroundPosition.x, kGroundPosition.y + 2.5f, 0.0f));
    box.transform->SetLocalScale(Vector3f(kBoxSize, kBoxSize, 0.05f)); // a thin cube
    // Never written: its instance ID is mapped to the green crate material in the shared assets.
    // AddJointsAndEffectors gets the same ID, so one mapping serves all the green boxes.
    Object* materialRef = Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kCrateMaterialLocalID);
    MeshFilter* filter = Make<MeshFilter>();
    box.go->AddComponentInternal(filter);
    filter->SetSharedMesh(meshID);
    MeshRenderer* renderer = Make<MeshRenderer>();
    box.go->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(materialRef->GetInstanceID(), 0);
    Rigidbody2D* boxBody = Make<Rigidbody2D>();
    box.go->AddComponentNoNotify(boxBody);
    BoxCollider2D* boxCollider = Make<BoxCollider2D>();
    box.go->AddComponentNoNotify(boxCollider);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    box.go->AddComponentNoNotify(behaviour);
    // The component is written as raw bytes further down, so its instance ID is tied here to the
    // local ID they will have.
    w.MapReference(behaviour->GetInstanceID(), 0, kBoxBehaviourLocalID);

    const Placed capsule =
        MakeChild(world, "Capsule2D", Vector3f(kGroundPosition.x + 0.9f, kGroundPosition.y + 3.0f, 0.0f));
    capsule.transform->SetLocalScale(Vector3f(0.4f, 0.4f, 0.4f));
    Rigidbody2D* capsuleBody = Make<Rigidbody2D>();
    capsule.go->AddComponentNoNotify(capsuleBody);
    CapsuleCollider2D* capsuleCollider = Make<CapsuleCollider2D>();
    capsule.go->AddComponentNoNotify(capsuleCollider);

    // Its own corner of the frame with its own clear colour, so the box's
    // pixels there do not follow the battle's moving views.
    const Placed view =
        MakeChild(world, "Camera2D", Vector3f(kGroundPosition.x, kGroundPosition.y + kViewAboveGround, -10.0f));
    Camera* camera = Make<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(kViewHalfHeight);
    camera->SetNear(1.0f);
    camera->SetFar(20.0f);
    camera->SetDepth(5.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.05f, 0.05f, 0.1f, 1.0f));
    CameraRect rect;
    rect.x = float(kSample2DViewRect[0]) / float(kFrameWidth);
    rect.width = float(kSample2DViewRect[2] - kSample2DViewRect[0]) / float(kFrameWidth);
    rect.y = float(kFrameHeight - kSample2DViewRect[3]) / float(kFrameHeight);
    rect.height = float(kSample2DViewRect[3] - kSample2DViewRect[1]) / float(kFrameHeight);
    camera->SetNormalizedViewportRect(rect);
    view.go->AddComponentInternal(camera);

    w.AddObject(kGroundObjectLocalID, *ground.go);
    w.AddObject(kGroundObjectLocalID + 1, *ground.transform);
    w.AddObject(kBoxObjectLocalID, *box.go);
    w.AddObject(kBoxObjectLocalID + 1, *box.transform);
    w.AddObject(kCapsuleObjectLocalID, *capsule.go);
    w.AddObject(kCapsuleObjectLocalID + 1, *capsule.transform);
    w.AddObject(kCameraObjectLocalID, *view.go);
    w.AddObject(kCameraObjectLocalID + 1, *view.transform);
    w.AddObject(kEdgeLocalID, *edge);
    w.AddObject(kBoxFilterLocalID, *filter);
    w.AddObject(kBoxRendererLocalID, *renderer);
    w.AddObject(kBoxBodyLocalID, *boxBody);
    w.AddObject(kBoxColliderLocalID, *boxCollider);
    // The script component: its game object, enabled, its script, an empty name; no fields.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    // A file index of 0 means this same file; the script asset lies in the manager assets and so
    // takes their index.
    PutReference(data, 0, kBoxObjectLocalID);
    Put(data, 1);
    PutReference(data, managerAssets, kBoxScriptLocalID);
    Put(data, 0);
    w.AddRawObject(kBoxBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId, data);
    w.AddObject(kCapsuleBodyLocalID, *capsuleBody);
    w.AddObject(kCapsuleColliderLocalID, *capsuleCollider);
    w.AddObject(kCameraLocalID, *camera);
    AddJointsAndEffectors(w, world, managerAssets, meshID, materialRef->GetInstanceID());
}
