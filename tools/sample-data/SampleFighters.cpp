/*
 * Lays out the arena as a root with its children, driven by the tables in sample_arena. Writer
 * creates each object, reserves its local IDs and writes its behaviour's bytes at once, while the
 * game objects and transforms wait in a list and are stored at the end, when hierarchy and
 * component lists are complete. The script IDs and the surface tag ID are shared with the
 * functions that register them, so both sides must use the same constants.
 */
#include "tools/sample-data/SampleFighters.h"
#include "tools/sample-data/SampleBytes.h"

#include <cmath>
#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "game/scene/units/SampleArena.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleActions.h"

namespace arena = zz::game::sample_arena;

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kAnchorScriptLocalID = 20001;
const int64_t kBoxScriptLocalID = 20002;
const int64_t kSetUpScriptLocalID = 20003;
const int64_t kViewScriptLocalID = 20004;
// In "level0": game objects from here on, each followed by its transform
// and its one behaviour.
const int64_t kFirstLocalID = 20011;
// The tag id after the sample's own "Enemy".
const int32_t kSurfaceTagID = 20001;

// Hundredths, as the fixed-point fields hold them.
void PutFixed(dynamic_array<uint8_t>& out, float v)
{
    // Rounds to the nearest hundredth, halves away from zero, and keeps the sign in two's
    // complement: -12.5 becomes -1250, stored as 0xFFFFFB1E.
    Put(out, uint32_t(int32_t(std::lround(v * 100.0f))));
}

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// Hands out local IDs in blocks of three: id for the game object, id + 1 for its transform, id + 2
// for its behaviour. The method named Object hides the global type inside this struct, which is
// why the type is written ::Object here.
struct Writer
{
    SerializedFileWriter& w;
    int32_t managerAssets;
    int64_t next = kFirstLocalID;

    // A game object with its transform under parent (null for a root).
    GameObject& Object(const char* name, Transform* parent, float x, float y, float z, int64_t& id)
    {
        GameObject* go = static_cast<GameObject*>(Make(TypeOf<GameObject>()));
        go->SetName(name);
        go->SetSelfActiveFlagInternal(true);
        Transform* t = static_cast<Transform*>(Make(TypeOf<Transform>()));
        t->Reset();
        go->AddComponentInternal(t);
        if (parent != nullptr)
            t->SetParent(parent, 0);
        // Set after parenting, because the position is relative to the parent and this overwrites
        // whatever SetParent left there.
        t->SetLocalPosition(Vector3f(x, y, z));
        id = next;
        // The whole block is reserved even when no behaviour follows. The root takes 20011 and
        // 20012 and leaves 20013 unused, so the first spawn point starts at 20014.
        next += 3;
        return *go;
    }
    // The behaviour's own fields: its game object, enabled, its script, an empty name.
    void Behaviour(GameObject& go, int64_t goID, int64_t scriptID, const dynamic_array<uint8_t>& fields)
    {
        ::Object* b = Make(TypeOf<MonoBehaviour>());
        go.AddComponentNoNotify(static_cast<MonoBehaviour*>(b));
        // The game object's component list refers to the blank behaviour by instance ID; this
        // mapping turns that into goID + 2, where the raw bytes go.
        w.MapReference(b->GetInstanceID(), 0, goID + 2);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        PutReference(data, 0, goID);
        Put(data, 1);
        PutReference(data, managerAssets, scriptID);
        Put(data, 0);
        // The script's own fields follow the common head directly, so they must already be in the
        // order the class declares them.
        for (uint8_t byte : fields)
            data.push_back(byte);
        w.AddRawObject(goID + 2, TypeOf<MonoBehaviour>()->persistentId, data);
    }
    // Call after Behaviour, which changes the component list written here. The behaviour itself is
    // not stored again, since its raw bytes are already in the file.
    void Store(GameObject& go, int64_t id)
    {
        w.AddObject(id, go);
        w.AddObject(id + 1, *go.GetTransform());
    }
};
} // namespace

void AddSampleArenaLayer(TagManager& tags)
{
    tags.RegisterLayer(arena::kSurfaceLayer, arena::kSurfaceLayerName);
    // The tag shares the layer's name. Its number equals kAnchorScriptLocalID without a clash, as
    // one is a tag ID and the other a local ID in a file.
    tags.RegisterTag(kSurfaceTagID, arena::kSurfaceLayerName);
}

void AddSampleFighterScripts(SerializedFileWriter& w)
{
    const std::pair<int64_t, const char*> scripts[] = {{kAnchorScriptLocalID, "FixedAnchor"},
                                                       {kBoxScriptLocalID, "FixedBoxVolume"},
                                                       {kSetUpScriptLocalID, "BattleSceneBehaviour"},
                                                       {kViewScriptLocalID, "FixedView"}};
    for (const auto& [id, name] : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
        // The empty string is the namespace: these classes are declared outside any.
        script->Init(CoreString(), name, "", kSampleActionSetImage, false);
        w.AddObject(id, *script);
    }
}

void AddSampleFighterObjects(SerializedFileWriter& w, int32_t managerAssets)
{
    Writer out{w, managerAssets};
    // Holds what is still to be stored. The pointers are to the objects themselves, so growth of
    // the vector doesn't disturb them.
    std::vector<std::pair<GameObject*, int64_t>> objects;
    int64_t rootID = 0;
    GameObject& root = out.Object(arena::kArenaObjectName, nullptr, 0, 0, 0, rootID);
    objects.push_back({&root, rootID});
    Transform* parent = root.GetTransform();

    // FixedAnchor: authoredPosition, facing, authoredScale, parent (none).
    for (const arena::Point& p : arena::kSpawnPoints)
    {
        int64_t id = 0;
        GameObject& go = out.Object(p.name, parent, p.x, p.y, p.z, id);
        dynamic_array<uint8_t> fields(kMemTempAlloc);
        // The position is stored twice, as floats in the transform and as hundredths in the
        // anchor, both from the same point so that they agree.
        for (float v : {p.x, p.y, p.z})
            PutFixed(fields, v);
        // The facing goes in as a plain integer, not scaled by 100 like its neighbours.
        Put(fields, uint32_t(p.facing));
        for (int i = 0; i < 3; ++i)
            PutFixed(fields, 1.0f);
        PutReference(fields, 0, 0);
        out.Behaviour(go, id, kAnchorScriptLocalID, fields);
        objects.push_back({&go, id});
    }
    // FixedBoxVolume: centre, size; on the surface layer, the floor tagged.
    for (const arena::Box& b : arena::kSurfaces)
    {
        int64_t id = 0;
        GameObject& go = out.Object(b.name, parent, b.centre[0], b.centre[1], b.centre[2], id);
        go.SetLayer(arena::kSurfaceLayer);
        // Only walkable boxes get the tag; the layer alone doesn't tell the floor from the ledge.
        // The ID 20001 fits the 16 bits of the cast.
        if (b.walk)
            go.SetTag(uint16_t(kSurfaceTagID));
        dynamic_array<uint8_t> fields(kMemTempAlloc);
        for (float v : b.centre)
            PutFixed(fields, v);
        for (float v : b.size)
            PutFixed(fields, v);
        out.Behaviour(go, id, kBoxScriptLocalID, fields);
        objects.push_back({&go, id});
    }
    int64_t setUpID = 0;
    GameObject& setUp = out.Object(arena::kSetUpObjectName, parent, 0, 0, 0, setUpID);
    // No fields of its own: the stored bytes end after the common head.
    out.Behaviour(setUp, setUpID, kSetUpScriptLocalID, dynamic_array<uint8_t>(kMemTempAlloc));
    objects.push_back({&setUp, setUpID});

    // The camera views (FixedView: persistent, cutOnPop), behind and above
    // the arena's middle; each disables the camera it brings when it wakes.
    const float viewPlaces[2][3] = {{0.0f, 3.0f, -12.0f}, {0.0f, 8.0f, -16.0f}};
    // The bound must match both the rows of viewPlaces and the names in kCameraViewNames.
    for (int i = 0; i < 2; ++i)
    {
        int64_t id = 0;
        GameObject& go =
            out.Object(arena::kCameraViewNames[i], parent, viewPlaces[i][0], viewPlaces[i][1], viewPlaces[i][2], id);
        dynamic_array<uint8_t> fields(kMemTempAlloc);
        // Persistent is on and cutOnPop, the next value, is off.
        Put(fields, 1);
        Put(fields, 0);
        out.Behaviour(go, id, kViewScriptLocalID, fields);
        objects.push_back({&go, id});
    }

    for (const auto& [go, id] : objects)
        out.Store(*go, id);
}
