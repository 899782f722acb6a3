/*
 * Turns a movie request into a recorded entry with a resolved location, then passes it to the
 * installed player if there is one. Scripts reach play through the table that
 * InstallHandheldServicesIPhone fills, and the playing state comes from the player's own answer
 * or, without one, from a flag that play sets and stop clears.
 */
#include "Runtime/iOSPlatform/FullScreenMovie.h"

#include <cstring>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Input/HandheldServices.h"
#include "Runtime/iOSPlatform/Vibration.h"
#include "platform/ios/DeviceProfile.h"

namespace
{
std::vector<FullScreenMovieRequest> g_Requests;
bool g_Playing = false;
FullScreenMoviePlayer g_Player;
} // namespace

void InstallFullScreenMoviePlayer(const FullScreenMoviePlayer& player)
{
    g_Player = player;
}

bool IsFullScreenMoviePlaying()
{
    return g_Player.isPlaying != nullptr ? g_Player.isPlaying() : g_Playing;
}

// A path of "intro.mp4" is recorded under the bundle's Data/Raw, while "/tmp/a.mp4" and anything
// holding "://" are recorded unchanged. The player still receives the path exactly as given, not
// the resolved location. The color pointer must refer to four floats, since it is copied without a
// check.
void PlayFullScreenMovieIPhone(const char* path, const float color[4], int controlMode, int scalingMode)
{
    FullScreenMovieRequest request;
    const std::string text = path != nullptr ? path : "";
    request.isURL = text.find("://") != std::string::npos;
    if (request.isURL || (!text.empty() && text[0] == '/'))
        request.location = text;
    else
        request.location = AppendPathName(AppendPathName(NSBundle::mainBundle()->bundlePath(), "Data/Raw"), text);
    std::memcpy(request.color, color, sizeof request.color);
    request.controlMode = controlMode;
    request.scalingMode = scalingMode;
    g_Requests.push_back(std::move(request));
    if (g_Player.play != nullptr)
        g_Player.play(path, color, controlMode, scalingMode);
    else
        g_Playing = true;
}

void StopFullScreenMovie()
{
    if (g_Player.finish != nullptr)
        g_Player.finish();
    g_Playing = false;
}

const std::vector<FullScreenMovieRequest>& GetFullScreenMovieRequests()
{
    return g_Requests;
}

void ResetFullScreenMovie()
{
    g_Requests.clear();
    g_Playing = false;
}

void InstallHandheldServicesIPhone()
{
    HandheldServices services;
    services.isMoviePlaying = &IsFullScreenMoviePlaying;
    services.playFullScreenMovie = &PlayFullScreenMovieIPhone;
    services.vibrateDevice = &VibrateDeviceIPhone;
    InstallHandheldServices(services);
}
