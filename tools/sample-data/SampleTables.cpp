/*
 * Turns the table tool's rows into named byte arrays and stores them in two forms: one bundle per
 * table, and one file of built-in text assets with index entries. The public functions all take
 * the same cached map from TableFiles, so the forms hold the same bytes. The map's name order also
 * numbers the built-in assets, which is how AddSampleTableResources finds the objects that
 * WriteSampleTableResources wrote.
 */
#include "tools/sample-data/SampleTables.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleBundles.h"
#include "tools/tablegen/TableGen.h"

const char kSampleTableBundleFolder[] = "TableBundles";
const char kSampleTableResourceFile[] = "tabledata.assets";

namespace
{
using Files = std::map<std::string, std::vector<uint8_t>>;

// The tool's files, built once per process from its rows.
const Files* TableFiles()
{
    // Static, so the returned pointer stays valid for the rest of the run. `built` is set only
    // after success: a missing rows file or an exception gives null, and the next call tries
    // again.
    static Files files;
    static bool built = false;
    if (!built)
    {
        std::ifstream in(ZZ_SAMPLE_TABLE_ROWS, std::ios::binary);
        if (!in)
            return nullptr;
        std::stringstream text;
        text << in.rdbuf();
        try
        {
            files = zz::tablegen::BuildTableFiles(text.str());
        }
        catch (const std::exception&)
        {
            return nullptr;
        }
        built = true;
    }
    return &files;
}

// Copies nothing but the name and the stored bytes, with an explicit length, so zero bytes inside
// a table do not cut it short.
TextAsset* MakeTableAsset(const std::string& name, const std::vector<uint8_t>& bytes)
{
    TextAsset* asset = static_cast<TextAsset*>(
        Object::CreateByType(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetName(name.c_str());
    // An empty table file stores no bytes (and has no data pointer).
    asset->SetScript(bytes.empty() ? CoreString()
                                   : CoreString(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return asset;
}

// Local ids of the resource file: 1.. in file-name order.
int64_t ResourceLocalID(size_t index)
{
    // Index 0 becomes id 1. The writer and the index both count through the same sorted map, so a
    // name gets the same id in each.
    return static_cast<int64_t>(index) + 1;
}
} // namespace

bool WriteSampleTableBundles(const std::string& bundleFolder)
{
    const Files* files = TableFiles();
    if (files == nullptr || !MakeSampleFolders(bundleFolder))
        return false;
    size_t index = 0;
    for (const auto& [name, bytes] : *files)
    {
        // Each archive's serialized file has its own name: bundles of one
        // pass may be open together.
        char cab[40];
        // The counter has at least two digits, so the names end in 00, 01, 02 and so on.
        std::snprintf(cab, sizeof cab, "CAB-7ab1e0%02zu", index++);
        TextAsset* asset = MakeTableAsset(name, bytes);
        const std::string assetPath = "assets/tabledata/" + name + ".bytes";
        // Stops at the first bundle that fails; those already written stay in the folder.
        if (!WriteSingleAssetBundle(AppendPathName(bundleFolder, name + ".bundle"), cab, name.c_str(),
                                    assetPath.c_str(), *asset))
            return false;
    }
    return true;
}

bool WriteSampleTableResources(const std::string& path)
{
    const Files* files = TableFiles();
    if (files == nullptr)
        return false;
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter w(options);
    size_t index = 0;
    for (const auto& [name, bytes] : *files)
        w.AddObject(ResourceLocalID(index++), *MakeTableAsset(name, bytes));
    return w.WriteToFile(path);
}

void AddSampleTableResources(SerializedFileWriter& w, ResourceManager& manager)
{
    const Files* files = TableFiles();
    // There is no result to return, so without tables the index simply gets no entries.
    if (files == nullptr)
        return;
    // Registered once before the loop, and its index serves all the references.
    const int32_t file = w.AddExternal(kSampleTableResourceFile);
    size_t index = 0;
    for (const auto& [name, bytes] : *files)
    {
        Object* asset = Object::CreateByType(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
        w.MapReference(asset->GetInstanceID(), file, ResourceLocalID(index++));
        manager.AddResource(name.c_str(), asset->GetInstanceID());
    }
}
