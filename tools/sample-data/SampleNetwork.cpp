/*
 * Adds two network views to a level being written, plus a marker cube and a small orthographic
 * camera that frames it. Helpers create each object in memory, attach it to its game object and
 * set its fields; only at the end does the code store them through the writer under fixed local
 * ids. The scene ids and the viewport rectangle are exported constants, so code outside can name
 * the same views and the same pixels. The player and the world transform belong to the caller:
 * they are changed here but not stored.
 */
#include "tools/sample-data/SampleNetwork.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// In "level0", clear of the scene's other objects.
const int64_t kPlayerNetworkViewLocalID = 42001;
// The transforms of the marker and the camera have no constants of their own: they are stored at
// the object's id plus one, 42004 and 42006, so those two numbers are taken as well.
const int64_t kMarkerObjectLocalID = 42003;
const int64_t kCameraObjectLocalID = 42005;
const int64_t kMarkerFilterLocalID = 42011;
const int64_t kMarkerRendererLocalID = 42012;
const int64_t kMarkerNetworkViewLocalID = 42013;
const int64_t kCameraLocalID = 42014;

// Half the height the camera sees, in world units. The viewport is 120 pixels high and shows 3
// units, so one unit covers 40 pixels and the 160 pixel width shows 4 units.
const float kViewHalfHeight = 1.5f;
// The frame the viewport's pixels are divided by; it has to agree with the frame size
// kSampleNetViewRect is measured in, or the normalized rectangle lands elsewhere.
const int kFrameWidth = 750, kFrameHeight = 1334;

template <class T> T* Make()
{
    // The cast is unchecked but holds, as the type created is the T asked for. Reset runs right
    // after creation, so whatever a caller sets afterwards lies on top of the defaults.
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The game object together with its transform, since both are needed again when they are stored.
// Plain pointers with no ownership.
struct Placed
{
    GameObject* go;
    Transform* transform;
};

// Under "World" (at the origin, unscaled): local is world here.
Placed MakeChild(Transform& world, const char* name, const Vector3f& position)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = Make<Transform>();
    // The transform joins before any other component: MakeView later asks the game object for it.
    go->AddComponentInternal(t);
    t->SetParent(&world, 0);
    t->SetLocalPosition(position);
    return {go, t};
}

// Builds a view with a scene id and lets it observe the object's own transform, so `go` needs its
// transform already. The callers pass 0 for no state and 1 for reliable delta. Each view needs a
// scene id of its own, as the peer picks its target by that number.
NetworkView* MakeView(GameObject& go, uint32_t sceneID, int synchronization)
{
    NetworkView* view = Make<NetworkView>();
    view->SetStateSynchronization(synchronization);
    view->SetViewIDRaw(NetworkViewID::Scene(0, sceneID));
    go.AddComponentNoNotify(view);
    view->SetObserved(go.GetTransform());
    return view;
}
} // namespace

const int kSampleNetworkGameObjectCount = 2;
const uint32_t kSampleNetworkViewSceneID = 1;
const uint32_t kSampleNetMarkerViewSceneID = 2;
// Far to the side of the scene, the battle, the UI root, the 2D samples, the
// terrain and the sign.
const float kSampleNetMarkerOrigin[3] = {3000.0f, 3000.0f, 0.0f};
// 160 x 120 pixels below the engine card's row, left of the caption.
const int kSampleNetViewRect[4] = {400, 1180, 560, 1300};

void AddSampleNetworkObjects(SerializedFileWriter& w, GameObject& player, Transform& world, int32_t cubeMesh,
                             int32_t cubeMaterial)
{
    // Calls only: the player's pose is the scene's own.
    NetworkView* playerView = MakeView(player, kSampleNetworkViewSceneID, 0);

    const Vector3f origin(kSampleNetMarkerOrigin[0], kSampleNetMarkerOrigin[1], kSampleNetMarkerOrigin[2]);
    // Ends up at (2998.5, 3000, 0). The camera looks at x 3000 and sees 2 units to either side, so
    // the marker's centre starts half a unit inside the left edge, about pixel 420 of the frame.
    const Placed marker = MakeChild(world, "NetMarker", origin + Vector3f(-1.5f, 0.0f, 0.0f));
    MeshFilter* filter = Make<MeshFilter>();
    marker.go->AddComponentNoNotify(filter);
    filter->SetSharedMesh(cubeMesh);
    MeshRenderer* renderer = Make<MeshRenderer>();
    marker.go->AddComponentNoNotify(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(cubeMaterial, 0);
    // The peer's state is the marker's pose: reliable, delta compressed.
    NetworkView* markerView = MakeView(*marker.go, kSampleNetMarkerViewSceneID, 1);

    // Ten units in front of the marker's plane: with near 1 and far 20 the view covers z -9 to 10,
    // and the marker at z 0 is well within it.
    const Placed view = MakeChild(world, "NetCamera", origin + Vector3f(0.0f, 0.0f, -10.0f));
    Camera* camera = Make<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(kViewHalfHeight);
    camera->SetNear(1.0f);
    camera->SetFar(20.0f);
    camera->SetDepth(7.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.05f, 0.1f, 0.05f, 1.0f));
    CameraRect rect;
    // The rectangle is in pixels and the camera wants fractions of the frame: x 400 / 750 = 0.533,
    // width 160 / 750 = 0.213.
    rect.x = float(kSampleNetViewRect[0]) / float(kFrameWidth);
    rect.width = float(kSampleNetViewRect[2] - kSampleNetViewRect[0]) / float(kFrameWidth);
    // Image rows count down from the top while viewport y counts up from the bottom, so the
    // rectangle's lower edge gives y: (1334 - 1300) / 1334 = 0.025, with a height of 120 / 1334 =
    // 0.09.
    rect.y = float(kFrameHeight - kSampleNetViewRect[3]) / float(kFrameHeight);
    rect.height = float(kSampleNetViewRect[3] - kSampleNetViewRect[1]) / float(kFrameHeight);
    camera->SetNormalizedViewportRect(rect);
    view.go->AddComponentNoNotify(camera);

    // Only the player's new view is stored here; the player object itself is left to the caller,
    // and has to be written with this component already on it.
    w.AddObject(kPlayerNetworkViewLocalID, *playerView);
    w.AddObject(kMarkerObjectLocalID, *marker.go);
    w.AddObject(kMarkerObjectLocalID + 1, *marker.transform);
    w.AddObject(kCameraObjectLocalID, *view.go);
    w.AddObject(kCameraObjectLocalID + 1, *view.transform);
    w.AddObject(kMarkerFilterLocalID, *filter);
    w.AddObject(kMarkerRendererLocalID, *renderer);
    w.AddObject(kMarkerNetworkViewLocalID, *markerView);
    w.AddObject(kCameraLocalID, *camera);
}
