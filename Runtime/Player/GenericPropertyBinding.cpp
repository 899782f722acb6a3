/*
 * Holds a small table of animatable properties in parallel arrays and resolves them by name hash.
 * Registration fills a row, GenerateBinding confirms that a name is known, and BindValue turns the
 * hash into a row index, by which the value calls then pick their getter or setter. The renderer
 * binding is one such table with a single row, whose functions reach the renderer through
 * accessors kept in a file-wide variable.
 */
#include "Runtime/Player/GenericPropertyBinding.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Crc32.h"

uint32_t ComputeAttributeNameHash(const char* name)
{
    return ComputeCRC32(name, std::strlen(name));
}

// Duplicates are not refused. Lookups scan from the first row, so the earliest registration of a
// hash wins.
bool GenericPropertyBinding::RegisterProperty(const char* name, int32_t typeCode, Getter getter, Setter setter)
{
    if (m_Count >= kMaxProperties)
    {
        LogErrorF("GenericPropertyBinding: cannot register property '%s', the table holds %d properties", name,
                  int(kMaxProperties));
        return false;
    }
    m_Hashes[m_Count] = ComputeAttributeNameHash(name);
    m_TypeCodes[m_Count] = typeCode;
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_Count++;
    return true;
}

// customBindingIndex must be a row index that BindValue gave out for this table, since it selects
// the getter directly.
float GenericPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    return m_Getters[bind.customBindingIndex](bind.targetObject, bind);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    m_Setters[bind.customBindingIndex](bind.targetObject, value);
}

// Object-reference curves are refused because the properties are floats. Only the attribute field
// is written, and only on success.
bool GenericPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const
{
    const uint32_t hash = ComputeAttributeNameHash(attribute);
    if (pptrCurve)
        return false;
    for (uint32_t i = 0; i < m_Count; i++)
    {
        if (m_Hashes[i] == hash)
        {
            outBinding.attribute = hash;
            return true;
        }
    }
    return false;
}

// Answers the property's type code, or -1 for an unknown hash or an object-reference curve;
// outIndex is left untouched on failure.
int32_t GenericPropertyBinding::BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const
{
    for (uint32_t i = 0; i < m_Count; i++)
    {
        if (m_Hashes[i] != binding.attribute)
            continue;
        if (binding.isPPtrCurve)
            return -1;
        outIndex = i;
        return m_TypeCodes[i];
    }
    return -1;
}

namespace
{
RendererShadowAccess g_ShadowAccess;

// A missing accessor reads as 0.0, the same as shadows off.
float GetReceiveShadows(void* renderer, const BoundCurve&)
{
    return g_ShadowAccess.getReceiveShadows != nullptr && g_ShadowAccess.getReceiveShadows(renderer) ? 1.0f : 0.0f;
}

// An interpolated 0.5 turns the flag on, while 0.0005 lies inside the dead zone and turns it off.
void SetReceiveShadows(void* renderer, float value)
{
    if (g_ShadowAccess.setReceiveShadows != nullptr)
        g_ShadowAccess.setReceiveShadows(renderer, CurveValueTurnsOn(value));
}
} // namespace

GenericPropertyBinding* CreateRendererAnimationBinding(const RendererShadowAccess& access)
{
    // Getters and setters are plain function pointers with no context, so the accessors live here.
    // A later call replaces them for bindings created earlier as well.
    g_ShadowAccess = access;
    GenericPropertyBinding* binding = NewWithLabel<GenericPropertyBinding>(kMemAnimation);
    binding->RegisterProperty("m_ReceiveShadows", kReceiveShadowsTypeCode, &GetReceiveShadows, &SetReceiveShadows);
    return binding;
}

void DestroyRendererAnimationBinding(GenericPropertyBinding* binding)
{
    // The label must be the one the binding was allocated with.
    DeleteObjectWithLabel(binding, kMemAnimation);
}
