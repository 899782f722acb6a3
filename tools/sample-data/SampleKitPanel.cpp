#include "tools/sample-data/SampleKitPanel.h"
#include "tools/sample-data/SampleBytes.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleActions.h"
#include "tools/sample-data/SampleAudio.h"
#include "tools/sample-data/SampleKitAtlas.h"
#include "tools/sample-data/SampleKitFont.h"

const int kSampleUiLayer = 5;
const char kSampleUiLayerName[] = "UI";

namespace
{
using namespace sample_bytes;
// In "globalgamemanagers.assets".
const int64_t kUiRootScriptLocalID = 1690;
const int64_t kCheckPanelScriptLocalID = 1691;
const int64_t kEventCameraScriptLocalID = 1692;
const int64_t kAtlasScriptLocalID = 1693;
const int64_t kFontScriptLocalID = 1694;
const int64_t kToolkitPanelScriptLocalID = 1695;
// In "level0".
const int64_t kRootObjectLocalID = 1701;
const int64_t kRootTransformLocalID = 1702;
const int64_t kUiRootLocalID = 1703;
const int64_t kCheckPanelLocalID = 1704;
const int64_t kCameraObjectLocalID = 1705;
const int64_t kCameraTransformLocalID = 1706;
const int64_t kCameraLocalID = 1707;
const int64_t kEventCameraLocalID = 1708;
const int64_t kAtlasLocalID = 1709;
const int64_t kAtlasTextureLocalID = 1710;
const int64_t kAtlasMaterialLocalID = 1711;
const int64_t kFontLocalID = 1712;
const int64_t kFontTextureLocalID = 1713;
const int64_t kFontMaterialLocalID = 1714;
const int64_t kToolkitPanelLocalID = 1715;

// Far behind the scene's and the battle's cameras (which look along +z).
const Vector3f kRootPosition(0.0f, 0.0f, -10000.0f);
// The UI camera stands before the widgets (which lie in the root's plane).
const float kCameraDistance = 10.0f;

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// The component's own fields: its game object, enabled, its script, an empty name.
dynamic_array<uint8_t> Header(int64_t objectLocalID, int32_t managerAssets, int64_t scriptLocalID)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    PutReference(out, 0, objectLocalID);
    Put(out, 1);
    PutReference(out, managerAssets, scriptLocalID);
    Put(out, 0);
    return out;
}

void PutText(dynamic_array<uint8_t>& out, const char* text)
{
    const size_t n = std::strlen(text);
    Put(out, uint32_t(n));
    for (size_t i = 0; i < n; ++i)
        out.push_back(uint8_t(text[i]));
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// UICamera's stored fields in their order: rays by raycast depth into every
// layer the camera draws, mouse, touch and several fingers; no keyboard or
// controller axes (the handheld has none); the toolkit's distances and keys.
dynamic_array<uint8_t> EventCameraFields(int32_t managerAssets)
{
    dynamic_array<uint8_t> out = Header(kCameraObjectLocalID, managerAssets, kEventCameraScriptLocalID);
    Put(out, 1);          // eventType: by raycast depth
    Put(out, 0xffffffffu); // eventReceiverMask
    Put(out, 0);          // debug
    Put(out, 1);          // useMouse
    Put(out, 1);          // useTouch
    Put(out, 1);          // allowMultiTouch
    Put(out, 0);          // useKeyboard
    Put(out, 0);          // useController
    Put(out, 1);          // stickyTooltip
    PutFloat(out, 1.0f);  // tooltipDelay
    PutFloat(out, 4.0f);  // mouseDragThreshold
    PutFloat(out, 10.0f); // mouseClickThreshold
    PutFloat(out, 40.0f); // touchDragThreshold
    PutFloat(out, 40.0f); // touchClickThreshold
    PutFloat(out, -1.0f); // rangeDistance: the camera's depth range
    PutText(out, "");     // scrollAxisName
    PutText(out, "");     // verticalAxisName
    PutText(out, "");     // horizontalAxisName
    Put(out, 13);         // submitKey0
    Put(out, 330);        // submitKey1
    Put(out, 27);         // cancelKey0
    Put(out, 331);        // cancelKey1
    return out;
}

GameObject* NewObject(const char* name, Transform*& transform, const Vector3f& position)
{
    GameObject* go = static_cast<GameObject*>(Make(TypeOf<GameObject>()));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    transform = static_cast<Transform*>(Make(TypeOf<Transform>()));
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetLocalPosition(position);
    return go;
}

void AddBehaviour(SerializedFileWriter& w, GameObject& go, int64_t localID)
{
    MonoBehaviour* b = static_cast<MonoBehaviour*>(Make(TypeOf<MonoBehaviour>()));
    go.AddComponentNoNotify(b);
    w.MapReference(b->GetInstanceID(), 0, localID);
}
} // namespace

void AddSampleUiLayer(TagManager& tags)
{
    tags.RegisterLayer(kSampleUiLayer, kSampleUiLayerName);
}

void AddSampleKitPanelScripts(SerializedFileWriter& w)
{
    const std::pair<int64_t, const char*> scripts[] = {{kUiRootScriptLocalID, "UIRoot"},
                                                       {kCheckPanelScriptLocalID, "KitCheckPanel"},
                                                       {kEventCameraScriptLocalID, "UICamera"},
                                                       {kAtlasScriptLocalID, "UIAtlas"},
                                                       {kFontScriptLocalID, "UIFont"},
                                                       {kToolkitPanelScriptLocalID, "SampleToolkitPanel"}};
    for (const auto& [id, name] : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
        script->Init(CoreString(), name, "", kSampleActionSetImage, false);
        w.AddObject(id, *script);
    }
}

void LeaveUiLayerOut(Camera& camera)
{
    camera.SetCullingMask(camera.GetCullingMask() & ~(1u << kSampleUiLayer));
}

void AddSampleKitPanelObjects(SerializedFileWriter& w, int32_t managerAssets)
{
    Transform* rootTransform = nullptr;
    GameObject* root = NewObject("UI Root", rootTransform, kRootPosition);
    AddBehaviour(w, *root, kUiRootLocalID);
    AddBehaviour(w, *root, kCheckPanelLocalID);
    // The panel's sprites find their atlas beside it.
    AddBehaviour(w, *root, kAtlasLocalID);
    // And the label its font.
    AddBehaviour(w, *root, kFontLocalID);
    // The card's button; its fields name the tone's clip (AddSampleToolkitPanelFields).
    AddBehaviour(w, *root, kToolkitPanelLocalID);
    root->SetLayer(kSampleUiLayer);

    // UIRoot: style 0 (the screen's height), design height, lowest, highest.
    dynamic_array<uint8_t> uiRoot = Header(kRootObjectLocalID, managerAssets, kUiRootScriptLocalID);
    Put(uiRoot, 0);
    PutFloat(uiRoot, 720.0f);
    PutFloat(uiRoot, 320.0f);
    PutFloat(uiRoot, 1536.0f);
    w.AddRawObject(kUiRootLocalID, TypeOf<MonoBehaviour>()->persistentId, uiRoot);
    // KitCheckPanel: no fields.
    w.AddRawObject(kCheckPanelLocalID, TypeOf<MonoBehaviour>()->persistentId,
                   Header(kRootObjectLocalID, managerAssets, kCheckPanelScriptLocalID));
    AddSampleKitAtlasAssets(w, kAtlasTextureLocalID, kAtlasMaterialLocalID);
    dynamic_array<uint8_t> atlas = Header(kRootObjectLocalID, managerAssets, kAtlasScriptLocalID);
    PutSampleKitAtlasFields(atlas, kAtlasMaterialLocalID);
    w.AddRawObject(kAtlasLocalID, TypeOf<MonoBehaviour>()->persistentId, atlas);
    AddSampleKitFontAssets(w, kFontTextureLocalID, kFontMaterialLocalID);
    dynamic_array<uint8_t> font = Header(kRootObjectLocalID, managerAssets, kFontScriptLocalID);
    PutSampleKitFontFields(font, kFontMaterialLocalID);
    w.AddRawObject(kFontLocalID, TypeOf<MonoBehaviour>()->persistentId, font);

    // Not under the root: the root's scale would shrink the camera's view.
    Transform* cameraTransform = nullptr;
    GameObject* cameraObject =
        NewObject("UI Camera", cameraTransform, kRootPosition - Vector3f(0.0f, 0.0f, kCameraDistance));
    Camera* camera = static_cast<Camera*>(Make(TypeOf<Camera>()));
    camera->Reset();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    camera->SetNear(1.0f);
    camera->SetFar(2.0f * kCameraDistance);
    camera->SetDepth(10.0f);
    camera->SetClearFlags(kClearDepthOnly);
    camera->SetCullingMask(1u << kSampleUiLayer);
    cameraObject->AddComponentInternal(camera);
    cameraObject->SetLayer(kSampleUiLayer);
    // The toolkit's event camera: touches reach the widgets' colliders.
    AddBehaviour(w, *cameraObject, kEventCameraLocalID);
    w.AddRawObject(kEventCameraLocalID, TypeOf<MonoBehaviour>()->persistentId, EventCameraFields(managerAssets));

    w.AddObject(kRootObjectLocalID, *root);
    w.AddObject(kRootTransformLocalID, *rootTransform);
    w.AddObject(kCameraObjectLocalID, *cameraObject);
    w.AddObject(kCameraTransformLocalID, *cameraTransform);
    w.AddObject(kCameraLocalID, *camera);
}

void AddSampleToolkitPanelFields(SerializedFileWriter& w, int32_t managerAssets, int32_t sharedAssets)
{
    dynamic_array<uint8_t> panel = Header(kRootObjectLocalID, managerAssets, kToolkitPanelScriptLocalID);
    PutReference(panel, sharedAssets, kSampleToneClipLocalID); // clickClip
    w.AddRawObject(kToolkitPanelLocalID, TypeOf<MonoBehaviour>()->persistentId, panel);
}
