#pragma once
// The audio classes in the game's image: the root object's behaviour that
// runs the manager's per-frame step, and AudioCamera. Registering them also
// tells the audio code the engine is there.
namespace script
{
class ImageBuilder;
}

namespace zz::game
{

void RegisterAudioClasses(script::ImageBuilder& image);
// The start-up's audio: the manager with its settings and a filled pool.
void StartGameAudio();

} // namespace zz::game
