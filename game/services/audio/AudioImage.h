#pragma once
// The audio classes in the game's image: the root object's behaviour that
// runs the manager's per-frame step, AudioCamera, MusicCue and
// AdEventForwarder. Registering them also
// tells the audio code the engine is there.
namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Component;
}

namespace zz::game
{
class MusicCue;

void RegisterAudioClasses(script::ImageBuilder& image);
// The start-up's audio: the manager with its settings, its start bank and
// a filled pool.
void StartGameAudio();
// The start's services after a successful log-in: the ad SDK (with the ads
// flag) and, where the engine keeps preferences, the daily-open event.
void AfterLogInServices();
// The cue of a MusicCue component (the scene camera manager's), or none.
MusicCue* MusicCueOf(ZazavEngine::Component* component);

} // namespace zz::game
