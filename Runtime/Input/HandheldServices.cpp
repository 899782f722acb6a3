/*
 * Forwards movie and vibration requests to an installed table of function pointers, testing each
 * pointer before its call so that an empty table makes the requests do nothing.
 * StartFullScreenMovie adds the checks and colour conversion on top.
 */
#include "Runtime/Input/HandheldServices.h"

#include "Runtime/Input/OnScreenKeyboard.h"

namespace
{
HandheldServices g_Services;
} // namespace

void InstallHandheldServices(const HandheldServices& services)
{
    g_Services = services;
}

const HandheldServices& GetHandheldServices()
{
    return g_Services;
}

bool IsMoviePlaying()
{
    return g_Services.isMoviePlaying != nullptr && g_Services.isMoviePlaying();
}

void PlayFullScreenMovie(const char* path, const float color[4], int controlMode, int scalingMode)
{
    if (g_Services.playFullScreenMovie != nullptr)
        g_Services.playFullScreenMovie(path, color, controlMode, scalingMode);
}

void VibrateDevice()
{
    if (g_Services.vibrateDevice != nullptr)
        g_Services.vibrateDevice();
}

uint8_t ColorChannelToByte(float value)
{
    // Written so that NaN fails both tests and lands on 0.
    float clamped = value > 0.0f ? value : 0.0f;
    if (!(clamped < 1.0f))
        clamped = value > 0.0f ? 1.0f : 0.0f;
    // Adding 0.5 rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, which truncates to 255.
    return uint8_t(clamped * 255.0f + 0.5f);
}

void StartFullScreenMovie(const char* path, const uint8_t color[4], int controlMode, int scalingMode)
{
    if (path == nullptr || *path == '\0' || IsMoviePlaying())
        return;
    // Reached even when no movie function is installed, so the keyboard hides although nothing
    // plays.
    KeyboardHide();
    const float floats[4] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f};
    PlayFullScreenMovie(path, floats, controlMode, scalingMode);
}
