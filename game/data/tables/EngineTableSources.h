#pragma once
// The loader's sources in the running game: built-in copies from the
// engine's resources (text assets) and bundles opened with the engine's
// AssetBundle.LoadFromFile, one text asset as main asset each. Until the
// asset manager lands, bundles live in the data folder's "TableBundles".
#include <map>

#include "game/data/tables/TableFileLoader.h"

namespace ZazavEngine { class AssetBundle; }

namespace zz::game {

class EngineTableResources final : public ITableResourceSource {
public:
    std::optional<std::vector<uint8_t>> LoadTextAsset(const Text& path) override;
    void UnloadUnusedAssets() override;
};

class EngineTableBundles final : public ITableBundleSource {
public:
    static constexpr const char* kFolder = "TableBundles/";
    static constexpr const char* kSuffix = ".bundle";
    void LoadBundle(const Text& bundleName, Callback callback, std::vector<Text> args) override;
    void UnloadBundle(int32_t entry, bool unloadObjects) override;

private:
    std::map<int32_t, ZazavEngine::AssetBundle*> open_;
    int32_t next_ = 1;
};

// Installs the engine's sources, the tables and the localiser hooks: the
// game's start-up calls it once before the first pass.
void InstallEngineTableSources();

} // namespace zz::game
