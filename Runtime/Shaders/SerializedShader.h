/*
 * Describes the stored layout of a shader through one Transfer template per type, which serves
 * reading and writing alike. Data nests from the shader through sub-shaders, passes and programs
 * down to single variants and their parameters. The order of the Transfer calls is the order of
 * the stored fields, so moving, adding or dropping one changes the format. The pass is the level
 * where names are turned into indices before a write and back after a read; the parameter types
 * below it transfer indices alone.
 */
#pragma once

// The parsed form of a shader as stored: properties, sub-shaders, passes
// with their render state and their compiled variants. Stored names are
// indices into the pass's name table; in memory every entry also holds its
// name, and a sub-program its keyword set.

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// A 32-bit value in memory stored as one signed byte.
template <class TF, class T> inline void TransferAsSInt8(TF& transfer, T& value, const char* name)
{
    // The value must fit in -128 to 127. -1 survives the round trip, but 200 is stored as -56 and
    // reads back as -56.
    int8_t stored = static_cast<int8_t>(value);
    transfer.Transfer(stored, name);
    // Writing leaves the value in memory as it was; just a read copies the narrowed byte back.
    if constexpr (TF::IsReading())
        value = static_cast<T>(stored);
}

// Both fields start at -1 for "not set". A stored channel takes two bytes without padding; the
// owner aligns once after the whole array.
struct ShaderBindChannel
{
    int32_t source = -1;
    int32_t target = -1;
    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template <class TF> void Transfer(TF& transfer)
    {
        TransferAsSInt8(transfer, source, "source");
        TransferAsSInt8(transfer, target, "target");
    }
};

struct ParserBindChannels
{
    dynamic_array<ShaderBindChannel> m_Channels{kMemShader};
    // One bit per source number, modulo 32. It is stored and read back as it is, not recomputed
    // from the channels, so code that edits m_Channels directly must keep it up to date.
    uint32_t m_SourceMap = 0;
    static const char* GetTypeString() { return "ParserBindChannels"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Channels, "m_Channels");
        // Three channels take six bytes, for example, so the position must be padded before the
        // 32-bit map that follows.
        transfer.Align();
        transfer.Transfer(m_SourceMap, "m_SourceMap");
    }
    // A binding with the same target takes the new source; the source map
    // keeps every source's bit.
    void Bind(int source, int target);
};

struct SerializedVectorParameter
{
    // Not transferred. After a read it is empty until the owning pass resolves m_NameIndex, so a
    // parameter read on its own has no name.
    std::string m_Name;
    // Valid only with the name table of the pass that holds this parameter; -1 stands for no name.
    // PackNames overwrites it from m_Name, so a change made here alone is lost at the next write.
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    // Held as 32 bits but stored as one signed byte, which limits its range to -128 to 127.
    int32_t m_Type = 0;
    int8_t m_Dim = 0;
    static const char* GetTypeString() { return "VectorParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        TransferAsSInt8(transfer, m_Type, "m_Type");
        transfer.Transfer(m_Dim, "m_Dim");
        // Three 32-bit values and two single bytes make 14 bytes, so padding is needed before the
        // next element of the list.
        transfer.Align();
    }
};

// Has the same stored shape as a vector parameter, with a row count in place of the dimension, and
// follows the same naming rules.
struct SerializedMatrixParameter
{
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_RowCount = 0;
    static const char* GetTypeString() { return "MatrixParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        TransferAsSInt8(transfer, m_Type, "m_Type");
        transfer.Transfer(m_RowCount, "m_RowCount");
        transfer.Align();
    }
};

struct SerializedTextureParameter
{
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    int32_t m_Dim = 0;
    static const char* GetTypeString() { return "TextureParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
        TransferAsSInt8(transfer, m_Dim, "m_Dim");
        // The single byte for m_Dim leaves the position at 13 bytes past the start, hence the
        // padding.
        transfer.Align();
    }
};

// Serves two separate lists of a sub-program, m_BufferParams and m_ConstantBufferBindings. It
// consists of two 32-bit values, so it needs no padding.
struct SerializedBufferBinding
{
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    static const char* GetTypeString() { return "BufferBinding"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct SerializedUAVParameter
{
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;
    static const char* GetTypeString() { return "UAVParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
    }
};

// The parameters inside a buffer have name indices of their own, taken from the same pass table as
// the buffer's name. Matrices are stored before vectors, although PackNames numbers the vector
// names first; that affects only which index a name gets.
struct SerializedConstantBuffer
{
    std::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<SerializedMatrixParameter> m_MatrixParams;
    std::vector<SerializedVectorParameter> m_VectorParams;
    int32_t m_Size = 0;
    static const char* GetTypeString() { return "ConstantBuffer"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_Size, "m_Size");
    }
};

enum : uint32_t
{
    // Default of m_BlobIndex, for a variant that has not been given a blob entry.
    kSerializedNoBlobIndex = 0xFFFFFFFFu,
};

// One compiled variant. Names and keywords exist twice here, as indices for storage and as text or
// a mask for use in memory. The in-memory form is the master on a write: PackNames derives the
// indices from it.
struct SerializedSubProgram
{
    uint32_t m_BlobIndex = kSerializedNoBlobIndex;
    ParserBindChannels m_Channels;
    // Indices into the pass's name table, 16 bits wide where parameter name indices have 32. They
    // are rebuilt from m_KeywordSet on packing, so editing this list alone has no lasting effect.
    dynamic_array<uint16_t> m_KeywordIndices{kMemShader};
    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    std::vector<SerializedVectorParameter> m_VectorParams;
    std::vector<SerializedMatrixParameter> m_MatrixParams;
    std::vector<SerializedTextureParameter> m_TextureParams;
    std::vector<SerializedBufferBinding> m_BufferParams;
    std::vector<SerializedConstantBuffer> m_ConstantBuffers;
    std::vector<SerializedBufferBinding> m_ConstantBufferBindings;
    std::vector<SerializedUAVParameter> m_UAVParams;

    // Not stored: the code of a variant read from its blob entry, and the
    // keywords (from the indices, or from the entry).
    std::vector<uint8_t> m_Code;
    // Must be filled before the pass is written, because the stored keyword indices are derived
    // from it; an empty set is written as no keywords.
    ShaderKeywordMask m_KeywordSet;

    SerializedSubProgram()
    {
        // Reserves capacity only. The lists still start empty, and they can grow past these
        // numbers.
        m_VectorParams.reserve(8);
        m_MatrixParams.reserve(4);
        m_TextureParams.reserve(4);
    }

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // Marks the layout version of this type in the stored data; it has to come before the
        // fields.
        transfer.SetVersion(2);
        transfer.Transfer(m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
        TransferAsSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
        TransferAsSInt8(transfer, m_GpuProgramType, "m_GpuProgramType");
        // The 16-bit keyword indices and the two single bytes above can end off a boundary, and
        // the lists that follow begin with 32-bit data.
        transfer.Align();
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_TextureParams, "m_TextureParams");
        transfer.Transfer(m_BufferParams, "m_BufferParams");
        transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
        transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
        transfer.Transfer(m_UAVParams, "m_UAVParams");
    }
};

// Holds all variants for one shader type; a pass has one such program per slot.
struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;
    static const char* GetTypeString() { return "SerializedProgram"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(m_SubPrograms, "m_SubPrograms"); }
};

struct SerializedTextureProperty
{
    std::string m_DefaultName;
    int32_t m_TexDim = 0;
    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_DefaultName, "m_DefaultName");
        transfer.Transfer(m_TexDim, "m_TexDim");
    }
};

// These numbers are stored in SerializedProperty::m_Type, so existing values must keep their
// meaning and new ones go at the end.
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};

enum : uint32_t
{
    // A bit to be tested with a mask (bit 5, value 32), not a number to compare with, since other
    // bits may be set beside it.
    kSerializedPropertyFlagGamma = 0x20,
};

// The four default numbers and the default texture are both stored whatever m_Type is, so the
// layout does not depend on the kind of property.
struct SerializedProperty
{
    std::string m_Name;
    std::string m_Description;
    std::vector<std::string> m_Attributes;
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;
    static const char* GetTypeString() { return "SerializedProperty"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Description, "m_Description");
        transfer.Transfer(m_Attributes, "m_Attributes");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Flags, "m_Flags");
        // The four floats are transferred as separate fields whose names include the brackets, not
        // as an array. Those names are part of the stored layout.
        transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
        transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
        transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
        transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
        transfer.Transfer(m_DefTexture, "m_DefTexture");
    }
};

struct SerializedProperties
{
    std::vector<SerializedProperty> m_Props;
    static const char* GetTypeString() { return "SerializedProperties"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(m_Props, "m_Props"); }
};

// Stored as m_Type of a pass, so the numbers are fixed by existing data.
enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

// Writing is not free of side effects: it replaces the name table and the indices in all programs
// selected by the mask. ResolveNames and PackNames must cover the same programs, or names would be
// lost on a round trip.
struct SerializedPass
{
    // Belongs to this pass alone; the same name may have another index in the next pass, so
    // indices cannot be copied between passes.
    std::map<std::string, int32_t> m_NameIndices;
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    // Bit n selects m_Programs[n] for name packing and resolving. A mask of 6 (binary 110) covers
    // slots 1 and 2, the vertex and fragment programs. A program must have its bit set before a
    // write, or its names do not enter the table.
    uint32_t m_ProgramMask = 0;
    // Indexed by shader type; slot 0 is never stored.
    SerializedProgram m_Programs[6];
    bool m_HasInstancingVariant = false;
    std::string m_UseName;
    std::string m_Name;
    std::string m_TextureName;
    SerializedTagMap m_Tags;

    static const char* GetTypeString() { return "SerializedPass"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // Has to run before the first transfer, because the name table is written ahead of the
        // programs that refer to it.
        if constexpr (TF::IsWriting())
            PackNames();
        transfer.Transfer(m_NameIndices, "m_NameIndices");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_State, "m_State");
        transfer.Transfer(m_ProgramMask, "m_ProgramMask");
        // All five programs are transferred whatever the mask says, so an unused stage still takes
        // up its place as an empty list.
        transfer.Transfer(m_Programs[1], "progVertex");
        transfer.Transfer(m_Programs[2], "progFragment");
        transfer.Transfer(m_Programs[3], "progGeometry");
        transfer.Transfer(m_Programs[4], "progHull");
        transfer.Transfer(m_Programs[5], "progDomain");
        transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
        // The flag takes a single byte, so padding is needed before the strings.
        transfer.Align();
        transfer.Transfer(m_UseName, "m_UseName");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_TextureName, "m_TextureName");
        transfer.Transfer(m_Tags, "m_Tags");
        // Has to come last: it needs the name table, the mask and the programs to be read already.
        if constexpr (TF::IsReading())
            ResolveNames();
    }

    // Stored indices -> names and keyword sets, after a read.
    void ResolveNames();
    // Names and keyword sets -> a fresh name table and indices, before a write.
    void PackNames();
};

struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    static const char* GetTypeString() { return "SerializedSubShader"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Passes, "m_Passes");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
    }
};

// Both names are stored as plain text, since the index table of a pass covers only parameters and
// keywords.
struct SerializedShaderDependency
{
    std::string from;
    std::string to;
    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(from, "from");
        transfer.Transfer(to, "to");
    }
};

// Root of the stored form. Transferring it handles the name tables of all passes along the way, so
// a caller need not pack or resolve names itself.
struct SerializedShader
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    std::string m_Name;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_PropInfo, "m_PropInfo");
        transfer.Transfer(m_SubShaders, "m_SubShaders");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
        transfer.Transfer(m_FallbackName, "m_FallbackName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
        // Pads after the closing one-byte flag, so that data following the shader starts aligned.
        transfer.Align();
    }
};

// The platform a renderer's programs are compiled for (23 renderer ids).
uint32_t GetShaderCompilerPlatform(int renderer);
