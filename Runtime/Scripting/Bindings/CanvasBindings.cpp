// Native side of ZazavEngine.Canvas, CanvasGroup, CanvasRenderer and
// RectTransformUtility over the canvas module, and the canvas renderer's
// three vertex-stream operations, which read and write managed List<T>
// objects (backing array, count, version) directly.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Canvas/RectTransformUtility.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Most entries are thin calls from a managed object to its native canvas, group or renderer, with
// optional objects turned into pointers or null. The vertex-stream entries work through
// ListAccess, which finds a list's fields by name, checks them, and resizes and fills its array in
// place. Splitting copies packed vertices into one list per attribute, and creating gathers them
// again through an index list. Fetching the binding table also installs the hook through which the
// canvas manager calls the scripts' SendWillRenderCanvases; that method is held in globals which
// are cleared and looked up again with the script classes.
constexpr const char* kAssembly = "ZazavEngine.dll";
constexpr const char* kNamespace = "ZazavEngine";

// An object argument that may be missing: null or destroyed is none.
template <class T> T* Optional(ScriptingObjectPtr managed)
{
    // The cached pointer is untyped, so it is read as Object first and then cast down to T. That
    // last step is unchecked; where the managed type is wider than the native one wanted,
    // OptionalRect is used.
    void* native = ScriptingObjectGetCachedPtr(managed);
    return native != nullptr ? static_cast<T*>(static_cast<Object*>(native)) : nullptr;
}

// A rect transform crosses as a Transform wrapper; any other transform is none.
UI::RectTransform* OptionalRect(ScriptingObjectPtr managed)
{
    // The cast is a dynamic one because a script may pass a plain transform here. A null from
    // Optional passes through dynamic_cast as null, so a missing object and a wrong kind of
    // transform end up the same.
    return dynamic_cast<UI::RectTransform*>(Optional<Object>(managed));
}

// ---- Canvas ----

// The scripts' static Canvas.SendWillRenderCanvases, looked up once and
// again whenever the script classes are rebuilt.
ScriptingMethodPtr g_SendWillRenderCanvases = nullptr;
// Kept apart from the pointer so that a lookup which left the pointer null still counts as done
// and is not repeated on each send.
bool g_SendLookedUp = false;

// Runs as the class-build callback, and also from SendWillRenderCanvases when no lookup has been
// made yet.
void BuildCanvasClasses()
{
    g_SendWillRenderCanvases = GetRequiredScriptingMethod(kAssembly, kNamespace, "Canvas", "SendWillRenderCanvases");
    g_SendLookedUp = true;
}

// A method pointer belongs to the script classes it came from, so it has to be dropped when they
// go. Clearing the flag as well makes the next send look the method up again if the build callback
// has not run by then.
void ReleaseCanvasClasses()
{
    g_SendWillRenderCanvases = nullptr;
    g_SendLookedUp = false;
}

// A listener's exception is logged by the invocation; the frame goes on.
void SendWillRenderCanvases()
{
    // The canvas manager calls this from native code, which may happen while no scripting runtime
    // or domain is up; the method lookup needs both.
    if (GetMonoManagerIfExists() == nullptr || ScriptingDomainGet() == nullptr)
        return;
    if (!g_SendLookedUp)
        BuildCanvasClasses();
    // Tested after the lookup and not instead of it, because the flag can be set while the pointer
    // is null.
    if (g_SendWillRenderCanvases == nullptr)
        return;
    ScriptingInvocation invocation(g_SendWillRenderCanvases);
    invocation.Invoke();
}

// Connects two sides: the scripting system, which calls the build and release pair, and the canvas
// manager, which calls the send function. It may be called repeatedly; the static flag lets the
// first call through, so the callbacks are not registered twice.
void InstallCanvasHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterScriptingClassesCallbacks(&BuildCanvasClasses, &ReleaseCanvasClasses);
    UI::SetWillRenderCanvasesScript(&SendWillRenderCanvases);
}

// The canvas entries start here, as the group and renderer entries do with SelfGroup and
// SelfRenderer. These take the required self, while Optional is for arguments that may be absent.
UI::Canvas* SelfCanvas(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<UI::Canvas>(self);
}

int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    return SelfCanvas(self)->GetRenderMode();
}
ScriptingBool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfCanvas(self)->IsRootCanvas());
}
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(SelfCanvas(self)->GetWorldCamera());
}
float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return SelfCanvas(self)->GetScaleFactor();
}
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    SelfCanvas(self)->SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return SelfCanvas(self)->GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    SelfCanvas(self)->SetReferencePixelsPerUnit(value);
}
ScriptingBool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfCanvas(self)->GetPixelPerfect());
}
// The order is not read from the canvas itself: the canvas manager works it out for the given
// canvas, so the answer depends on the manager's state.
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    return int32_t(UI::GetCanvasManager().GetRenderOrder(*SelfCanvas(self)));
}
ScriptingBool Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfCanvas(self)->m_OverrideSorting);
}
// The getter reads the field directly, but writing goes through the setter, so the canvas can
// react to the change. A direct write to the field here would bypass that.
void Canvas_set_overrideSorting(ScriptingObjectPtr self, ScriptingBool value)
{
    SelfCanvas(self)->SetOverrideSorting(ScriptingBoolToNative(value));
}
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return SelfCanvas(self)->GetSortingOrder();
}
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    SelfCanvas(self)->SetSortingOrder(value);
}
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self)
{
    return SelfCanvas(self)->GetTargetDisplay();
}
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return SelfCanvas(self)->GetSortingLayerID();
}
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    SelfCanvas(self)->SetSortingLayerID(value);
}
// GetRootCanvas returns a reference, so there is a canvas to wrap in every case and no null to
// handle; the address is taken just for the wrapper call.
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(&SelfCanvas(self)->GetRootCanvas());
}
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    return ScriptingWrapperOf(UI::GetDefaultCanvasMaterial());
}
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    return ScriptingWrapperOf(UI::GetETC1SupportedCanvasMaterial());
}

// ---- CanvasGroup ----

UI::CanvasGroup* SelfGroup(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<UI::CanvasGroup>(self);
}
// The group's getters read its members directly, while set_alpha goes through SetAlpha so that the
// group takes part in the change.
float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    return SelfGroup(self)->m_Alpha;
}
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    SelfGroup(self)->SetAlpha(value);
}
ScriptingBool CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfGroup(self)->m_Interactable);
}
ScriptingBool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfGroup(self)->m_BlocksRaycasts);
}
ScriptingBool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfGroup(self)->m_IgnoreParentGroups);
}

// ---- CanvasRenderer ----

UI::CanvasRenderer* SelfRenderer(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<UI::CanvasRenderer>(self);
}
// Colours and rects cross as a bare pointer to floats. Self is resolved before the pointer is
// checked, and the renderer is not touched until both steps are done.
void CanvasRenderer_SetColor(ScriptingObjectPtr self, const float* color)
{
    UI::CanvasRenderer* r = SelfRenderer(self);
    RequireNotNull(color);
    r->SetColor(color);
}
void CanvasRenderer_GetColor(ScriptingObjectPtr self, float* color)
{
    UI::CanvasRenderer* r = SelfRenderer(self);
    RequireNotNull(color);
    // Copies four floats, 16 bytes, into the caller's memory, so the caller has to provide room
    // for a whole colour.
    std::memcpy(color, r->GetColor(), 4 * sizeof(float));
}
void CanvasRenderer_EnableRectClipping(ScriptingObjectPtr self, const float* rect)
{
    UI::CanvasRenderer* r = SelfRenderer(self);
    RequireNotNull(rect);
    r->EnableRectClipping(rect);
}
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    SelfRenderer(self)->DisableRectClipping();
}
void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, ScriptingBool value)
{
    SelfRenderer(self)->SetHasPopInstruction(ScriptingBoolToNative(value));
}
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    return SelfRenderer(self)->GetMaterialCount();
}
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t count)
{
    SelfRenderer(self)->SetMaterialCount(count);
}
// The material may be missing and then reaches the renderer as null for that slot. The index goes
// on unchanged, and the number of slots is set separately through set_materialCount.
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    UI::CanvasRenderer* r = SelfRenderer(self);
    r->SetMaterial(Optional<Material>(material), index);
}
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t count)
{
    SelfRenderer(self)->SetPopMaterialCount(count);
}
// Pop materials have a count and slots of their own, apart from those used by SetMaterial.
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    UI::CanvasRenderer* r = SelfRenderer(self);
    r->SetPopMaterial(Optional<Material>(material), index);
}
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    UI::CanvasRenderer* r = SelfRenderer(self);
    r->SetTexture(Optional<Texture>(texture));
}
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    UI::CanvasRenderer* r = SelfRenderer(self);
    r->SetAlphaTexture(Optional<Texture>(texture));
}
// A null or destroyed mesh is passed on as no mesh, in the same way as for the materials and
// textures above.
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    UI::CanvasRenderer* r = SelfRenderer(self);
    r->SetMesh(Optional<Mesh>(mesh));
}
void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    SelfRenderer(self)->Clear();
}
ScriptingBool CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfRenderer(self)->GetCull());
}
void CanvasRenderer_set_cull(ScriptingObjectPtr self, ScriptingBool value)
{
    SelfRenderer(self)->SetCull(ScriptingBoolToNative(value));
}
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return SelfRenderer(self)->GetAbsoluteDepth();
}
ScriptingBool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfRenderer(self)->GetHasMoved());
}

// ---- vertex streams ----

// The managed UIVertex: packed, 60 bytes.
struct ManagedUIVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
// Guards the raw copies: padding added by the compiler would shift every vertex after the first.
static_assert(sizeof(ManagedUIVertex) == 60);

// Counts the arrays that Prepare had to make. Streams that fit the lists they are given leave it
// unchanged, so a rising value means that lists are still growing. GetCanvasStreamArraysMade reads
// it.
uint64_t g_ArraysMade = 0;

// A managed List<T> seen from here: its backing array, count and version.
class ListAccess
{
public:
    explicit ListAccess(ScriptingObjectPtr list) : m_List(reinterpret_cast<char*>(list))
    {
        RequireNotNull(list);
        ScriptingClassPtr k = ScriptingObjectGetClass(list);
        // These are the private field names of the .NET List<T>. They are looked up on the
        // object's own class, so the same code serves lists of any element type. The constructor
        // does not check what that element type is; the callers pass the element size that fits.
        m_Items = ScriptingClassGetField(k, "_items");
        m_Size = ScriptingClassGetField(k, "_size");
        m_Version = ScriptingClassGetField(k, "_version");
        // The version field may be missing, and Prepare then skips the increment. Without the
        // array or the count nothing can be read or written, so that case raises.
        if (m_Items == nullptr || m_Size == nullptr)
            RaiseArgumentException("The list is not a List<T>");
    }
    // The reference is read from the list at each call and not kept, because Prepare may put a new
    // array in its place. The field offset is added to the address of the list object.
    ScriptingArrayPtr Items() const
    {
        ScriptingArrayPtr items = nullptr;
        std::memcpy(&items, m_List + ScriptingFieldGetOffset(m_Items), sizeof items);
        return items;
    }
    int32_t Count() const
    {
        int32_t n = 0;
        std::memcpy(&n, m_List + ScriptingFieldGetOffset(m_Size), sizeof n);
        // A count past the array would read beyond it.
        const int32_t length = ScriptingArrayLength(Items());
        // With a stored count of 10 and an array of 8 the result is 8, and a negative count gives
        // 0. Callers can therefore use the result as a loop bound without further tests.
        return n < 0 ? 0 : (n > length ? length : n);
    }
    // The index is not checked here: callers stay below Count(), and do not ask for element 0 of
    // an empty list.
    const void* Element(int32_t i, int32_t size) const { return ScriptingArrayElementAddress(Items(), i, size); }

    // n elements: a new array of exactly n when the list's is shorter (the
    // old contents go), else the same array; count n, version + 1.
    void* Prepare(int32_t n, const char* assembly, const char* nameSpace, const char* className, int32_t elementSize)
    {
        ScriptingArrayPtr items = Items();
        if (ScriptingArrayLength(items) < n)
        {
            // The element class is looked up only when an array is made.
            ScriptingClassPtr elementClass = GetScriptingClassByName(assembly, nameSpace, className);
            // Tested before the allocation and before the list is changed, so a missing class
            // leaves the list as it was.
            if (elementClass == nullptr)
                RaiseArgumentException("The list's element class %s is not loaded", className);
            items = ScriptingArrayNew(elementClass, uint32_t(elementSize), n);
            ++g_ArraysMade;
            // Stored before the count is written, so the count is not raised while the list still
            // holds the shorter array.
            std::memcpy(m_List + ScriptingFieldGetOffset(m_Items), &items, sizeof items);
        }
        std::memcpy(m_List + ScriptingFieldGetOffset(m_Size), &n, sizeof n);
        // List<T> enumerators compare this number, so raising it makes a foreach that is still
        // running over the list fail and not go on over replaced contents.
        if (m_Version != nullptr)
        {
            int32_t version = 0;
            std::memcpy(&version, m_List + ScriptingFieldGetOffset(m_Version), sizeof version);
            ++version;
            std::memcpy(m_List + ScriptingFieldGetOffset(m_Version), &version, sizeof version);
        }
        // An empty result has no first element to point at, so null is returned; callers must not
        // read or write through it when n is 0.
        return n > 0 ? ScriptingArrayElementAddress(items, 0, elementSize) : nullptr;
    }

private:
    char* m_List;
    ScriptingFieldPtr m_Items = nullptr;
    ScriptingFieldPtr m_Size = nullptr;
    ScriptingFieldPtr m_Version = nullptr;
};

// One field of every vertex into its list, as one pass.
void SplitField(const ManagedUIVertex* vertices, int32_t n, ScriptingObjectPtr list, const char* className,
                size_t offset, int32_t size)
{
    ListAccess out(list);
    char* to = static_cast<char*>(out.Prepare(n, kAssembly, kNamespace, className, size));
    // The source moves on by a whole vertex and the target by one field. For uv0, at offset 28
    // with size 8, vertex 2 is read from byte 2 * 60 + 28 = 148 and written to byte 16. With n at
    // 0 the loop does not run, so the null pointers are not used.
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(to + size_t(i) * size_t(size), reinterpret_cast<const char*>(vertices + i) + offset, size_t(size));
}

void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents)
{
    const ListAccess in(vertices);
    // Every output list is checked before any is written.
    for (ScriptingObjectPtr list : {positions, colors, uv0s, uv1s, normals, tangents})
        (void)ListAccess(list);
    // Read once, so the six lists end up with the same length. An empty vertex list still goes
    // through SplitField, which sets the output counts to 0.
    const int32_t n = in.Count();
    const ManagedUIVertex* v =
        n > 0 ? static_cast<const ManagedUIVertex*>(in.Element(0, int32_t(sizeof(ManagedUIVertex)))) : nullptr;
    // The sizes 12, 12, 4, 8, 8 and 16 add up to the 60 bytes of a vertex, so the six passes
    // together carry over the whole of it.
    SplitField(v, n, positions, "Vector3", offsetof(ManagedUIVertex, position), 12);
    SplitField(v, n, normals, "Vector3", offsetof(ManagedUIVertex, normal), 12);
    SplitField(v, n, colors, "Color32", offsetof(ManagedUIVertex, color), 4);
    SplitField(v, n, uv0s, "Vector2", offsetof(ManagedUIVertex, uv0), 8);
    SplitField(v, n, uv1s, "Vector2", offsetof(ManagedUIVertex, uv1), 8);
    SplitField(v, n, tangents, "Vector4", offsetof(ManagedUIVertex, tangent), 16);
}

// Splitting does not merge equal vertices, so the index list is simply 0, 1, 2 and so on up to n -
// 1. Given back to CreateUIVertexStreamInternal with the split lists, it rebuilds the same
// vertices in the same order.
void CanvasRenderer_SplitIndiciesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    const ListAccess in(vertices);
    ListAccess out(indices);
    const int32_t n = in.Count();
    // The element type is the runtime's own Int32, so the lookup names the core library and not
    // the engine assembly.
    int32_t* to = static_cast<int32_t*>(out.Prepare(n, "mscorlib.dll", "System", "Int32", 4));
    for (int32_t i = 0; i < n; ++i)
        to[i] = i;
}

// Turns indexed attributes into a flat list with one vertex per index. Indices 0, 1, 2, 2, 3, 0
// over four entries give six vertices, with entries 0 and 2 written twice.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    ListAccess out(vertices);
    const ListAccess p(positions), c(colors), t0(uv0s), t1(uv1s), nr(normals), tg(tangents), ix(indices);
    // The output length follows the index list and not the attribute lists: no indices give an
    // empty vertex list even when attributes are present.
    const int32_t n = ix.Count();
    const int32_t* index = n > 0 ? static_cast<const int32_t*>(ix.Element(0, 4)) : nullptr;
    // Every index is checked against every attribute list before anything
    // is written: a bad one must not leave a half-built list.
    const int32_t limit = std::min({p.Count(), c.Count(), t0.Count(), t1.Count(), nr.Count(), tg.Count()});
    for (int32_t j = 0; j < n; ++j)
        if (index[j] < 0 || index[j] >= limit)
            RaiseIndexOutOfRangeException("Index %d of the index list is out of range", index[j]);
    // The vertices are put together in temporary native memory and reach the managed list in one
    // copy at the end, so the list is not resized while the attributes are still being gathered.
    dynamic_array<ManagedUIVertex> built(kMemTempAlloc);
    // The memory is left uninitialised because the loop below fills all six fields, and the vertex
    // has no padding between them.
    built.resize_uninitialized(size_t(n));
    for (int32_t j = 0; j < n; ++j)
    {
        const int32_t e = index[j];
        ManagedUIVertex& v = built[size_t(j)];
        // Element is asked for an address each time, with the size that belongs to that list. A
        // size that does not fit the element type would read from the wrong place.
        std::memcpy(v.position, p.Element(e, 12), 12);
        std::memcpy(v.normal, nr.Element(e, 12), 12);
        std::memcpy(v.color, c.Element(e, 4), 4);
        std::memcpy(v.uv0, t0.Element(e, 8), 8);
        std::memcpy(v.uv1, t1.Element(e, 8), 8);
        std::memcpy(v.tangent, tg.Element(e, 16), 16);
    }
    void* to = out.Prepare(n, kAssembly, kNamespace, "UIVertex", int32_t(sizeof(ManagedUIVertex)));
    // With no vertices Prepare returned null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (n > 0)
        std::memcpy(to, built.data(), size_t(n) * sizeof(ManagedUIVertex));
}

// ---- RectTransformUtility ----

ScriptingBool RectTransformUtility_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const float* point,
                                                                ScriptingObjectPtr camera)
{
    RequireNotNull(point);
    return ScriptingBoolFromNative(
        UI::RectangleContainsScreenPoint(OptionalRect(rect), Vector2f(point[0], point[1]), Optional<Camera>(camera)));
}

// The element is taken as a general Transform, unlike the rect in the other two utility entries.
// The result is held in a local before out is written, so point and out may be the same memory.
void RectTransformUtility_PixelAdjustPoint(const float* point, ScriptingObjectPtr element, ScriptingObjectPtr canvas,
                                           float* out)
{
    RequireNotNull(point);
    RequireNotNull(out);
    const Vector2f r =
        UI::PixelAdjustPoint(Vector2f(point[0], point[1]), Optional<Transform>(element), Optional<UI::Canvas>(canvas));
    out[0] = r.x;
    out[1] = r.y;
}

// Fills four floats in the order x, y, width, height; the caller's buffer has to hold all of them.
void RectTransformUtility_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, float* out)
{
    RequireNotNull(out);
    const UI::Rectf r = UI::PixelAdjustRect(OptionalRect(rect), Optional<UI::Canvas>(canvas));
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.width;
    out[3] = r.height;
}
} // namespace

// clang-format off
#define ZZ_CANVAS_BINDINGS(ROW)                                                                                        \
    ROW("ZazavEngine.Canvas::get_renderMode", Canvas_get_renderMode)                                                   \
    ROW("ZazavEngine.Canvas::get_isRootCanvas", Canvas_get_isRootCanvas)                                               \
    ROW("ZazavEngine.Canvas::get_worldCamera", Canvas_get_worldCamera)                                                 \
    ROW("ZazavEngine.Canvas::get_scaleFactor", Canvas_get_scaleFactor)                                                 \
    ROW("ZazavEngine.Canvas::set_scaleFactor", Canvas_set_scaleFactor)                                                 \
    ROW("ZazavEngine.Canvas::get_referencePixelsPerUnit", Canvas_get_referencePixelsPerUnit)                           \
    ROW("ZazavEngine.Canvas::set_referencePixelsPerUnit", Canvas_set_referencePixelsPerUnit)                           \
    ROW("ZazavEngine.Canvas::get_pixelPerfect", Canvas_get_pixelPerfect)                                               \
    ROW("ZazavEngine.Canvas::get_renderOrder", Canvas_get_renderOrder)                                                 \
    ROW("ZazavEngine.Canvas::get_overrideSorting", Canvas_get_overrideSorting)                                         \
    ROW("ZazavEngine.Canvas::set_overrideSorting", Canvas_set_overrideSorting)                                         \
    ROW("ZazavEngine.Canvas::get_sortingOrder", Canvas_get_sortingOrder)                                               \
    ROW("ZazavEngine.Canvas::set_sortingOrder", Canvas_set_sortingOrder)                                               \
    ROW("ZazavEngine.Canvas::get_targetDisplay", Canvas_get_targetDisplay)                                             \
    ROW("ZazavEngine.Canvas::get_sortingLayerID", Canvas_get_sortingLayerID)                                           \
    ROW("ZazavEngine.Canvas::set_sortingLayerID", Canvas_set_sortingLayerID)                                           \
    ROW("ZazavEngine.Canvas::get_rootCanvas", Canvas_get_rootCanvas)                                                   \
    ROW("ZazavEngine.Canvas::GetDefaultCanvasMaterial", Canvas_GetDefaultCanvasMaterial)                               \
    ROW("ZazavEngine.Canvas::GetETC1SupportedCanvasMaterial", Canvas_GetETC1SupportedCanvasMaterial)                   \
    ROW("ZazavEngine.CanvasGroup::get_alpha", CanvasGroup_get_alpha)                                                   \
    ROW("ZazavEngine.CanvasGroup::set_alpha", CanvasGroup_set_alpha)                                                   \
    ROW("ZazavEngine.CanvasGroup::get_interactable", CanvasGroup_get_interactable)                                     \
    ROW("ZazavEngine.CanvasGroup::get_blocksRaycasts", CanvasGroup_get_blocksRaycasts)                                 \
    ROW("ZazavEngine.CanvasGroup::get_ignoreParentGroups", CanvasGroup_get_ignoreParentGroups)                         \
    ROW("ZazavEngine.CanvasRenderer::INTERNAL_CALL_SetColor", CanvasRenderer_SetColor)                                 \
    ROW("ZazavEngine.CanvasRenderer::INTERNAL_CALL_GetColor", CanvasRenderer_GetColor)                                 \
    ROW("ZazavEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping", CanvasRenderer_EnableRectClipping)             \
    ROW("ZazavEngine.CanvasRenderer::DisableRectClipping", CanvasRenderer_DisableRectClipping)                         \
    ROW("ZazavEngine.CanvasRenderer::set_hasPopInstruction", CanvasRenderer_set_hasPopInstruction)                     \
    ROW("ZazavEngine.CanvasRenderer::get_materialCount", CanvasRenderer_get_materialCount)                             \
    ROW("ZazavEngine.CanvasRenderer::set_materialCount", CanvasRenderer_set_materialCount)                             \
    ROW("ZazavEngine.CanvasRenderer::SetMaterial", CanvasRenderer_SetMaterial)                                         \
    ROW("ZazavEngine.CanvasRenderer::set_popMaterialCount", CanvasRenderer_set_popMaterialCount)                       \
    ROW("ZazavEngine.CanvasRenderer::SetPopMaterial", CanvasRenderer_SetPopMaterial)                                   \
    ROW("ZazavEngine.CanvasRenderer::SetTexture", CanvasRenderer_SetTexture)                                           \
    ROW("ZazavEngine.CanvasRenderer::SetAlphaTexture", CanvasRenderer_SetAlphaTexture)                                 \
    ROW("ZazavEngine.CanvasRenderer::SetMesh", CanvasRenderer_SetMesh)                                                 \
    ROW("ZazavEngine.CanvasRenderer::Clear", CanvasRenderer_Clear)                                                     \
    ROW("ZazavEngine.CanvasRenderer::get_cull", CanvasRenderer_get_cull)                                               \
    ROW("ZazavEngine.CanvasRenderer::set_cull", CanvasRenderer_set_cull)                                               \
    ROW("ZazavEngine.CanvasRenderer::get_absoluteDepth", CanvasRenderer_get_absoluteDepth)                             \
    ROW("ZazavEngine.CanvasRenderer::get_hasMoved", CanvasRenderer_get_hasMoved)                                       \
    ROW("ZazavEngine.CanvasRenderer::SplitUIVertexStreamsInternal", CanvasRenderer_SplitUIVertexStreamsInternal)       \
    ROW("ZazavEngine.CanvasRenderer::SplitIndiciesStreamsInternal", CanvasRenderer_SplitIndiciesStreamsInternal)       \
    ROW("ZazavEngine.CanvasRenderer::CreateUIVertexStreamInternal", CanvasRenderer_CreateUIVertexStreamInternal)       \
    ROW("ZazavEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",                                \
        RectTransformUtility_RectangleContainsScreenPoint)                                                             \
    ROW("ZazavEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", RectTransformUtility_PixelAdjustPoint)     \
    ROW("ZazavEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect", RectTransformUtility_PixelAdjustRect)
// clang-format on

namespace
{
// The plain table stays private to this source under another name, because the public
// GetCanvasBindings has to do more than return rows.
ZZ_DEFINE_BINDING_TABLE(GetCanvasBindingRows, ZZ_CANVAS_BINDINGS)
}

// The counter covers the stream operations of all canvas renderers together and is not reset here,
// so a caller that wants the cost of one call compares the values before and after it.
uint64_t GetCanvasStreamArraysMade()
{
    return g_ArraysMade;
}

// Registering the rows also hands the canvas manager the scripts'
// SendWillRenderCanvases.
const BindingTable& GetCanvasBindings()
{
    // Done before the rows are handed out, so the hooks are in place by the time a caller can
    // register the canvas methods. Later calls find the flag set and just return the table.
    InstallCanvasHooks();
    return GetCanvasBindingRows();
}
