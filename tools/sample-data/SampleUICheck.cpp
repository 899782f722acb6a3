/*
 * Builds the overlay canvas with its swatch, masking check and layout row, and writes them with
 * the script assets they name. Engine components go to the writer as live objects, but script
 * components are written as raw bytes: an in-memory MonoBehaviour only holds the place in its
 * object's component list, and MapReference ties it to the id its bytes are stored under. The
 * script assets and the scene objects are added by separate calls, linked by shared local ids and
 * the `managerAssets` file index. Positions are kept as PNG rectangles counted from the top and
 * flipped into canvas space, which counts from the bottom.
 */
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
// Its rect takes the next id, 44004, as the canvas object's rect takes 44002.
const int64_t kSwatchObjectLocalID = 44003;
const int64_t kUICheckCanvasLocalID = 44011;
const int64_t kSwatchRendererLocalID = 44012;
const int64_t kSwatchBehaviourLocalID = 44013;
// The canvas scaler and the layout row, in the same files.
const int64_t kScalerScriptLocalID = 44020;
const int64_t kRowGroupScriptLocalID = 44021;
const int64_t kLayoutElementScriptLocalID = 44022;
const int64_t kRowSwatchScriptLocalID = 44023;
const int64_t kScalerBehaviourLocalID = 44030;
// 44032 is the row's rect, which is why the group's behaviour starts at 44033.
const int64_t kRowObjectLocalID = 44031;
const int64_t kRowGroupBehaviourLocalID = 44033;
// Each row swatch: object, rect, renderer, graphic, layout element.
const int64_t kRowSwatchLocalID = 44040;
// Three swatches of five ids use 44040 to 44054. Another id per swatch needs a larger step, or
// neighbours collide.
const int kRowSwatchIDs = 5;
// Subtracting a PNG row from this gives the height above the canvas's bottom edge.
const int kFrameHeight = 1334;
constexpr const char* kUIImage = "ZazavEngine.UI.dll";
constexpr const char* kUINamespace = "ZazavEngine.UI";

// Reset comes before the caller's own settings so that it cannot undo them.
template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// A new object and its rect, which callers use to add components and to parent children.
struct Placed
{
    GameObject* go;
    UI::RectTransform* rect;
};

// Both anchors sit at the parent's lower left corner, so `size` is the full size and `position` is
// the offset from that corner to the pivot. A zero pivot makes `position` the lower left corner;
// the canvas instead uses a centre pivot at (375, 667) to cover 750 x 1334.
Placed MakeRect(Transform& parent, const char* name, Vector2f pivot, Vector2f position, Vector2f size)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    go->SetLayer(5); // the UI layer
    UI::RectTransform* t = Make<UI::RectTransform>();
    // The rect is the object's first component and must be there before it is parented and sized.
    go->AddComponentInternal(t);
    t->SetParent(&parent, 0);
    t->SetAnchorMin(Vector2f(0, 0));
    t->SetAnchorMax(Vector2f(0, 0));
    t->SetPivot(pivot);
    t->SetAnchoredPosition(position);
    t->SetSizeDelta(size);
    return {go, t};
}

// The masking check, in the same files.
const int64_t kMaskScriptLocalID = 44100;
const int64_t kRectMaskScriptLocalID = 44101;
const int64_t kMaskedSwatchScriptLocalID = 44102;
// Each object from its base: game object, rect, renderer, graphic, mask.
const int64_t kMaskSquareLocalID = 44110;
// Ids go up in tens, and at most five are used from each base: the children have no mask and leave
// + 4 free, and the rect mask square has no graphic and leaves + 2 and + 3 free.
const int64_t kMaskedChildLocalID = 44120;
const int64_t kRectMaskSquareLocalID = 44130;
const int64_t kClippedChildLocalID = 44140;

// A maskable graphic's own fields: maskable, and a cull event with no
// stored listeners and no type name.
void PutMaskable(dynamic_array<uint8_t>& data)
{
    // The three values have to follow the graphic's own fields directly, since the bytes carry no
    // field names.
    Put(data, 1);
    Put(data, 0);
    Put(data, 0);
}

// Stores a script asset that names a class by class name, namespace and image. Components find it
// through `localID`, so the id passed here must be the one their head refers to.
void AddMaskCheckScript(SerializedFileWriter& w, int64_t localID, const char* className, const char* nameSpace,
                        const char* image)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(CoreString(), className, nameSpace, image, false);
    w.AddObject(localID, *script);
}

// Mask and RectMask2D come from the UI library, while the masked swatch is the sample game's own
// class with no namespace.
void AddMaskCheckScripts(SerializedFileWriter& w)
{
    AddMaskCheckScript(w, kMaskScriptLocalID, "Mask", "ZazavEngine.UI", "ZazavEngine.UI.dll");
    AddMaskCheckScript(w, kRectMaskScriptLocalID, "RectMask2D", "ZazavEngine.UI", "ZazavEngine.UI.dll");
    AddMaskCheckScript(w, kMaskedSwatchScriptLocalID, kSampleMaskedSwatchClass, "", kSampleGameImage);
}

// A script component on the object: its game object, enabled, its script,
// an empty name, then `fields`.
void AddMaskCheckBehaviour(SerializedFileWriter& w, GameObject& go, int64_t objectLocalID, int64_t localID,
                           int32_t managerAssets, int64_t scriptLocalID, const dynamic_array<uint8_t>& fields)
{
    auto* behaviour = static_cast<MonoBehaviour*>(
        Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Without this the object's component list would not include the script, even with its bytes
    // in the file.
    go.AddComponentNoNotify(behaviour);
    // AddRawObject is given only an id, a type and bytes, so the link from this instance to its id
    // has to be made here.
    w.MapReference(behaviour->GetInstanceID(), 0, localID);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    // The head comes first and in this order; `fields` then carries on where it ends, as one run
    // of bytes.
    PutReference(data, 0, objectLocalID);
    Put(data, 1);
    PutReference(data, managerAssets, scriptLocalID);
    Put(data, 0);
    for (const uint8_t b : fields)
        data.push_back(b);
    w.AddRawObject(localID, TypeOf<MonoBehaviour>()->persistentId, data);
}

// An object at PNG pixels (x0, y0) - (x1, y1) of the frame, under parent
// whose canvas-space corner is at (parentLeft, parentBottom).
Placed AddMaskCheckRect(SerializedFileWriter& w, Transform& parent, const char* name, int64_t localID, int x0, int y0,
                        int x1, int y1, float parentLeft, float parentBottom)
{
    // The lower edge y1 becomes the bottom in canvas space, and the parent's corner is then taken
    // off. MaskedChild covers x -20 to 180 and rows 150 to 210; its parent's corner is at (20,
    // 1094), so its local position is (-40, 30) and its size 200 x 60.
    const Placed p = MakeRect(parent, name, Vector2f(0, 0),
                              Vector2f(float(x0) - parentLeft, float(kFrameHeight - y1) - parentBottom),
                              Vector2f(float(x1 - x0), float(y1 - y0)));
    // Components and children are attached after this call, so they are stored only if the writer
    // reads the object later than here.
    w.AddObject(localID, *p.go);
    w.AddObject(localID + 1, *p.rect);
    return p;
}

// A masked swatch of that colour on the object, with its renderer.
void AddMaskCheckSwatch(SerializedFileWriter& w, const Placed& p, int64_t localID, int32_t managerAssets,
                        const float (&colour)[3])
{
    // A graphic needs a renderer on the same object to draw through. It takes base + 2 and the
    // swatch script base + 3.
    UI::CanvasRenderer* renderer = Make<UI::CanvasRenderer>();
    p.go->AddComponentNoNotify(renderer);
    w.AddObject(localID + 2, *renderer);
    dynamic_array<uint8_t> fields(kMemTempAlloc);
    // The graphic's fields in stored order: an empty material reference, red, green, blue, an
    // alpha of 1 and the ray-cast flag.
    PutReference(fields, 0, 0);
    for (const float c : colour)
        PutFloat(fields, c);
    PutFloat(fields, 1.0f);
    Put(fields, 1);
    PutMaskable(fields);
    AddMaskCheckBehaviour(w, *p.go, localID, localID + 3, managerAssets, kMaskedSwatchScriptLocalID, fields);
}

// Each square is made before its child, because the child is parented to the square's rect and
// placed from the square's corner.
void AddMaskCheckObjects(SerializedFileWriter& w, Transform& canvas, int32_t managerAssets)
{
    const int(&m)[4] = kSampleMaskSquareRect;
    const int(&r)[4] = kSampleRectMaskSquareRect;
    // Halves are whole numbers, here 100 and 30. An odd size would come out one pixel short, as
    // both edges are measured from the centre.
    const int halfW = kSampleMaskChildSize[0] / 2, halfH = kSampleMaskChildSize[1] / 2;
    // The centres come to (80, 180) for the mask square and (220, 180) for the rect mask square.
    const int mx = (m[0] + m[2]) / 2, my = (m[1] + m[3]) / 2, rx = (r[0] + r[2]) / 2, ry = (r[1] + r[3]) / 2;

    // The stencil mask: its own graphic hidden, its stencil shape kept.
    const Placed square = AddMaskCheckRect(w, canvas, "MaskSquare", kMaskSquareLocalID, m[0], m[1], m[2], m[3], 0, 0);
    // The mask takes its shape from this graphic, so the square needs a swatch even though its
    // colour is not to be seen.
    AddMaskCheckSwatch(w, square, kMaskSquareLocalID, managerAssets, kSampleMaskGraphicColor);
    dynamic_array<uint8_t> hidden(kMemTempAlloc);
    Put(hidden, 0); // showMaskGraphic off
    AddMaskCheckBehaviour(w, *square.go, kMaskSquareLocalID, kMaskSquareLocalID + 4, managerAssets,
                          kMaskScriptLocalID, hidden);
    // The last two arguments are the square's lower left corner in canvas space, (20, 1094), which
    // turns the child's frame position into one local to the square.
    const Placed masked = AddMaskCheckRect(w, *square.rect, "MaskedChild", kMaskedChildLocalID, mx - halfW, my - halfH,
                                           mx + halfW, my + halfH, float(m[0]), float(kFrameHeight - m[3]));
    AddMaskCheckSwatch(w, masked, kMaskedChildLocalID, managerAssets, kSampleMaskedChildColor);

    // The rect mask: no graphic of its own.
    const Placed rect =
        AddMaskCheckRect(w, canvas, "RectMaskSquare", kRectMaskSquareLocalID, r[0], r[1], r[2], r[3], 0, 0);
    // No fields follow the head, so an empty array is passed; the script still has to be on the
    // object for the child to be clipped.
    AddMaskCheckBehaviour(w, *rect.go, kRectMaskSquareLocalID, kRectMaskSquareLocalID + 4, managerAssets,
                          kRectMaskScriptLocalID, dynamic_array<uint8_t>(kMemTempAlloc));
    const Placed clipped = AddMaskCheckRect(w, *rect.rect, "ClippedChild", kClippedChildLocalID, rx - halfW,
                                            ry - halfH, rx + halfW, ry + halfH, float(r[0]), float(kFrameHeight - r[3]));
    AddMaskCheckSwatch(w, clipped, kClippedChildLocalID, managerAssets, kSampleClippedChildColor);
}
} // namespace

// Rows 120 to 240 lie between the swatch, which ends at row 100, and the layout row, which starts
// at row 260. The two squares are 20 pixels apart.
const int kSampleMaskSquareRect[4] = {20, 120, 140, 240};
const int kSampleRectMaskSquareRect[4] = {160, 120, 280, 240};
// Wider than the 120-pixel squares by 40 on each side but lower than them, so the masks cut the
// left and right ends and leave the top and bottom edges whole.
const int kSampleMaskChildSize[2] = {200, 60};
const float kSampleMaskGraphicColor[3] = {0.9f, 0.9f, 0.1f};
const float kSampleMaskedChildColor[3] = {0.4f, 0.1f, 0.7f};
const float kSampleClippedChildColor[3] = {0.1f, 0.6f, 0.6f};

namespace
{
} // namespace

// 2 for UICheck and Swatch, 1 for Row, 3 row swatches and 4 masking objects make 10. It is not
// counted from the objects made, so adding one means changing this sum.
const int kSampleUICheckGameObjectCount = 2 + 1 + kSampleRowSwatchCount + kSampleMaskCheckGameObjectCount;
const int kSampleSwatchRect[4] = {20, 20, 180, 100};
const int kSampleRowOrigin[2] = {20, 260};
const int kSampleRowPadding = 10;
const int kSampleRowSpacing = 5;
// Width then height. The row takes its height from the first entry, so the heights should stay
// equal.
const int kSampleRowSwatchSize[kSampleRowSwatchCount][2] = {{40, 40}, {60, 40}, {80, 40}};
const float kSampleRowSwatchColor[kSampleRowSwatchCount][3] = {{1, 0.5f, 0}, {0.5f, 0, 1}, {1, 1, 0.5f}};
const int kSampleScalerReference[2] = {750, 1334};
const float kSampleSwatchColor[3] = {0.9f, 0.3f, 0.6f};
const float kSampleSwatchLaterColor[3] = {0.2f, 0.8f, 0.3f};

namespace
{
// Takes the same steps as AddMaskCheckScript, for the swatch, scaler and layout scripts.
void AddScript(SerializedFileWriter& w, int64_t localID, const char* className, const char* nameSpace,
               const char* image)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(CoreString(), className, nameSpace, image, false);
    w.AddObject(localID, *script);
}

// Adds only the placeholder and its id mapping. The caller must also write the component's bytes
// with AddRawObject under the same `localID`, or the object's list points at an id with nothing
// stored.
MonoBehaviour* AddBehaviour(SerializedFileWriter& w, GameObject& go, int64_t localID)
{
    auto* behaviour = static_cast<MonoBehaviour*>(
        Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    go.AddComponentNoNotify(behaviour);
    w.MapReference(behaviour->GetInstanceID(), 0, localID);
    return behaviour;
}

// A script component's head: its game object, enabled, its script, an
// empty name.
void PutHead(dynamic_array<uint8_t>& data, int64_t objectLocalID, int32_t managerAssets, int64_t scriptLocalID)
{
    // The first reference is to an object in this same file, index 0; the script's goes through
    // `managerAssets`, because scripts are stored in the other file.
    PutReference(data, 0, objectLocalID);
    Put(data, 1);
    PutReference(data, managerAssets, scriptLocalID);
    Put(data, 0);
}

// A graphic's fields: no material, the colour, a ray-cast target.
void PutGraphic(dynamic_array<uint8_t>& data, const float (&colour)[3])
{
    // A maskable class needs PutMaskable after these fields, as the main swatch has; the row's
    // swatches end here.
    PutReference(data, 0, 0);
    for (const float c : colour)
        PutFloat(data, c);
    PutFloat(data, 1.0f);
    Put(data, 1);
}

// The canvas scaler: the reference resolution of the default screen,
// matched on width, so the default run keeps scale 1.
void AddScaler(SerializedFileWriter& w, GameObject& canvasObject, int32_t managerAssets)
{
    // The scaler sits on the canvas's own object, so its head names kUICheckObjectLocalID.
    AddBehaviour(w, canvasObject, kScalerBehaviourLocalID);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    PutHead(data, kUICheckObjectLocalID, managerAssets, kScalerScriptLocalID);
    Put(data, 1);          // ScaleToReferenceResolution
    PutFloat(data, 100);   // reference pixels per unit
    PutFloat(data, 1);     // scale factor
    // These floats and flags are read by position, so a value added or left out shifts the ones
    // after it.
    PutFloat(data, float(kSampleScalerReference[0]));
    PutFloat(data, float(kSampleScalerReference[1]));
    Put(data, 0);          // MatchWidthOrHeight
    PutFloat(data, 0);     // on the width
    Put(data, 3);          // Points
    PutFloat(data, 96);    // fallback screen DPI
    PutFloat(data, 96);    // default sprite DPI
    PutFloat(data, 1);     // dynamic pixels per unit
    w.AddRawObject(kScalerBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId, data);
}
} // namespace

void AddSampleUICheckScript(SerializedFileWriter& w)
{
    // The ids stored here are the ones AddSampleUICheckObjects refers to through `managerAssets`,
    // so both calls are needed for the components to find their classes.
    AddMaskCheckScripts(w);
    AddScript(w, kSwatchScriptLocalID, kSampleSwatchClass, "", kSampleGameImage);
    AddScript(w, kScalerScriptLocalID, "CanvasScaler", kUINamespace, kUIImage);
    AddScript(w, kRowGroupScriptLocalID, "HorizontalLayoutGroup", kUINamespace, kUIImage);
    AddScript(w, kLayoutElementScriptLocalID, "LayoutElement", kUINamespace, kUIImage);
    AddScript(w, kRowSwatchScriptLocalID, kSampleRowSwatchClass, "", kSampleGameImage);
}

// Makes the canvas first, since Swatch, the mask squares and Row are parented to its rect. `world`
// is only used as the canvas's parent, and `managerAssets` must be the index under which this file
// refers to the one holding the scripts.
void AddSampleUICheckObjects(SerializedFileWriter& w, Transform& world, int32_t managerAssets)
{
    // The canvas fits itself to the screen when it wakes.
    const Placed check =
        MakeRect(world, "UICheck", Vector2f(0.5f, 0.5f), Vector2f(375, 667), Vector2f(750, float(kFrameHeight)));
    UI::Canvas* canvas = Make<UI::Canvas>();
    canvas->m_RenderMode = UI::kScreenSpaceOverlay;
    check.go->AddComponentNoNotify(canvas);
    AddScaler(w, *check.go, managerAssets);

    // Canvas space runs up from the bottom left; the frame's rows down.
    const float left = float(kSampleSwatchRect[0]), bottom = float(kFrameHeight - kSampleSwatchRect[3]);
    // For the rectangle (20, 20, 180, 100) the corner is (20, 1334 - 100 = 1234) and the size 160
    // x 80, so the top edge is at 1314, which is row 20.
    const Vector2f size(float(kSampleSwatchRect[2] - kSampleSwatchRect[0]),
                        float(kSampleSwatchRect[3] - kSampleSwatchRect[1]));
    const Placed swatch = MakeRect(*check.rect, "Swatch", Vector2f(0, 0), Vector2f(left, bottom), size);
    UI::CanvasRenderer* renderer = Make<UI::CanvasRenderer>();
    swatch.go->AddComponentNoNotify(renderer);
    auto* behaviour = static_cast<MonoBehaviour*>(
        Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    swatch.go->AddComponentNoNotify(behaviour);
    // Must use the same id as the AddRawObject call for this component further down.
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
    // This swatch is a maskable graphic, so these fields close its data.
    PutMaskable(data);
    w.AddRawObject(kSwatchBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId, data);
    AddMaskCheckObjects(w, *check.rect, managerAssets);

    // The row: a horizontal group that sizes and places its swatches, which
    // start out small at its corner.
    const float rowWidth = float(2 * kSampleRowPadding);
    // Only the two side paddings, 20; the swatches and gaps are added up separately and joined in
    // the size below.
    float contentWidth = 0;
    // A gap is counted before each swatch but the first: 40 + (5 + 60) + (5 + 80) = 190, which
    // makes the row 210 wide.
    for (int i = 0; i < kSampleRowSwatchCount; ++i)
        contentWidth += float(kSampleRowSwatchSize[i][0]) + (i > 0 ? float(kSampleRowSpacing) : 0);
    // 10 + 40 + 10 = 60.
    const float rowHeight = float(2 * kSampleRowPadding + kSampleRowSwatchSize[0][1]);
    // The origin is the row's top left, so the height is taken off as well: 1334 - 260 - 60 = 1014
    // is its bottom edge. The row covers x 20 to 230 and frame rows 260 to 320.
    const Placed row = MakeRect(*check.rect, "Row", Vector2f(0, 0),
                                Vector2f(float(kSampleRowOrigin[0]), float(kFrameHeight - kSampleRowOrigin[1]) - rowHeight),
                                Vector2f(rowWidth + contentWidth, rowHeight));
    AddBehaviour(w, *row.go, kRowGroupBehaviourLocalID);
    w.AddObject(kRowObjectLocalID, *row.go);
    w.AddObject(kRowObjectLocalID + 1, *row.rect);
    dynamic_array<uint8_t> group(kMemTempAlloc);
    // The head is followed by four paddings, the alignment, the spacing, then the two expand and
    // two control flags.
    PutHead(group, kRowObjectLocalID, managerAssets, kRowGroupScriptLocalID);
    for (int side = 0; side < 4; ++side) // left, right, top, bottom
        Put(group, uint32_t(kSampleRowPadding));
    Put(group, 0);                          // upper left
    PutFloat(group, float(kSampleRowSpacing));
    Put(group, 0);                          // no force expand, width
    Put(group, 0);                          // nor height
    // With control on and expansion off, the swatches take their preferred sizes. They fill the
    // row exactly and should land at x 30 to 70, 75 to 135 and 140 to 220.
    Put(group, 1);                          // control width
    Put(group, 1);                          // and height
    w.AddRawObject(kRowGroupBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId, group);

    // Raising kSampleRowSwatchCount without adding names here would leave null pointers for
    // SetName; the size and colour tables would get zeros in the same way.
    const char* const names[kSampleRowSwatchCount] = {"RowSwatch0", "RowSwatch1", "RowSwatch2"};
    for (int i = 0; i < kSampleRowSwatchCount; ++i)
    {
        // The second swatch, i = 1, gets 44045 for its object, and 44046 to 44049 for its rect,
        // renderer, graphic and layout element.
        const int64_t id = kRowSwatchLocalID + i * kRowSwatchIDs;
        // Position and size are placeholders that the group replaces, so a 4 x 4 swatch at the
        // corner shows that the layout did not run.
        const Placed cell = MakeRect(*row.rect, names[i], Vector2f(0, 0), Vector2f(0, 0), Vector2f(4, 4));
        UI::CanvasRenderer* cellRenderer = Make<UI::CanvasRenderer>();
        cell.go->AddComponentNoNotify(cellRenderer);
        // Both script components are attached and mapped here; their bytes follow under the same
        // two ids.
        AddBehaviour(w, *cell.go, id + 3);
        AddBehaviour(w, *cell.go, id + 4);
        w.AddObject(id, *cell.go);
        w.AddObject(id + 1, *cell.rect);
        w.AddObject(id + 2, *cellRenderer);
        dynamic_array<uint8_t> graphic(kMemTempAlloc);
        PutHead(graphic, id, managerAssets, kRowSwatchScriptLocalID);
        PutGraphic(graphic, kSampleRowSwatchColor[i]);
        w.AddRawObject(id + 3, TypeOf<MonoBehaviour>()->persistentId, graphic);
        // Not ignored; no minimum; the preferred size; no flexible share.
        dynamic_array<uint8_t> element(kMemTempAlloc);
        PutHead(element, id, managerAssets, kLayoutElementScriptLocalID);
        Put(element, 0);
        // Pairs of width and height: minimum, preferred, flexible, with -1 for a value not set.
        // The second swatch stores -1, -1, 60, 40, -1, -1.
        PutFloat(element, -1);
        PutFloat(element, -1);
        PutFloat(element, float(kSampleRowSwatchSize[i][0]));
        PutFloat(element, float(kSampleRowSwatchSize[i][1]));
        PutFloat(element, -1);
        PutFloat(element, -1);
        w.AddRawObject(id + 4, TypeOf<MonoBehaviour>()->persistentId, element);
    }
}
