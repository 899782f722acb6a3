/*
 * Serves a battle preload by passing its loads to the bundle cache, the effect pool and the audio
 * manager, and by collecting the names to load from the character, projectile and hit visuals
 * tables. A load answers through its done callback: it is called here for an empty name, an effect
 * or a missing audio manager, and otherwise travels on with the request. The state kept between
 * calls is the key-to-prefab map and the flag that its resource was asked for.
 * InstallPreloadServices puts one shared instance in place.
 */
#include "game/image/PreloadImage.h"

#include <algorithm>

#include "game/combat/presentation/SoundSets.h"
#include "game/data/TextUtf.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"
#include "game/effects/VfxPool.h"
#include "game/flow/TableAccess.h"
#include "game/services/assets/BundleAssetCache.h"
#include "game/services/audio/AudioManager.h"
#include "game/shared/TabRows.h"
#include "game/simulation/presentation/HitVisuals.h"

namespace zz::game
{
namespace
{
// A name of nothing to load answers at once: the cache would ask for a
// bundle of no name.
bool Nothing(const std::string& name, const IPreloadServices::NameDone& done)
{
    // False leaves done untouched for the caller to pass on; true means the answer is already
    // given, so the caller must return or it would answer twice.
    if (!name.empty())
        return false;
    if (done)
        done(name);
    return true;
}

std::string Narrow(const Text& text)
{
    return ToUtf8(text);
}
} // namespace

void EnginePreloadServices::LoadEffect(const std::string& name, int32_t, NameDone done)
{
    if (Nothing(name, done))
        return;
    // The pool loads a template on first ask; one it cannot find still
    // answers, so the preload is not held (the spawn warns later).
    VfxPool::get_Instance()->GetTemplate(name, true);
    if (done)
        done(name);
}

void EnginePreloadServices::LoadSound(const std::string& name, bool permanent, NameDone done)
{
    if (Nothing(name, done))
        return;
    AudioManager* audio = AudioManager::get_Instance();
    if (audio == nullptr)
    {
        // No mixer to load into: nothing to wait for.
        if (done)
            done(name);
        return;
    }
    // A bank that fails to load still answers (its clips are absent).
    audio->LoadSoundBank(name, std::move(done), permanent);
}

void EnginePreloadServices::LoadSecondEffect(const std::string& name, NameDone done)
{
    LoadEffect(name, 0, std::move(done));
}

void EnginePreloadServices::LoadCharacterBundle(const std::string& name, NameDone done)
{
    if (Nothing(name, done))
        return;
    BundleAssetCache::Instance().LoadModel(name, std::move(done));
}

void EnginePreloadServices::LoadEffectSetA(const std::string& name, const std::string& ownerKey, NameDone done)
{
    if (Nothing(name, done))
        return;
    // The owner key goes first here, the reverse of this method's own parameters; both are
    // strings, so a swap would compile unnoticed.
    BundleAssetCache::Instance().PreloadSlotPart(ownerKey, name, std::move(done));
}

void EnginePreloadServices::LoadEffectSetB(const std::string& name, const std::string& ownerKey, NameDone done)
{
    if (Nothing(name, done))
        return;
    BundleAssetCache::Instance().PreloadSlotMaterial(ownerKey, name, std::move(done));
}

void EnginePreloadServices::LoadEffectSetC(const std::string& name, const std::string& ownerKey, NameDone done)
{
    if (Nothing(name, done))
        return;
    BundleAssetCache::Instance().PreloadSocketProp(ownerKey, name, std::move(done));
}

const void* EnginePreloadServices::FindCachedModel(const std::string& model, const std::string&, const std::string&)
{
    // The cache's own address serves as a non-null "yes": the result is not the model and must not
    // be cast to one. Only the model name is tested; the second and optional names are ignored.
    BundleAssetCache& cache = BundleAssetCache::Instance();
    return !model.empty() && cache.IsModelLoaded(model) ? &cache : nullptr;
}

std::optional<CharacterAssetNames> EnginePreloadServices::GetCharacterNames(int32_t characterId, bool useFirstModel)
{
    const UnitRecord* record = CharacterTable::get_Instance()->Get(characterId);
    if (record == nullptr)
        return std::nullopt;
    CharacterAssetNames names;
    names.modelName = Narrow(useFirstModel ? record->get_ModelName() : record->get_AltModelName());
    names.secondBundleName = Narrow(record->get_AnimationSetName());
    names.optionalBundleName = Narrow(record->get_OverrideAnimationSetName());
    names.soundName = Narrow(record->get_ExtraAssetName1());
    names.effectName = Narrow(record->get_ExtraAssetName2());
    names.extraEffectName = Narrow(record->get_ExtraAssetName3());
    return names;
}

bool EnginePreloadServices::PreloadEffect(const std::string& name)
{
    if (name.empty())
        return false;
    VfxPool* pool = VfxPool::get_Instance();
    // Looked up before warming, so an effect the pool cannot supply returns false with nothing
    // prewarmed.
    if (pool->GetTemplate(name, true) == nullptr)
        return false;
    pool->Prewarm(name, VfxPool::GetPreloadCount(name));
    return true;
}

void EnginePreloadServices::EnsureTables()
{
    if (definitionsRead_)
        return;
    // Set before the read, so a missing resource is asked for once and not on every key; the map
    // then stays as it is.
    definitionsRead_ = true;
    // A replacement reader has to be set before the first call that gets here, since later calls
    // return above.
    std::optional<std::string> (*read)(const std::string&) = loadText != nullptr ? loadText : &ReadTextResource;
    if (std::optional<std::string> text = read(kEffectDefinitionsPath))
        LoadEffectDefinitions(*text);
}

std::optional<std::string> EnginePreloadServices::GetEffectPrefab(const std::string& key)
{
    EnsureTables();
    auto it = effectPrefabs_.find(key);
    if (it == effectPrefabs_.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> EnginePreloadServices::GetHitEffects()
{
    return HitVisualsTable::Instance().EffectNames();
}

std::vector<std::string> EnginePreloadServices::GetMoverSoundSets()
{
    std::vector<std::string> names;
    // Asks only for a table that already exists; before that the list is empty.
    const ResettableRowTable* movers = ResettableRowTable::InstanceIfExists();
    if (movers == nullptr)
        return names;
    for (const ProjectileRecord& row : movers->Rows<0>())
        for (const Text* text : {&row.get_LaunchResource(), &row.get_ImpactResource()})
        {
            std::string name = ToUtf8(*text);
            // Keeps the order of first appearance: rows (a, b), (b, empty), (c, a) give a, b, c.
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
        }
    return names;
}

void EnginePreloadServices::PreloadSoundSet(const std::string& name)
{
    // Whatever the lookup gives back is dropped, so the caller cannot tell a known name from an
    // unknown one.
    SoundSetLibrary::Find(name);
}

// Adds to the map without clearing it, and counts accepted rows, not distinct keys: k with a, k
// with b and a lone m return 2 and leave k mapped to b.
int32_t EnginePreloadServices::LoadEffectDefinitions(std::string_view text)
{
    int32_t read = 0;
    ForEachTabRow(text,
                  [&](int32_t line, const std::vector<std::string_view>& fields)
                  {
                      if (fields.size() != 2 || fields[0].empty() || fields[1].empty())
                      {
                          LogWarning(kBadDefinitionWarning + std::to_string(line));
                          return;
                      }
                      // The fields are only views, and the text EnsureTables reads is gone once it
                      // returns, so the map needs its own copies.
                      effectPrefabs_[std::string(fields[0])] = std::string(fields[1]);
                      ++read;
                  });
    return read;
}

void InstallPreloadServices()
{
    // Static because only its address is handed over; installing again passes the same object,
    // with its definitions already read.
    static EnginePreloadServices services;
    SetPreloadServices(&services);
}

} // namespace zz::game
