/*
 * Writes the files of the transit and menu scenes, without type trees: a transit scene with one
 * bare root object, a menu scene with two objects that each carry a behaviour, and a shared assets
 * file that preloads both scripts. The behaviours and the preload table name the scripts by local
 * id in "globalgamemanagers.assets", so AddSampleMenuScripts has to add them to that file under
 * the same ids. Behaviours are stored as raw bytes, while their game objects and transforms go
 * through the writer as live objects.
 */
#include "tools/sample-data/SampleMenu.h"
#include "tools/sample-data/SampleBytes.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleActions.h"

const char kSampleTransitScenePath[] = "Assets/Scenes/Transit.zazav";
const char kSampleMenuScenePath[] = "Assets/Scenes/Menu.zazav";
const char kSampleMenuRootName[] = "MenuRoot";
const char kSamplePushTokenName[] = "PushToken";

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kControllerScriptLocalID = 200;
const int64_t kRegistrarScriptLocalID = 201;
// In each of the two scenes: a game object, its transform, its behaviour.
const int64_t kRootLocalID = 200;
// Three ids on from the root, because AddRootObject uses localID to localID + 2: the root takes
// 200 to 202, the token 203 to 205. Ids count per file, so 200 and 201 can also name the scripts
// in the manager assets.
const int64_t kTokenLocalID = 203;

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

SerializedFileWriterOptions PlayerFileOptions()
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    return options;
}

// A root game object at localID, its transform at localID + 1 and, with a
// script, the behaviour at localID + 2 (its own fields only: none more).
void AddRootObject(SerializedFileWriter& w, const char* name, int64_t localID, int32_t managerAssets,
                   int64_t scriptLocalID)
{
    GameObject* go = static_cast<GameObject*>(Make(TypeOf<GameObject>()));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = static_cast<Transform*>(Make(TypeOf<Transform>()));
    t->Reset();
    go->AddComponentInternal(t);
    if (scriptLocalID != 0)
    {
        MonoBehaviour* b = static_cast<MonoBehaviour*>(Make(TypeOf<MonoBehaviour>()));
        go->AddComponentNoNotify(b);
        // The game object holds the behaviour by its instance id; this mapping turns that into
        // localID + 2, the id its raw bytes are stored under below.
        w.MapReference(b->GetInstanceID(), 0, localID + 2);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // The order of the fields is fixed: owner, enabled, script, then the length of an empty
        // name. File index 0 means this same file.
        PutReference(data, 0, localID);
        Put(data, 1);
        PutReference(data, managerAssets, scriptLocalID);
        Put(data, 0);
        w.AddRawObject(localID + 2, TypeOf<MonoBehaviour>()->persistentId, data);
    }
    w.AddObject(localID, *go);
    w.AddObject(localID + 1, *t);
}
} // namespace

void AddSampleMenuScripts(SerializedFileWriter& w)
{
    const struct
    {
        int64_t localID;
        const char* className;
    } scripts[] = {{kControllerScriptLocalID, "MenuStateController"}, {kRegistrarScriptLocalID, "PushTokenRegistrar"}};
    for (const auto& s : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
        script->Init(CoreString(), s.className, "", kSampleActionSetImage, false);
        w.AddObject(s.localID, *script);
    }
}

const char* SampleTransitLevelFile(bool secondScene)
{
    return secondScene ? "level2" : "level1";
}

const char* SampleMenuLevelFile(bool secondScene)
{
    return secondScene ? "level3" : "level2";
}

// The number follows the menu scene's level, level3 with sharedassets3.assets, so this changes
// together with SampleMenuLevelFile.
const char* SampleMenuSharedAssetsFile(bool secondScene)
{
    return secondScene ? "sharedassets3.assets" : "sharedassets2.assets";
}

bool WriteSampleMenuSharedAssets(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    int32_t managerAssets = w.AddExternal("globalgamemanagers.assets");
    PreloadData* preload = static_cast<PreloadData*>(Make(TypeOf<PreloadData>()));
    for (int64_t script : {kControllerScriptLocalID, kRegistrarScriptLocalID})
    {
        // An empty script made for its instance id: the table's pointer to it is written as the
        // script in the manager assets, and the object itself is not added to this file.
        Object* ref = Make(TypeOf<MonoScript>());
        w.MapReference(ref->GetInstanceID(), managerAssets, script);
        preload->m_Assets.push_back(PPtr<Object>(ref));
    }
    w.AddObject(1, *preload);
    return w.WriteToFile(path);
}

bool WriteSampleTransitScene(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    // Script id 0 makes AddRootObject leave the behaviour out, so this file needs no external and
    // the manager index goes unused.
    AddRootObject(w, "Transit", kRootLocalID, 0, 0);
    return w.WriteToFile(path);
}

bool WriteSampleMenuScene(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    int32_t managerAssets = w.AddExternal("globalgamemanagers.assets");
    AddRootObject(w, kSampleMenuRootName, kRootLocalID, managerAssets, kControllerScriptLocalID);
    // Its own object: the registrar keeps it across loads.
    AddRootObject(w, kSamplePushTokenName, kTokenLocalID, managerAssets, kRegistrarScriptLocalID);
    return w.WriteToFile(path);
}
