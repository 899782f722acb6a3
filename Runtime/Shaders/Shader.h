#pragma once

// Shader: the asset behind every shader. It is stored parsed, with one
// LZ4 block of compiled programs per shader compiler platform; reading keeps
// the parsed form and the block of the running platform, decompressed.
// Persistent type id 48.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

struct SerializedShader;
class IDecompressor;

namespace ShaderLab
{
class RuntimeShader;
}

class Shader : public NamedObject
{
    DECLARE_OBJECT_CLASS(Shader)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Shader(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Shader() override;

    template <class TF> void Transfer(TF& transfer);

    static void RegisterClass();

    SerializedShader& GetParsedForm() { return *m_ParsedForm; }
    const std::vector<uint8_t>& GetDecompressedBlob() const { return m_DecompressedBlob; }
    std::vector<uint8_t>& GetDecompressedBlob() { return m_DecompressedBlob; }
    const std::vector<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    ShaderLab::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    // The shader does not own what it is given here until the asset code
    // takes over building and release.
    void SetRuntimeShader(ShaderLab::RuntimeShader* shader) { m_RuntimeShader = shader; }

private:
    std::unique_ptr<SerializedShader> m_ParsedForm;
    std::vector<uint8_t> m_DecompressedBlob;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    ShaderLab::RuntimeShader* m_RuntimeShader = nullptr;

    template <class TF> void TransferProgramBlocks(TF& transfer);
};

// Index into `platforms` of the block for the running renderer; logs when the
// platform is missing and answers 0.
unsigned FindShaderPlatformIndex(const std::vector<uint32_t>& platforms);

// Decompresses one block into `destination`. A block outside the data, with
// a zero length, or that fails to decode fully leaves `destination` empty
// (unchanged for the cases that decode nothing).
void DecompressShaderBlob(const IDecompressor& decompressor, const uint8_t* compressedBlob, size_t blobSize,
                          std::vector<uint8_t>& destination, uint32_t decompressedLength, uint32_t compressedLength,
                          uint32_t offset);
