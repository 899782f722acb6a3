/*
 * Chooses which sound backend the scene code talks to. Callers go through Get, which returns the
 * installed backend or a silent one, so they need no null check; ManagerAudio supplies a backend
 * that forwards to the audio manager.
 */
#include "game/scene/triggers/GameAudio.h"

#include "game/services/audio/AudioManager.h"

namespace zz::game
{
namespace
{
IGameAudio silent;
IGameAudio* installedAudio = nullptr;

// Looks the manager up on every call instead of keeping it, so it works before a manager exists:
// playing then returns 0 and the other calls do nothing.
class ManagerBackedAudio final : public IGameAudio
{
public:
    int32_t PlaySound(const std::string& name, ZazavEngine::Transform*, bool loop, bool follow, float volume,
                      float pitch) override
    {
        AudioManager* audio = AudioManager::get_Instance();
        return audio != nullptr ? audio->PlaySound(name, nullptr, loop, follow, volume, pitch) : 0;
    }
    void PauseSound(int32_t id) override
    {
        if (AudioManager* audio = AudioManager::get_Instance())
            audio->PauseSound(id);
    }
    void ResumeSound(int32_t id) override
    {
        if (AudioManager* audio = AudioManager::get_Instance())
            audio->ResumeSound(id);
    }
    void FadeOutSound(int32_t id) override
    {
        if (AudioManager* audio = AudioManager::get_Instance())
            audio->FadeOutSound(id);
    }
    void StopSound(int32_t id) override
    {
        if (AudioManager* audio = AudioManager::get_Instance())
            audio->StopSound(id);
    }
    void SetVolume(int32_t id, float volume) override
    {
        if (AudioManager* audio = AudioManager::get_Instance())
            audio->SetPlayVolume(id, volume);
    }
};
} // namespace

IGameAudio& GameAudio::Get()
{
    return installedAudio != nullptr ? *installedAudio : silent;
}

// Only the pointer is kept, so the installed object must outlive its use here.
void GameAudio::Install(IGameAudio* audio)
{
    installedAudio = audio;
}

IGameAudio& GameAudio::ManagerAudio()
{
    static ManagerBackedAudio audio;
    return audio;
}

} // namespace zz::game
