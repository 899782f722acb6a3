/*
 * Connects the table loader to the engine: built-in tables come from text assets in the resources,
 * bundled ones from files under the data folder. Both routes end in BytesOf, which copies the
 * asset's bytes into a vector. A bundle stays open under the number given to its callback until
 * UnloadBundle is called with that number. InstallEngineTableSources registers both sources and
 * the tables, then installs the loader.
 */
#include "game/data/tables/EngineTableSources.h"

#include <cstdlib>
#include <string>

#include "engine-api/Application.h"
#include "engine-api/AssetBundle.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Resources.h"
#include "game/data/BuildVersion.h"
#include "game/data/TextUtf.h"
#include "engine-api/TypedObjects.h"
#include "game/data/tables/DataTables.h"

namespace zz::game {
namespace {

script::String* Managed(const Text& text) {
    return script::StringNewUTF16(text.data(), static_cast<int32_t>(text.size()));
}

// Gives nullopt for a null asset, another asset type or a missing array; an empty array still
// counts as found and gives an empty vector.
std::optional<std::vector<uint8_t>> BytesOf(ZazavEngine::Object* asset) {
    auto* text = engine_api::CastTo<ZazavEngine::TextAsset>(asset);
    if (text == nullptr) return std::nullopt;
    script::ArrayOf<uint8_t> bytes = text->get_bytes();
    if (!bytes) return std::nullopt;
    return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Length());
}

// The C string is copied before it is freed, and a null one becomes an empty string.
std::string Utf8(script::String* s) {
    char* c = script::StringToCString(s);
    std::string out = c ? c : "";
    std::free(c);
    return out;
}

} // namespace

std::optional<std::vector<uint8_t>> EngineTableResources::LoadTextAsset(const Text& path) {
    return BytesOf(ZazavEngine::Resources::Load(Managed(path), engine_api::TypeOfArgument<ZazavEngine::TextAsset>()));
}

void EngineTableResources::UnloadUnusedAssets() { ZazavEngine::Resources::UnloadUnusedAssets(); }

void EngineTableBundles::LoadBundle(const Text& bundleName, Callback callback, std::vector<Text> args) {
    std::string path = Utf8(ZazavEngine::Application::get_dataPath()) + "/" + kFolder;
    for (char16_t c : bundleName) path += c < 0x80 ? static_cast<char>(c) : '_';
    path += kSuffix;
    ZazavEngine::AssetBundle* bundle = ZazavEngine::AssetBundle::LoadFromFile(script::StringNew(path.c_str()));
    // The number is used up even when opening fails; it then has no place in open_, and unloading
    // it does nothing.
    int32_t entry = next_++;
    // Local to this call: the callback gets a pointer into it and must copy what it wants to keep.
    std::optional<std::vector<uint8_t>> bytes;
    if (bundle != nullptr) {
        open_[entry] = bundle;
        bytes = BytesOf(bundle->get_mainAsset());
    }
    // Answered at once: the engine opens bundles synchronously here.
    callback(entry, bytes ? &*bytes : nullptr, args);
}

// Erasing the entry makes a second unload of the same number a no-op.
void EngineTableBundles::UnloadBundle(int32_t entry, bool unloadObjects) {
    auto it = open_.find(entry);
    if (it == open_.end()) return;
    it->second->Unload(unloadObjects);
    open_.erase(it);
}

void InstallEngineTableSources() {
    // Static because the loader keeps these addresses after the function returns; the lambda below
    // also uses resources without capturing it.
    static EngineTableResources resources;
    static EngineTableBundles bundles;
    TableFileLoader::SetResourceSource(&resources);
    TableFileLoader::SetBundleSource(&bundles);
    RegisterDataTables();
    TableFileLoader::Install();
    // The shipped version document is a text asset of the same resources.
    BuildVersion::s_LoadTextAsset = [](const Text& path) -> std::optional<Text> {
        std::optional<std::vector<uint8_t>> bytes = resources.LoadTextAsset(path);
        if (!bytes) return std::nullopt;
        return FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    };
}

} // namespace zz::game
