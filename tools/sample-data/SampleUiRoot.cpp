/*
 * Writes a small UI hierarchy with its scripts, atlas and two tagged cameras. A constant table
 * gives each object's name, parent and starting state, and one loop turns it into game objects and
 * transforms whose local ids follow from the table index. Script components are placeholders in
 * memory whose data is written separately as bytes under the same id. Tags, script assets and
 * scene objects are added by three functions that share the constants below, and the scene objects
 * rely on the other two for their tags and classes.
 */
#include "tools/sample-data/SampleUiRoot.h"
#include "tools/sample-data/SampleBytes.h"

#include <utility>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleActions.h"
#include "tools/sample-data/SampleKitAtlas.h"
#include "tools/sample-data/SampleKitPanel.h"

namespace
{
using namespace sample_bytes;
// User tags follow "Enemy" (20000).
const uint16_t kPrimaryTag = 20001, kAlternateTag = 20002;
// The cameras store only the tag's number, so a lookup by name needs these strings registered
// under the same numbers.
const char kPrimaryTagName[] = "UiCamera", kAlternateTagName[] = "UiCameraAlt";
// In "globalgamemanagers.assets".
const int64_t kUiRootScriptLocalID = 5200;
const int64_t kAnchorScriptLocalID = 5201;
const int64_t kAtlasScriptLocalID = 5202;
const int64_t kWidgetsScriptLocalID = 5203;
const int64_t kGaugeScriptLocalID = 5204;
// In "level0": the behaviours and assets; the objects and their transforms
// from kObjectBase, two ids each.
const int64_t kUiRootLocalID = 5210;
const int64_t kAnchorLocalID = 5211;
const int64_t kAtlasLocalID = 5212;
const int64_t kWidgetsLocalID = 5213;
const int64_t kGaugeLocalID = 5214;
const int64_t kAtlasTextureLocalID = 5215;
const int64_t kAtlasMaterialLocalID = 5216;
const int64_t kCameraLocalID = 5217;
const int64_t kAltCameraLocalID = 5218;
// Thirteen nodes use 5220 to 5245, which must stay clear of other ids in the file.
const int64_t kObjectBase = 5220;

// Far behind the toolkit's check panel (z -10000), out of its camera's range.
const Vector3f kRootPosition(0.0f, 0.0f, -30000.0f);
// Also sets the cameras' far plane at twice this, so the root's plane lies halfway through their
// range.
const float kCameraDistance = 10.0f;

// One row of the hierarchy table.
struct Node
{
    const char* name;
    // Must be lower than the row's own index, because the parent's transform has to exist when the
    // child is made.
    int parent; // index, -1 for a root
    // The object's own flag. Fill is active but stays hidden until its inactive parent,
    // ChargeGauge, is switched on.
    bool active;
};
// Indices into kNodes and into the object and transform arrays. The order here must match the
// table's rows, and inserting an entry moves the stored ids of those after it.
enum
{
    kRoot,
    kContainer,
    kBackdrop,
    kBackdropSprite,
    kBattleUi,
    kBattleIndicator,
    kMenuUi,
    kMenuIndicator,
    kSceneRoot,
    kGauge,
    kGaugeFill,
    kCamera,
    kAltCamera,
    kNodeCount
};
const Node kNodes[kNodeCount] = {
    {"UiRoot", -1, true},         {"Container", kRoot, true},      {"UiBackdrop", kRoot, true},
    {"Sprite", kBackdrop, false}, {"BattleUi", kRoot, true},       {"WaitIndicator", kBattleUi, false},
    {"MenuUi", kRoot, true},      {"WaitIndicator", kMenuUi, false}, {"UiSceneRoot", -1, true},
    {"ChargeGauge", kSceneRoot, false}, {"Fill", kGauge, true},    {"UiCamera", -1, true},
    {"UiCameraAlt", -1, true}};
// Checks the enum against the published count only. A missing row in kNodes would still compile,
// as an entry with a null name and parent 0.
static_assert(kNodeCount == kSampleUiRootGameObjectCount);

// The object takes the even id and its transform the one after: kGauge is 9, so 5238 and 5239.
int64_t ObjectID(int i)
{
    return kObjectBase + 2 * i;
}

// Does not call Reset; callers that need default values call it themselves.
Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// Returns the fields common to the script components: game object, enabled, script, empty name.
// The caller appends the class's own fields in order, or writes the result as it is when there are
// none.
dynamic_array<uint8_t> Header(int64_t objectLocalID, int32_t managerAssets, int64_t scriptLocalID)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    PutReference(out, 0, objectLocalID);
    Put(out, 1);
    PutReference(out, managerAssets, scriptLocalID);
    Put(out, 0);
    return out;
}

// Puts a placeholder in the object's component list and maps it to `localID`. The component's
// bytes must be written under that id by the caller.
void AddBehaviour(SerializedFileWriter& w, GameObject& go, int64_t localID)
{
    MonoBehaviour* b = static_cast<MonoBehaviour*>(Make(TypeOf<MonoBehaviour>()));
    go.AddComponentNoNotify(b);
    w.MapReference(b->GetInstanceID(), 0, localID);
}

// Both cameras share this set-up and differ in layers and depth. The view is 2 units high and
// reaches from 1 to 20 units ahead, so from z -30010 it covers -30009 to -29990.
Camera* NewCamera(uint32_t cullingMask, float depth)
{
    Camera* camera = static_cast<Camera*>(Make(TypeOf<Camera>()));
    camera->Reset();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    camera->SetNear(1.0f);
    camera->SetFar(2.0f * kCameraDistance);
    camera->SetDepth(depth);
    // Clearing only depth keeps the picture drawn by cameras of lower depth.
    camera->SetClearFlags(kClearDepthOnly);
    camera->SetCullingMask(cullingMask);
    return camera;
}
} // namespace

void AddSampleUiRootTags(TagManager& tags)
{
    tags.RegisterTag(kPrimaryTag, kPrimaryTagName);
    tags.RegisterTag(kAlternateTag, kAlternateTagName);
}

void AddSampleUiRootScripts(SerializedFileWriter& w)
{
    // The ids must match those passed to Header, which is how a component finds its class.
    const std::pair<int64_t, const char*> scripts[] = {{kUiRootScriptLocalID, "UIRoot"},
                                                       {kAnchorScriptLocalID, "UiRootAnchor"},
                                                       {kAtlasScriptLocalID, "UIAtlas"},
                                                       {kWidgetsScriptLocalID, "UiRootWidgets"},
                                                       {kGaugeScriptLocalID, "ChargeGauge"}};
    for (const auto& [id, name] : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
        script->Init(CoreString(), name, "", kSampleActionSetImage, false);
        w.AddObject(id, *script);
    }
}

void AddSampleUiRootObjects(SerializedFileWriter& w, int32_t managerAssets)
{
    // Both arrays are indexed by the enum, so later steps can pick out a node by name.
    GameObject* objects[kNodeCount] = {};
    Transform* transforms[kNodeCount] = {};
    for (int i = 0; i < kNodeCount; ++i)
    {
        GameObject* go = static_cast<GameObject*>(Make(TypeOf<GameObject>()));
        go->SetName(kNodes[i].name);
        go->SetSelfActiveFlagInternal(kNodes[i].active);
        // Every node is on this layer, the one the primary camera's mask selects.
        go->SetLayer(kSampleUiLayer);
        Transform* t = static_cast<Transform*>(Make(TypeOf<Transform>()));
        t->Reset();
        go->AddComponentInternal(t);
        // Roots skip this and keep no parent. The parent's transform was filled in on an earlier
        // pass.
        if (kNodes[i].parent >= 0)
            t->SetParent(transforms[kNodes[i].parent], 0);
        objects[i] = go;
        transforms[i] = t;
    }
    // Children keep their default local position, so moving the root carries them along.
    transforms[kRoot]->SetLocalPosition(kRootPosition);
    // One unit a pixel, as the UIRoot scales its own object.
    transforms[kSceneRoot]->SetLocalPosition(kRootPosition);
    // The view's 2 units divided by 1334 rows: 1334 scaled units fill its height.
    transforms[kSceneRoot]->SetLocalScale(Vector3f(2.0f / 1334.0f, 2.0f / 1334.0f, 2.0f / 1334.0f));

    GameObject& root = *objects[kRoot];
    // Components keep the order they are added in.
    AddBehaviour(w, root, kUiRootLocalID);
    AddBehaviour(w, root, kAnchorLocalID);
    AddBehaviour(w, root, kAtlasLocalID);
    AddBehaviour(w, root, kWidgetsLocalID); // after the atlas it draws from
    const int64_t rootID = ObjectID(kRoot);
    // UIRoot: style 0 (the screen's height), design height, lowest, highest.
    dynamic_array<uint8_t> uiRoot = Header(rootID, managerAssets, kUiRootScriptLocalID);
    Put(uiRoot, 0);
    PutFloat(uiRoot, 720.0f);
    PutFloat(uiRoot, 320.0f);
    PutFloat(uiRoot, 1536.0f);
    w.AddRawObject(kUiRootLocalID, TypeOf<MonoBehaviour>()->persistentId, uiRoot);
    dynamic_array<uint8_t> anchor = Header(rootID, managerAssets, kAnchorScriptLocalID);
    // The anchor script is given Container by its object id, 5222.
    PutReference(anchor, 0, ObjectID(kContainer));
    w.AddRawObject(kAnchorLocalID, TypeOf<MonoBehaviour>()->persistentId, anchor);
    // The texture and material take ids 5215 and 5216; the atlas's fields then refer to the
    // material by id.
    AddSampleKitAtlasAssets(w, kAtlasTextureLocalID, kAtlasMaterialLocalID);
    dynamic_array<uint8_t> atlas = Header(rootID, managerAssets, kAtlasScriptLocalID);
    PutSampleKitAtlasFields(atlas, kAtlasMaterialLocalID);
    w.AddRawObject(kAtlasLocalID, TypeOf<MonoBehaviour>()->persistentId, atlas);
    w.AddRawObject(kWidgetsLocalID, TypeOf<MonoBehaviour>()->persistentId,
                   Header(rootID, managerAssets, kWidgetsScriptLocalID));
    // The gauge's script sits on an object that starts inactive, unlike the four on the root.
    AddBehaviour(w, *objects[kGauge], kGaugeLocalID);
    w.AddRawObject(kGaugeLocalID, TypeOf<MonoBehaviour>()->persistentId,
                   Header(ObjectID(kGauge), managerAssets, kGaugeScriptLocalID));

    // The cameras stand before the root's plane; the alternate one only
    // answers its tag.
    transforms[kCamera]->SetLocalPosition(kRootPosition - Vector3f(0.0f, 0.0f, kCameraDistance));
    transforms[kAltCamera]->SetLocalPosition(kRootPosition - Vector3f(0.0f, 0.0f, kCameraDistance));
    // The mask is a single bit, so this camera draws just the UI layer.
    Camera* camera = NewCamera(1u << kSampleUiLayer, 11.0f);
    objects[kCamera]->AddComponentInternal(camera);
    objects[kCamera]->SetTag(kPrimaryTag);
    // A mask of 0 selects no layer, so this camera draws no objects.
    Camera* altCamera = NewCamera(0u, 12.0f);
    objects[kAltCamera]->AddComponentInternal(altCamera);
    objects[kAltCamera]->SetTag(kAlternateTag);

    for (int i = 0; i < kNodeCount; ++i)
    {
        // The ids come from ObjectID here and in the references above, so the stored objects and
        // the links to them agree.
        w.AddObject(ObjectID(i), *objects[i]);
        w.AddObject(ObjectID(i) + 1, *transforms[i]);
    }
    w.AddObject(kCameraLocalID, *camera);
    w.AddObject(kAltCameraLocalID, *altCamera);
}
