/*
 * Appends each requested sound id to one in-memory list, so vibrating twice leaves two entries
 * until the list is reset.
 */
#include "Runtime/iOSPlatform/Vibration.h"

namespace
{
std::vector<SystemSoundID> g_Played;
} // namespace

void AudioServicesPlaySystemSound(SystemSoundID sound)
{
    g_Played.push_back(sound);
}

const std::vector<SystemSoundID>& GetPlayedSystemSounds()
{
    return g_Played;
}

void ResetPlayedSystemSounds()
{
    g_Played.clear();
}

void VibrateDeviceIPhone()
{
    AudioServicesPlaySystemSound(kSystemSoundID_Vibrate);
}
