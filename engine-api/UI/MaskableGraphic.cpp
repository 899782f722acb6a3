/*
 * Connects a graphic to the two kinds of mask above it, which work independently. For stencil
 * masks, the life-cycle hooks and RecalculateMasking only mark the depth stale and request a
 * material rebuild, and GetModifiedMaterial then counts the masks and picks the material. For rect
 * masks, UpdateClipParent joins or leaves the applicable mask, and Cull and SetClipRect pass
 * clipping results on to the canvas renderer. Changes of the cull state are reported through an
 * event whose listeners are wrapped in call objects.
 */
#include "engine-api/UI/MaskableGraphic.h"

#include "engine-api/Attributes.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/RectTransform.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/Mask.h"
#include "engine-api/UI/RectMask2D.h"
#include "engine-api/UI/StencilMaterial.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
using Rendering::ColorWriteMask;
using Rendering::CompareFunction;
using Rendering::StencilOp;

bool Live(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Inequality(o, nullptr);
}

// One call of the cull event: a runtime delegate, or a stored listener's
// method on its target.
class CullStateCall : public Events::InvokableCallBase
{
public:
    // When set, this alone decides the call; m_Target and m_Method are used only while it is null.
    script::Delegate* m_Delegate = nullptr;
    script::Object* m_Target = nullptr;
    script::Method* m_Method = nullptr;

    void Invoke(script::ArrayOf<script::Object*> args) override
    {
        bool value = *static_cast<bool*>(script::Unbox(args[0]));
        // The invoke functions take addresses of arguments, so the unboxed copy has to stay alive
        // in this frame until the listener returns.
        void* argv[] = {&value};
        script::Object* exception = nullptr;
        if (m_Delegate != nullptr)
        {
            if (!CanInvokeTarget(m_Delegate))
                return;
            script::DelegateInvoke(m_Delegate, argv, &exception);
        }
        else
        {
            if (!CanInvokeTarget(m_Target))
                return;
            script::MethodInvoke(m_Method, m_Target, argv, &exception);
        }
        // A listener's exception comes back through the out pointer instead of propagating, and
        // would be lost if it were not raised here.
        if (exception != nullptr)
            script::Raise(exception);
    }
    // Compares target and method rather than the delegate object, so another delegate made over
    // the same pair matches too.
    bool MatchesTarget(script::Object* target, script::Method* method) override
    {
        if (m_Delegate != nullptr)
            return m_Delegate->m_Target == target && m_Delegate->m_Method == method;
        return m_Target == target && m_Method == method;
    }
};
} // namespace

CullStateChangedEvent* CullStateChangedEvent::New()
{
    auto* e = script::New<CullStateChangedEvent>();
    e->Construct();
    return e;
}

// Wraps the delegate in a new call object each time, without looking for an earlier one for the
// same delegate.
void CullStateChangedEvent::AddListener(script::Delegate* action)
{
    auto* call = script::New<CullStateCall>();
    call->m_Delegate = action;
    AddRuntimeCall(call);
}

void CullStateChangedEvent::Invoke(bool culled)
{
    // One boxed bool in a one-element array is the layout CullStateCall::Invoke unpacks; the two
    // have to change together.
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = script::Box(script::detail::CorlibPrimitive(script::kTypeBoolean), &culled);
    SerializedEventBase::Invoke(args);
}

// Looks for a method on the target that takes a single bool, the only shape that CullStateCall can
// supply arguments for.
script::Method* CullStateChangedEvent::FindEventDefinedMethod(script::String* name, script::Object* target)
{
    script::Class* types[] = {script::detail::CorlibPrimitive(script::kTypeBoolean)};
    return FindCompatibleMethod(target, name, types, 1);
}

// Leaves m_Delegate null, which sends the call down its target-and-method branch.
Events::InvokableCallBase* CullStateChangedEvent::CreateEventDefinedCall(script::Object* target, script::Method* method)
{
    auto* call = script::New<CullStateCall>();
    call->m_Target = target;
    call->m_Method = method;
    return call;
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    // Without this mark the rebuild would reuse the old m_StencilValue and the new setting would
    // have no effect on the material.
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

CullStateChangedEvent* MaskableGraphic::get_onCullStateChanged()
{
    // Created on first request. UpdateCull reads the field directly, so culling alone does not
    // allocate an event.
    if (m_OnCullStateChanged == nullptr)
        m_OnCullStateChanged = CullStateChangedEvent::New();
    return m_OnCullStateChanged;
}

void MaskableGraphic::ReleaseMaskMaterial()
{
    StencilMaterial::Remove(m_MaskMaterial);
    // Cleared so that a second release cannot give the same reference back twice.
    m_MaskMaterial = nullptr;
}

// Asks only whether a Mask is present, enabled or not. The enable hooks use it because
// GetStencilDepth also looks at the mask's graphic, so switching this graphic on or off can change
// the depth of elements below.
bool MaskableGraphic::CarriesMask()
{
    return Live(GetComponent<Mask>());
}

Material* MaskableGraphic::GetModifiedMaterial(Material* baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        Transform* root = MaskUtilities::FindRootSortOverrideCanvas(get_transform());
        // A graphic that is not maskable gets depth 0 and so falls through to the unchanged base
        // material below.
        m_StencilValue = m_Maskable ? MaskUtilities::GetStencilDepth(get_transform(), root) : 0;
        m_ShouldRecalculateStencil = false;
    }
    // Without a stencil test of its own the element gives its variant back
    // at once rather than holding it until it is disabled.
    Mask* mask = GetComponent<Mask>();
    // Under an active Mask on the same object the base material is returned as well, because Mask
    // is a material modifier itself and sets up the stencil for this graphic.
    if (m_StencilValue <= 0 || (Live(mask) && mask->IsActive()))
    {
        ReleaseMaskMaterial();
        return baseMaterial;
    }
    // Depths past the masks' limit test as the deepest mask writes: the
    // shift stays below 32.
    const int32_t depth = m_StencilValue < Mask::kMaxDepth ? m_StencilValue : Mask::kMaxDepth;
    // Sets one bit per enclosing mask: depth 3 gives 8 - 1 = 7, and depth 10 is held at 8 and
    // gives 255. At depth 3 a pixel whose stencil holds 3 fails, as 3 & 7 is not 7, so it must lie
    // inside all three masks.
    const int32_t bits = int32_t((1u << uint32_t(depth)) - 1u);
    Material* variant = StencilMaterial::Add(baseMaterial, bits, StencilOp::Keep, CompareFunction::Equal,
                                             ColorWriteMask::All, bits, 0);
    // The new reference is taken before the old one is returned. If both are the same variant, its
    // count cannot reach zero in between.
    StencilMaterial::Remove(m_MaskMaterial);
    m_MaskMaterial = variant;
    return m_MaskMaterial;
}

void MaskableGraphic::Cull(Rect clipRect, bool validRect)
{
    CanvasRenderer* r = get_canvasRenderer();
    // A renderer that has not moved keeps its previous cull state, which saves computing the
    // corners again.
    if (r == nullptr || !r->get_hasMoved())
        return;
    // An invalid clip rectangle culls the element outright. Otherwise, a clip of 0 to 100 on both
    // axes culls an element spanning 150 to 200 in x, since the two do not overlap.
    const bool cull = !validRect || !clipRect.Overlaps(get_rootCanvasRect(), true);
    UpdateCull(cull);
}

void MaskableGraphic::UpdateCull(bool cull)
{
    CanvasRenderer* r = get_canvasRenderer();
    if (r == nullptr)
        return;
    const bool before = r->get_cull();
    r->set_cull(cull);
    // The event and the vertex rebuild are for real changes only. Listeners run after the renderer
    // has been updated, so they see the new state there.
    if (before == cull)
        return;
    if (m_OnCullStateChanged != nullptr)
        m_OnCullStateChanged->Invoke(cull);
    SetVerticesDirty();
}

void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect)
{
    CanvasRenderer* r = get_canvasRenderer();
    if (r == nullptr)
        return;
    if (validRect)
        r->EnableRectClipping(clipRect);
    else
        r->DisableRectClipping();
}

void MaskableGraphic::RecalculateClipping()
{
    UpdateClipParent();
}

// Only marks the depth stale, so several notifications before the next rebuild cost a single walk
// up the hierarchy.
void MaskableGraphic::RecalculateMasking()
{
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

Rect MaskableGraphic::get_rootCanvasRect()
{
    RectTransform* rt = get_rectTransform();
    if (!Live(rt))
        return Rect{0, 0, 0, 0};
    // The four-corner array is allocated once and reused by later calls.
    if (m_Corners.Get() == nullptr)
        m_Corners = script::ArrayOf<Vector3>::New(4);
    rt->GetWorldCorners(m_Corners.Get());
    Canvas* canvas = get_canvas();
    if (Live(canvas))
    {
        Transform* root = canvas->get_rootCanvas()->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            m_Corners[i] = root->InverseTransformPoint(m_Corners[i]);
    }
    // Corners 0 and 2 are diagonally opposite, so they define the rectangle: (-50, -20) and (50,
    // 20) give x -50, y -20, width 100, height 40. Without a live canvas the values stay in world
    // space.
    const Vector3 c0 = m_Corners[0], c2 = m_Corners[2];
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

void MaskableGraphic::UpdateClipParent()
{
    RectMask2D* newParent = m_Maskable && IsActive() ? MaskUtilities::GetRectMaskForClippable(this) : nullptr;
    // A null newParent always differs from the non-null m_ParentMask, so the short circuit keeps
    // IsActive from being called on null.
    if (m_ParentMask != nullptr && (newParent != m_ParentMask || !newParent->IsActive()))
    {
        m_ParentMask->RemoveClippable(this);
        // The mask just left no longer updates this element, so a culled state it had set would
        // otherwise stay and keep the graphic hidden.
        UpdateCull(false);
    }
    if (newParent != nullptr && newParent->IsActive())
        newParent->AddClippable(this);
    m_ParentMask = newParent;
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
    if (CarriesMask())
        MaskUtilities::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
    // With IsActive false, UpdateClipParent finds no parent, so the element leaves its rect mask
    // and is no longer culled by it.
    UpdateClipParent();
    ReleaseMaskMaterial();
    if (CarriesMask())
        MaskUtilities::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // An inactive element can skip this, because OnEnable does the same work when it comes back.
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    // A canvas change can move the point where the depth count stops and can cut off or reconnect
    // a rect mask, so both results are renewed.
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void RegisterMaskableGraphic(script::ImageBuilder& image)
{
    using G = MaskableGraphic;
    using E = CullStateChangedEvent;
    // Marks state that is rebuilt at run time. Saving it would bring back a stale depth or a
    // material reference this element never took.
    constexpr uint32_t kRuntime = script::kFieldPrivate | script::kFieldNotSerialized;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    // Opened before the two types nested under its name; its own members follow them, as one field
    // and one property use the event type.
    script::ClassBuilder graphic = image.Class<G>("ZazavEngine.UI", "MaskableGraphic");
    image.Class<CullStateCall>("ZazavEngine.UI", "MaskableGraphic/CullStateCall")
        .Parent<Events::InvokableCallBase>()
        .Field("m_Delegate", &CullStateCall::m_Delegate, script::kFieldPrivate)
        .Field("m_Target", &CullStateCall::m_Target, script::kFieldPrivate);
    image.Class<E>("ZazavEngine.UI", "MaskableGraphic/CullStateChangedEvent")
        .Parent<Events::SerializedEventBase>()
        .Serializable()
        .Constructor(&E::Construct)
        .Method("AddListener", &E::AddListener)
        .Method("Invoke", &E::Invoke);
    graphic.Parent<Graphic>()
        .Abstract()
        .Implements<IClippable>()
        .Implements<IMaskable>()
        .Implements<IMaterialModifier>()
        .Field("m_ShouldRecalculateStencil", &G::m_ShouldRecalculateStencil, kRuntime)
        .Field("m_MaskMaterial", &G::m_MaskMaterial, kRuntime)
        .Field("m_ParentMask", &G::m_ParentMask, kRuntime)
        .Field("m_Maskable", &G::m_Maskable, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_OnCullStateChanged", &G::m_OnCullStateChanged, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_StencilValue", &G::m_StencilValue, kRuntime)
        .Field("m_Corners", &G::m_Corners, kRuntime)
        .Property("maskable", &G::get_maskable, &G::set_maskable)
        .Property("onCullStateChanged", &G::get_onCullStateChanged, &G::set_onCullStateChanged)
        .Property("rootCanvasRect", &G::get_rootCanvasRect)
        .VirtualMethod("GetModifiedMaterial", &G::GetModifiedMaterial)
        .VirtualMethod("Cull", &G::Cull)
        .VirtualMethod("SetClipRect", &G::SetClipRect)
        .Method("RecalculateClipping", &G::RecalculateClipping)
        .Method("RecalculateMasking", &G::RecalculateMasking)
        .Method("UpdateCull", &G::UpdateCull, script::kMethodPublic | script::kMethodHideBySig)
        .Method("UpdateClipParent", &G::UpdateClipParent, script::kMethodPublic | script::kMethodHideBySig)
        .VirtualMethod("OnEnable", &G::OnEnable, kHook)
        .VirtualMethod("OnDisable", &G::OnDisable, kHook)
        .VirtualMethod("OnTransformParentChanged", &G::OnTransformParentChanged, kHook)
        .VirtualMethod("OnCanvasHierarchyChanged", &G::OnCanvasHierarchyChanged, kHook);
}
} // namespace ZazavEngine::UI
