#pragma once

// Turning a shader's parsed form into its runtime shader: default
// properties, sub-shaders, passes with their state blocks and programs.
// Whatever cannot serve on this device is dropped on the way.

#include "Runtime/Shaders/RuntimeShader.h"

struct SerializedShader;
struct SerializedSubShader;
struct SerializedPass;
struct SerializedShaderState;
struct SerializedProgram;

namespace ShaderLab
{
// Null (with the console error, unless the shader turns it off) when no
// sub-shader survives. Fallbacks and use-passes are found through `owner`.
RuntimeShader* CreateRuntimeShader(const SerializedShader& source, Shader* owner);
RuntimeShader* BuildRuntimeShader(const SerializedShader& source, Shader* owner);
SubShader* BuildSubShader(const SerializedSubShader& source, Shader* owner);
Pass* BuildPass(const SerializedPass& source, Shader* owner);
Pass* BuildGrabPass(const SerializedPass& source);
void BuildPassState(PassState& state, const SerializedShaderState& source, PropertyIdList& propertiesUsed);
Program* BuildProgram(const SerializedProgram& source, int shaderType, int gpuProgramId,
                      PropertyIdList& propertiesUsed, Shader* owner);

// The passes a use-pass name ("Shader/Name/PASS") stands for, each with one
// reference taken; empty when the name or its shader cannot be resolved.
std::vector<Pass*> ResolveUsePass(const std::string& useName, Shader* owner);

void InsertPropertyUsed(PropertyIdList& list, int32_t id);
} // namespace ShaderLab
