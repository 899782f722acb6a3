#pragma once

// Shader: the asset behind every shader. It is stored parsed, with one
// LZ4 block of compiled programs per shader compiler platform; reading keeps
// the parsed form and the block of the running platform, decompressed.
// After loading the parsed form becomes the runtime shader, which the shader
// owns; a shader that cannot run shares the error shader's runtime instead.
// Persistent type id 48.

#include <cstdint>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

struct SerializedShader;
class IDecompressor;

class ShaderPropertySheet;

namespace ShaderLab
{
class RuntimeShader;
class Pass;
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

    // Null once the parse released it.
    SerializedShader& GetParsedForm();
    const std::vector<uint8_t>& GetDecompressedBlob() const { return m_DecompressedBlob; }
    std::vector<uint8_t>& GetDecompressedBlob() { return m_DecompressedBlob; }
    const std::vector<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    ShaderLab::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    bool IsParsePending() const { return m_ParsePending; }
    // The shader owns what it is given (unless it is the shared error
    // runtime); the previous runtime is the caller's to release.
    void SetRuntimeShader(ShaderLab::RuntimeShader* shader) { m_RuntimeShader = shader; }

    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;
    // After the object's data was read.
    void PrepareForParse();
    void Parse();
    void PostLoad();

    // True unless the shader runs on the shared error runtime.
    bool IsSupported() const;
    int GetActiveSubShaderIndex() const;
    ShaderLab::Pass* GetShadowCasterPass(int subShaderIndex, int& passIndex) const;
    Shader* GetDependency(const char* role);
    // A new sheet holding the declared defaults.
    ShaderPropertySheet* CreatePropertySheet(MemLabelIdentifier label) const;
    // Fallbacks, dependencies and use-passes: through the reference list when
    // baked, else through the shader name map (found shaders are remembered).
    Shader* FindReferencedShader(const char* name);

    static void InitializeGlobalMaximumLOD();
    static int GetGlobalMaximumLOD();
    static void ReleaseErrorRuntime();
    static ShaderLab::RuntimeShader* GetSharedErrorRuntime();
    // Shaders left without a runtime at the last graphics shut-down take
    // the new one.
    static void SetSharedErrorRuntime(ShaderLab::RuntimeShader* runtime);
    // Draw-time failures, from any thread; handled after rendering.
    static void QueueReset(Shader* shader);
    static void QueueSupportCheck(Shader* shader);
    // Run after each camera and once per frame (the end-of-frame slot).
    static void ProcessPendingChecks();
    // Entries of both queues, waiting for the next processing.
    static size_t GetPendingCheckCount();

private:
    void FindFirstShadowCaster();
    void DestroyOwnRuntime();

    // Owned; a plain pointer keeps <memory> out of this widely included header.
    SerializedShader* m_ParsedForm;
    std::vector<uint8_t> m_DecompressedBlob;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_ParsePending = false;
    ShaderLab::RuntimeShader* m_RuntimeShader = nullptr;
    ShaderLab::Pass* m_ShadowCasterPass = nullptr;
    int m_ShadowCasterPassIndex = 0;

    template <class TF> void TransferProgramBlocks(TF& transfer);
};

// The built-in error and clear shaders, looked up once (a miss is retried).
Shader* GetErrorShader();
Shader* GetClearShader();
// Whether the built-in resources can be read at all (start-up knows); when
// not, the getters answer none without asking for them. True by default.
void SetBuiltinShadersAvailable(bool available);
// Installs an error shader found another way (tools, tests); its runtime
// becomes the shared error runtime.
void SetErrorShader(Shader* shader);

// How the name map is reached from here: installed by the map's module.
struct ShaderNameLookup
{
    Shader* (*findShader)(const char* name) = nullptr;
    const char* (*lookupAlias)(const char* name) = nullptr;
};
void SetShaderNameLookup(const ShaderNameLookup& lookup);

// Called for every material when a shader goes away or is reset (null: only
// make built data private and give shaderless data the error shader).
typedef void (*ReplaceShaderInMaterials)(Shader* shader);
void SetReplaceShaderInMaterials(ReplaceShaderInMaterials replace);

// The scripting layer's record of the last pass set from script.
struct ScriptingLastSetPass
{
    int32_t shaderInstanceID = 0;
    const void* result = nullptr;
};
ScriptingLastSetPass& GetScriptingLastSetPass();

// Empties the reset and re-check lists (engine clean-up).
void ClearShaderPendingLists();

// Index into `platforms` of the block for the running renderer; logs when the
// platform is missing and answers 0.
unsigned FindShaderPlatformIndex(const std::vector<uint32_t>& platforms);

// Decompresses one block into `destination`. A block outside the data, with
// a zero length, or that fails to decode fully leaves `destination` empty
// (unchanged for the cases that decode nothing).
void DecompressShaderBlob(const IDecompressor& decompressor, const uint8_t* compressedBlob, size_t blobSize,
                          std::vector<uint8_t>& destination, uint32_t decompressedLength, uint32_t compressedLength,
                          uint32_t offset);
