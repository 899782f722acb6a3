#pragma once
// The running program's audio environment on engine-api: game objects with
// AudioSources, AudioClips, cameras, Time, Resources, the settings, the
// pausable game clock and the asset manager. Engine objects are held
// through strong handles; a destroyed one answers as absent.
namespace ZazavEngine
{
class Camera;
class Transform;
} // namespace ZazavEngine

#include "game/services/audio/AudioEnvironment.h"

namespace zz::game
{

AudioEnvironment& EngineAudioEnvironment();
// Sets the engine environment as the audio environment unless one is set.
void UseEngineAudioEnvironment();
// Engine objects as the audio code holds them.
AudioCameraRef WrapAudioCamera(ZazavEngine::Camera* camera);
AudioTargetRef WrapAudioTarget(ZazavEngine::Transform* transform);

} // namespace zz::game
