#pragma once

// Font faces on FreeType: the process-wide library (its memory from the
// engine under label Font), the per-font face cache, the index of installed
// font files found through the platform's font query, the choice of face for
// a character (names, style words, fallback fonts, the system fallback list,
// the built-in "Arial.ttf") and the metrics of a face. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Text/Font.h"

struct SystemFontMatch;

namespace TextRendering
{
typedef FT_FaceRec_* FontFace;
typedef std::map<FontFaceKey, FontFace> FaceCache;

// The installed face of a family with traits; false when the family is not
// installed. The default asks fontconfig (platform/ios) and drops paths of
// 256 bytes or more.
typedef bool (*SystemFontQuery)(const char* family, bool bold, bool italic, SystemFontMatch& match);
void SetSystemFontQuery(SystemFontQuery query); // null restores the default
// The platform's fallback names, closed by a null entry (default: the
// device's list).
typedef const char* const* (*FallbackFontNamesQuery)();
void SetFallbackFontNamesQuery(FallbackFontNamesQuery query);
// The built-in "Arial.ttf" font, or null; installed by the module set-up.
typedef Font* (*BuiltinFontProvider)();
void SetBuiltinFontProvider(BuiltinFontProvider provider);
Font* GetBuiltinFont();

void InitializeFontSystem();
void ShutdownFontSystem();
bool IsFreeTypeAvailable();

FontFace SelectFaceForCharacter(FaceCache& cache, const dynamic_array<CoreString>& names,
                                const dynamic_array<PPtr<Font>>& fallbacks, int32_t style, int32_t code);
FontFace TryFaceForKey(FaceCache& cache, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks,
                       int32_t code);
FontFace LookUpFace(FaceCache& cache, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks);
FontFace LoadSystemFace(FaceCache& cache, const FontFaceKey& key);
void ScanFontFile(const char* path);
bool ComputeMetricsFromFaces(FaceCache& cache, const dynamic_array<CoreString>& names, int32_t size,
                             const dynamic_array<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing);
const std::vector<std::string>& GetSystemFallbackFontNames();
// Folds " Bold" and " Italic" out of a name into style bits 0 and 1.
FontFaceKey FoldStyleWords(const std::string& name, int32_t style);

// What the system index knows, for tests: scans made, and the entry of a key
// (false when absent).
int32_t GetScannedFontFileCount();
// Glyphs rasterised and blocks FreeType allocated since start-up (benchmarks
// check that cached requests make neither).
uint64_t GetRasterizeCount();
uint64_t GetFreeTypeAllocationCount();
bool GetSystemFontIndexEntry(const FontFaceKey& key, std::string& path, int32_t& faceIndex);
} // namespace TextRendering
