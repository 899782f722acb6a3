#pragma once

// The output cache of procedural materials with loading behaviour 4 or 5:
// one folder per material (named by its hash) in the caching manager's
// current cache, one LZ4 file per output:
//   u32 magic 0xF0000D01, u16 width, u16 height, u8 kit format, u8 extra,
//   u8 mip count, u8 unused, u32 compressed size c, u32 size u, c bytes.
// A file is valid when its magic matches, its length is c + 20, u is the
// size the description names and the block decodes to exactly u bytes.
// Worker thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Runtime/Shaders/Procedural/SubstanceTypes.h"

namespace ProceduralCache
{
enum : uint32_t
{
    kMagic = 0xF0000D01u,
};
std::string GetFolderName(const Hash128& hash);
bool Read(ProceduralMaterialData& snapshot, std::map<int32_t, proctex::OutputRecord>& buffers,
          std::set<uint32_t>& cached);
void Write(ProceduralMaterialData& snapshot, std::map<int32_t, proctex::OutputRecord>& buffers,
           const std::set<uint32_t>& cached);
// The record's pixels are allocated through SubstanceSystem::OnMalloc.
bool ReadFile(const std::string& path, int formatCode, proctex::OutputRecord& record);
bool WriteFile(const std::string& path, const ProceduralTextureDesc& output, const proctex::OutputRecord& record);
// Texture format of the file's pixels, from the descriptor's format code.
uint64_t ExpectedDataSize(uint64_t description, int formatCode);
} // namespace ProceduralCache
