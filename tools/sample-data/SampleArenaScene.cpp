/*
 * Writes the arena's data in three parts: a scene bundle, a props bundle and a loose manifest
 * file. WriteSampleArenaBundles creates the folder, packs two serialized files built in memory
 * into the scene archive, then leaves the one-material props bundle to WriteSingleAssetBundle. The
 * manifest is handled by two functions that have to agree: WriteSampleArenaResources stores the
 * text asset, and AddSampleArenaResources points a resource manager entry at it by file name and
 * local id.
 */
#include "tools/sample-data/SampleArenaScene.h"

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleBundles.h"

const char kSampleArenaScene[] = "arena_sample";
const char kSampleArenaSceneBundle[] = "scenes/arena_sample";
const char kSampleArenaDependencyBundle[] = "scenes/arena_sample_props";
const char kSampleArenaRootName[] = "ArenaSampleRoot";
const char kSampleArenaPropsAsset[] = "ArenaSampleProps";
const char kSampleArenaResourceFile[] = "arenasample.assets";
const char kSampleArenaManifestPath[] = "scenes/arena_sample_dependencies";
// The bundle path is spelled out again here, so it has to change together with
// kSampleArenaDependencyBundle, and the count with the number of bundles listed.
const char kSampleArenaManifestText[] = "bundlesA scenes/arena_sample_props\ndependencyCount 1\n";

namespace
{
constexpr const char* kPropsCab = "CAB-a7e4a5a3b1e0c2d9";
// Used both to store the manifest and to refer to it from another file; the reference resolves
// only while both sides use the same id.
constexpr int64_t kManifestLocalID = 220;

Object* MakeObject(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// The scene's own file: one game object with its transform.
void WriteArenaScene(dynamic_array<uint8_t>& out)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter w(options);
    GameObject* go = static_cast<GameObject*>(MakeObject(TypeOf<GameObject>()));
    go->SetName(kSampleArenaRootName);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = static_cast<Transform*>(MakeObject(TypeOf<Transform>()));
    t->Reset();
    // Attached before the write, so that the component list that goes out includes the transform.
    go->AddComponentInternal(t);
    // Local ids count per serialized file, so 1 here does not clash with the bundle object's 1 in
    // the shared assets.
    w.AddObject(1, *go);
    w.AddObject(2, *t);
    w.Write(out);
}

// The scene's shared assets: the streamed-scene bundle object naming the
// scene by its path.
void WriteArenaSharedAssets(dynamic_array<uint8_t>& out)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter w(options);
    AssetBundle* bundle = static_cast<AssetBundle*>(MakeObject(TypeOf<AssetBundle>()));
    AssetBundleContainerEntry entry;
    // Gives "Assets/Scenes/arena_sample.zazav". Only the path is set; the entry's asset reference
    // keeps its default, as a scene is not a single object to point at.
    entry.first = std::string("Assets/Scenes/") + kSampleArenaScene + ".zazav";
    bundle->m_Container.push_back(entry);
    bundle->m_IsStreamedSceneAssetBundle = true;
    bundle->m_RuntimeCompatibility = 1;
    bundle->m_AssetBundleName.Assign(kSampleArenaSceneBundle, kMemString);
    w.AddObject(1, *bundle);
    w.Write(out);
}

bool WriteSceneBundle(const std::string& path)
{
    dynamic_array<uint8_t> shared(kMemTempAlloc), scene(kMemTempAlloc);
    WriteArenaSharedAssets(shared);
    WriteArenaScene(scene);
    const std::string sceneNode = std::string("BuildPlayer-") + kSampleArenaScene;
    const std::string sharedNode = sceneNode + ".sharedAssets";
    // The shared assets come first: the bundle object is looked up there.
    ArchiveWriter archive;
    // Each node's offset follows the order of the AddData calls: with 600 shared bytes and 400
    // scene bytes the nodes are (0, 600) and (600, 400). Reordering the data means changing the
    // offsets too. The first step that fails skips the rest and gives false.
    return archive.BeginArchive(path.c_str(), false) && archive.BeginBlock(false, 0, 0, 1u << 20) &&
           archive.AddData(shared.data(), shared.size()) && archive.AddData(scene.data(), scene.size()) &&
           archive.EndBlock(true) && archive.AddNode(sharedNode.c_str(), kNodeHoldsSerializedFile, 0, shared.size()) &&
           archive.AddNode(sceneNode.c_str(), kNodeHoldsSerializedFile, shared.size(), scene.size()) &&
           archive.EndArchive(nullptr);
}
} // namespace

bool WriteSampleArenaBundles(const std::string& rawFolder)
{
    const std::string scenePath = AppendPathName(rawFolder, std::string(kSampleArenaSceneBundle) + ".bundle");
    const std::string propsPath = AppendPathName(rawFolder, std::string(kSampleArenaDependencyBundle) + ".bundle");
    // Both bundles lie in "scenes", so creating the scene bundle's folder serves the props bundle
    // as well. The props bundle is not started if the scene bundle fails.
    if (!MakeSampleFolders(DeleteLastPathNameComponent(scenePath)) || !WriteSceneBundle(scenePath))
        return false;
    Material* props = static_cast<Material*>(MakeObject(TypeOf<Material>()));
    props->SetName(kSampleArenaPropsAsset);
    return WriteSingleAssetBundle(propsPath, kPropsCab, kSampleArenaDependencyBundle, "assets/arena/props.mat", *props);
}

bool WriteSampleArenaResources(const std::string& path)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter w(options);
    TextAsset* manifest = static_cast<TextAsset*>(MakeObject(TypeOf<TextAsset>()));
    manifest->SetName("arena_sample_dependencies");
    manifest->SetScript(CoreString(kSampleArenaManifestText));
    w.AddObject(kManifestLocalID, *manifest);
    return w.WriteToFile(path);
}

void AddSampleArenaResources(SerializedFileWriter& w, ResourceManager& manager)
{
    const int32_t file = w.AddExternal(kSampleArenaResourceFile);
    // This text asset is never added to w; only its instance id counts. Mapped to (file, 220), it
    // makes the manager's entry come out as a reference into the external file, where
    // WriteSampleArenaResources put the real manifest.
    Object* manifest = MakeObject(TypeOf<TextAsset>());
    w.MapReference(manifest->GetInstanceID(), file, kManifestLocalID);
    manager.AddResource(kSampleArenaManifestPath, manifest->GetInstanceID());
}
