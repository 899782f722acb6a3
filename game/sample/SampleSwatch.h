#pragma once

// The sample's UI check (level0's "Swatch" under the overlay canvas
// "UICheck"): a maskable graphic of the UI library, a quad of its stored colour.
// At frame 90 it takes three colours in one frame, the last (0.2, 0.8, 0.3),
// and when the canvases' pass rebuilds it prints
// "SampleUI: frame 90, 3 colour changes, 1 rebuild": however often a
// graphic changes in a frame, it is rebuilt once.

constexpr const char* kSampleSwatchClass = "SampleSwatch";
constexpr int kSampleSwatchFrame = 90;
// At frame 95 it casts the screen's centre through the current event system
// and prints "SampleUI: frame 95, centre over NAME at D" (D the distance of
// the nearest hit), then the ray and the cube's turn it cast with.
constexpr int kSampleCentreRayFrame = 95;

// The swatches of the UI check's layout row ("Row"): plain graphics of their
// stored colour that the row's layout group sizes and places.
constexpr const char* kSampleRowSwatchClass = "SampleRowSwatch";

// The masking check's swatches (a mask's own graphic and the swatches under
// a mask and a rect mask): maskable graphics of their stored colour.
constexpr const char* kSampleMaskedSwatchClass = "SampleMaskedSwatch";

// Adds the classes to "SampleGame.dll" (with the image's own registrar); does
// nothing in a build without the UI library.
void AddSampleSwatchRegistrar();
