#pragma once

// The vibration: the system sound 4095 through the audio services. The host
// has no speaker or motor; it keeps the ids it was asked to play.

#include <cstdint>
#include <vector>

typedef uint32_t SystemSoundID;
constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;

void AudioServicesPlaySystemSound(SystemSoundID sound);
const std::vector<SystemSoundID>& GetPlayedSystemSounds();
void ResetPlayedSystemSounds();

void VibrateDeviceIPhone();
