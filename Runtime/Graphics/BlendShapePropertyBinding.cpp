/*
 * Drives blend-shape weights from animation curves. GenerateBinding turns a text attribute into a
 * hash, BindValue looks that hash up among the channels of one renderer's mesh and hands back an
 * index, and the getter and setter work from an index alone, with no name lookup per sample. The
 * two path operations translate between the attribute and the serialized array path. The single
 * instance in g_Binding exists from the register call to the unregister call.
 */
#include "Runtime/Graphics/BlendShapePropertyBinding.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
const char kPrefix[] = "blendShape.";
const char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";

BlendshapePropertyBinding* g_Binding = nullptr;

// Null and objects of another type both come back as null, which callers treat as nothing bound.
SkinnedMeshRenderer* AsSkinnedRenderer(void* target)
{
    Object* o = static_cast<Object*>(target);
    return o != nullptr && o->Is<SkinnedMeshRenderer>() ? static_cast<SkinnedMeshRenderer*>(o) : nullptr;
}
} // namespace

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    SkinnedMeshRenderer* r = AsSkinnedRenderer(bind.targetObject);
    return r != nullptr ? r->GetBlendShapeWeight(bind.customBindingIndex) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    if (SkinnedMeshRenderer* r = AsSkinnedRenderer(bind.targetObject))
        r->SetBlendShapeWeight(bind.customBindingIndex, value);
}

bool BlendshapePropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                GenericBinding& outBinding) const
{
    if (pptrCurve || attribute == nullptr)
        return false;
    const size_t prefix = sizeof(kPrefix) - 1;
    if (std::strncmp(attribute, kPrefix, prefix) != 0)
        return false;
    const char* name = attribute + prefix;
    // Only the part after the prefix is hashed: "blendShape.Smile" hashes "Smile", the form
    // BindValue compares with nameHash.
    outBinding.attribute = ComputeCRC32(name, std::strlen(name));
    return true;
}

int32_t BlendshapePropertyBinding::BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const
{
    SkinnedMeshRenderer* r = AsSkinnedRenderer(target);
    Mesh* mesh = r != nullptr ? r->GetMesh() : nullptr;
    if (mesh == nullptr)
        return -1;
    const std::vector<MeshBlendShapeChannel>& channels = mesh->GetBlendShapes().channels;
    // With equal hashes the lowest channel index wins; outIndex is left untouched when none
    // matches.
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == binding.attribute)
        {
            outIndex = uint32_t(i);
            return kBoundFloatValue;
        }
    return -1;
}

std::string BlendshapePropertyBinding::AttributeForPropertyPath(void* target, const char* path)
{
    const size_t prefix = sizeof(kPathPrefix) - 1;
    if (path == nullptr || std::strncmp(path, kPathPrefix, prefix) != 0)
        return std::string();
    // Parsing stops at the closing bracket, so "data[3]" gives 3.
    const long n = std::strtol(path + prefix, nullptr, 10);
    SkinnedMeshRenderer* r = AsSkinnedRenderer(target);
    Mesh* mesh = r != nullptr ? r->GetMesh() : nullptr;
    if (mesh == nullptr)
        return std::string();
    // The sign is tested before the cast to size_t below, which would turn -1 into a huge index.
    if (n < 0)
        return kPrefix;
    const std::vector<MeshBlendShapeChannel>& channels = mesh->GetBlendShapes().channels;
    if (size_t(n) >= channels.size())
        return std::string();
    return kPrefix + channels[size_t(n)].name;
}

std::string BlendshapePropertyBinding::PropertyPathForIndex(uint32_t index)
{
    return kPathPrefix + std::to_string(index) + "]";
}

const char* BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(void* target, const char* path) const
{
    // The returned pointer lasts only until the next call of either path operation, as both
    // overwrite m_Text.
    m_Text = AttributeForPropertyPath(target, path);
    return m_Text.c_str();
}

const char* BlendshapePropertyBinding::CurveAttributeToSerializedPath(void* target,
                                                                  const GenericBinding& binding) const
{
    // The path names the index the attribute binds to on this renderer.
    uint32_t index = 0;
    m_Text = BindValue(target, binding, index) == kBoundFloatValue ? PropertyPathForIndex(index) : std::string();
    return m_Text.c_str();
}

void RegisterBlendshapePropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    // A repeated call does nothing, so the module is given one instance at most.
    if (animation == nullptr || g_Binding != nullptr)
        return;
    g_Binding = NewWithLabel<BlendshapePropertyBinding>(kMemAnimation);
    animation->RegisterBinding(kBlendShapeBindingClassID, kBlendShapeBindingKind, g_Binding);
}

void UnregisterBlendshapePropertyBinding()
{
    if (g_Binding == nullptr)
        return;
    // Unregistering comes before the delete, so the module is not left with a dangling pointer.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(kBlendShapeBindingClassID, kBlendShapeBindingKind);
    DeleteObjectWithLabel(g_Binding, kMemAnimation);
    g_Binding = nullptr;
}

BlendshapePropertyBinding* GetBlendshapePropertyBinding()
{
    return g_Binding;
}
