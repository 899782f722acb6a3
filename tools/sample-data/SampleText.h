#pragma once

// level0's text checks. "Caption": a pixel-correct GUIText "ZAZAV", white,
// size 40, in the built-in font, its top left at viewport (0.75, 0.25),
// drawn over the scene camera's image by the GUI layer this adds to that
// camera. "Sign": a blue TextMesh "SIGN" centred on its object far to the
// side of the scene, drawn by its MeshRenderer with the font's material and
// framed by "SignCamera" (orthographic, depth 6, its own clear colour) in a
// small viewport of its own, so no other camera sees it and its pixels do
// not follow the battle's views. Who owns which region of level0's frame:
// Level0Regions.md beside this file.

#include <cstdint>

class GameObject;
class SerializedFileWriter;
class Transform;

// In level0: the caption, the sign and the sign's camera.
extern const int kSampleTextGameObjectCount;
// In PNG pixels of the 750 x 1334 present (x0, y0, x1, y1, exclusive ends):
// the sign camera's viewport, and where the caption's white glyphs lie.
extern const int kSampleSignViewRect[4];
extern const int kSampleCaptionRegion[4];

// The objects under "World" and the GUI layer on `sceneCamera`, which is
// stored after this.
void AddSampleTextObjects(SerializedFileWriter& w, Transform& world, GameObject& sceneCamera);
