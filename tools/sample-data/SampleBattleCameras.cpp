#include "tools/sample-data/SampleBattleCameras.h"
#include "tools/sample-data/SampleBytes.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleActions.h"

const char kSampleFollowViewName[] = "BattleFollowView";
const char kSampleOverviewViewName[] = "BattleOverviewView";
// Close behind the local fighter's shoulder.
const float kSampleFollowViewSettings[3] = {1.5f, 3.0f, 8.0f};
// High and far enough that a portrait screen's width takes in both sides'
// places (x from about -6 to 8) around the first fighter.
const float kSampleOverviewViewSettings[3] = {0.0f, 14.0f, 40.0f};
// Clear of the other writers' ids (the hit effects use 300-305).
const int64_t kSampleFollowViewLocalID = 7302;
const int64_t kSampleOverviewViewLocalID = 7305;

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kViewScriptLocalID = 7300;

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// One view object at objectLocalID, its transform next, its OrbitCamera at
// viewLocalID.
void AddView(SerializedFileWriter& w, int32_t managerAssets, const char* name, int64_t objectLocalID,
             int64_t viewLocalID, const float (&settings)[3])
{
    GameObject* go = static_cast<GameObject*>(Make(TypeOf<GameObject>()));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = static_cast<Transform*>(Make(TypeOf<Transform>()));
    t->Reset();
    go->AddComponentInternal(t);
    MonoBehaviour* b = static_cast<MonoBehaviour*>(Make(TypeOf<MonoBehaviour>()));
    go->AddComponentNoNotify(b);
    w.MapReference(b->GetInstanceID(), 0, viewLocalID);

    // The component's own fields, the view base's flags (persistent, not cut
    // on pop), then the orbit's: no target, height, elevation, distance,
    // angles 0..360, speed, not orbiting, forward, looping.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    PutReference(data, 0, objectLocalID);
    Put(data, 1);
    PutReference(data, managerAssets, kViewScriptLocalID);
    Put(data, 0);
    Put(data, 1);
    Put(data, 0);
    PutReference(data, 0, 0);
    for (float v : settings)
        PutFloat(data, v);
    PutFloat(data, 0.0f);
    PutFloat(data, 360.0f);
    PutFloat(data, 0.05f);
    Put(data, 0);
    Put(data, 0);
    Put(data, 1);
    w.AddRawObject(viewLocalID, TypeOf<MonoBehaviour>()->persistentId, data);
    w.AddObject(objectLocalID, *go);
    w.AddObject(objectLocalID + 1, *t);
}
} // namespace

void AddSampleBattleCameraScripts(SerializedFileWriter& w)
{
    MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
    script->Init(CoreString(), "OrbitCamera", "", kSampleActionSetImage, false);
    w.AddObject(kViewScriptLocalID, *script);
}

void AddSampleBattleCameraObjects(SerializedFileWriter& w, int32_t managerAssets)
{
    AddView(w, managerAssets, kSampleFollowViewName, kSampleFollowViewLocalID - 2, kSampleFollowViewLocalID,
            kSampleFollowViewSettings);
    AddView(w, managerAssets, kSampleOverviewViewName, kSampleOverviewViewLocalID - 2, kSampleOverviewViewLocalID,
            kSampleOverviewViewSettings);
}
