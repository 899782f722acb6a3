/*
 * Adds two script components to a game object the caller already has and writes their fields as
 * raw bytes. Both are attached and mapped to local IDs first, so the caller must store that object
 * afterwards for its component list to include them. The scripts are written separately into the
 * manager assets and found again through the shared script IDs. The battle camera helpers are
 * called from here too, because the root's fields refer to their views.
 */
#include "tools/sample-data/SampleGameRoot.h"
#include "tools/sample-data/SampleBytes.h"

#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleActions.h"
#include "tools/sample-data/SampleBattleCameras.h"

const char kSampleGameRootClass[] = "GameRoot";
const char kSampleSceneSettingsClass[] = "BattleSceneSettings";
// These bounds go into the root's minX and maxX fields, which are stored maximum first.
const float kSampleStageMinX = -10.0f;
const float kSampleStageMaxX = 10.0f;

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kGameRootScriptLocalID = 7;
const int64_t kSceneSettingsScriptLocalID = 8;
// In "level0".
// Clear of the older particle emitter (110-112), the slider (120-124) and
// the orbit view (130-134).
const int64_t kGameRootLocalID = 140;
const int64_t kSceneSettingsLocalID = 141;

// The component's own fields: its game object, enabled, its script, an empty name.
dynamic_array<uint8_t> BehaviourHeader(int64_t worldLocalID, int32_t managerAssets, int64_t scriptLocalID)
{
    // The caller appends the class's own fields to the returned array; file index 0 means the file
    // being written, managerAssets the one holding the scripts.
    dynamic_array<uint8_t> out(kMemTempAlloc);
    PutReference(out, 0, worldLocalID);
    Put(out, 1);
    PutReference(out, managerAssets, scriptLocalID);
    Put(out, 0);
    return out;
}

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}
} // namespace

void AddGameRootImage(MonoManager& manager, bool imageListed)
{
    // The list itself isn't searched: imageListed must be true if the name is already there, or it
    // is entered twice. The scripts below name this image.
    if (!imageListed)
        manager.m_AssemblyNames.push_back(CoreString(kSampleActionSetImage));
}

void AddGameRootScripts(SerializedFileWriter& w)
{
    MonoScript* root = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
    root->Init(CoreString(), kSampleGameRootClass, "", kSampleActionSetImage, false);
    w.AddObject(kGameRootScriptLocalID, *root);
    MonoScript* settings = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
    settings->Init(CoreString(), kSampleSceneSettingsClass, "", kSampleActionSetImage, false);
    w.AddObject(kSceneSettingsScriptLocalID, *settings);
    AddSampleBattleCameraScripts(w);
}

void AddGameRootObjects(SerializedFileWriter& w, GameObject& world, int64_t worldLocalID, int32_t managerAssets)
{
    Object* root = Make(TypeOf<MonoBehaviour>());
    world.AddComponentNoNotify(static_cast<MonoBehaviour*>(root));
    // Turns the blank behaviour's instance ID into the local ID used by AddRawObject below; the
    // two must match for the component list to lead to the bytes.
    w.MapReference(root->GetInstanceID(), 0, kGameRootLocalID);
    Object* settings = Make(TypeOf<MonoBehaviour>());
    world.AddComponentNoNotify(static_cast<MonoBehaviour*>(settings));
    w.MapReference(settings->GetInstanceID(), 0, kSceneSettingsLocalID);

    // GameRoot: the follow and overview views (SampleBattleCameras.h), no
    // extra view (the holder's stands in), limitHigh, limitLow, maxX, minX.
    AddSampleBattleCameraObjects(w, managerAssets);
    dynamic_array<uint8_t> data = BehaviourHeader(worldLocalID, managerAssets, kGameRootScriptLocalID);
    // The views are stored in this same file, hence index 0.
    PutReference(data, 0, kSampleFollowViewLocalID);
    PutReference(data, 0, kSampleOverviewViewLocalID);
    PutReference(data, 0, 0);
    // The order is high before low. The values are far beyond the stage's range of -10 to 10, so
    // in effect they set no limit.
    PutFloat(data, 99999.0f);
    PutFloat(data, -99999.0f);
    PutFloat(data, kSampleStageMaxX);
    PutFloat(data, kSampleStageMinX);
    w.AddRawObject(kGameRootLocalID, TypeOf<MonoBehaviour>()->persistentId, data);

    // BattleSceneSettings: the three unread settings, the countdown length.
    dynamic_array<uint8_t> values = BehaviourHeader(worldLocalID, managerAssets, kSceneSettingsScriptLocalID);
    // The unread values still have to be written: the fields are told apart by position alone, and
    // without them the countdown's 8 would land in the first one.
    for (uint32_t v : {1u, 3u, 0u, 8u})
        Put(values, v);
    w.AddRawObject(kSceneSettingsLocalID, TypeOf<MonoBehaviour>()->persistentId, values);
}
