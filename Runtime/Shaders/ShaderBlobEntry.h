#pragma once

// Compiled sub-programs inside a shader's decompressed program data: the
// table at its head, one entry's layout, and making runtime sub-programs
// from serialized ones (dropping what the device cannot run).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Shaders/RuntimeShader.h"

struct SerializedSubProgram;
class Shader;

enum : uint32_t
{
    kShaderBlobEntryMagic = 0x0C044BEAu,
};

namespace ShaderBlobEntry
{
// 0 for an entry shorter than 8 bytes or without the magic.
int PeekProgramType(const uint8_t* begin, const uint8_t* end);
// A new sub-program (delete it), or null when any part is missing.
SerializedSubProgram* Parse(const uint8_t* begin, const uint8_t* end);
} // namespace ShaderBlobEntry

// The program table at the head of the blob. The count and every entry are
// checked against the blob: a table that does not fit has no entries, an
// entry outside the blob is answered as absent.
uint32_t GetShaderBlobEntryCount(const std::vector<uint8_t>& blob);
bool GetShaderBlobEntry(const std::vector<uint8_t>& blob, uint32_t index, const uint8_t*& begin, const uint8_t*& end);

struct SerializedVectorParameter;
struct SerializedMatrixParameter;

namespace ShaderLab
{
void AddVectorAndMatrixParams(GpuProgramParamSet& params, const std::vector<SerializedVectorParameter>& vectors,
                              const std::vector<SerializedMatrixParameter>& matrices, int constantBuffer,
                              PropertyIdList& propertiesUsed);
bool IsProgramTypeUsable(int programType, const Shader* shader);
// Null when the variant cannot run on this device.
SubProgram* CreateSubProgram(const SerializedSubProgram& serialized, PropertyIdList& propertiesUsed,
                             const Shader& shader);
} // namespace ShaderLab
