#pragma once

// ProceduralTexture: one output of a ProceduralMaterial. It shows a 1x1
// placeholder, the pixels stored in the asset, or pixels the kit generated
// (delivered by SubstanceSystem::Update), and keeps the output's descriptor
// for the material's snapshots. Type id 186. Main thread only.

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Procedural/SubstanceTypes.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;

class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ProceduralTexture() override;

    template <class TF> void Transfer(TF& transfer);
    static void RegisterClass();

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int CountMipmaps() const override { return m_TextureParameters.mipLevels; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    int GetDimension() const override { return 2; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;

    // The load-time format step: format code from "Format", usage.
    void ApplyFormatStep();
    void UploadGenerated(const proctex::OutputRecord& record);
    static ProceduralTexture* CreateCopy(ProceduralTexture& source, ProceduralMaterial* owner);
    void UnloadFromGfx();
    void UploadToGfx();
    void UploadPlaceholder();
    void UploadBakedData();
    void ReleaseGpuTexture();

    ProceduralTextureDesc& GetDesc() { return m_Desc; }
    const ProceduralTextureDesc& GetDesc() const { return m_Desc; }
    bool HasData() const { return m_HasData; }
    ProceduralMaterial* GetOwner() const { return m_Owner; }
    void SetOwner(ProceduralMaterial* owner);
    int32_t GetSubstanceMaterialID() const { return m_SubstanceMaterial.GetInstanceID(); }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
    int GetFormat() const { return m_Desc.format; }
    void SetFormat(int format) { m_Desc.format = format; }
    TextureID GetReferencedTextureID() const { return m_ReferencedTextureID; }

    // Requested texture format of a "Format" (0 gives 33, 2 gives 32, else 4).
    static int FormatCodeFor(int format);
    // Texture format of a kit pixel format; others log and give 4.
    static int TextureFormatFromKit(int kitFormat);

private:
    void RebindToMaterial();
    void ApplySamplerSettings(bool mipmaps);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner = nullptr;
    TextureParameters m_TextureParameters;
    TextureParameters m_BakedParameters;
    std::vector<uint8_t> m_BakedData;
    TextureID m_ReferencedTextureID = 0;
    ProceduralTextureDesc m_Desc;
    bool m_HasData = false;
};
