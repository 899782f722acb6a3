/*
 * Builds a caption and a sign with fixed places in the frame and passes them to the file writer.
 * Objects are made in memory with the engine's own types, filled in, and then added under constant
 * local ids. The caption is placed in viewport units and drawn through a GUI layer on the caller's
 * camera, while the sign is placed in world units and gets its own camera. The pixel rectangles
 * defined here drive that camera's viewport, so the two must stay in step.
 */
#include "tools/sample-data/SampleText.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElements.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// In "level0", clear of the scene's other objects.
const int64_t kCaptionObjectLocalID = 41001;
// An object's transform takes the id after it, here 41004, so object ids step by two.
const int64_t kSignObjectLocalID = 41003;
const int64_t kSignCameraObjectLocalID = 41005;
const int64_t kCaptionTextLocalID = 41011;
const int64_t kSignTextLocalID = 41012;
const int64_t kSignRendererLocalID = 41013;
const int64_t kSignCameraLocalID = 41014;
const int64_t kSceneGUILayerLocalID = 41015;

// Far to the side of the scene, the battle, the UI root and the 2D sample.
const Vector3f kSignPosition(-1000.0f, 500.0f, 0.0f);
// The sign's view is 2 world units high over the rectangle's 80 rows, which makes 40 pixels a
// unit.
const float kSignViewHalfHeight = 1.0f;
const int kFrameWidth = 750, kFrameHeight = 1334;

// Reset runs before the caller sets any field, so the defaults it fills in cannot overwrite the
// caller's values.
template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Plain pointers to a new object and its transform; the struct does not delete them.
struct Placed
{
    GameObject* go;
    Transform* transform;
};

// Under "World" (at the origin, unscaled): local is world here.
Placed MakeChild(Transform& world, const char* name, const Vector3f& position)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = Make<Transform>();
    // The transform goes on first, before MakeChild's callers add their own components.
    go->AddComponentInternal(t);
    t->SetParent(&world, 0);
    t->SetLocalPosition(position);
    return {go, t};
}
} // namespace

const int kSampleTextGameObjectCount = 3;
// 140 x 80 pixels between the 2D view's corner and the centre column.
const int kSampleSignViewRect[4] = {420, 300, 560, 380};
// "ZAZAV" at 40 pixels hangs from viewport (0.75, 0.25): PNG x 563, row 1000.
const int kSampleCaptionRegion[4] = {563, 1000, 741, 1061};

void AddSampleTextObjects(SerializedFileWriter& w, Transform& world, GameObject& sceneCamera)
{
    GUILayer* layer = Make<GUILayer>();
    sceneCamera.AddComponentNoNotify(layer);

    // Viewport units: x and y of the position are the screen point.
    const Placed caption = MakeChild(world, "Caption", Vector3f(0.75f, 0.25f, 0.0f));
    // Viewport y runs up and PNG rows run down: x is 0.75 * 750 = 562.5 and the row is (1 - 0.25)
    // * 1334 = 1000.5, the corner kSampleCaptionRegion starts from.
    TextRenderingPrivate::GUIText* text = Make<TextRenderingPrivate::GUIText>();
    text->m_Text = CoreString("ZAZAV");
    text->m_FontSize = 40;
    text->m_Anchor = 0;
    text->m_PixelCorrect = true;
    text->m_Color = ColorRGBA32(255, 255, 255, 255);
    caption.go->AddComponentNoNotify(text);

    const Placed sign = MakeChild(world, "Sign", kSignPosition);
    MeshRenderer* renderer = Make<MeshRenderer>();
    renderer->SetMaterialCount(1); // empty: the TextMesh gives it the font's material
    sign.go->AddComponentNoNotify(renderer);
    TextRenderingPrivate::TextMesh* mesh = Make<TextRenderingPrivate::TextMesh>();
    mesh->m_Text = CoreString("SIGN");
    mesh->m_FontSize = 32;
    // Worked out: 32 * 0.1 * 0.3 = 0.96 units, or about 38 of the view's 80 rows.
    mesh->m_CharacterSize = 0.3f; // 32 units at the font's 0.1: about 1 unit high
    mesh->m_Anchor = 4;
    mesh->m_Alignment = 1;
    mesh->m_Color = ColorRGBA32(0, 0, 255, 255);
    sign.go->AddComponentNoNotify(mesh);

    // The camera shares the sign's x and y and stands 10 units before it. With near 1 and far 20
    // it covers z -9 to 10, so the sign at z 0 is well inside.
    const Placed view = MakeChild(world, "SignCamera", Vector3f(kSignPosition.x, kSignPosition.y, -10.0f));
    Camera* camera = Make<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(kSignViewHalfHeight);
    camera->SetNear(1.0f);
    camera->SetFar(20.0f);
    camera->SetDepth(6.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
    CameraRect rect;
    // Pixels become fractions of the frame: x is 420 / 750 = 0.56 and the width 140 / 750, about
    // 0.187. The bottom edge, row 380, gives y = (1334 - 380) / 1334, about 0.715, because the
    // viewport counts up from the bottom.
    rect.x = float(kSampleSignViewRect[0]) / float(kFrameWidth);
    rect.width = float(kSampleSignViewRect[2] - kSampleSignViewRect[0]) / float(kFrameWidth);
    rect.y = float(kFrameHeight - kSampleSignViewRect[3]) / float(kFrameHeight);
    rect.height = float(kSampleSignViewRect[3] - kSampleSignViewRect[1]) / float(kFrameHeight);
    camera->SetNormalizedViewportRect(rect);
    view.go->AddComponentNoNotify(camera);

    // The `+ 1` ids must match the gaps left between the object constants above.
    w.AddObject(kCaptionObjectLocalID, *caption.go);
    w.AddObject(kCaptionObjectLocalID + 1, *caption.transform);
    w.AddObject(kSignObjectLocalID, *sign.go);
    w.AddObject(kSignObjectLocalID + 1, *sign.transform);
    w.AddObject(kSignCameraObjectLocalID, *view.go);
    w.AddObject(kSignCameraObjectLocalID + 1, *view.transform);
    w.AddObject(kCaptionTextLocalID, *text);
    w.AddObject(kSignTextLocalID, *mesh);
    w.AddObject(kSignRendererLocalID, *renderer);
    w.AddObject(kSignCameraLocalID, *camera);
    w.AddObject(kSceneGUILayerLocalID, *layer);
}
