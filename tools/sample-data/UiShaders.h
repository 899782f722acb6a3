#pragma once

// The UI toolkit's shaders, found by name through the name map: alpha
// blend ("Kite/Transparent Colored"), its premultiplied twin ("Kite/
// Premultiplied Colored") and two clip variants (" Clip": a hard edge, "
// SoftClip": edges softened by the clip sharpness). The draw call maps its
// clip rectangle onto -1 .. 1 through the main texture's placement.

class GraphicsSettings;
class ScriptMapper;
class SerializedFileWriter;

// Local ids of the UI shaders in "globalgamemanagers".
enum : long long
{
    kUiShaderFirstLocalID = 1600,
};

// Adds the four shaders to `w`; the name map learns each by name and the
// graphics settings include them all.
void AddUiShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings);
