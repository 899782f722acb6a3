#pragma once

// The immediate-mode GUI's two clip shaders, "Hidden/Internal-GUITextureClip"
// (texture times vertex colour) and "Hidden/Internal-GUITextureClipText"
// ("_Color" with the font texture's alpha); both multiply their alpha by the
// clip texture's, sampled at the vertex position through the GUI clip
// texture matrix.

#include <cstdint>
#include <string>

class GraphicsSettings;
class ScriptMapper;
class SerializedFileWriter;

// Local ids of the two shaders in "globalgamemanagers".
enum : int64_t
{
    kGUIClipShaderFirstLocalID = 1800,
};

// The GLSL ES program of one of them: 3.00, or 1.00 with `gles2`.
std::string GUIClipShaderProgram(bool text, bool gles2);

// Adds both to `w`; the name map learns them and the graphics settings
// include them always.
void AddGUIClipShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings);
