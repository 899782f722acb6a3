/*
 * Supplies two text assets, a sound set's settings and the fighters' hit table, in two steps.
 * AddSampleSoundSetAssets writes the texts themselves; AddSampleSoundSetResource creates empty
 * text assets, points their instance IDs at the written ones in the external
 * "sharedassets0.assets" and indexes those IDs by resource path. The steps share only the local
 * ids and the constants above them, so both must run for a path to lead to its text.
 */
#include "tools/sample-data/SampleSoundSets.h"

#include <cstring>

#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "tools/datawriter/SerializedFileWriter.h"

const char kSampleSoundSetName[] = "SampleSwing";
const char kSampleSoundSetResourcePath[] = "SoundSets/SampleSwing";
const char kSampleSoundSetText[] = "# the sample's swing\n"
                                   "clips=SampleTone,SampleTone2\n"
                                   "volume=0.5\n"
                                   "pitchMin=0.9\n"
                                   "pitchMax=1.1\n"
                                   "channelFlag=1\n";

// The hit sound and effect of each fighter of the sample roster (key,
// sound, effect, bone): the bank's hit (SampleSoundBank.h), the hit spark
// (SampleHitEffects.h), the default bone.
const char kSampleHitFxResourcePath[] = "Data/HitFx";
// The tab before each line end keeps the fourth field, the bone, present but empty, so a row still
// splits into four.
const char kSampleHitFxText[] = "Knight\tSampleHit\tHitSpark\t\n"
                                "Archer\tSampleHit\tHitSpark\t\n"
                                "Mage\tSampleHit\tHitSpark\t\n"
                                "Golem\tSampleHit\tHitSpark\t\n"
                                "Rogue\tSampleHit\tHitSpark\t\n"
                                "Monk\tSampleHit\tHitSpark\t\n";

namespace
{
const int64_t kSoundSetLocalID = 280;
const int64_t kHitFxLocalID = 281;

template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void AddSampleSoundSetAssets(SerializedFileWriter& w)
{
    TextAsset* asset = Make<TextAsset>();
    asset->SetName(kSampleSoundSetName);
    asset->SetScript(CoreString(kSampleSoundSetText, std::strlen(kSampleSoundSetText)));
    w.AddObject(kSoundSetLocalID, *asset);
    TextAsset* hitFx = Make<TextAsset>();
    hitFx->SetName("HitFx");
    hitFx->SetScript(CoreString(kSampleHitFxText, std::strlen(kSampleHitFxText)));
    w.AddObject(kHitFxLocalID, *hitFx);
}

void AddSampleSoundSetResource(SerializedFileWriter& w, ResourceManager& manager)
{
    // Only this empty asset's instance ID matters: once mapped, it refers to local id 280 in the
    // external file, so the text is not stored a second time.
    Object* asset = Make<TextAsset>();
    w.MapReference(asset->GetInstanceID(), w.AddExternal("sharedassets0.assets"), kSoundSetLocalID);
    manager.AddResource(kSampleSoundSetResourcePath, asset->GetInstanceID());
    Object* hitFx = Make<TextAsset>();
    w.MapReference(hitFx->GetInstanceID(), w.AddExternal("sharedassets0.assets"), kHitFxLocalID);
    manager.AddResource(kSampleHitFxResourcePath, hitFx->GetInstanceID());
}
