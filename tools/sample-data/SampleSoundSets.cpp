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

namespace
{
const int64_t kSoundSetLocalID = 280;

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
}

void AddSampleSoundSetResource(SerializedFileWriter& w, ResourceManager& manager)
{
    Object* asset = Make<TextAsset>();
    w.MapReference(asset->GetInstanceID(), w.AddExternal("sharedassets0.assets"), kSoundSetLocalID);
    manager.AddResource(kSampleSoundSetResourcePath, asset->GetInstanceID());
}
