#include "tools/sample-data/SampleBundles.h"

#include <sys/stat.h>

#include <cerrno>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Shaders/Material.h"
#include "tests/support/serialized/SerializedFileWriter.h"

const char kSampleSlotMaterialBundle[] = "k/face/FaceRed.bundle";
const char kSampleSlotMaterialSource[] = "FaceRed_src";

namespace
{
constexpr const char* kCab = "CAB-5a3e1f0c2b7d4e69";

bool MakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

Object* MakeObject(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// Local ids: 1 the bundle object, 2 its main asset.
bool WriteMaterialBundle(const std::string& path)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter w(options);
    Material* material = static_cast<Material*>(MakeObject(TypeOf<Material>()));
    material->SetName(kSampleSlotMaterialSource);
    AssetBundle* bundle = static_cast<AssetBundle*>(MakeObject(TypeOf<AssetBundle>()));
    bundle->m_PreloadTable.push_back(PPtr<Object>(material));
    AssetBundleContainerEntry entry;
    entry.first = "assets/slots/facered.mat";
    entry.second.preloadIndex = 0;
    entry.second.preloadSize = 1;
    entry.second.asset = PPtr<Object>(material);
    bundle->m_Container.push_back(entry);
    bundle->m_MainAsset.asset = PPtr<Object>(material);
    bundle->m_MainAsset.preloadSize = 1;
    bundle->m_RuntimeCompatibility = 1;
    bundle->m_AssetBundleName.Assign("facered", kMemString);
    w.AddObject(1, *bundle);
    w.AddObject(2, *material);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    w.Write(file);

    ArchiveWriter archive;
    return archive.BeginArchive(path.c_str(), false) && archive.BeginBlock(false, 0, 0, 1u << 20) &&
           archive.AddData(file.data(), file.size()) && archive.EndBlock(true) &&
           archive.AddNode(kCab, kNodeHoldsSerializedFile, 0, file.size()) && archive.EndArchive(nullptr);
}
} // namespace

bool WriteSampleBundles(const std::string& rawFolder)
{
    const std::string path = AppendPathName(rawFolder, kSampleSlotMaterialBundle);
    if (!MakeFolders(DeleteLastPathNameComponent(path)))
        return false;
    return WriteMaterialBundle(path);
}
