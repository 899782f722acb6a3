#pragma once

// ProceduralMaterial: a material whose textures the procedural-texture kit
// computes from a package (SubstanceArchive) and published inputs. Loading
// behaviours decide when it generates; the worker thread of SubstanceSystem
// links and generates copies of its ProceduralMaterialData (snapshots), and
// ApplyGeneratedData takes their results back. Type id 185. Main thread only,
// except Generate and ApplyTextureInput, which the worker runs on snapshots.

#include <set>

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Procedural/SubstanceTypes.h"

class SubstanceArchive;
class ProceduralTexture;

class ProceduralMaterial : public Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ProceduralMaterial() override;

    template <class TF> void Transfer(TF& transfer);
    static void RegisterClass();

    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;

    static ProceduralMaterial* Clone(ProceduralMaterial& source);
    void RebuildTextures();
    void CloneTextures(bool rename);
    void SetInputValue(const char* name, const float value[4]);
    // Texture inputs: the texture's instance id (type 8 inputs).
    void SetInputTexture(const char* name, int32_t textureInstanceID);
    void UpdateAnimation(float time);
    static void ReloadAll(bool unload, bool reload);
    // False (after raising) when frozen.
    bool CheckNotFrozen(const char* operation);
    void RefreshTextures();
    void ResolveOutputUIDs();
    void ReleaseLinkedData();
    SubstanceInput* FindInput(const char* name);
    void ApplyGeneratedData(ProceduralMaterialData& snapshot);

    // Worker side, on a snapshot: returns whether anything was produced.
    static bool Generate(ProceduralMaterialData& snapshot, std::map<int32_t, proctex::OutputRecord>& buffers);
    static void ApplyTextureInput(ProceduralMaterialData& snapshot, uint32_t inputIndex, int width, int height,
                                  int pixelFormat);

    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Data.m_Flags; }
    void SetFlags(uint32_t flags) { m_Data.m_Flags = flags; }
    int GetLoadingBehavior() const { return m_Data.m_LoadingBehavior; }
    void SetLoadingBehavior(int behavior) { m_Data.m_LoadingBehavior = behavior; }
    bool IsBroken() const { return m_Data.IsBroken(); }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    PPtr<SubstanceArchive>& GetPackage() { return m_SubstancePackage; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t ms) { m_AnimationUpdateRate = ms; }
    std::vector<SubstanceInput>& GetInputs() { return m_Data.m_Inputs; }

private:
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0.0f;
};

// Builds the snapshot's record from the material (CopyFromMaterial).
void CopyProceduralMaterialData(ProceduralMaterialData& snapshot, ProceduralMaterial& material);
// Registers the three procedural classes (the shader module's start-up).
void RegisterProceduralClasses();
