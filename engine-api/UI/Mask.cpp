/*
 * Clips the graphics beneath an object to the shape of its own graphic by means of the stencil
 * buffer. When the graphic asks for its material, the mask supplies a variant that also writes the
 * mask's stencil bit, and gives the canvas renderer a second, pop material that takes the bit away
 * again. Enabling, disabling or changing the mask marks the graphic's material dirty, which leads
 * back to GetModifiedMaterial. The mask holds both stencil materials until it replaces them or is
 * disabled. It also limits raycasts to its rect.
 */
#include "engine-api/UI/Mask.h"

#include "engine-api/Attributes.h"
#include "engine-api/Camera.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/RectTransform.h"
#include "engine-api/RectTransformUtility.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/MaskUtilities.h"
#include "engine-api/UI/StencilMaterial.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
using Rendering::ColorWriteMask;
using Rendering::CompareFunction;
using Rendering::StencilOp;

// Engine comparison instead of a pointer test: a cached graphic that has been destroyed still has
// a non-null pointer but is not live.
bool Live(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Inequality(o, nullptr);
}
} // namespace

RectTransform* Mask::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Graphic* Mask::get_graphic()
{
    // Kept after the first successful lookup; while the object has no graphic, the search is
    // repeated on every call.
    if (m_Graphic == nullptr)
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (m_ShowMaskGraphic == value)
        return;
    m_ShowMaskGraphic = value;
    // The flag takes effect in the colour write mask of the stencil material, so the material has
    // to be requested again.
    if (Live(get_graphic()))
        get_graphic()->SetMaterialDirty();
}

bool Mask::MaskEnabled()
{
    return IsActive() && Live(get_graphic());
}

bool Mask::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

void Mask::ReleaseMaterials()
{
    StencilMaterial::Remove(m_MaskMaterial);
    // Cleared at once, so a later call does not give up the same material twice.
    m_MaskMaterial = nullptr;
    StencilMaterial::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
}

Material* Mask::GetModifiedMaterial(Material* baseMaterial)
{
    // With the mask off or its graphic gone, the graphic keeps the material it came with.
    if (!MaskEnabled())
        return baseMaterial;
    Transform* root = MaskUtilities::FindRootSortOverrideCanvas(get_transform());
    const int32_t depth = MaskUtilities::GetStencilDepth(get_transform(), root);
    CanvasRenderer* renderer = get_graphic()->get_canvasRenderer();
    if (depth >= kMaxDepth)
    {
        Debug::LogError(script::StringNew(kTooDeep), get_gameObject());
        // Nothing written here, so nothing for a pop pass to clear: a
        // material of an earlier, shallower depth must not stay behind.
        ReleaseMaterials();
        if (renderer != nullptr)
            renderer->set_popMaterialCount(0);
        return baseMaterial;
    }
    // With no colour channels written the graphic is invisible but still marks the stencil, so it
    // goes on masking.
    const ColorWriteMask colour = m_ShowMaskGraphic ? ColorWriteMask::All : ColorWriteMask(0);
    Material* mask = nullptr;
    Material* unmask = nullptr;
    if (depth == 0)
    {
        // The outermost mask tests nothing: it writes 1 wherever its graphic draws, and the pop
        // material sets the same area back to 0.
        mask = StencilMaterial::Add(baseMaterial, 1, StencilOp::Replace, CompareFunction::Always, colour);
        unmask = StencilMaterial::Add(baseMaterial, 1, StencilOp::Zero, CompareFunction::Always, ColorWriteMask(0));
    }
    else
    {
        // A nested mask owns the bit of its depth and draws only where all lower bits are set,
        // that is, inside the masks around it. At depth 2 the bit is 4: the mask compares the low
        // bits with 3 and writes 7, and the pop material compares with 3 and writes 3, which
        // clears the 4 and leaves the outer bits.
        const int32_t bit = int32_t(1u << uint32_t(depth));
        mask = StencilMaterial::Add(baseMaterial, bit | (bit - 1), StencilOp::Replace, CompareFunction::Equal, colour,
                                    bit - 1, bit | (bit - 1));
        if (renderer != nullptr)
            renderer->set_hasPopInstruction(true);
        unmask = StencilMaterial::Add(baseMaterial, bit - 1, StencilOp::Replace, CompareFunction::Equal,
                                      ColorWriteMask(0), bit - 1, bit | (bit - 1));
    }
    // The old materials are given up after the new ones are taken, so a material that is the same
    // both times is never without a user in between.
    StencilMaterial::Remove(m_MaskMaterial);
    m_MaskMaterial = mask;
    StencilMaterial::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = unmask;
    if (renderer != nullptr)
    {
        // The count comes first, so that slot 0 exists when the pop material is put into it.
        renderer->set_popMaterialCount(1);
        renderer->SetPopMaterial(m_UnmaskMaterial, 0);
    }
    return m_MaskMaterial;
}

void Mask::OnEnable()
{
    UIBehaviour::OnEnable();
    if (Graphic* g = get_graphic(); Live(g))
    {
        if (CanvasRenderer* r = g->get_canvasRenderer())
            r->set_hasPopInstruction(true);
        g->SetMaterialDirty();
    }
    // Switching this mask changes the stencil depth of what lies beneath it, so those components
    // must renew their materials as well.
    MaskUtilities::NotifyStencilStateChanged(this);
}

void Mask::OnDisable()
{
    UIBehaviour::OnDisable();
    if (Graphic* g = get_graphic(); Live(g))
    {
        // The graphic's next material request finds the mask inactive and gets the base material
        // back.
        g->SetMaterialDirty();
        if (CanvasRenderer* r = g->get_canvasRenderer())
        {
            r->set_hasPopInstruction(false);
            // The renderer drops its pop material before ReleaseMaterials gives that material up.
            r->set_popMaterialCount(0);
        }
    }
    ReleaseMaterials();
    MaskUtilities::NotifyStencilStateChanged(this);
}

// The show flag is the one serialized field, and data saved under its former name still loads; the
// other fields are run-time caches. An attribute applies to the entry before it, so the order of
// the chain matters.
void RegisterMask(script::ImageBuilder& image)
{
    using M = Mask;
    constexpr uint32_t kRuntime = script::kFieldPrivate | script::kFieldNotSerialized;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    image.Class<M>("ZazavEngine.UI", "Mask")
        .Parent<UIBehaviour>()
        .Attribute<ComponentMenuAttribute>([]() -> script::Object* {
            auto* menu = script::New<ComponentMenuAttribute>();
            menu->Construct(script::StringNew("UI/Mask"));
            return menu;
        })
        .Implements<ICanvasRaycastFilter>()
        .Implements<IMaterialModifier>()
        .Field("m_RectTransform", &M::m_RectTransform, kRuntime)
        .Field("m_ShowMaskGraphic", &M::m_ShowMaskGraphic, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>(
            []() -> script::Object* { return FormerlySerializedAsAttribute::New("m_ShowGraphic"); })
        .Field("m_Graphic", &M::m_Graphic, kRuntime)
        .Field("m_MaskMaterial", &M::m_MaskMaterial, kRuntime)
        .Field("m_UnmaskMaterial", &M::m_UnmaskMaterial, kRuntime)
        .Property("rectTransform", &M::get_rectTransform)
        .Property("showMaskGraphic", &M::get_showMaskGraphic, &M::set_showMaskGraphic)
        .Property("graphic", &M::get_graphic)
        .VirtualMethod("MaskEnabled", &M::MaskEnabled)
        .VirtualMethod("OnSiblingGraphicEnabledDisabled", &M::OnSiblingGraphicEnabledDisabled)
        .VirtualMethod("IsRaycastLocationValid", &M::IsRaycastLocationValid)
        .VirtualMethod("GetModifiedMaterial", &M::GetModifiedMaterial)
        .VirtualMethod("OnEnable", &M::OnEnable, kHook)
        .VirtualMethod("OnDisable", &M::OnDisable, kHook);
}
} // namespace ZazavEngine::UI
