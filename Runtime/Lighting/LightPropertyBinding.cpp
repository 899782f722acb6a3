/*
 * Makes the animatable properties of a Light reachable by name hash and reads or writes them as
 * floats. A curve's attribute name is hashed in GenerateBinding, BindValue turns the hash into a
 * property index, and GetFloatValue and SetFloatValue then switch on that index for each sample.
 * The single binding object lives in g_Binding. The registrar has to be installed before
 * CreateLightPropertyBinding runs, and DestroyLightPropertyBinding takes the binding back before
 * freeing it.
 */
#include "Runtime/Lighting/LightPropertyBinding.h"

#include <algorithm>
#include <new>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Logging/HookSlot.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/GenericPropertyBinding.h"

namespace
{
// The position in this table is the property index. It has to agree with the case labels in
// GetFloatValue and SetFloatValue, with kDrawHaloIndex, and with the colour channels being 0 to 3,
// so a path cannot be inserted or moved on its own.
const char* const kPaths[kLightPropertyCount] = {"m_Color.r",
                                                 "m_Color.g",
                                                 "m_Color.b",
                                                 "m_Color.a",
                                                 "m_CookieSize",
                                                 "m_DrawHalo",
                                                 "m_Intensity",
                                                 "m_Range",
                                                 "m_Shadows.m_Strength",
                                                 "m_Shadows.m_Bias",
                                                 "m_Shadows.m_NormalBias",
                                                 "m_Shadows.m_NearPlane",
                                                 "m_SpotAngle"};
enum
{
    kDrawHaloIndex = 5
};

AnimationBindingRegistrar g_Registrar = nullptr;
HookSlot<AnimationBindingRegistrar> g_RegistrarSlot("SetAnimationBindingRegistrar");
LightPropertyBinding* g_Binding = nullptr;
} // namespace

LightPropertyBinding::LightPropertyBinding()
{
    for (int i = 0; i < kLightPropertyCount; ++i)
        m_Hashes[i] = ComputeAttributeNameHash(kPaths[i]);
}

int LightPropertyBinding::FindProperty(uint32_t hash) const
{
    // A linear scan over thirteen integers. The strings were hashed once in the constructor and
    // are not compared here.
    for (int i = 0; i < kLightPropertyCount; ++i)
        if (m_Hashes[i] == hash)
            return i;
    return -1;
}

float LightPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    const Light& light = *static_cast<const Light*>(bind.targetObject);
    const SharedLightData& d = light.GetLightData();
    switch (int(bind.customBindingIndex))
    {
    case 0: return d.m_Color.r;
    case 1: return d.m_Color.g;
    case 2: return d.m_Color.b;
    case 3: return d.m_Color.a;
    case 4: return d.m_CookieSize;
    // A bool travels as a float: 1 or 0 when read, and SetFloatValue takes any non-zero value,
    // such as 0.25, as true.
    case 5: return d.m_DrawHalo ? 1.0f : 0.0f;
    case 6: return d.m_Intensity;
    case 7: return d.m_Type == kLightArea ? d.m_AreaRange : d.m_Range;
    case 8: return d.m_Shadows.m_Strength;
    case 9: return d.m_Shadows.m_Bias;
    case 10: return d.m_Shadows.m_NormalBias;
    case 11: return d.m_Shadows.m_NearPlane;
    case 12: return d.m_SpotAngle;
    default: return 0.0f;
    }
}

void LightPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    Light& light = *static_cast<Light*>(bind.targetObject);
    int index = int(bind.customBindingIndex);
    // SetColor takes a whole colour, so one channel is written by copying the current colour,
    // replacing that channel and setting it again. Index 2 changes only blue.
    if (index >= 0 && index < 4)
    {
        ColorRGBAf c = light.GetLightData().m_Color;
        c[index] = value;
        light.SetColor(c);
        return;
    }
    switch (index)
    {
    case 4:
        light.UnshareLightData().m_CookieSize = value;
        // CheckConsistency comes before Precalc, so that whatever it adjusts is already in place
        // when Precalc runs.
        light.CheckConsistency();
        light.Precalc();
        break;
    case 5:
        light.UnshareLightData().m_DrawHalo = value != 0.0f;
        light.SetupHalo();
        break;
    case 6: light.SetIntensity(value); break;
    case 7:
        // A curve that dips below zero is held at 0: −2 is stored as 0.
        light.UnshareLightData().m_Range = std::max(value, 0.0f);
        light.Precalc();
        break;
    case 8: light.UnshareLightData().m_Shadows.m_Strength = value; break;
    case 9: light.UnshareLightData().m_Shadows.m_Bias = value; break;
    case 10: light.UnshareLightData().m_Shadows.m_NormalBias = value; break;
    case 11: light.UnshareLightData().m_Shadows.m_NearPlane = value; break;
    case 12:
        light.UnshareLightData().m_SpotAngle = value;
        light.CheckConsistency();
        light.Precalc();
        break;
    default: break;
    }
}

bool LightPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const
{
    // The hash and the curve kind are filled in even when the result is false, so the caller has
    // to go by the return value.
    outBinding.attribute = ComputeAttributeNameHash(attribute);
    outBinding.isPPtrCurve = pptrCurve;
    return FindProperty(outBinding.attribute) != -1;
}

int32_t LightPropertyBinding::BindValue(void*, const GenericBinding& binding, uint32_t& outIndex) const
{
    // Only float and bool properties exist here, so a curve of object references is refused. On
    // either failure outIndex is left untouched.
    if (binding.isPPtrCurve)
        return -1;
    int index = FindProperty(binding.attribute);
    if (index == -1)
        return -1;
    outIndex = uint32_t(index);
    return index == kDrawHaloIndex ? kBoolValueTypeCode : kFloatValueTypeCode;
}

void SetAnimationBindingRegistrar(AnimationBindingRegistrar registrar)
{
    g_RegistrarSlot.Install(registrar);
    g_Registrar = g_RegistrarSlot.Get();
}

AnimationBindingRegistrar GetAnimationBindingRegistrar()
{
    return g_Registrar;
}

void CreateLightPropertyBinding()
{
    // Without a registrar nothing is made, and a later call can still succeed. Once the binding
    // exists, further calls do nothing.
    if (g_Registrar == nullptr || g_Binding != nullptr)
        return;
    void* block = AllocateWithLabel(sizeof(LightPropertyBinding), kMemAnimation, 16, "", __LINE__);
    g_Binding = new (block) LightPropertyBinding();
    g_Registrar(kLightPersistentTypeID, kLightBindingKind, g_Binding);
}

void DestroyLightPropertyBinding()
{
    if (g_Binding == nullptr)
        return;
    // The registration is withdrawn while the object is still alive, so the registrar's side is
    // not left holding a pointer to freed memory.
    if (g_Registrar != nullptr)
        g_Registrar(kLightPersistentTypeID, kLightBindingKind, nullptr);
    g_Binding->~LightPropertyBinding();
    FreeWithLabel(g_Binding, kMemAnimation);
    g_Binding = nullptr;
}

LightPropertyBinding* GetLightPropertyBinding()
{
    return g_Binding;
}
