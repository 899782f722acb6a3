#pragma once

// The sample scene's canvases: the overlay canvas "Hud" (sorting order 10,
// with a CanvasGroup) holding "Badge", a panel in the right of the frame,
// and "BadgeText" on it, each with a CanvasRenderer; and "Board", a
// world-space canvas beside the cube on the default layer, whose "BoardFace"
// fills it. At run time SampleHero hands Badge a blue quad, BadgeText the
// glyph quads of "HUD 42" in the built-in font and BoardFace a quad of the
// board's colour. And the canvas's shaders, "UI/Default" and
// "UI/DefaultETC1", found by name.
// Who owns which region of level0's frame: Level0Regions.md.

#include <cstdint>

class GraphicsSettings;
class ScriptMapper;
class SerializedFileWriter;
class Transform;

// Local ids of the canvas shaders in "globalgamemanagers".
enum : int64_t
{
    kCanvasShaderFirstLocalID = 1700,
};

// In level0: Hud, Badge, BadgeText, Board and BoardFace.
extern const int kSampleCanvasGameObjectCount;
extern const int kSampleHudSortingOrder;
// Badge in PNG pixels of the 750 x 1334 present (top left, exclusive ends).
extern const int kSampleBadgeRect[4];
// The scenario's touch 7 on the badge's centre: it begins at this tick.
extern const int kSampleBadgeTouchTick;
// Board: its world position (under "World", at the origin), its rect's size
// in canvas units and its uniform scale (world units a canvas unit).
extern const float kSampleBoardPosition[3];
extern const float kSampleBoardSize[2];
extern const float kSampleBoardScale;

// Adds the two shaders; the name map learns each by name and the graphics
// settings include them.
void AddCanvasShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings);
// The canvas's objects under "World", in level0.
void AddSampleCanvasObjects(SerializedFileWriter& w, Transform& world);
