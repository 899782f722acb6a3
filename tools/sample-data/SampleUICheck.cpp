#include "tools/sample-data/SampleUICheck.h"

#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "game/sample/SampleGame.h"
#include "game/sample/SampleSwatch.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleBytes.h"

namespace
{
using namespace sample_bytes;

// In "globalgamemanagers.assets".
const int64_t kSwatchScriptLocalID = 44000;
// In "level0", clear of the scene's other objects.
const int64_t kUICheckObjectLocalID = 44001;
const int64_t kSwatchObjectLocalID = 44003;
const int64_t kUICheckCanvasLocalID = 44011;
const int64_t kSwatchRendererLocalID = 44012;
const int64_t kSwatchBehaviourLocalID = 44013;
const int kFrameHeight = 1334;

template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

struct Placed
{
    GameObject* go;
    UI::RectTransform* rect;
};

Placed MakeRect(Transform& parent, const char* name, Vector2f pivot, Vector2f position, Vector2f size)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    go->SetLayer(5); // the UI layer
    UI::RectTransform* t = Make<UI::RectTransform>();
    go->AddComponentInternal(t);
    t->SetParent(&parent, 0);
    t->SetAnchorMin(Vector2f(0, 0));
    t->SetAnchorMax(Vector2f(0, 0));
    t->SetPivot(pivot);
    t->SetAnchoredPosition(position);
    t->SetSizeDelta(size);
    return {go, t};
}
} // namespace

const int kSampleUICheckGameObjectCount = 2;
const int kSampleSwatchRect[4] = {20, 20, 180, 100};
const float kSampleSwatchColor[3] = {0.9f, 0.3f, 0.6f};
const float kSampleSwatchLaterColor[3] = {0.2f, 0.8f, 0.3f};

void AddSampleUICheckScript(SerializedFileWriter& w)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(CoreString(), kSampleSwatchClass, "", kSampleGameImage, false);
    w.AddObject(kSwatchScriptLocalID, *script);
}

void AddSampleUICheckObjects(SerializedFileWriter& w, Transform& world, int32_t managerAssets)
{
    // The canvas fits itself to the screen when it wakes.
    const Placed check =
        MakeRect(world, "UICheck", Vector2f(0.5f, 0.5f), Vector2f(375, 667), Vector2f(750, float(kFrameHeight)));
    UI::Canvas* canvas = Make<UI::Canvas>();
    canvas->m_RenderMode = UI::kScreenSpaceOverlay;
    check.go->AddComponentNoNotify(canvas);

    // Canvas space runs up from the bottom left; the frame's rows down.
    const float left = float(kSampleSwatchRect[0]), bottom = float(kFrameHeight - kSampleSwatchRect[3]);
    const Vector2f size(float(kSampleSwatchRect[2] - kSampleSwatchRect[0]),
                        float(kSampleSwatchRect[3] - kSampleSwatchRect[1]));
    const Placed swatch = MakeRect(*check.rect, "Swatch", Vector2f(0, 0), Vector2f(left, bottom), size);
    UI::CanvasRenderer* renderer = Make<UI::CanvasRenderer>();
    swatch.go->AddComponentNoNotify(renderer);
    auto* behaviour = static_cast<MonoBehaviour*>(
        Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    swatch.go->AddComponentNoNotify(behaviour);
    w.MapReference(behaviour->GetInstanceID(), 0, kSwatchBehaviourLocalID);

    w.AddObject(kUICheckObjectLocalID, *check.go);
    w.AddObject(kUICheckObjectLocalID + 1, *check.rect);
    w.AddObject(kSwatchObjectLocalID, *swatch.go);
    w.AddObject(kSwatchObjectLocalID + 1, *swatch.rect);
    w.AddObject(kUICheckCanvasLocalID, *canvas);
    w.AddObject(kSwatchRendererLocalID, *renderer);
    // The script component: its game object, enabled, its script, an empty
    // name; then the graphic's fields: no material, the colour, a ray-cast
    // target.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    PutReference(data, 0, kSwatchObjectLocalID);
    Put(data, 1);
    PutReference(data, managerAssets, kSwatchScriptLocalID);
    Put(data, 0);
    PutReference(data, 0, 0);
    for (const float c : kSampleSwatchColor)
        PutFloat(data, c);
    PutFloat(data, 1.0f);
    Put(data, 1);
    w.AddRawObject(kSwatchBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId, data);
}
