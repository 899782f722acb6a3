#pragma once

// The sample scene's canvas: the overlay canvas "Hud" (sorting order 10,
// with a CanvasGroup) holding "Badge", a panel in the right of the frame,
// and "BadgeText" on it, each with a CanvasRenderer. SampleHero hands Badge
// its quad, the default UI material and the white texture at run time. And
// the canvas's shaders, "UI/Default" and "UI/DefaultETC1", found by name.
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

// In level0: Hud, Badge and BadgeText.
extern const int kSampleCanvasGameObjectCount;
extern const int kSampleHudSortingOrder;
// Badge in PNG pixels of the 750 x 1334 present (top left, exclusive ends).
extern const int kSampleBadgeRect[4];

// Adds the two shaders; the name map learns each by name and the graphics
// settings include them.
void AddCanvasShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings);
// The canvas's objects under "World", in level0.
void AddSampleCanvasObjects(SerializedFileWriter& w, Transform& world);
