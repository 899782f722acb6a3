#pragma once

// Builders of serialized-shader data for the sample data and the suites:
// one compiled-program entry, the decompressed program data with its table, the per-platform LZ4 blocks
// and a whole stored shader (name, parsed form, blocks, dependencies).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Shaders/SerializedShader.h"

struct BlobEntryDesc
{
    struct Param
    {
        std::string name;
        int32_t type = 0, rows = 1, columns = 4, isMatrix = 0, arraySize = 0, index = 0;
    };
    struct Group
    {
        std::string name;
        int32_t size = 0;
        std::vector<Param> params;
    };
    struct Resource
    {
        std::string name;
        uint32_t kind = 0, index = 0, extra = 0;
    };
    uint32_t magic = 0x0C044BEAu;
    uint32_t programType = 0;
    std::vector<std::string> keywords;
    std::vector<uint8_t> code;
    uint32_t sourceMap = 0;
    std::vector<std::pair<int32_t, int32_t>> bindings;
    // Group 0 holds the loose parameters.
    std::vector<Group> groups;
    std::vector<Resource> resources;
};

std::vector<uint8_t> BuildBlobEntry(const BlobEntryDesc& desc);
// The entry count, (offset, length) pairs, then the entries.
std::vector<uint8_t> BuildProgramData(const std::vector<std::vector<uint8_t>>& entries);

// What a shader stores of its program blocks.
struct StoredProgramBlocks
{
    std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressedBlob;
};
// One LZ4 block (liblz4's own compressor) per (platform, program data).
StoredProgramBlocks CompressProgramBlocks(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks);

// The stream of a stored shader object as files hold it.
dynamic_array<uint8_t> WriteStoredShader(const std::string& name, SerializedShader& parsed,
                                         const StoredProgramBlocks& blocks, bool baked = false);

// Named shaders of combined GLSL ES texts (one entry per variant, the
// fragment slot naming the vertex slot's entry): type-4 "#version 300 es"
// entries in an OpenGL ES 3 block and, when every variant has one, type-5
// GLSL ES 1.00 entries at the same indices in an OpenGL ES 2 block. The
// error shader draws magenta; the clear shader writes _Color.
// A Metal variant: a vertex entry (type 23) and a fragment entry (type 24),
// each a source with its entry point and its constant buffers; the variant's
// keywords are written into both.
struct MetalProgramDesc
{
    BlobEntryDesc vertex, fragment;
    bool empty() const { return vertex.code.empty() || fragment.code.empty(); }
};
struct GlslVariantDesc
{
    std::string text;
    std::vector<std::string> keywords;
    std::string gles2Text;
    // When given, also written into a Metal block.
    MetalProgramDesc metal;
};
// One pass without depth test or culling, and a white `_Color` property.
SerializedShader GlslOnePassShader(const std::string& shaderName);
// Fills the vertex and fragment slots of pass p of sub-shader s with
// variants[s][p] (type 4 entries first, then type 5, then the Metal pairs; a
// variant without a text of a type has no entry of it) and writes the shader
// with the same program table in both OpenGL ES blocks and, when a variant
// has a Metal pair, a Metal block.
dynamic_array<uint8_t> WriteGlslShaderPasses(const std::string& objectName, SerializedShader& parsed,
                                             const std::vector<std::vector<std::vector<GlslVariantDesc>>>& variants);
// The same for the first pass only.
dynamic_array<uint8_t> WriteGlslShader(const std::string& objectName, SerializedShader& parsed,
                                       const std::vector<GlslVariantDesc>& variants);
// Combined texts placing the vertex with the MVP built-in and writing the
// given colour expression ("_Color" reads the property); one that does not
// compile.
std::string GlslColorText(const std::string& color);
std::string Gles2GlslColorText(const std::string& color);
std::string BrokenGlslText();
// The Metal form of GlslColorText: the position (channel 0, attribute 0)
// times glstate_matrix_mvp of "VGlobals", and `color` ("FGlobals._Color"
// reads the property) as the fragment's output; each stage's buffer at
// index 0.
MetalProgramDesc MetalColorProgram(const std::string& color);
// The code of a Metal entry: the source's offset, the entry name, the source.
std::vector<uint8_t> MetalProgramCode(const std::string& entry, const std::string& source);

dynamic_array<uint8_t> WriteErrorShaderFixture();
dynamic_array<uint8_t> WriteClearShaderFixture();
// "Test/UnlitColor" (red from _Color; green with _EMISSION; a _BROKEN
// variant that does not compile; an OpenGL ES 2 sub-shader first that an
// OpenGL ES 3 device drops),
// "Test/BlendFromProps" (blend factors from _SrcBlend and _DstBlend),
// "Test/FallbackA" and "Test/FallbackB" (broken, falling back to B and C),
// "Test/FallbackC" (_Color tinted blue), "Test/UsePass" (Test/UnlitColor's FIRST pass) and
// "Test/GrabPass" (a grab pass, then _Color). Empty for another name.
dynamic_array<uint8_t> WriteNamedShaderFixture(const std::string& name);
