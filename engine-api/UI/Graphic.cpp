/*
 * Keeps a UI element's mesh, material and texture up to date on its CanvasRenderer. Changes set a
 * dirty flag and queue the element with CanvasUpdateRegistry; Rebuild later does the pending work
 * in the PreRender stage. Geometry is built in a vertex helper and a worker mesh shared by all
 * graphics, so each result must reach its renderer before another graphic builds. The enable,
 * disable and hierarchy hooks keep the cached canvas and the GraphicRegistry entry in step.
 * Raycast is separate from this path and climbs the parents to let filters reject a hit.
 */
#include "engine-api/UI/Graphic.h"

#include "engine-api/Attributes.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasGroup.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/HideFlags.h"
#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/RectTransform.h"
#include "engine-api/RectTransformUtility.h"
#include "engine-api/SerializedEvent.h"
#include "engine-api/Texture.h"
#include "engine-api/UI/GraphicRegistry.h"
#include "engine-api/UI/ICanvasRaycastFilter.h"
#include "engine-api/UI/IMeshModifier.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "engine-api/UI/ObjectPool.h"
#include "engine-api/UI/SetPropertyUtility.h"
#include "engine-api/UI/VertexHelper.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
// Shared by every graphic and filled on demand: the white texture in OnEnable, the others in their
// getters.
Material* Graphic::s_DefaultUI = nullptr;
Texture2D* Graphic::s_WhiteTexture = nullptr;
Mesh* Graphic::s_Mesh = nullptr;
VertexHelper* Graphic::s_VertexHelper = nullptr;

namespace
{
constexpr int32_t kWorldSpace = 2;
constexpr int32_t kDontSaveAndHide = 61;

// Uses the engine's equality operator, which can report null for a pointer that is not nullptr.
// That is why get_canvasRenderer maps such a pointer to a real nullptr.
bool Gone(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Equality(o, nullptr);
}

// A null delegate means nobody has subscribed. An exception from a callback is caught in the local
// and raised again, so it reaches whoever marked the graphic dirty.
void InvokeCallbacks(script::Delegate* callbacks)
{
    if (callbacks == nullptr)
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(callbacks, nullptr, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}
} // namespace

// Made on first use: C++ callers reach the statics without the class
// initialiser running.
VertexHelper* Graphic::get_sharedVertexHelper()
{
    if (s_VertexHelper == nullptr)
        s_VertexHelper = VertexHelper::New();
    return s_VertexHelper;
}

// The colour is written into the vertices by OnPopulateMesh, so a change needs new geometry but no
// material update.
void Graphic::set_color(Color value)
{
    if (SetPropertyUtility::SetColor(m_Color, value))
        SetVerticesDirty();
}

// Each of the three calls checks IsActive for itself, so on an inactive graphic this does nothing.
// OnEnable calls it to make up for requests dropped in the meantime.
void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

// Layout has no dirty flag here; the request goes straight to LayoutRebuilder and not through
// Rebuild.
void Graphic::SetLayoutDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    InvokeCallbacks(m_OnDirtyLayoutCallback);
}

void Graphic::SetVerticesDirty()
{
    if (!IsActive())
        return;
    // The flag and the registration come before the callbacks, so an exception raised by a
    // callback does not lose the rebuild.
    m_VertsDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    InvokeCallbacks(m_OnDirtyVertsCallback);
}

void Graphic::SetMaterialDirty()
{
    if (!IsActive())
        return;
    // Independent of the vertex flag: changing only the material leaves the mesh on the renderer
    // as it is.
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    InvokeCallbacks(m_OnDirtyMaterialCallback);
}

// A missing renderer raises a null reference here; there is no default depth to fall back on.
int32_t Graphic::get_depth()
{
    CanvasRenderer* r = get_canvasRenderer();
    if (r == nullptr)
        script::RaiseNullReference(nullptr);
    return r->get_absoluteDepth();
}

RectTransform* Graphic::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

// The search runs again whenever the cached canvas is gone, and the result can still be null when
// no parent canvas is found. Callers have to allow for that.
Canvas* Graphic::get_canvas()
{
    if (Gone(m_Canvas))
        CacheCanvas();
    return m_Canvas;
}

// Returns either a live renderer or a plain nullptr, so callers can use an ordinary pointer test.
CanvasRenderer* Graphic::get_canvasRenderer()
{
    if (Gone(m_CanvasRender))
        m_CanvasRender = GetComponent<CanvasRenderer>();
    return Gone(m_CanvasRender) ? nullptr : m_CanvasRender;
}

Material* Graphic::get_defaultGraphicMaterial()
{
    if (Gone(s_DefaultUI))
        s_DefaultUI = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUI;
}

// The default is returned without being stored in m_Material, so setting the material to null
// brings the default back.
Material* Graphic::get_material()
{
    return Gone(m_Material) ? get_defaultMaterial() : m_Material;
}

void Graphic::set_material(Material* value)
{
    // Compares with the stored field, not with get_material, so assigning the default material
    // explicitly to a graphic that has none still counts as a change.
    if (ZazavEngine::Object::op_Equality(m_Material, value))
        return;
    m_Material = value;
    SetMaterialDirty();
}

// Each modifier on the object, in component order, sees the one before's.
Material* Graphic::get_materialForRendering()
{
    // The list is borrowed from a pool and goes back after the loop, so no reference to it may be
    // kept.
    auto* components = ListPool<Component*>::Get();
    GetComponents<Component>(components);
    Material* current = get_material();
    for (int32_t i = 0; i < components->get_Count(); ++i)
        if (auto* modifier = dynamic_cast<IMaterialModifier*>(components->get_Item(i)))
            current = modifier->GetModifiedMaterial(current);
    ListPool<Component*>::Release(components);
    return current;
}

// Used with VertexHelper by the normal path and with Mesh by the legacy one; the type of Target
// selects the ModifyMesh overload. Modifiers run in component order, each on what the previous one
// left.
template <class Target> void Graphic::RunMeshModifiers(Target* target)
{
    auto* components = ListPool<Component*>::Get();
    GetComponents<Component>(components);
    for (int32_t i = 0; i < components->get_Count(); ++i)
        if (auto* modifier = dynamic_cast<IMeshModifier*>(components->get_Item(i)))
            modifier->ModifyMesh(target);
    ListPool<Component*>::Release(components);
}

// Null until some graphic has been enabled, since OnEnable loads the texture.
Texture* Graphic::get_mainTexture()
{
    return s_WhiteTexture;
}

// Takes the first canvas in the list that is active and enabled. An empty list clears the cache,
// but a list holding only disabled canvases leaves m_Canvas untouched, so callers that need a
// fresh answer set it to null first.
void Graphic::CacheCanvas()
{
    auto* list = ListPool<Canvas*>::Get();
    GetComponentsInParent<Canvas>(false, list);
    if (list->get_Count() == 0)
        m_Canvas = nullptr;
    else
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (list->get_Item(i)->get_isActiveAndEnabled())
            {
                m_Canvas = list->get_Item(i);
                break;
            }
    ListPool<Canvas*>::Release(list);
}

void Graphic::Rebuild(CanvasUpdate update)
{
    CanvasRenderer* r = get_canvasRenderer();
    if (r == nullptr)
        script::RaiseNullReference(nullptr);
    // A culled graphic returns with its flags still set, so the pending work is kept for a later
    // Rebuild. Stages other than PreRender are ignored.
    if (r->get_cull() || update != CanvasUpdate::PreRender)
        return;
    if (m_VertsDirty)
    {
        UpdateGeometry();
        // Cleared only after the update has returned; if it raises, the graphic stays dirty.
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        UpdateMaterial();
        m_MaterialDirty = false;
    }
}

// Uses a single material slot: the count is set to 1 before slot 0 is filled. The material has
// already passed through the modifiers in get_materialForRendering.
void Graphic::UpdateMaterial()
{
    if (!IsActive())
        return;
    CanvasRenderer* r = get_canvasRenderer();
    if (r == nullptr)
        script::RaiseNullReference(nullptr);
    r->set_materialCount(1);
    r->SetMaterial(get_materialForRendering(), 0);
    r->SetTexture(get_mainTexture());
}

void Graphic::UpdateGeometry()
{
    if (m_UseMeshBasedGeneration)
        DoLegacyMeshGeneration();
    else
        DoMeshGeneration();
}

// Scratch mesh, created again if it is gone. Its contents last only until the next graphic is
// built.
Mesh* Graphic::get_workerMesh()
{
    if (Gone(s_Mesh))
    {
        auto* mesh = script::New<Mesh>();
        mesh->Construct();
        mesh->set_name(script::StringNew(kWorkerMeshName));
        mesh->set_hideFlags(HideFlags(kDontSaveAndHide));
        s_Mesh = mesh;
    }
    return s_Mesh;
}

// Builds in the shared helper, lets the modifiers change it, and only then converts it to the mesh
// given to the renderer. Filling the mesh earlier would leave the modifiers' changes out.
void Graphic::DoMeshGeneration()
{
    RectTransform* rt = get_rectTransform();
    Rect rect{};
    // The rect is assigned inside the condition, after the check that the transform exists. A size
    // of 0 by 20 still populates, while a width of -4 takes the clearing branch.
    if (!Gone(rt) && (rect = rt->get_rect()).m_Width >= 0 && rect.m_Height >= 0)
        OnPopulateMesh(get_sharedVertexHelper());
    else
        get_sharedVertexHelper()->Clear();
    // Runs after clearing as well, so a modifier can add geometry to an otherwise empty graphic.
    RunMeshModifiers(get_sharedVertexHelper());
    Mesh* mesh = get_workerMesh();
    get_sharedVertexHelper()->FillMesh(mesh);
    CanvasRenderer* r = get_canvasRenderer();
    if (r == nullptr)
        script::RaiseNullReference(nullptr);
    r->SetMesh(mesh);
}

// The same steps as DoMeshGeneration, but OnPopulateMesh and the modifiers receive the mesh
// itself. Only graphics with m_UseMeshBasedGeneration set come this way.
void Graphic::DoLegacyMeshGeneration()
{
    RectTransform* rt = get_rectTransform();
    Mesh* mesh = get_workerMesh();
    Rect rect{};
    if (!Gone(rt) && (rect = rt->get_rect()).m_Width >= 0 && rect.m_Height >= 0)
        OnPopulateMesh(mesh);
    else
        mesh->Clear();
    RunMeshModifiers(mesh);
    CanvasRenderer* r = get_canvasRenderer();
    if (r == nullptr)
        script::RaiseNullReference(nullptr);
    r->SetMesh(mesh);
}

// Bridges the legacy path to the helper version, so an element that populates only a VertexHelper
// works in both modes.
void Graphic::OnPopulateMesh(Mesh* m)
{
    OnPopulateMesh(get_sharedVertexHelper());
    get_sharedVertexHelper()->FillMesh(m);
}

// Makes one quad covering the pixel-adjusted rect. With minimum (-50, -25), width 100 and height
// 50, the corners are (-50, -25), (-50, 25), (50, 25) and (50, -25), with texture coordinates from
// 0 to 1 in the same order.
void Graphic::OnPopulateMesh(VertexHelper* vh)
{
    const Rect r = GetPixelAdjustedRect();
    const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
    const Color32 c = Color32::FromColor(get_color());
    vh->Clear();
    vh->AddVert(Vector3{x0, y0, 0}, c, Vector2{0, 0});
    vh->AddVert(Vector3{x0, y1, 0}, c, Vector2{0, 1});
    vh->AddVert(Vector3{x1, y1, 0}, c, Vector2{1, 1});
    vh->AddVert(Vector3{x1, y0, 0}, c, Vector2{1, 0});
    // The two triangles share the diagonal between vertices 0 and 2 and have the same winding,
    // clockwise with x to the right and y up.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

// Made on the first cross-fade and bound to this graphic by Init, so graphics that never fade
// carry no runner.
CoroutineTween::TweenRunner<CoroutineTween::ColorTween>* Graphic::get_colorTweenRunner()
{
    if (m_ColorTweenRunner == nullptr)
    {
        m_ColorTweenRunner = CoroutineTween::TweenRunner<CoroutineTween::ColorTween>::New();
        m_ColorTweenRunner->Init(this);
    }
    return m_ColorTweenRunner;
}

// The tween's callback. It tints the renderer and leaves m_Color alone, so a fade does not dirty
// the vertices.
void Graphic::SetRendererColor(Color color)
{
    if (CanvasRenderer* r = get_canvasRenderer())
        r->SetColor(color);
}

// Always fades RGB; useAlpha decides whether alpha follows.
void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
{
    CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    CanvasRenderer* r = get_canvasRenderer();
    if (r == nullptr || (!useRGB && !useAlpha))
        return;
    // The fade starts from the renderer's present colour, not from m_Color, so a new fade picks up
    // where an interrupted one stood.
    const Color current = r->GetColor();
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b &&
        current.a == targetColor.a)
    {
        // Already at the target in all four channels: a running tween is stopped so that it cannot
        // carry the colour away again.
        get_colorTweenRunner()->StopTween();
        return;
    }
    using CoroutineTween::ColorTweenMode;
    // Both flags being false was ruled out above, so the last branch means alpha alone.
    const ColorTweenMode mode = useRGB && useAlpha ? ColorTweenMode::All
                                : useRGB           ? ColorTweenMode::RGB
                                                   : ColorTweenMode::Alpha;
    CoroutineTween::ColorTween tween;
    tween.m_Duration = duration;
    tween.m_StartColor = current;
    tween.m_TargetColor = targetColor;
    tween.m_IgnoreTimeScale = ignoreTimeScale;
    tween.m_TweenMode = mode;
    script::Method* set = nullptr;
    // Looks the callback up by name and parameter count, climbing the class chain until it is
    // found. The name must stay equal to the one registered for SetRendererColor in
    // RegisterGraphic.
    for (script::Class* k = script::ClassOf<Graphic>(); set == nullptr && k != nullptr; k = script::ClassGetParent(k))
        set = script::ClassGetMethodFromName(k, "SetRendererColor", 1);
    tween.AddOnChangedCallback(script::DelegateNew(CoroutineTween::ColorCallbackClass(), this, set));
    get_colorTweenRunner()->StartTween(tween);
}

// An alpha of 0.5 becomes the target (0, 0, 0, 0.5) with useRGB false, which selects the Alpha
// mode.
void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    CrossFadeColor(Color{0, 0, 0, alpha}, duration, ignoreTimeScale, true, false);
}

// Accepts the point unless a canvas group or raycast filter on this object or on a visited
// ancestor rejects it. A disabled graphic is never hit.
bool Graphic::Raycast(Vector2 sp, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    Transform* t = get_transform();
    auto* components = ListPool<Component*>::Get();
    bool ignoreParentGroups = false;
    bool continueTraversal = true;
    while (t != nullptr)
    {
        t->GetComponents<Component>(components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Component* c = components->get_Item(i);
            // A canvas that overrides sorting ends the climb at its own object. The remaining
            // components on that object are still checked.
            if (script::ObjectIsInstance(c, script::ClassOf<Canvas>()) && static_cast<Canvas*>(c)->get_overrideSorting())
                continueTraversal = false;
            bool valid = true;
            if (script::ObjectIsInstance(c, script::ClassOf<CanvasGroup>()))
            {
                auto* group = static_cast<CanvasGroup*>(c);
                // Once a group has asked to ignore its parents, later groups are skipped, but the
                // asking group itself is still tested below. Other filters higher up go on
                // counting: a blocking group on a grandparent is passed over, while a plain
                // ICanvasRaycastFilter there can still reject the point.
                if (ignoreParentGroups)
                    continue;
                if (group->get_ignoreParentGroups())
                    ignoreParentGroups = true;
                valid = group->IsRaycastLocationAccepted(sp, eventCamera);
            }
            else if (auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c))
                valid = filter->IsRaycastLocationValid(sp, eventCamera);
            else
                continue;
            if (!valid)
            {
                // The borrowed list has to be returned on this early exit too.
                ListPool<Component*>::Release(components);
                return false;
            }
        }
        t = continueTraversal ? t->get_parent() : nullptr;
    }
    ListPool<Component*>::Release(components);
    return true;
}

// Only a pixel-perfect screen canvas with a scale above zero snaps.
bool Graphic::PixelAdjusts()
{
    Canvas* c = get_canvas();
    return !Gone(c) && c->get_renderMode() != kWorldSpace && c->get_scaleFactor() != 0.0f && c->get_pixelPerfect();
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    // Without snapping the point comes back unchanged.
    if (!PixelAdjusts())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), get_canvas());
}

// The rect that OnPopulateMesh turns into corners: snapped through the canvas when PixelAdjusts
// allows it, otherwise the transform's own rect.
Rect Graphic::GetPixelAdjustedRect()
{
    RectTransform* rt = get_rectTransform();
    if (!PixelAdjusts())
        return rt->get_rect();
    return RectTransformUtility::PixelAdjustRect(rt, get_canvas());
}

void Graphic::RegisterDirtyLayoutCallback(script::Delegate* action)
{
    // The combined delegate is a return value, so it has to be stored back; the same goes for
    // removal and for the other two callback pairs.
    m_OnDirtyLayoutCallback = script::DelegateCombine(m_OnDirtyLayoutCallback, action);
}
void Graphic::UnregisterDirtyLayoutCallback(script::Delegate* action)
{
    m_OnDirtyLayoutCallback = script::DelegateRemove(m_OnDirtyLayoutCallback, action);
}
void Graphic::RegisterDirtyVerticesCallback(script::Delegate* action)
{
    m_OnDirtyVertsCallback = script::DelegateCombine(m_OnDirtyVertsCallback, action);
}
void Graphic::UnregisterDirtyVerticesCallback(script::Delegate* action)
{
    m_OnDirtyVertsCallback = script::DelegateRemove(m_OnDirtyVertsCallback, action);
}
void Graphic::RegisterDirtyMaterialCallback(script::Delegate* action)
{
    m_OnDirtyMaterialCallback = script::DelegateCombine(m_OnDirtyMaterialCallback, action);
}
void Graphic::UnregisterDirtyMaterialCallback(script::Delegate* action)
{
    m_OnDirtyMaterialCallback = script::DelegateRemove(m_OnDirtyMaterialCallback, action);
}

// The canvas is cached before registration, which needs it, and the white texture is loaded before
// everything is marked dirty, so that the rebuild finds it.
void Graphic::OnEnable()
{
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    if (Gone(s_WhiteTexture))
        s_WhiteTexture = Texture2D::get_whiteTexture();
    SetAllDirty();
}

// Undoes OnEnable: leaves the registry, drops any queued rebuild and clears the renderer so that
// the old mesh is no longer drawn.
void Graphic::OnDisable()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (CanvasRenderer* r = get_canvasRenderer())
        r->Clear();
    // Calls the rebuilder directly because SetLayoutDirty returns early for an inactive graphic,
    // and the layout must still react to this one going away.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // While layout is being rebuilt only the vertices are marked, since the size change may come
    // from that very rebuild and must not request another.
    if (CanvasUpdateRegistry::IsRebuildingLayout())
        SetVerticesDirty();
    else
    {
        SetVerticesDirty();
        SetLayoutDirty();
    }
}

// Unregisters while m_Canvas still refers to the old canvas; after the move that link is gone.
// OnTransformParentChanged registers with the new one.
void Graphic::OnBeforeTransformParentChanged()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    // Cleared before the active check, so that an inactive graphic does not hold on to its former
    // canvas; get_canvas searches again when asked.
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    SetAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    // The old canvas is remembered because the graphic must be unregistered from that one, and
    // only if the new search gives a different result.
    Canvas* current = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    if (ZazavEngine::Object::op_Inequality(current, m_Canvas))
    {
        GraphicRegistry::UnregisterGraphicForCanvas(current, this);
        if (IsActive())
            GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    }
}

void RegisterGraphic(script::ImageBuilder& image)
{
    // The modifiers' interfaces, which graphics look for on their objects.
    RegisterModifierInterfaces(image);
    using G = Graphic;
    // Protected and serialized, as subclasses on the script side may read m_Material; the caches,
    // dirty flags and callbacks use kRuntime and are not saved.
    constexpr uint32_t kSerialized = script::kFieldFamily;
    constexpr uint32_t kRuntime = script::kFieldPrivate | script::kFieldNotSerialized;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    // Attributes belong to the member named just before them, so they must move together. The two
    // CrossFadeColor overloads share one script name, and the casts pick the C++ overload for
    // each.
    image.Class<G>("ZazavEngine.UI", "Graphic")
        .Parent<UIBehaviour>()
        .Abstract()
        .Implements<ICanvasElement>()
        .Static("s_DefaultUI", &G::s_DefaultUI, script::kFieldFamily | script::kFieldStatic)
        .Static("s_WhiteTexture", &G::s_WhiteTexture, script::kFieldFamily | script::kFieldStatic)
        .Static("s_Mesh", &G::s_Mesh, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_VertexHelper", &G::s_VertexHelper, script::kFieldPrivate | script::kFieldStatic)
        .Field("m_Material", &G::m_Material, kSerialized)
        .Attribute<ZazavEngine::SerializeField>()
        .Attribute<ZazavEngine::FormerlySerializedAsAttribute>(
            []() -> script::Object* { return ZazavEngine::FormerlySerializedAsAttribute::New("m_Mat"); })
        .Field("m_Color", &G::m_Color, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_RaycastTarget", &G::m_RaycastTarget, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_RectTransform", &G::m_RectTransform, kRuntime)
        .Field("m_CanvasRender", &G::m_CanvasRender, kRuntime)
        .Field("m_Canvas", &G::m_Canvas, kRuntime)
        .Field("m_VertsDirty", &G::m_VertsDirty, kRuntime)
        .Field("m_MaterialDirty", &G::m_MaterialDirty, kRuntime)
        .Field("m_OnDirtyLayoutCallback", &G::m_OnDirtyLayoutCallback, kRuntime)
        .Field("m_OnDirtyVertsCallback", &G::m_OnDirtyVertsCallback, kRuntime)
        .Field("m_OnDirtyMaterialCallback", &G::m_OnDirtyMaterialCallback, kRuntime)
        .Field("m_UseMeshBasedGeneration", &G::m_UseMeshBasedGeneration, kRuntime)
        .Field("m_ColorTweenRunner", &G::m_ColorTweenRunner, kRuntime)
        .VirtualMethod("OnEnable", &G::OnEnable, kHook)
        .VirtualMethod("OnDisable", &G::OnDisable, kHook)
        .VirtualMethod("OnRectTransformDimensionsChange", &G::OnRectTransformDimensionsChange, kHook)
        .VirtualMethod("OnBeforeTransformParentChanged", &G::OnBeforeTransformParentChanged, kHook)
        .VirtualMethod("OnTransformParentChanged", &G::OnTransformParentChanged, kHook)
        .VirtualMethod("OnDidApplyAnimationProperties", &G::OnDidApplyAnimationProperties, kHook)
        .VirtualMethod("OnCanvasHierarchyChanged", &G::OnCanvasHierarchyChanged, kHook)
        .Property("color", &G::get_color, &G::set_color)
        .Property("raycastTarget", &G::get_raycastTarget, &G::set_raycastTarget)
        .Property("depth", &G::get_depth)
        .Property("rectTransform", &G::get_rectTransform)
        .Property("canvas", &G::get_canvas)
        .Property("canvasRenderer", &G::get_canvasRenderer)
        .Property("defaultMaterial", &G::get_defaultMaterial)
        .Property("material", &G::get_material, &G::set_material)
        .Property("materialForRendering", &G::get_materialForRendering)
        .Property("mainTexture", &G::get_mainTexture)
        .Property("useMeshBasedGeneration", &G::get_useMeshBasedGeneration, &G::set_useMeshBasedGeneration)
        .Property("workerMesh", &G::get_workerMesh)
        .VirtualMethod("FillVertexList", &G::FillVertexList)
        .VirtualMethod("SetAllDirty", &G::SetAllDirty)
        .VirtualMethod("SetLayoutDirty", &G::SetLayoutDirty)
        .VirtualMethod("SetVerticesDirty", &G::SetVerticesDirty)
        .VirtualMethod("SetMaterialDirty", &G::SetMaterialDirty)
        .VirtualMethod("Rebuild", &G::Rebuild)
        .VirtualMethod("LayoutComplete", &G::LayoutComplete)
        .VirtualMethod("GraphicUpdateComplete", &G::GraphicUpdateComplete)
        .VirtualMethod("SetNativeSize", &G::SetNativeSize)
        .Method("SetRendererColor", &G::SetRendererColor, script::kMethodPrivate | script::kMethodHideBySig)
        .VirtualMethod("CrossFadeColor", static_cast<void (G::*)(Color, float, bool, bool)>(&G::CrossFadeColor))
        .VirtualMethod("CrossFadeColor", static_cast<void (G::*)(Color, float, bool, bool, bool)>(&G::CrossFadeColor))
        .VirtualMethod("CrossFadeAlpha", &G::CrossFadeAlpha)
        .VirtualMethod("Raycast", &G::Raycast)
        .Method("PixelAdjustPoint", &G::PixelAdjustPoint)
        .Method("GetPixelAdjustedRect", &G::GetPixelAdjustedRect)
        .Method("RegisterDirtyLayoutCallback", &G::RegisterDirtyLayoutCallback)
        .Method("UnregisterDirtyLayoutCallback", &G::UnregisterDirtyLayoutCallback)
        .Method("RegisterDirtyVerticesCallback", &G::RegisterDirtyVerticesCallback)
        .Method("UnregisterDirtyVerticesCallback", &G::UnregisterDirtyVerticesCallback)
        .Method("RegisterDirtyMaterialCallback", &G::RegisterDirtyMaterialCallback)
        .Method("UnregisterDirtyMaterialCallback", &G::UnregisterDirtyMaterialCallback);
}
} // namespace ZazavEngine::UI
