#pragma once

// Material: binds a Shader to property values, keywords, a render-queue
// override and tag overrides. Values live twice: the saved properties (what
// files store, kept across shader changes) and the built form in a
// reference-counted SharedMaterialData that the render thread may hold;
// every write copies that data first while anyone else holds it.
// Persistent type id 21.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ZazavPropertySheet.h"

class Shader;
struct ShaderPassContext;

namespace ShaderLab
{
class Pass;
class SubProgram;
struct ChannelAssigns;
} // namespace ShaderLab

class SharedMaterialData : public ThreadSharedObject
{
public:
    SharedMaterialData() = default;
    SharedMaterialData(const SharedMaterialData& other);

    Shader* shader = nullptr;
    ShaderPropertySheet properties{kMemMaterial};
    ShaderKeywordMask shaderKeywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateKey = 0;
    bool propertiesValid = false;
    bool stateDirty = false;
    int32_t materialInstanceID = 0;
    // Sorted by name id, one value per name.
    std::vector<std::pair<ShaderTag, ShaderTag>> tagOverrides;

    ShaderTag FindTagOverride(ShaderTag name) const;
    void ReleaseReference() { Release(kMemMaterial); }
};

SharedMaterialData* NewSharedMaterialData();

// Makes the renderer's own copy of a material of a derived class (the
// procedural-material module installs it); null leaves the plain copy.
typedef class Material* (*MaterialInstanceFactory)(class Material& source);
void SetMaterialInstanceFactory(MaterialInstanceFactory factory);
SharedMaterialData* NewSharedMaterialData(const SharedMaterialData& copyOf);

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Material(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Material() override;

    template <class TF> void Transfer(TF& transfer);
    static void RegisterClass();

    // Creation from code: constructed, reset and after-loaded (mode 4).
    static Material* CreateObject(int mode, MemLabelIdentifier label);
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    static Material* CreateMaterialCopy(Material& source, int hideFlags);
    // The renderer's own instance of `material` (the default material when
    // null), made on first use.
    static Material* GetInstantiatedMaterial(Material* material, Object& renderer, int flags);
    static Material* GetDefaultMaterial();
    static Material* GetStencilWriteMaterial();
    // Made by a graphics start-up callback; no shader.
    static Material* GetEmptyMaterial();
    // Points the built data of every material at the error shader where it
    // names `shader` (null: only fills data that names none).
    static void ReplaceShaderInAllMaterials(Shader* shader);

    void AfterLoad(int mode) override;
    void Reset() override;
    void CleanupOnDestroy() override;

    Shader* GetShader() const;
    int32_t GetShaderInstanceID() const { return m_Shader; }
    void SetShader(Shader* shader);
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetPassCount() const;

    void SetFloat(int id, float value);
    void SetColor(int id, const float value[4]);
    void SetColorComponent(int id, int component, float value);
    void SetMatrix(int id, const float value[16]);
    void SetTextureInstanceID(int id, int32_t textureInstanceID);
    void SetTextureScaleAndOffset(int id, const float scale[2], const float offset[2]);
    void SetTextureScaleAndOffsetComponent(int id, int index, float value);
    float GetFloat(int id);
    void GetColor(int id, float out[4]);
    bool HasProperty(int id);
    int32_t GetTextureInstanceID(int id);
    // The saved texture, resolved (loading it when needed); null when none.
    Object* GetTexture(int id);
    void GetTextureScaleAndOffset(int id, float out[4]);

    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    void SetShaderKeywordMask(const ShaderKeywordMask& mask);
    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywordsString(const std::string& text) { m_ShaderKeywords = text; }

    void SetOverrideTag(const char* name, const char* value);
    void SetOverrideTagID(ShaderTag name, ShaderTag value);

    void InvalidateProperties();
    void CopySettingsFromOther(Material& other);
    void CopyPropertiesFromMaterial(Material& other);

    // Applies one pass of the shader (the error shader when none); the
    // vertex program's channel assignments or null.
    const ShaderLab::ChannelAssigns* SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex = 0);
    const ShaderLab::ChannelAssigns* ApplyPass(ShaderLab::Pass* pass, ShaderPassContext& context, Shader* shader,
                                               int passIndex);
    // One added reference, built and with a current state key.
    SharedMaterialData* AcquireSharedMaterialData();
    SharedMaterialData* TryAcquireSharedMaterialData();
    // The shared data when built with a current key (what
    // TryAcquireSharedMaterialData would take a reference on), else null;
    // no reference: the caller takes one while the material still holds it.
    SharedMaterialData* GetReadySharedMaterialData() const
    {
        return m_Shared != nullptr && m_Shared->propertiesValid && !m_Shared->stateDirty ? m_Shared : nullptr;
    }
    // Applies a pass with data acquired earlier: no build, no key update.
    static const ShaderLab::ChannelAssigns* ApplyPassWithSharedData(SharedMaterialData& data,
                                                                    ShaderPassContext& context, Shader* shader,
                                                                    ShaderLab::Pass* pass, int passIndex,
                                                                    RecordedGrabMap* grabs,
                                                                    ShaderLab::SubProgram** programs);

    uint32_t ComputeCRC();

    // The steps the operations share.
    void UnshareMaterialData();
    void BuildProperties();
    void UpdateStateKey();
    void MarkStateDirtyIfUsed(int id);
    void ResetAfterShaderChange();
    void PrepareForWrite();

    bool IsBuilt() const { return m_Shared != nullptr && m_Shared->propertiesValid && m_Shared->shader != nullptr; }
    const SharedMaterialData* GetSharedData() const { return m_Shared; }
    ZazavPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const ZazavPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    int32_t GetOwnerRendererInstanceID() const { return ownerRendererInstanceID; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }

private:
    void EnsureBuilt();
    void UpdateShaderKeywordsString();
    void ReleaseSharedData();
    Shader* ResolveShader() const;
    template <class TF> void TransferTags(TF& transfer);

    int32_t m_Shader = 0;
    int32_t m_CustomRenderQueue = -1;
    int32_t ownerRendererInstanceID = 0;
    ZazavPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    uint32_t m_LightmapFlags = 5;
    SharedMaterialData* m_Shared = nullptr;
};
