#pragma once

// The dynamic-font glyph cache around FontState::RequestCharacters: the
// notifications of a texture rebuild and the rebuild of every dynamic font.
// Text meshes and scripts reach this module only through installed hooks.

#include <cstdint>

class Font;

namespace TextRendering
{
// Regenerates every text mesh against the rebuilt texture (text meshes
// install it; nothing until then).
typedef void (*RefreshTextMeshesHook)();
void SetRefreshTextMeshesHook(RefreshTextMeshesHook hook);
// Calls the managed ZazavEngine.Font.InvokeTextureRebuilt_Internal with the
// font (the scripting layer installs it).
typedef void (*TextureRebuiltScriptHook)(Font& font);
void SetTextureRebuiltScriptHook(TextureRebuiltScriptHook hook);

void RebuildAllDynamicFontTextures();
// The device limit the texture may grow to: min(caps, 4096).
int32_t GetGlyphTextureLimit();
} // namespace TextRendering

void RefreshTextMeshes();
