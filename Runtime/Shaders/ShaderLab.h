#pragma once

// The shader system's start-up and shutdown. One static initialiser
// registers two records of order 0: the property-name registry first, then
// ShaderLab (keywords, then tags).

namespace ShaderLab
{
void Initialize(void* = nullptr);
void Shutdown(void* = nullptr);
} // namespace ShaderLab
