#include "Runtime/Shaders/Shader.h"

#include "Runtime/Archives/Compression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/SerializedShader.h"

IMPLEMENT_OBJECT_SERIALIZE(Shader)

Shader::Shader(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ParsedForm(new SerializedShader)
{
}

Shader::~Shader() = default;

void Shader::RegisterClass()
{
    RegisterObjectClass<Shader, NamedObject>("Shader", "", 48, false);
}

unsigned FindShaderPlatformIndex(const std::vector<uint32_t>& platforms)
{
    const GfxDevice* device = GetRealGfxDeviceUnchecked();
    const int renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNone;
    if (renderer == kGfxRendererNone)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatform(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return unsigned(i);
    LogErrorF("Desired shader compiler platform %u is not available in shader blob", platform);
    return 0;
}

void DecompressShaderBlob(const IDecompressor& decompressor, const uint8_t* compressedBlob, size_t blobSize,
                          std::vector<uint8_t>& destination, uint32_t decompressedLength, uint32_t compressedLength,
                          uint32_t offset)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= blobSize)
        return;
    if (uint64_t(offset) + compressedLength > blobSize)
        return;
    destination.resize(decompressedLength);
    size_t sourceSize = compressedLength;
    size_t destinationSize = decompressedLength;
    const bool decoded =
        decompressor.Decompress(compressedBlob + offset, &sourceSize, destination.data(), &destinationSize);
    // A failed or short decode would leave garbage where the program table
    // is expected: keep nothing.
    if (!decoded || destinationSize != decompressedLength)
        destination.clear();
}

template <class TF> void Shader::TransferProgramBlocks(TF& transfer)
{
    std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    dynamic_array<uint8_t> compressedBlob(kMemTempAlloc);
    transfer.Transfer(platforms, "platforms");
    transfer.Transfer(offsets, "offsets");
    transfer.Transfer(compressedLengths, "compressedLengths");
    transfer.Transfer(decompressedLengths, "decompressedLengths");
    transfer.TransferTypeless(compressedBlob, "compressedBlob");
    transfer.Align();
    if constexpr (TF::IsReading())
    {
        if (platforms.empty())
            return;
        IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
        if (decompressor == nullptr)
            return;
        const unsigned index = FindShaderPlatformIndex(platforms);
        if (index < decompressedLengths.size() && index < offsets.size() && index < compressedLengths.size())
        {
            DecompressShaderBlob(*decompressor, compressedBlob.data(), compressedBlob.size(), m_DecompressedBlob,
                                 decompressedLengths[index], compressedLengths[index], offsets[index]);
        }
        DeleteCodec(decompressor, kMemTempAlloc);
    }
}

template <class TF> void Shader::Transfer(TF& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Align();
    if constexpr (!TF::IsRemapPPtrTransfer())
    {
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        TransferProgramBlocks(transfer);
    }
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    if constexpr (!TF::IsRemapPPtrTransfer())
    {
        // Written shaders resolve their references from the list alone.
        bool baked = TF::IsWriting() ? true : m_ShaderIsBaked;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        if constexpr (TF::IsReading())
            m_ShaderIsBaked = baked;
        transfer.Align();
    }
}
