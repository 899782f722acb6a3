#include "tools/sample-data/SamplePhysics2D.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "game/sample/SampleGame.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleBytes.h"

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kBoxScriptLocalID = 40000;
// In "level0", clear of the scene's other objects.
const int64_t kGroundObjectLocalID = 40001;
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
const float kBoxSize = 0.5f;
const float kViewHalfHeight = 2.0f;
// The camera's centre stands one unit above the edge.
const float kViewAboveGround = 1.0f;
const int kFrameWidth = 750, kFrameHeight = 1334;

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

const int kSamplePhysics2DGameObjectCount = 4;
const Vector3f kSampleBox2DRest(kGroundPosition.x, kGroundPosition.y + 0.5f * kBoxSize, 0.0f);
// x0, y0, x1, y1: 150 x 200 pixels in the top right corner.
const int kSample2DViewRect[4] = {562, 60, 712, 260};
const int kSampleBox2DPixel[2] = {
    (kSample2DViewRect[0] + kSample2DViewRect[2]) / 2,
    kSample2DViewRect[1] + int((kViewHalfHeight - (kSampleBox2DRest.y - kGroundPosition.y - kViewAboveGround)) /
                               (2.0f * kViewHalfHeight) * float(kSample2DViewRect[3] - kSample2DViewRect[1]))};

void AddSamplePhysics2DScripts(SerializedFileWriter& w)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(CoreString(), kSampleBox2DClass, "", kSampleGameImage, false);
    w.AddObject(kBoxScriptLocalID, *script);
}

void AddSamplePhysics2DObjects(SerializedFileWriter& w, Transform& world, int32_t managerAssets, int32_t meshID,
                               int32_t sharedAssets)
{
    const Placed ground = MakeChild(world, "Ground2D", kGroundPosition);
    EdgeCollider2D* edge = Make<EdgeCollider2D>();
    const Vector2f points[] = {{-1.4f, 0.0f}, {1.4f, 0.0f}};
    edge->m_Points.assign(points, points + 2);
    ground.go->AddComponentNoNotify(edge);

    const Placed box = MakeChild(world, "Box2D", Vector3f(kGroundPosition.x, kGroundPosition.y + 2.5f, 0.0f));
    box.transform->SetLocalScale(Vector3f(kBoxSize, kBoxSize, 0.05f)); // a thin cube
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
    PutReference(data, 0, kBoxObjectLocalID);
    Put(data, 1);
    PutReference(data, managerAssets, kBoxScriptLocalID);
    Put(data, 0);
    w.AddRawObject(kBoxBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId, data);
    w.AddObject(kCapsuleBodyLocalID, *capsuleBody);
    w.AddObject(kCapsuleColliderLocalID, *capsuleCollider);
    w.AddObject(kCameraLocalID, *camera);
}
