#pragma once

// The game's UI root in level0 (with the game's root), on the "UI" layer far
// behind the other UI: "UiRoot" with the toolkit's UIRoot (style 0), the
// screen manager's UiRootAnchor over its "Container", an atlas drawn as the
// toolkit's sample one (SampleKitAtlas.h) and the game's UiRootWidgets,
// which gives the children their widgets when it wakes; below it the
// backdrop "UiBackdrop" (a panel; its "Sprite" hidden, faded by an
// AlphaFader, a button for the tap), and the wait indicator's holders
// "BattleUi" (C) and "MenuUi" (D), each with a hidden "WaitIndicator" sprite
// of 60 × 60 units tinted (150, 100, 255) at the same place, PNG
// 620..680 × 1100..1160 of the 750 × 1334 present. Beside it the root
// object "UiSceneRoot", which the game adopts as its UI scene root, with
// its hidden "ChargeGauge" and the gauge's "Fill"; and the two tagged UI
// cameras, "UiCamera" (draws the layer around the root, depth 11, clearing
// depth only) and "UiCameraAlt" (draws nothing). Who owns which region of
// level0's frame: Level0Regions.md beside this file.

#include <cstdint>

class SerializedFileWriter;
class TagManager;

// Game objects the UI root adds to level0.
constexpr int kSampleUiRootGameObjectCount = 13;
// The indicator's square in the present's PNG pixels (x0, y0, x1, y1; ends exclusive).
constexpr int kSampleWaitIndicatorRect[4] = {620, 1100, 680, 1160};
constexpr uint8_t kSampleWaitIndicatorColor[3] = {150, 100, 255};

// The two cameras' tags, in the tag manager.
void AddSampleUiRootTags(TagManager& tags);
// The scripts, in the manager assets.
void AddSampleUiRootScripts(SerializedFileWriter& w);
// The objects with their components, in level0.
void AddSampleUiRootObjects(SerializedFileWriter& w, int32_t managerAssets);
