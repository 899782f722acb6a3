#include "game/combat/presentation/SoundSets.h"

#include "engine-api/Random.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/scene/triggers/GameAudio.h"
#include "game/scene/triggers/TriggerScene.h"

namespace zz::game
{

int32_t PresentationRandom::Range(int32_t min, int32_t maxExclusive)
{
    return rangeInt != nullptr ? rangeInt(min, maxExclusive) : ZazavEngine::Random::Range(min, maxExclusive);
}

float PresentationRandom::Range(float min, float max)
{
    return rangeFloat != nullptr ? rangeFloat(min, max) : ZazavEngine::Random::Range(min, max);
}

int32_t SoundSet::PlayRandom(ZazavEngine::Transform* emitter, int32_t option)
{
    const int32_t count = static_cast<int32_t>(clips.size());
    if (count <= 0)
        return -1;
    int32_t index = 0;
    if (count > 1)
    {
        index = PresentationRandom::Range(0, count);
        if (index == lastIndex)
            index = (index + 1) % count;
    }
    lastIndex = index;
    const std::string& clip = clips[static_cast<size_t>(index)];
    if (clip.empty())
        return -1;
    float pitch = PresentationRandom::Range(pitchMin, pitchMax);
    return GameAudio::Get().PlaySound(clip, emitter, option != 0, channelFlag != 0, volume, pitch);
}

std::map<std::string, std::unique_ptr<SoundSetAsset>>& SoundSetLibrary::Cache()
{
    static std::map<std::string, std::unique_ptr<SoundSetAsset>> cache;
    return cache;
}

SoundSetAsset* SoundSetLibrary::Find(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end())
    {
        if (it->second)
            return it->second.get();
        GameDebug::LogWarning((kDroppedWarning + name).c_str());
        cache.erase(it);
    }
    if (load == nullptr)
        return nullptr;
    SoundSetAsset loaded;
    switch (load(kResourceFolder + name, loaded))
    {
    case LoadResult::SoundSet:
    {
        // A holder of its own: plays keep their last clip apart from the asset.
        auto holder = std::make_unique<SoundSetAsset>();
        holder->set.clips = loaded.set.clips;
        holder->set.volume = loaded.set.volume;
        holder->set.pitchMin = loaded.set.pitchMin;
        holder->set.pitchMax = loaded.set.pitchMax;
        holder->set.channelFlag = loaded.set.channelFlag;
        holder->set.name = name;
        return (cache[name] = std::move(holder)).get();
    }
    case LoadResult::OtherType:
        GameDebug::LogWarning((kWrongTypeWarning + name).c_str());
        return nullptr;
    default:
        return nullptr;
    }
}

int32_t SoundSetLibrary::PlayByName(const std::string& name, ZazavEngine::Transform* emitter, int32_t option)
{
    SoundSetAsset* asset = Find(name);
    if (asset == nullptr)
    {
        GameDebug::LogWarning((kMissingWarning + name).c_str());
        return -1;
    }
    return asset->PlayRandom(emitter, option);
}

void SoundSetLibrary::ReleaseAll()
{
    auto& cache = Cache();
    std::exception_ptr failure;
    for (const auto& [name, asset] : cache)
    {
        try
        {
            if (forget != nullptr)
                forget(kResourceFolder + name);
        }
        catch (...)
        {
            if (!failure)
                failure = std::current_exception();
        }
    }
    cache.clear();
    if (failure)
        std::rethrow_exception(failure);
}

void EventSoundPlayer::OnEnable()
{
    EventBus::get_Instance()->AddListener(this);
}

void EventSoundPlayer::OnDisable()
{
    EventBus::get_Instance()->RemoveListener(this);
}

void EventSoundPlayer::OnEvent(int32_t id, script::ArrayOf<script::Object*>)
{
    if (id != eventId || soundName.empty())
        return;
    if (delay > 0.0f)
        TriggerScene::Get().AfterRealSeconds(delay, [this] { PlayNow(); });
    else
        PlayNow();
}

void EventSoundPlayer::PlayNow()
{
    GameAudio::Get().PlaySound(soundName, TriggerScene::Get().TransformOf(this), false, false, volume, pitch);
}

} // namespace zz::game
