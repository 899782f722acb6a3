/*
 * Plays sounds for the battle's presentation, either from named sets of clips or as an answer to a
 * posted event. A set's name goes through Find, which serves the cache or calls the installed load
 * hook; the hook's text is read by Parse, and the result is copied into an asset the cache owns.
 * PlayRandom then picks a clip and a pitch and hands them to GameAudio. UseAssetManager has to
 * install the hooks first, since without a load hook Find knows only what is already cached. The
 * event player bypasses sets and library and gives its sound name straight to GameAudio.
 */
#include "game/combat/presentation/SoundSets.h"

#include <charconv>
#include <cstdlib>

#include "engine-api/Random.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/scene/triggers/GameAudio.h"
#include "game/scene/triggers/TriggerScene.h"
#include "game/services/assets/AssetManager.h"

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
        // A repeat moves on to the next clip instead of drawing again, and the modulo wraps at the
        // end: with 3 clips and lastIndex 2, a draw of 2 gives (2 + 1) % 3 = 0.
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

namespace
{
std::string_view Trim(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.remove_suffix(1);
    return v;
}

bool ParseFloat(std::string_view v, float& out)
{
    std::string text(v);
    if (text.empty())
        return false;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // The whole text must be consumed, so 1.5x fails, and the comparison of the value with itself
    // catches NaN.
    if (end != text.c_str() + text.size() || value != value)
        return false;
    out = value;
    return true;
}

bool ParseInt(std::string_view v, int32_t& out)
{
    // from_chars stops at the first character that does not fit, so 12a reads 12 but fails the end
    // check; an out-of-range number comes back as an error.
    auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), out);
    return error == std::errc() && end == v.data() + v.size() && !v.empty();
}
} // namespace

bool SoundSetLibrary::Parse(std::string_view text, SoundSet& out)
{
    // Reading into a local set means a bad line late in the text cannot leave the caller's set
    // half filled.
    SoundSet read;
    bool hasClips = false;
    while (!text.empty())
    {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return false;
        std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "clips")
        {
            // The key alone is enough: an empty clips line gives a valid set without clips, for
            // which PlayRandom returns -1.
            hasClips = true;
            while (!value.empty())
            {
                size_t comma = value.find(',');
                std::string_view clip = Trim(value.substr(0, comma));
                // Empty items are skipped, so a,,b yields two clips; a second clips line adds to
                // the list.
                if (!clip.empty())
                    read.clips.emplace_back(clip);
                value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
            }
        }
        else if (key == "volume")
            ok = ParseFloat(value, read.volume);
        else if (key == "pitchMin")
            ok = ParseFloat(value, read.pitchMin);
        else if (key == "pitchMax")
            ok = ParseFloat(value, read.pitchMax);
        else if (key == "channelFlag")
            ok = ParseInt(value, read.channelFlag);
        else
            ok = false;
        if (!ok)
            return false;
    }
    if (!hasClips)
        return false;
    out.clips = std::move(read.clips);
    out.volume = read.volume;
    out.pitchMin = read.pitchMin;
    out.pitchMax = read.pitchMax;
    out.channelFlag = read.channelFlag;
    return true;
}

SoundSetLibrary::LoadResult SoundSetLibrary::LoadFromAssets(const std::string& path, SoundSetAsset& out)
{
    if (!HasAssetEnvironment())
        return LoadResult::None;
    ResourceEntryPtr entry = AssetManager::GetAssetManager()->LoadResource(path);
    if (entry == nullptr || !IsAlive(entry->asset))
        return LoadResult::None;
    std::string text;
    // An asset that exists but cannot be read as a set is reported apart from a missing one, so
    // that Find can warn about its type.
    if (!entry->asset->ReadText(text) || !Parse(text, out.set))
        return LoadResult::OtherType;
    return LoadResult::SoundSet;
}

void SoundSetLibrary::ForgetInAssets(const std::string& path)
{
    if (AssetManager* assets = AssetManager::Instance())
        assets->RemoveResource(path);
}

void SoundSetLibrary::UseAssetManager()
{
    load = &LoadFromAssets;
    forget = &ForgetInAssets;
}

SoundSetAsset* SoundSetLibrary::Find(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end())
    {
        // A null holder is what DropAsset leaves behind; it is warned about, erased and then
        // loaded afresh below.
        if (it->second)
            return it->second.get();
        GameDebug::LogWarning((kDroppedWarning + name).c_str());
        cache.erase(it);
    }
    if (load == nullptr)
        return nullptr;
    SoundSetAsset loaded;
    // Failed loads are not cached, so the next Find of the same name asks the hook again.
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
        // The cache keeps ownership; the pointer holds until ReleaseAll or DropAsset frees the
        // asset.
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
        // A throwing forget must not keep the other names from being forgotten or the cache from
        // being cleared; the first exception is kept and rethrown at the end.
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
    // The fields are read when the sound starts, so after a delay the values of that moment count.
    GameAudio::Get().PlaySound(soundName, TriggerScene::Get().TransformOf(this), false, false, volume, pitch);
}

} // namespace zz::game
