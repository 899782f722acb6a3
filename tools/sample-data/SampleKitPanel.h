#pragma once

// The UI toolkit's check panel in level0 (with the game's root): a root
// object "UI Root" on the "UI" layer carrying the toolkit's UIRoot (style 0:
// one UI unit per pixel of the drawable) and the game's KitCheckPanel, which
// adds the panel with the swatches "SwatchA" (120 × 120, red) and "SwatchB"
// (60 × 60, blue at alpha 0.5, above it), both centred at UI (-275, -113);
// and "UI Camera", orthographic (size 1, depth 10), clearing depth only and
// drawing only the "UI" layer, with the toolkit's UICamera (touches cast
// rays into the widgets' colliders; SwatchA is a button). The root also
// carries the toolkit's UIAtlas of SampleKitAtlas.h, whose sprites the panel
// draws beside the swatches. Both stand far behind the scene's cameras,
// which leave the layer out. Scripts of "ZazavGame.dll" in
// "globalgamemanagers.assets". Who owns which region of level0's frame:
// Level0Regions.md beside this file.

#include <cstdint>

class Camera;
class SerializedFileWriter;
class TagManager;

// The built-in "UI" layer.
extern const int kSampleUiLayer;
extern const char kSampleUiLayerName[];

// Names the "UI" layer in the tag manager.
void AddSampleUiLayer(TagManager& tags);
// The scripts, in the manager assets.
void AddSampleKitPanelScripts(SerializedFileWriter& w);
// The scene's cameras leave the "UI" layer to the UI camera.
void LeaveUiLayerOut(Camera& camera);
// The root and the camera with their components, in level0.
void AddSampleKitPanelObjects(SerializedFileWriter& w, int32_t managerAssets);
// The root's SampleToolkitPanel (the label's card as a button playing the
// tone's clip on a click), once level0 names "sharedassets0.assets".
void AddSampleToolkitPanelFields(SerializedFileWriter& w, int32_t managerAssets, int32_t sharedAssets);
