#pragma once

// The UI library's check in level0: the overlay canvas "UICheck" holding
// "Swatch", a `SampleSwatch` of "SampleGame.dll" (a maskable graphic) with a
// canvas renderer, at PNG pixels (20, 20)-(180, 100) from the top left, of
// the stored colour (0.9, 0.3, 0.6). At frame 90 the swatch turns
// (0.2, 0.8, 0.3). Who owns which region of level0's frame: Level0Regions.md.

#include <cstdint>

class SerializedFileWriter;
class Transform;

// In level0: UICheck, Swatch, Row and the row's swatches, and the masking
// check's objects.
constexpr int kSampleRowSwatchCount = 3;
extern const int kSampleUICheckGameObjectCount;
// Swatch in PNG pixels of the 750 x 1334 present (top left, exclusive ends).
extern const int kSampleSwatchRect[4];
extern const float kSampleSwatchColor[3];
extern const float kSampleSwatchLaterColor[3];
// The row's top left in PNG pixels, its padding and spacing, the swatches'
// preferred sizes and colours, and the scaler's reference resolution.
extern const int kSampleRowOrigin[2];
extern const int kSampleRowPadding;
extern const int kSampleRowSpacing;
extern const int kSampleRowSwatchSize[kSampleRowSwatchCount][2];
extern const float kSampleRowSwatchColor[kSampleRowSwatchCount][3];
extern const int kSampleScalerReference[2];

// The masking check beside it: "MaskSquare", a 120 x 120 swatch with a mask
// that hides its own graphic, over "MaskedChild", and "RectMaskSquare", a
// rect mask, over "ClippedChild"; each child 200 x 60, centred on its square
// and crossing its sides, shows only inside the square (PNG pixels, top
// left, exclusive ends). Its objects count in kSampleUICheckGameObjectCount.
constexpr int kSampleMaskCheckGameObjectCount = 4;
extern const int kSampleMaskSquareRect[4];
extern const int kSampleRectMaskSquareRect[4];
extern const int kSampleMaskChildSize[2];
extern const float kSampleMaskGraphicColor[3];
extern const float kSampleMaskedChildColor[3];
extern const float kSampleClippedChildColor[3];

// The scripts' assets (the swatches', the scaler's, the group's and the
// layout element's), in "globalgamemanagers.assets".
void AddSampleUICheckScript(SerializedFileWriter& w);
// The canvas and its swatch under "World", in level0.
void AddSampleUICheckObjects(SerializedFileWriter& w, Transform& world, int32_t managerAssets);
