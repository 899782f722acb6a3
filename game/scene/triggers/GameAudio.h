#pragma once
// The game's sounds as the scene behaviours use them: play by name with a
// handle, then pause, resume, fade, stop and set the volume by handle (0 is
// no sound). The default plays nothing; the game's image installs the
// audio manager's.
#include <cstdint>
#include <string>

namespace ZazavEngine
{
class Transform;
}

namespace zz::game
{

class IGameAudio
{
public:
    virtual ~IGameAudio() = default;
    virtual int32_t PlaySound(const std::string&, ZazavEngine::Transform*, bool, bool, float, float) { return 0; }
    virtual void PauseSound(int32_t) {}
    virtual void ResumeSound(int32_t) {}
    virtual void FadeOutSound(int32_t) {}
    virtual void StopSound(int32_t) {}
    virtual void SetVolume(int32_t, float) {}
};

struct GameAudio
{
    static IGameAudio& Get();
    // Null restores the silent default.
    static void Install(IGameAudio* audio);
    // The audio manager's, for the game's image.
    static IGameAudio& ManagerAudio();
};

} // namespace zz::game
