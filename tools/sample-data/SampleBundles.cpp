/*
 * Packs single assets into bundle archives and creates the folders they go into.
 * WriteSingleAssetBundle does the central work: it serializes a bundle object and the main asset
 * into one file in memory, then lays that file and an optional block of raw bytes into an archive.
 * The slot material uses it without raw bytes; the sound bank passes the tone's WAV and a clip
 * whose resource path leads back into the same archive.
 */
#include "tools/sample-data/SampleBundles.h"

#include <sys/stat.h>

#include <cerrno>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Shaders/Material.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleAudio.h"

const char kSampleSlotMaterialBundle[] = "k/face/FaceRed.bundle";
const char kSampleSlotMaterialSource[] = "FaceRed_src";
const char kSampleSoundBankBundle[] = "sounds/common.bundle";
const char kSampleSoundBankClip[] = "SampleTone";

namespace
{
constexpr const char* kCab = "CAB-5a3e1f0c2b7d4e69";
constexpr const char* kSoundCab = "CAB-9c41d27e05b83f16";

Object* MakeObject(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}
} // namespace

bool MakeSampleFolders(const std::string& path)
{
    // Creates each parent in turn; for "/a/b/c" the loop makes "/a" and "/a/b", and the last call
    // makes the full path. The search starts at 1 so that a leading slash does not yield an empty
    // name. A folder that already exists is no error, so repeated calls work.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Local ids: 1 the bundle object, 2 its main asset.
bool WriteSingleAssetBundle(const std::string& path, const char* cab, const char* bundleName,
                            const char* assetPath, Object& mainAsset, const std::vector<uint8_t>* resource)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter w(options);
    AssetBundle* bundle = static_cast<AssetBundle*>(MakeObject(TypeOf<AssetBundle>()));
    bundle->m_PreloadTable.push_back(PPtr<Object>(&mainAsset));
    AssetBundleContainerEntry entry;
    entry.first = assetPath;
    // Index 0 and size 1 select the single entry pushed into m_PreloadTable above; the range has
    // to grow with that table.
    entry.second.preloadIndex = 0;
    entry.second.preloadSize = 1;
    entry.second.asset = PPtr<Object>(&mainAsset);
    bundle->m_Container.push_back(entry);
    bundle->m_MainAsset.asset = PPtr<Object>(&mainAsset);
    bundle->m_MainAsset.preloadSize = 1;
    bundle->m_RuntimeCompatibility = 1;
    bundle->m_AssetBundleName.Assign(bundleName, kMemString);
    w.AddObject(1, *bundle);
    w.AddObject(2, mainAsset);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    w.Write(file);

    ArchiveWriter archive;
    const std::vector<uint8_t> none;
    // Both choices are const vectors, so this binds a reference without copying, and none must
    // stay alive as long as extra is used.
    const std::vector<uint8_t>& extra = resource != nullptr ? *resource : none;
    const std::string resourceName = SampleBundleResourceNode(cab);
    // Without a resource, zero extra bytes are added and the second node is skipped. With one, its
    // node starts where the serialized file ends: a file of 1000 bytes and a tone of 9644 give (0,
    // 1000) and (1000, 9644). The second node has no serialized-file flag because it holds raw
    // bytes.
    return archive.BeginArchive(path.c_str(), false) && archive.BeginBlock(false, 0, 0, 1u << 20) &&
           archive.AddData(file.data(), file.size()) && archive.AddData(extra.data(), extra.size()) &&
           archive.EndBlock(true) && archive.AddNode(cab, kNodeHoldsSerializedFile, 0, file.size()) &&
           (resource == nullptr || archive.AddNode(resourceName.c_str(), 0, file.size(), extra.size())) &&
           archive.EndArchive(nullptr);
}

std::string SampleBundleResourceNode(const char* cab)
{
    // Used for the node's name and for the clip's path, so the two cannot drift apart.
    return std::string(cab) + ".resource";
}

bool WriteSampleSoundBank(const std::string& path)
{
    const std::vector<uint8_t> tone = SampleToneWav();
    // The path becomes "archive:/CAB-9c41d27e05b83f16/CAB-9c41d27e05b83f16.resource". The clip's
    // offset of 0 counts from the start of that node, not of the archive.
    AudioClip* clip = MakeSampleToneClip(kSampleSoundBankClip,
                                         "archive:/" + std::string(kSoundCab) + "/" + SampleBundleResourceNode(kSoundCab));
    const std::string asset = std::string("assets/sounds/") + kSampleSoundBankClip + ".wav";
    return WriteSingleAssetBundle(path, kSoundCab, "sounds/common", asset.c_str(), *clip, &tone);
}

bool WriteSampleSoundBanks(const std::string& rawFolder)
{
    const std::string bank = AppendPathName(rawFolder, kSampleSoundBankBundle);
    // The folder must exist before the archive is opened in it, so a failure there skips the
    // write.
    return MakeSampleFolders(DeleteLastPathNameComponent(bank)) && WriteSampleSoundBank(bank);
}

bool WriteSampleBundles(const std::string& rawFolder)
{
    const std::string path = AppendPathName(rawFolder, kSampleSlotMaterialBundle);
    if (!MakeSampleFolders(DeleteLastPathNameComponent(path)))
        return false;
    Material* material = static_cast<Material*>(MakeObject(TypeOf<Material>()));
    material->SetName(kSampleSlotMaterialSource);
    // The bundle's name and asset path are set apart from the file name "FaceRed.bundle" and the
    // material's own name; changing one does not change the others.
    return WriteSingleAssetBundle(path, kCab, "facered", "assets/slots/facered.mat", *material);
}
