#pragma once

// The names of the values shaders receive from the engine rather than the
// material: four sorted tables (per-object matrices, vectors, matrices,
// textures) from a name, or an older alias of it, to the index of the value
// in the device's built-in values block. Names point at constant text.
// The tables are built once at start-up and read from any thread after.

#include <cstdint>

enum : int
{
    kBuiltinObjectMatrixCount = 6,
    kBuiltinVectorCount = 110,
    kBuiltinMatrixCount = 19,
    kBuiltinTextureCount = 22,
};

// Indices the device itself writes.
enum : int
{
    kBuiltinVectorLightPosition0 = 8,
    kBuiltinVectorWorldTransformParams = 37,
    kBuiltinVectorProjectionParams = 38,
    kBuiltinVectorStereoEyeIndex = 109,

    kBuiltinMatrixProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInverseView = 2,
    kBuiltinMatrixViewProjection = 3,
};

// Tags of interned built-in names.
enum : uint32_t
{
    kBuiltinVectorNameTag = 0x40000000u,
    kBuiltinMatrixNameTag = 0x80000000u,
    kBuiltinTextureNameTag = 0xC0000000u,
};

// A second call does nothing.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// Exact names only; aliases find the index of their value.
bool FindBuiltinObjectMatrixParam(const char* name, int& outIndex);
bool FindBuiltinVectorParam(const char* name, int& outIndex);
bool FindBuiltinMatrixParam(const char* name, int& outIndex);
bool FindBuiltinTextureParam(const char* name, int& outIndex);

// 1 unless the index starts an array of values.
int GetBuiltinVectorArraySize(int index);
int GetBuiltinMatrixArraySize(int index);

// The primary name at an index, "<noninit>" outside the table.
const char* GetBuiltinObjectMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTextureParamName(int index);

struct BuiltinMatrixParam;
// Fills the entry of a per-object matrix name (alias included) in a GPU
// program's built-in matrix list; false, and nothing changed, otherwise.
bool SetBuiltinMatrixParamByName(BuiltinMatrixParam* entries, const char* name, int location, int rows, int columns,
                                 int constantBuffer, uint8_t flag);
