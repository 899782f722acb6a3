/*
 * Lets animation curves drive three things on a renderer: the material in a slot, a material
 * property value, and whether it receives shadows. For the first two, GenerateBinding turns a
 * curve's attribute text into a 32-bit word, BindValue checks the target and turns that word into
 * an index, and the get and set methods decode the index at every access. The binding objects keep
 * no state of their own, so a single instance serves all renderers. File-level pointers hold them
 * between RegisterRendererAnimationBindings and UnregisterRendererAnimationBindings.
 */
#include "Runtime/Graphics/RendererAnimationBinding.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Graphics/BlendShapePropertyBinding.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
const char kSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialPrefix[] = "material.";

RendererAnimationBinding* g_SlotBinding = nullptr;
RendererMaterialAnimationBinding* g_MaterialBinding = nullptr;
GenericPropertyBinding* g_ShadowBinding = nullptr;
RendererEmissionChangedFunction g_EmissionChanged = nullptr;

// Gives null both for a null target and for an object of another class, so the callers treat the
// two alike: reads return a default, writes are dropped and BindValue answers -1.
Renderer* AsRenderer(void* target)
{
    Object* o = static_cast<Object*>(target);
    return o != nullptr && o->Is<Renderer>() ? static_cast<Renderer*>(o) : nullptr;
}

bool GetReceiveShadows(void* renderer)
{
    Renderer* r = AsRenderer(renderer);
    return r != nullptr && r->GetReceiveShadows();
}

void SetReceiveShadows(void* renderer, bool receive)
{
    if (Renderer* r = AsRenderer(renderer))
        r->SetReceiveShadows(receive);
}

// kinds read from bits 30-31: 0 or 1 vector component, 2 float.
bool IsFloatKind(uint32_t word)
{
    return (word & kMaterialBindingFloatBit) != 0;
}
// The mask and shift leave 0 to 3, so the result can index a four-float vector without a further
// check. The word for "material._Color.b" has 0x60000000 in its top bits, which gives 2.
int ComponentOf(uint32_t word)
{
    return int((word & kMaterialBindingComponentMask) >> kMaterialBindingComponentShift);
}
// The shader property id a bound word carries in bits 0-27.
int PropertyIdOf(uint32_t word)
{
    return int(word & kMaterialBindingHashMask);
}
} // namespace

// ---- material slots ----

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const
{
    // BindValue does not look at the number of materials, so the slot is checked at each access.
    // Widening to 64 bits keeps a large unsigned index from turning negative in the comparison.
    Renderer* r = AsRenderer(bind.targetObject);
    if (r != nullptr && int64_t(bind.customBindingIndex) < r->GetMaterialCount())
        r->SetMaterial(instanceID, int(bind.customBindingIndex));
}

int32_t RendererAnimationBinding::GetPPtrValue(const BoundCurve& bind) const
{
    Renderer* r = AsRenderer(bind.targetObject);
    if (r == nullptr || int64_t(bind.customBindingIndex) >= r->GetMaterialCount())
        return 0;
    return r->GetMaterial(int(bind.customBindingIndex));
}

bool RendererAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& out) const
{
    if (!pptrCurve || attribute == nullptr || std::strchr(attribute, '[') == nullptr ||
        std::strchr(attribute, ']') == nullptr)
        return false;
    const size_t prefix = sizeof(kSlotPrefix) - 1;
    if (std::strncmp(attribute, kSlotPrefix, prefix) != 0)
        return false;
    // The prefix matched, so the first '[' is the one that ends it and the digits start right
    // after. For "m_Materials.Array.data[12]" strtol stops at ']' and gives 12; for "data[]" it
    // consumes nothing, so end stays at the start and the path is refused.
    char* end = nullptr;
    const long index = std::strtol(std::strchr(attribute, '[') + 1, &end, 10);
    if (end == std::strchr(attribute, '[') + 1 || index < 0 || index > 0x7FFFFFFF)
        return false; // no number, or a negative one (the -1 of a failed parse)
    out.attribute = uint32_t(index);
    out.isPPtrCurve = true;
    return true;
}

int32_t RendererAnimationBinding::BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const
{
    if (AsRenderer(target) == nullptr)
        return -1;
    outIndex = binding.attribute;
    return kRendererMaterialSlotValueKind;
}

// ---- material properties ----

bool RendererMaterialAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                       GenericBinding& out) const
{
    if (pptrCurve || attribute == nullptr)
        return false;
    const size_t prefix = sizeof(kMaterialPrefix) - 1;
    if (std::strncmp(attribute, kMaterialPrefix, prefix) != 0)
        return false;
    std::string name = attribute + prefix;
    uint32_t kindBits = kMaterialBindingFloatBit;
    // A name without a dot is a float property. With a dot, the part after the last one must be a
    // single component letter.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
    {
        const std::string suffix = name.substr(dot + 1);
        if (suffix.size() != 1)
            return false;
        static const char kLetters[] = "rgbaxyzw";
        const char* at = std::strchr(kLetters, suffix[0]);
        if (at == nullptr || suffix[0] == '\0')
            return false;
        // The position in kLetters gives both facts: modulo 4 it is the component, and the first
        // four letters also mark a colour. ".g" has position 1 and gives 0x10000000 | 0x40000000 =
        // 0x50000000; ".y" has position 5 and gives 0x10000000.
        const int letter = int(at - kLetters);
        kindBits = uint32_t(letter % 4) << kMaterialBindingComponentShift;
        if (letter < 4)
            kindBits |= kMaterialBindingColorBit;
        // The suffix goes before hashing, so the curves of all four components carry the hash of
        // the same property name.
        name.resize(dot);
    }
    // The attribute keeps the inverted CRC-32 of the name; binding undoes it.
    const uint32_t inverted = ~ComputeCRC32(name.data(), name.size()) & kMaterialBindingHashMask;
    FastPropertyName property;
    property.Init(name.c_str());
    out.attribute = inverted | kindBits;
    out.isPPtrCurve = false;
    return true;
}

int32_t RendererMaterialAnimationBinding::BindValue(void* target, const GenericBinding& binding,
                                                    uint32_t& outIndex) const
{
    if (AsRenderer(target) == nullptr)
        return -1;
    // The attribute holds ~crc in its low 28 bits, so inverting and masking again gives the low 28
    // bits of the CRC itself.
    const uint32_t standard = ~binding.attribute & kMaterialBindingHashMask;
    const int id = FastPropertyName::FindIdByNameHash(standard);
    if (id < 0 || (uint32_t(id) & ~kMaterialBindingHashMask) != 0)
        return -1; // unknown, or an id that does not fit beside the kind bits
    // The name hash gives way to the property id, so no lookup by hash is needed per sample. The
    // four top bits stay as they were, which lets IsFloatKind and ComponentOf read the bound word
    // too.
    outIndex = (binding.attribute & ~kMaterialBindingHashMask) | uint32_t(id);
    return kBoundFloatValue;
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bind) const
{
    Renderer* r = AsRenderer(bind.targetObject);
    if (r == nullptr)
        return 0.0f;
    const uint32_t word = bind.customBindingIndex;
    const int id = PropertyIdOf(word);
    // The renderer's own sheet goes first, because that is where SetFloatValue writes. Without an
    // entry of the matching type there, the first material that has the property answers, and
    // later materials are not asked.
    if (const ShaderPropertySheet* sheet = r->GetCustomProperties())
    {
        const int index = sheet->FindProperty(id, IsFloatKind(word) ? kShaderPropFloat : kShaderPropVector);
        if (index >= 0)
        {
            if (IsFloatKind(word))
                return sheet->GetFloat(index);
            float v[4];
            sheet->GetVector(index, v);
            return v[ComponentOf(word)];
        }
    }
    for (int i = 0; i < r->GetMaterialCount(); ++i)
    {
        Object* o = DereferenceInstanceID(r->GetMaterial(i));
        if (o == nullptr || !o->Is<Material>())
            continue;
        Material& m = *static_cast<Material*>(o);
        if (!m.HasProperty(id))
            continue;
        if (IsFloatKind(word))
            return m.GetFloat(id);
        float v[4];
        m.GetColor(id, v);
        return v[ComponentOf(word)];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    Renderer* r = AsRenderer(bind.targetObject);
    if (r == nullptr)
        return;
    const uint32_t word = bind.customBindingIndex;
    const int id = PropertyIdOf(word);
    ShaderPropertySheet& sheet = r->UnsharePropertySheet();
    if (IsFloatKind(word))
        sheet.SetFloat(id, value);
    else
    {
        const float zero[4] = {0, 0, 0, 0};
        const int component = ComponentOf(word);
        sheet.SetVectorComponent(id, component, zero, 0, value);
        // Blue stands for the whole colour, so the listener hears of it once and not for every
        // component. The vector is read back from the sheet because this call knows just one of
        // its four values. The lookup of the property name comes last, after the cheaper tests.
        const int realtime = r->GetLightmapIndex(1);
        if (component == 2 && g_EmissionChanged != nullptr && realtime >= 0 && realtime <= 0xFFFD &&
            id == PropertyNameToID("_EmissionColor"))
        {
            float v[4];
            sheet.GetVector(sheet.FindProperty(id, kShaderPropVector), v);
            g_EmissionChanged(*r, v);
        }
    }
    // The hash has to follow the sheet's contents, so it is computed again after either kind of
    // write.
    sheet.ComputeHash();
}

// ---- registration ----

void SetRendererEmissionChangedFunction(RendererEmissionChangedFunction function)
{
    g_EmissionChanged = function;
}

// Does nothing without an animation module or when the bindings exist already; g_SlotBinding
// serves as the mark for that. A call made before the module is present can therefore be repeated
// later.
void RegisterRendererAnimationBindings()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || g_SlotBinding != nullptr)
        return;
    g_SlotBinding = NewWithLabel<RendererAnimationBinding>(kMemAnimation);
    g_MaterialBinding = NewWithLabel<RendererMaterialAnimationBinding>(kMemAnimation);
    RendererShadowAccess access;
    access.getReceiveShadows = &GetReceiveShadows;
    access.setReceiveShadows = &SetReceiveShadows;
    g_ShadowBinding = CreateRendererAnimationBinding(access);
    animation->RegisterBinding(kRendererBindingClassID, kRendererMaterialSlotBindingKind, g_SlotBinding);
    animation->RegisterBinding(kRendererBindingClassID, kRendererMaterialPropertyBindingKind, g_MaterialBinding);
    if (g_ShadowBinding != nullptr)
        animation->RegisterBinding(kRendererPersistentTypeID, kRendererCustomBindingKind, g_ShadowBinding);
}

void UnregisterRendererAnimationBindings()
{
    if (g_SlotBinding == nullptr)
        return;
    // The module was given plain pointers, so the bindings are taken out of it before they are
    // deleted. When the module is no longer there, the objects are still freed.
    if (IAnimation* animation = GetIAnimation())
    {
        animation->UnregisterBinding(kRendererBindingClassID, kRendererMaterialSlotBindingKind);
        animation->UnregisterBinding(kRendererBindingClassID, kRendererMaterialPropertyBindingKind);
        animation->UnregisterBinding(kRendererPersistentTypeID, kRendererCustomBindingKind);
    }
    DeleteObjectWithLabel(g_SlotBinding, kMemAnimation);
    DeleteObjectWithLabel(g_MaterialBinding, kMemAnimation);
    DestroyRendererAnimationBinding(g_ShadowBinding);
    // Null pointers allow RegisterRendererAnimationBindings to run again.
    g_SlotBinding = nullptr;
    g_MaterialBinding = nullptr;
    g_ShadowBinding = nullptr;
}
