#pragma once

// The handheld device's services scripts reach: the full-screen movie and
// the vibration. The iOS layer installs the platform's side at process
// entry; until then nothing plays and nothing vibrates. Main thread only.

#include <cstdint>

struct HandheldServices
{
    bool (*isMoviePlaying)() = nullptr;
    // Colour as four floats 0..1 (red, green, blue, alpha).
    void (*playFullScreenMovie)(const char* path, const float color[4], int controlMode, int scalingMode) = nullptr;
    void (*vibrateDevice)() = nullptr;
};

void InstallHandheldServices(const HandheldServices& services);
const HandheldServices& GetHandheldServices();

bool IsMoviePlaying();
void PlayFullScreenMovie(const char* path, const float color[4], int controlMode, int scalingMode);
void VibrateDevice();

// A colour channel as a byte: clamped to 0..1, times 255, plus 0.5,
// truncated. NaN counts as 0.
uint8_t ColorChannelToByte(float value);

// The scripts' movie start: with a path that is not empty and no movie
// playing, hides the on-screen keyboard and plays the movie with the colour
// bytes turned back into floats (byte / 255). Otherwise nothing.
void StartFullScreenMovie(const char* path, const uint8_t color[4], int controlMode, int scalingMode);
