/*
 * Decodes compiled sub-programs from a shader's decompressed blob and turns them into runtime
 * sub-programs for the current device. The blob starts with a little-endian count, followed by one
 * offset and length pair per entry. CreateSubProgram uses a record's blob index to find the entry,
 * peeks at its program type to drop unusable ones early, parses the rest into a temporary
 * SerializedSubProgram and calls itself on that. The nested call makes the SubProgram and fills
 * its channels and parameters. An entry that runs short gives no sub-program at all, not a partly
 * filled one.
 */
#include "Runtime/Shaders/ShaderBlobEntry.h"

#include <cstring>
#include <memory>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/StaticObject.h"

namespace
{
// Assembles the value byte by byte, so the pointer needs no alignment and the result does not
// depend on the byte order of the machine. The bytes 01 02 00 00 give 0x201, which is 513. The
// caller must have checked that 4 bytes are there.
uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Every read checks what is left; the first shortfall fails the whole entry.
class EntryReader
{
public:
    // Borrows the range [begin, end) without copying it, so the bytes must outlive the reader.
    // Data pointers handed out by Bytes point straight into that range.
    EntryReader(const uint8_t* begin, const uint8_t* end) : m_Pos(begin), m_End(end) {}
    bool Word(uint32_t& value)
    {
        // Compares the distance that is left instead of advancing the pointer first, so no pointer
        // beyond the end is ever formed.
        if (m_End - m_Pos < 4)
            return false;
        value = ReadLE32(m_Pos);
        m_Pos += 4;
        return true;
    }
    bool Int(int32_t& value)
    {
        uint32_t v;
        if (!Word(v))
            return false;
        // Keeps the bit pattern, so a stored 0xFFFFFFFF comes back as -1.
        value = int32_t(v);
        return true;
    }
    // Bytes plus their padding to a multiple of 4.
    bool Bytes(uint32_t length, const uint8_t*& data)
    {
        // Rounds up in 64 bits: a length of 5 takes 8 bytes and a length of 8 stays 8. In 32 bits
        // a length of 0xFFFFFFFF would wrap to 0 and pass the check below.
        const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
        if (uint64_t(m_End - m_Pos) < padded)
            return false;
        data = m_Pos;
        m_Pos += padded;
        return true;
    }
    // A length word followed by that many bytes and their padding. The text has no terminator in
    // the data, so the length decides where it ends. If the bytes are missing, the length word has
    // already been consumed, which does no harm because callers give up on the whole entry.
    bool String(std::string& text)
    {
        uint32_t length;
        const uint8_t* data;
        if (!Word(length) || !Bytes(length, data))
            return false;
        text.assign(reinterpret_cast<const char*>(data), length);
        return true;
    }

private:
    // Moves forward only after a read has been found to fit, so it never passes m_End.
    const uint8_t* m_Pos;
    const uint8_t* m_End;
};

// Reads the entry strictly front to back: header, keywords, code, channels, parameter groups,
// resources. Nothing in the layout gives the position of a later part, so each field must be
// consumed even when its value is dropped. Expects a freshly made sub-program, because lists are
// appended to and not cleared. On false the sub-program is left partly filled, and Parse throws it
// away.
bool ParseInto(EntryReader& in, SerializedSubProgram& sub)
{
    uint32_t magic, type, ignored;
    if (!in.Word(magic) || magic != kShaderBlobEntryMagic || !in.Word(type))
        return false;
    sub.m_GpuProgramType = int32_t(type);
    // Four words that are not kept; they are read only to reach the keyword count.
    for (int i = 0; i < 4; ++i)
        if (!in.Word(ignored))
            return false;

    uint32_t keywordCount;
    if (!in.Word(keywordCount))
        return false;
    sub.m_KeywordSet.Reset();
    std::string text;
    // The count is not checked up front. A count larger than the data holds ends the loop at the
    // first failed read, and the same goes for the other counted lists below.
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        if (!in.String(text))
            return false;
        // Entries store keywords by name. The registry turns the name into the keyword used in
        // this run, creating it when it is not known yet.
        sub.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate(text.c_str()));
    }

    uint32_t codeLength;
    const uint8_t* code;
    if (!in.Word(codeLength) || !in.Bytes(codeLength, code))
        return false;
    // Copies the code out of the blob, so the parsed sub-program does not depend on the blob's
    // lifetime. The padding is left out: 5 bytes of code are stored as 8 but copied as 5.
    sub.m_Code.assign(code, code + codeLength);

    uint32_t sourceMap, bindingCount;
    if (!in.Word(sourceMap) || !in.Word(bindingCount))
        return false;
    sub.m_Channels.m_SourceMap |= sourceMap;
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        int32_t source, target;
        if (!in.Int(source) || !in.Int(target))
            return false;
        sub.m_Channels.Bind(source, target);
    }

    uint32_t groupCount;
    if (!in.Word(groupCount))
        return false;
    // Each group is a name, a size and a counted list of parameters. Group 1 becomes the first
    // constant buffer, group 2 the second, and so on.
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        int32_t size;
        uint32_t paramCount;
        if (!in.String(text) || !in.Int(size) || !in.Word(paramCount))
            return false;
        // Group 0 holds the loose parameters; its name and size mean nothing.
        if (g != 0)
        {
            SerializedConstantBuffer cb;
            cb.m_Name = text;
            cb.m_Size = size;
            // Pushed before its parameters are read, because the parameter loop files them under
            // the last buffer in the list.
            sub.m_ConstantBuffers.push_back(std::move(cb));
        }
        for (uint32_t p = 0; p < paramCount; ++p)
        {
            int32_t words[6];
            if (!in.String(text))
                return false;
            for (int32_t& w : words)
                if (!in.Int(w))
                    return false;
            // For example, the words 0, 1, 3, 0, 1, 16 describe a vector with 3 columns, array
            // size 1 and index 16. A nonzero fourth word would have made it a matrix.
            const int32_t paramType = words[0], rows = words[1], columns = words[2], isMatrix = words[3],
                          arraySize = words[4], index = words[5];
            // The list of buffers is still empty only while group 0 is read, so loose parameters
            // go to the sub-program itself and later ones to the newest buffer. The references are
            // taken anew for each parameter, since adding a buffer may move the existing ones.
            auto& vectors =
                sub.m_ConstantBuffers.empty() ? sub.m_VectorParams : sub.m_ConstantBuffers.back().m_VectorParams;
            auto& matrices =
                sub.m_ConstantBuffers.empty() ? sub.m_MatrixParams : sub.m_ConstantBuffers.back().m_MatrixParams;
            if (isMatrix != 0)
            {
                SerializedMatrixParameter m;
                m.m_Name = text;
                m.m_Index = index;
                m.m_ArraySize = arraySize;
                m.m_Type = paramType;
                // A matrix keeps only its row count. The column word is dropped here, and
                // AddVectorAndMatrixParamsImpl passes a fixed 4 in its place.
                m.m_RowCount = int8_t(rows);
                matrices.push_back(std::move(m));
            }
            else
            {
                SerializedVectorParameter v;
                v.m_Name = text;
                v.m_Index = index;
                v.m_ArraySize = arraySize;
                v.m_Type = paramType;
                v.m_Dim = int8_t(columns);
                vectors.push_back(std::move(v));
            }
        }
    }

    uint32_t resourceCount;
    if (!in.Word(resourceCount))
        return false;
    // Every resource has the same shape, a name and three words, whatever its kind. That lets an
    // unknown kind be skipped below with the reader still at the start of the next resource.
    for (uint32_t r = 0; r < resourceCount; ++r)
    {
        uint32_t kind, index, extra;
        if (!in.String(text) || !in.Word(kind) || !in.Word(index) || !in.Word(extra))
            return false;
        switch (kind)
        {
        case 0:
        {
            SerializedTextureParameter t;
            t.m_Name = text;
            t.m_Index = int32_t(index);
            // The low byte of the extra word is the dimension and the upper 24 bits are the
            // sampler index. 0x00000302 gives sampler 3 and dimension 2. When the upper 24 bits
            // are all ones there is no separate sampler index, and -1 is stored.
            t.m_SamplerIndex = extra >= 0xFFFFFF00u ? -1 : int32_t(extra >> 8);
            t.m_Dim = int32_t(extra & 0xFF);
            sub.m_TextureParams.push_back(std::move(t));
            break;
        }
        case 1:
        {
            SerializedBufferBinding b;
            b.m_Name = text;
            b.m_Index = int32_t(index);
            sub.m_ConstantBufferBindings.push_back(std::move(b));
            break;
        }
        case 2:
        {
            SerializedBufferBinding b;
            b.m_Name = text;
            b.m_Index = int32_t(index);
            sub.m_BufferParams.push_back(std::move(b));
            break;
        }
        case 3:
        {
            SerializedUAVParameter u;
            u.m_Name = text;
            u.m_Index = int32_t(index);
            // Only this kind and textures use the extra word; for the two buffer kinds it is read
            // and ignored.
            u.m_OriginalIndex = int32_t(extra);
            sub.m_UAVParams.push_back(std::move(u));
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// Answers kGfxRendererNone when there is no device, so callers can compare the result without a
// null check.
int CurrentRenderer()
{
    const GfxDevice* device = GetRealGfxDeviceUnchecked();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNone;
}

const char* ShaderName(const Shader& shader)
{
    return shader.GetName();
}

// The constantBuffer argument is the index returned by AddConstantBuffer, or -1 for loose
// parameters that belong to no buffer. The property list is handed along with each parameter, so
// one list serves all the programs of a pass.
void AddVectorAndMatrixParamsImpl(GpuProgramParamSet& params, const std::vector<SerializedVectorParameter>& vectors,
                                  const std::vector<SerializedMatrixParameter>& matrices, int constantBuffer,
                                  ShaderLab::PropertyIdList& propertiesUsed)
{
    for (const auto& v : vectors)
        params.AddVectorParam(v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_Type, v.m_Dim, constantBuffer,
                              &propertiesUsed);
    for (const auto& m : matrices)
        params.AddMatrixParam(m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_Type, m.m_RowCount, 4, constantBuffer,
                              &propertiesUsed);
}

struct StereoBuffer
{
    const char* name;
    int size;
    const char* message;
};
// The message is used as a format string and takes the expected size, the found size and the
// shader name, in that order. A new row must keep those three placeholders.
const StereoBuffer kStereoBuffers[] = {
    {"ZazavStereoGlobals", 1088,
     "Expected size of ZazavStereoGlobals constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not "
     "work."},
    {"ZazavStereoEyeIndex", 16,
     "Expected size of ZazavStereoEyeIndex constant buffer is %i, but found %i in shader '%s'. Stereo rendering may "
     "not work."},
    {"ZazavDrawCallInfo", 16,
     "Expected size of ZazavDrawCallInfo constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not "
     "work."},
};

// Sorts a buffer by its name and, for the names in the table, by its size. A table name with the
// expected size is decided inside the loop. One with another size is logged and then goes through
// the name tests below like any other buffer.
int ConstantBufferKind(const SerializedConstantBuffer& cb, int renderer, const Shader& shader)
{
    for (const StereoBuffer& stereo : kStereoBuffers)
    {
        if (cb.m_Name != stereo.name)
            continue;
        if (cb.m_Size == stereo.size)
            return renderer == 2 || renderer == 13 ? kConstantBufferSuppliedElsewhere : kConstantBufferOrdinary;
        LogFormatted(kLogWarning, shader.GetInstanceID(), stereo.message, stereo.size, cb.m_Size, ShaderName(shader));
        break;
    }
    // The second test is a prefix match on the 15 characters of the literal, so names that
    // continue after it count too. The number must change together with the literal.
    if (cb.m_Name == "ZazavDrawCallInfo" || cb.m_Name.compare(0, 15, "ZazavInstancing") == 0)
        return kConstantBufferPerInstance;
    return kConstantBufferOrdinary;
}

// The format must take a string and two integers, in that order. The text is built first in a
// fixed buffer, so a very long shader name cuts the message short at 511 characters.
void LogOnceFormatted(int instanceID, const char* format, const char* name, int count, int maximum)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, name, count, maximum);
    LogMessageOnce(text, kLogWarning, instanceID);
}
} // namespace

namespace ShaderBlobEntry
{
// Looks only at the first two words, so a variant can be rejected without decoding its strings and
// code. 0 also stands for an entry that cannot be read; CreateSubProgram does not reject on 0 and
// leaves the decision to Parse.
int PeekProgramType(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end - begin < 8 || ReadLE32(begin) != kShaderBlobEntryMagic)
        return 0;
    return int(ReadLE32(begin + 4));
}

SerializedSubProgram* Parse(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    // Held by a smart pointer so that the partly filled object is freed when parsing fails. On
    // success ownership passes to the caller.
    std::unique_ptr<SerializedSubProgram> sub(new SerializedSubProgram);
    EntryReader in(begin, end);
    if (!ParseInto(in, *sub))
        return nullptr;
    return sub.release();
}
} // namespace ShaderBlobEntry

uint32_t GetShaderBlobEntryCount(const std::vector<uint8_t>& blob)
{
    if (blob.size() < 4)
        return 0;
    const uint32_t count = ReadLE32(blob.data());
    // The table needs 8 bytes per entry after the 4-byte count. A blob of 20 bytes can hold 2
    // entries; a count of 3 would need 24 of the 16 bytes left, so the answer is 0. The product is
    // taken in 64 bits so that a huge count cannot wrap.
    if (uint64_t(count) * 8 > blob.size() - 4)
        return 0;
    return count;
}

bool GetShaderBlobEntry(const std::vector<uint8_t>& blob, uint32_t index, const uint8_t*& begin, const uint8_t*& end)
{
    if (index >= GetShaderBlobEntryCount(blob))
        return false;
    // Skips the count and the earlier pairs: the pair of entry 1 starts at byte 12. Offsets are
    // measured from the start of the blob, not from the end of the table.
    const uint8_t* pair = blob.data() + 4 + size_t(index) * 8;
    const uint32_t offset = ReadLE32(pair), length = ReadLE32(pair + 4);
    // The length is compared with what remains after the offset, because adding the two 32-bit
    // values could wrap. An empty entry passes here and is turned down later by Parse for lack of
    // a magic word.
    if (offset > blob.size() || length > blob.size() - offset)
        return false;
    // The results point into the blob and hold only as long as the blob is neither resized nor
    // freed.
    begin = blob.data() + offset;
    end = begin + length;
    return true;
}

namespace ShaderLab
{
void AddVectorAndMatrixParams(GpuProgramParamSet& params, const std::vector<SerializedVectorParameter>& vectors,
                              const std::vector<SerializedMatrixParameter>& matrices, int constantBuffer,
                              PropertyIdList& propertiesUsed)
{
    AddVectorAndMatrixParamsImpl(params, vectors, matrices, constantBuffer, propertiesUsed);
}

bool IsProgramTypeUsable(int programType, const Shader*)
{
    return IsGpuProgramTypeSupported(programType) == 0;
}

SubProgram* CreateSubProgram(const SerializedSubProgram& s, PropertyIdList& propertiesUsed, const Shader& shader)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Tiers up to 2 must equal the device's tier, while larger values fit every device. On a tier
    // 2 device a record for tier 1 is dropped and one marked 3 goes on.
    if (s.m_ShaderHardwareTier <= 2 && s.m_ShaderHardwareTier != caps.graphicsTier)
        return nullptr;
    const int renderer = CurrentRenderer();
    if (s.m_BlobIndex != kSerializedNoBlobIndex)
    {
        // Type 0 in the record is let through here, since the type stored in the blob entry is
        // checked further down.
        if (s.m_GpuProgramType != 0 && !IsProgramTypeUsable(s.m_GpuProgramType, &shader))
            return nullptr;
        const std::vector<uint8_t>& blob = shader.GetDecompressedBlob();
        if (!blob.empty() && s.m_BlobIndex < GetShaderBlobEntryCount(blob))
        {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            std::unique_ptr<SerializedSubProgram> parsed;
            if (GetShaderBlobEntry(blob, s.m_BlobIndex, begin, end))
            {
                const int peeked = ShaderBlobEntry::PeekProgramType(begin, end);
                if (peeked != 0 && !IsProgramTypeUsable(peeked, &shader))
                    return nullptr;
                parsed.reset(ShaderBlobEntry::Parse(begin, end));
            }
            // Parse fills in neither the blob index nor the tier, so the nested call works with
            // the defaults of SerializedSubProgram for both. The parsed object is freed on return.
            if (parsed)
                return CreateSubProgram(*parsed, propertiesUsed, shader);
            LogWarningObjectF(shader.GetInstanceID(), "Failed to load GpuProgram from binary shader data in '%s'.",
                              ShaderName(shader));
        }
        else if (renderer != kGfxRendererNone)
            LogWarningObjectF(shader.GetInstanceID(), "Failed to find expected binary shader data in '%s'.",
                              ShaderName(shader));
    }
    if (!IsProgramTypeUsable(s.m_GpuProgramType, &shader))
        return nullptr;

    SubProgram* sub = new SubProgram(ShaderName(shader), s.m_GpuProgramType, s.m_Code.data(), s.m_Code.size(),
                                     &propertiesUsed, s.m_KeywordSet);
    // This renderer gets the sub-program with its code and keywords only; no channels or
    // parameters are added and Finalize is not called.
    if (renderer == 15)
        return sub;

    ChannelAssigns& channels = sub->GetChannels();
    // Targets 12 to 27 map to slots 0 to 15, so source 0 with target 14 sets targets[0] to 2.
    // Bindings outside either range are skipped, which also keeps the array index within 0 to 7.
    for (const ShaderBindChannel& binding : s.m_Channels.m_Channels)
        if (binding.source >= 0 && binding.source <= 7 && binding.target >= 12 && binding.target <= 27)
            channels.targets[binding.source] = binding.target - 12;
    // An empty source map is replaced by 1, so at least the channel of bit 0 is marked as used.
    channels.sourceMap = s.m_Channels.m_SourceMap != 0 ? s.m_Channels.m_SourceMap : 1u;

    GpuProgramParamSet& params = sub->GetParams();
    AddVectorAndMatrixParams(params, s.m_VectorParams, s.m_MatrixParams, -1, propertiesUsed);

    GfxDevice* device = GetGfxDeviceUnchecked();
    for (size_t i = 0; i < s.m_ConstantBuffers.size(); ++i)
    {
        const SerializedConstantBuffer& cb = s.m_ConstantBuffers[i];
        // Buffers and their bind points are stored in separate lists and matched by name. If a
        // name occurs twice the last binding wins, and -1 means none was found.
        int bindIndex = -1;
        for (const SerializedBufferBinding& binding : s.m_ConstantBufferBindings)
            if (binding.m_Name == cb.m_Name)
                bindIndex = binding.m_Index;
        const int index = params.AddConstantBuffer(cb.m_Name.c_str(), cb.m_Size, bindIndex);
        params.SetConstantBufferKind(index, ConstantBufferKind(cb, renderer, shader));
        if (device != nullptr)
            device->UpdateConstantBuffer(params.GetConstantBuffers()[size_t(index)].nameId,
                                         params.GetConstantBuffers()[size_t(index)].size, nullptr);
        // Uses the index just returned by AddConstantBuffer, so the buffer has to be added before
        // its parameters.
        AddVectorAndMatrixParams(params, cb.m_VectorParams, cb.m_MatrixParams, index, propertiesUsed);
    }

    for (const SerializedTextureParameter& t : s.m_TextureParams)
        params.AddTextureParam(t.m_Name.c_str(), t.m_Index, t.m_SamplerIndex, t.m_Dim, &propertiesUsed);
    // Checked after adding, so the count is the one the parameter set really holds. Too many
    // textures drop the whole variant: the half-built sub-program is destroyed and the caller sees
    // null, as for an unsupported type.
    if (int(params.GetTextureParams().size()) > caps.maxTexParams)
    {
        LogOnceFormatted(
            shader.GetInstanceID(),
            "Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.",
            ShaderName(shader), int(params.GetTextureParams().size()), caps.maxTexParams);
        DestroySubProgram(sub);
        return nullptr;
    }
    for (const SerializedUAVParameter& u : s.m_UAVParams)
        params.AddUAVParam(u.m_Name.c_str(), u.m_Index, u.m_OriginalIndex, &propertiesUsed);
    if (int(params.GetUAVParams().size()) > caps.maxRandomWriteTargets)
    {
        LogOnceFormatted(
            shader.GetInstanceID(),
            "Shader '%s' uses %d random write textures, more than the %d supported by the current graphics device.",
            ShaderName(shader), int(params.GetUAVParams().size()), caps.maxRandomWriteTargets);
        DestroySubProgram(sub);
        return nullptr;
    }
    for (const SerializedBufferBinding& b : s.m_BufferParams)
        params.AddBufferParam(b.m_Name.c_str(), b.m_Index, 0, 0, &propertiesUsed);
    // Runs once all parameters are in; the early returns above skip it because they destroy the
    // sub-program.
    params.Finalize();
    return sub;
}
} // namespace ShaderLab
