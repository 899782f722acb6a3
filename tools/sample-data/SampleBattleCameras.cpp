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
// The framing of the two active fighters, scaled for the sample's world
// (fighters under 2 units tall) and its portrait screen: 9 to 20 units
// back, so fighters 8 apart still have a unit or two beside them on a 9:16
// screen.
const float kSampleOverviewFraming[kSampleOverviewFramingCount] = {
    9.0f,  // minimum distance
    20.0f, // maximum horizontal distance
    20.0f, // maximum vertical distance
    0.0f,  // horizontal margin
    0.0f,  // vertical margin
    0.6f,  // horizontal spread factor
    0.2f,  // vertical factor
    2.3f,  // vertical extent scale
    1.5f,  // lift divisor
    3.5f,  // height (kept in ratio to the distance)
    10.0f, // distance
    // Look height: the framing aims at the fighters' origins, on the
    // motor's floor 1.1 over the drawn ground their models stand on; aim
    // at the models' middle instead (the camera looks down on them).
    -0.7f,
};
// Clear of the other writers' ids (the hit effects use 300-305).
const int64_t kSampleFollowViewLocalID = 7302;
const int64_t kSampleOverviewViewLocalID = 7305;

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kViewScriptLocalID = 7300;
const int64_t kFramingScriptLocalID = 7301;

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// One view object at objectLocalID, its transform next, its view component
// at viewLocalID with the fields writeFields puts after the base's.
template <typename Fields>
void AddViewObject(SerializedFileWriter& w, int32_t managerAssets, const char* name, int64_t objectLocalID,
                   int64_t viewLocalID, int64_t scriptLocalID, Fields writeFields)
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
    // on pop), then the view's.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    PutReference(data, 0, objectLocalID);
    Put(data, 1);
    PutReference(data, managerAssets, scriptLocalID);
    Put(data, 0);
    Put(data, 1);
    Put(data, 0);
    writeFields(data);
    w.AddRawObject(viewLocalID, TypeOf<MonoBehaviour>()->persistentId, data);
    w.AddObject(objectLocalID, *go);
    w.AddObject(objectLocalID + 1, *t);
}

// The orbit's fields: no target, height, elevation, distance, angles
// 0..360, speed, not orbiting, forward, looping.
void AddOrbitView(SerializedFileWriter& w, int32_t managerAssets, const char* name, int64_t objectLocalID,
                  int64_t viewLocalID, const float (&settings)[3])
{
    AddViewObject(w, managerAssets, name, objectLocalID, viewLocalID, kViewScriptLocalID,
                  [&](dynamic_array<uint8_t>& data)
                  {
                      PutReference(data, 0, 0);
                      for (float v : settings)
                          PutFloat(data, v);
                      PutFloat(data, 0.0f);
                      PutFloat(data, 360.0f);
                      PutFloat(data, 0.05f);
                      Put(data, 0);
                      Put(data, 0);
                      Put(data, 1);
                  });
}

// The framing's fields: no target, then its numbers in order.
void AddFramingView(SerializedFileWriter& w, int32_t managerAssets, const char* name, int64_t objectLocalID,
                    int64_t viewLocalID)
{
    AddViewObject(w, managerAssets, name, objectLocalID, viewLocalID, kFramingScriptLocalID,
                  [&](dynamic_array<uint8_t>& data)
                  {
                      PutReference(data, 0, 0);
                      for (float v : kSampleOverviewFraming)
                          PutFloat(data, v);
                  });
}
} // namespace

void AddSampleBattleCameraScripts(SerializedFileWriter& w)
{
    MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
    script->Init(CoreString(), "OrbitCamera", "", kSampleActionSetImage, false);
    w.AddObject(kViewScriptLocalID, *script);
    MonoScript* framing = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
    framing->Init(CoreString(), "FighterFramingCamera", "", kSampleActionSetImage, false);
    w.AddObject(kFramingScriptLocalID, *framing);
}

void AddSampleBattleCameraObjects(SerializedFileWriter& w, int32_t managerAssets)
{
    AddOrbitView(w, managerAssets, kSampleFollowViewName, kSampleFollowViewLocalID - 2, kSampleFollowViewLocalID,
                 kSampleFollowViewSettings);
    AddFramingView(w, managerAssets, kSampleOverviewViewName, kSampleOverviewViewLocalID - 2,
                   kSampleOverviewViewLocalID);
}
