/*
 * Writes an orbiting camera view whose behaviours are classes of a managed image, so their fields
 * are laid down as raw bytes instead of being serialized from live objects. Each behaviour
 * therefore exists twice: an empty component that puts a reference in the game object's component
 * list, and a byte record stored under the same local id. The records point to scripts stored
 * separately in the manager assets, so both halves must use the same script ids. Game objects have
 * to be stored after their behaviours are attached.
 */
#include "tools/sample-data/SampleOrbitCamera.h"
#include "tools/sample-data/SampleBytes.h"

#include <cstring>
#include <iterator>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleActions.h"

const char kSampleOrbitViewName[] = "OrbitView";
// With these values the camera sits 4.5 above and 5 behind the target, looking down at about 31
// degrees (3 down for every 5 forward).
const float kSampleOrbitHeight = 1.5f;
const float kSampleOrbitElevation = 3.0f;
const float kSampleOrbitDistance = 5.0f;

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kManagerScriptLocalID = 9;
// These script ids are stored by AddSampleOrbitScripts and named again in the record headers; a
// mismatch would leave a component without its class.
const int64_t kOrbitScriptLocalID = 10;
const int64_t kStartViewScriptLocalID = 11;
// In "level0".
const int64_t kViewObjectLocalID = 130;
const int64_t kViewTransformLocalID = 131;
const int64_t kOrbitLocalID = 132;
const int64_t kStartViewLocalID = 133;
const int64_t kManagerLocalID = 134;
// The small behaviours on the view object: their scripts in the manager
// assets and the components in level0 share these ids.
const int64_t kSmallBehaviourLocalIDs[] = {240, 241, 242, 243, 244};
// Paired by position with the ids above. The loops run over the number of ids, so both arrays must
// stay the same length and in the same order.
const char* const kSmallBehaviourClasses[] = {"RealtimeDeltaBehaviour", "CameraFrustumGizmo", "UiCameraAttach",
                                              "OpacityApplier", "ColorApplier"};

// The component's own fields: its game object, enabled, its script, an
// empty name; then the camera view base's two flags (persistent, cut on
// pop) when it is a view. Flags take four bytes (a byte, aligned).
dynamic_array<uint8_t> Header(int64_t objectLocalID, int32_t managerAssets, int64_t scriptLocalID, bool view)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // The records carry no field names: order and width alone tell the reader what each value is.
    // File index 0 means the file being written, whereas the script lies in `managerAssets`.
    PutReference(out, 0, objectLocalID);
    Put(out, 1);
    PutReference(out, managerAssets, scriptLocalID);
    Put(out, 0);
    if (view)
    {
        Put(out, 0);
        Put(out, 0);
    }
    return out;
}

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// Attaches a stand-alone component and maps its instance id to `localID` in the same file. The
// component's own contents are never stored; the caller must add a raw record under that id, or
// the game object would refer to nothing.
MonoBehaviour* AddBehaviour(SerializedFileWriter& w, GameObject& go, int64_t localID)
{
    MonoBehaviour* b = static_cast<MonoBehaviour*>(Make(TypeOf<MonoBehaviour>()));
    go.AddComponentNoNotify(b);
    w.MapReference(b->GetInstanceID(), 0, localID);
    return b;
}
} // namespace

void AddSampleOrbitImage(MonoManager& manager, bool imageListed)
{
    // The scripts below name this image, so it has to be among the assemblies; when the caller
    // already listed it, a second entry is avoided.
    if (!imageListed)
        manager.m_AssemblyNames.push_back(CoreString(kSampleActionSetImage));
}

void AddSampleOrbitScripts(SerializedFileWriter& w)
{
    const struct
    {
        int64_t localID;
        const char* className;
    } scripts[] = {{kManagerScriptLocalID, "SceneCameraManager"},
                   {kOrbitScriptLocalID, "OrbitCamera"},
                   {kStartViewScriptLocalID, "SceneStartView"}};
    // A script carries only its class name and image; the behaviour's field values live in the
    // level's records.
    for (const auto& s : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
        script->Init(CoreString(), s.className, "", kSampleActionSetImage, false);
        w.AddObject(s.localID, *script);
    }
    for (size_t i = 0; i < std::size(kSmallBehaviourLocalIDs); ++i)
    {
        MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
        script->Init(CoreString(), kSmallBehaviourClasses[i], "", kSampleActionSetImage, false);
        w.AddObject(kSmallBehaviourLocalIDs[i], *script);
    }
}

// The camera's object gains a component here but is not stored, so the caller has to write it
// afterwards. `cameraObjectLocalID` must be the id it is then written under, as the manager's
// record points back to it.
void AddSampleOrbitObjects(SerializedFileWriter& w, GameObject& cameraObject, int64_t cameraObjectLocalID,
                           int64_t targetTransformLocalID, int32_t managerAssets)
{
    // The manager: focus zoom, pitch offset, focus height, no backdrop.
    AddBehaviour(w, cameraObject, kManagerLocalID);
    dynamic_array<uint8_t> manager = Header(cameraObjectLocalID, managerAssets, kManagerScriptLocalID, true);
    PutFloat(manager, 0.0f);
    PutFloat(manager, 0.0f);
    PutFloat(manager, 2.2f);
    // File 0 with id 0 is the null reference, which stands for the missing backdrop.
    PutReference(manager, 0, 0);
    w.AddRawObject(kManagerLocalID, TypeOf<MonoBehaviour>()->persistentId, manager);

    GameObject* go = static_cast<GameObject*>(Make(TypeOf<GameObject>()));
    go->SetName(kSampleOrbitViewName);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = static_cast<Transform*>(Make(TypeOf<Transform>()));
    // No parent is set after the reset, which makes the view a root object.
    t->Reset();
    go->AddComponentInternal(t);
    AddBehaviour(w, *go, kOrbitLocalID);
    AddBehaviour(w, *go, kStartViewLocalID);

    // The orbit: target, height, elevation, distance, angles 0..360, speed,
    // not orbiting, forward, looping.
    dynamic_array<uint8_t> orbit = Header(kViewObjectLocalID, managerAssets, kOrbitScriptLocalID, true);
    // The target is a transform, not a game object, and lies in this same file.
    PutReference(orbit, 0, targetTransformLocalID);
    PutFloat(orbit, kSampleOrbitHeight);
    PutFloat(orbit, kSampleOrbitElevation);
    PutFloat(orbit, kSampleOrbitDistance);
    PutFloat(orbit, 0.0f);
    PutFloat(orbit, 360.0f);
    PutFloat(orbit, 0.05f);
    // Three flags, each written through Put as four bytes like those in the header. The first one
    // off keeps the camera at its starting angle, so the 0 to 360 range and the speed have no
    // visible effect.
    Put(orbit, 0);
    Put(orbit, 0);
    Put(orbit, 1);
    w.AddRawObject(kOrbitLocalID, TypeOf<MonoBehaviour>()->persistentId, orbit);

    dynamic_array<uint8_t> start = Header(kViewObjectLocalID, managerAssets, kStartViewScriptLocalID, false);
    // The start view's single field refers to the orbit component by its id, not to the object
    // both sit on.
    PutReference(start, 0, kOrbitLocalID);
    w.AddRawObject(kStartViewLocalID, TypeOf<MonoBehaviour>()->persistentId, start);

    // The small behaviours: no fields but the opacity (0.5) and the
    // colour (white), which have no widget to reach here.
    for (size_t i = 0; i < std::size(kSmallBehaviourLocalIDs); ++i)
    {
        AddBehaviour(w, *go, kSmallBehaviourLocalIDs[i]);
        // The same id appears in two roles: the component in this file and the script in the
        // manager assets. They do not clash because the file index differs.
        dynamic_array<uint8_t> b = Header(kViewObjectLocalID, managerAssets, kSmallBehaviourLocalIDs[i], false);
        // Extra fields are chosen by class name, so renaming an entry in the class list without
        // changing these tests would drop its bytes from the record.
        if (std::strcmp(kSmallBehaviourClasses[i], "OpacityApplier") == 0)
            PutFloat(b, 0.5f);
        if (std::strcmp(kSmallBehaviourClasses[i], "ColorApplier") == 0)
            for (int c = 0; c < 4; ++c)
                PutFloat(b, 1.0f);
        w.AddRawObject(kSmallBehaviourLocalIDs[i], TypeOf<MonoBehaviour>()->persistentId, b);
    }
    // Stored last, once all seven behaviours and the transform are in the component list.
    w.AddObject(kViewObjectLocalID, *go);
    w.AddObject(kViewTransformLocalID, *t);
}
