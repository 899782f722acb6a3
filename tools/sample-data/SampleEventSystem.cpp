/*
 * Builds the scripts and the scene components separately and joins them by local ID: the
 * components' bytes name their scripts by file index and number. Each component has two halves, a
 * blank MonoBehaviour that takes a place in its game object's component list and a byte array laid
 * out by hand. MapReference ties the blank one's instance ID to the local ID under which
 * AddRawObject stores the bytes. The order of the Put calls is the stored field order, so it must
 * not change.
 */
#include "tools/sample-data/SampleEventSystem.h"

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleBytes.h"

namespace
{
using namespace sample_bytes;

constexpr const char* kUIImage = "ZazavEngine.UI.dll";
constexpr const char* kEventNamespace = "ZazavEngine.EventSystems";
// In "globalgamemanagers.assets".
const int64_t kEventSystemScriptLocalID = 46100;
const int64_t kPhysicsRaycasterScriptLocalID = 46101;
// In "level0".
const int64_t kEventSystemObjectLocalID = 46103;
// 46104 is taken as well: the transform is stored at kEventSystemObjectLocalID + 1.
const int64_t kEventSystemBehaviourLocalID = 46105;
const int64_t kCameraRaycasterLocalID = 46106;

void AddScript(SerializedFileWriter& w, int64_t localID, const char* className)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(CoreString(), className, kEventNamespace, kUIImage, false);
    w.AddObject(localID, *script);
}

// The behaviour made here is never passed to AddObject. The caller must write raw bytes under the
// same localID, or the component list points at an object that isn't there.
MonoBehaviour* AddBehaviour(SerializedFileWriter& w, GameObject& go, int64_t localID)
{
    auto* behaviour = static_cast<MonoBehaviour*>(
        Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    go.AddComponentNoNotify(behaviour);
    w.MapReference(behaviour->GetInstanceID(), 0, localID);
    return behaviour;
}

// A script component's head: its game object, enabled, its script, an
// empty name.
void PutHead(dynamic_array<uint8_t>& data, int64_t objectLocalID, int32_t managerAssets, int64_t scriptLocalID)
{
    PutReference(data, 0, objectLocalID);
    Put(data, 1);
    PutReference(data, managerAssets, scriptLocalID);
    Put(data, 0);
}
} // namespace

// The raycaster joins the existing camera, so it adds no game object.
const int kSampleEventSystemGameObjectCount = 1;

void AddSampleEventSystemScripts(SerializedFileWriter& w)
{
    AddScript(w, kEventSystemScriptLocalID, "EventSystem");
    AddScript(w, kPhysicsRaycasterScriptLocalID, "PhysicsRaycaster");
}

void AddSampleEventSystemObjects(SerializedFileWriter& w, Transform& world, GameObject& camera,
                                 int64_t cameraObjectLocalID, int32_t managerAssets)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName("EventSystem");
    go->SetSelfActiveFlagInternal(true);
    Transform* t = static_cast<Transform*>(Object::CreateByType(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    go->AddComponentInternal(t);
    t->SetParent(&world, 0);
    AddBehaviour(w, *go, kEventSystemBehaviourLocalID);
    AddBehaviour(w, camera, kCameraRaycasterLocalID);
    // Stored only after AddBehaviour, so that the component list written here already holds the
    // behaviour.
    w.AddObject(kEventSystemObjectLocalID, *go);
    w.AddObject(kEventSystemObjectLocalID + 1, *t);

    // The event system: no first selection, navigation events on, a drag
    // threshold of 10 pixels.
    dynamic_array<uint8_t> system(kMemTempAlloc);
    PutHead(system, kEventSystemObjectLocalID, managerAssets, kEventSystemScriptLocalID);
    // File 0 with local ID 0 is the null reference.
    PutReference(system, 0, 0);
    Put(system, 1);
    Put(system, 10);
    w.AddRawObject(kEventSystemBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId, system);

    // The camera's raycaster: every layer.
    dynamic_array<uint8_t> raycaster(kMemTempAlloc);
    PutHead(raycaster, cameraObjectLocalID, managerAssets, kPhysicsRaycasterScriptLocalID);
    // A mask with all 32 bits set, one bit for each layer.
    Put(raycaster, 0xFFFFFFFFu);
    w.AddRawObject(kCameraRaycasterLocalID, TypeOf<MonoBehaviour>()->persistentId, raycaster);
}
