#pragma once

// The immediate-mode GUI's two clip shaders, "Hidden/Internal-GUITextureClip"
// (texture times vertex colour) and "Hidden/Internal-GUITextureClipText"
// ("_Color" with the font texture's alpha); both multiply their alpha by the
// clip texture's, sampled at the vertex position through the GUI clip
// texture matrix.

#include <cstdint>

class GraphicsSettings;
class ScriptMapper;
class SerializedFileWriter;

// Local ids of the two shaders in "globalgamemanagers".
enum : int64_t
{
    kGUIClipShaderFirstLocalID = 1800,
};

// Adds both to `w`; the name map learns them and the graphics settings
// include them always.
void AddGUIClipShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings);
