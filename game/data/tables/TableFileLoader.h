#pragma once
// The service between the table files and the table classes. A download
// pass fetches the current files (local files or bundles, one per frame),
// checks each against its table's list layout, unscrambles and caches it;
// ReloadAll then makes the tables read them. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/data/TableFiles.h"

namespace zz::game {

// One cached file: its unscrambled bytes, or none once released.
struct TableFileBytes {
    std::optional<std::vector<uint8_t>> Bytes;
    void Release() { Bytes.reset(); }
};

// The asset manager as the loader sees it: a bundle is requested by name and
// answered (possibly inside LoadBundle) with the bytes of its text main asset
// or none when it failed or holds no text asset; the entry is then unloaded.
class ITableBundleSource {
public:
    virtual ~ITableBundleSource() = default;
    using Callback = std::function<void(int32_t entry, const std::vector<uint8_t>* textBytes, const std::vector<Text>& args)>;
    virtual void LoadBundle(const Text& bundleName, Callback callback, std::vector<Text> args) = 0;
    virtual void UnloadBundle(int32_t entry, bool unloadObjects) = 0;
};

// The game's resources: the bytes of a built-in text asset, none when the
// path holds no text asset.
class ITableResourceSource {
public:
    virtual ~ITableResourceSource() = default;
    virtual std::optional<std::vector<uint8_t>> LoadTextAsset(const Text& path) = 0;
    virtual void UnloadUnusedAssets() = 0;
};

// The text localiser's two hooks of a pass.
class ITableTextLocalizer {
public:
    virtual ~ITableTextLocalizer() = default;
    virtual void Reload() = 0;
    virtual void Reset() = 0;
};

class TableFileLoader {
public:
    using ReadHandler = RowReader;

    // The routine a pass runs as; the driver resumes it once per frame.
    class DownloadPass {
    public:
        // One step; false once the routine has ended.
        bool MoveNext();

    private:
        bool started_ = false;
        bool done_ = false;
        size_t index_ = 0;
    };

    static std::unique_ptr<DownloadPass> StartDownloadPass();
    static bool LoadFromCache(const Text& fileName, const ReadHandler& handler);
    static bool LoadFromResources(const Text& fileName, const ReadHandler& handler);
    static void ReloadAll();
    static void UnloadAll();
    static void FillFileList();
    // Checks, unscrambles and caches one stored file. A file that fails its
    // layout is not cached (false, the error reported); a name already
    // cached raises std::invalid_argument and the earlier entry stays.
    static bool StoreFile(const Text& fileName, const std::vector<uint8_t>& stored);
    static void OnBundleLoaded(int32_t entry, const std::vector<uint8_t>* textBytes, const std::vector<Text>& args);
    static Text BuildPath(const Text& fileName, int32_t kind);

    // The checked layout of an unscrambled file: empty when it is well
    // formed, else an error naming the file, list, row and byte offset.
    // Names without a layout (and unknown names) always pass.
    static std::string CheckLayout(const Text& fileName, const std::vector<uint8_t>& bytes);

    // The 20 fixed names, in file order (the localisation file follows them).
    static const std::vector<Text>& FixedFileNames();
    // The tables ReloadAll loads, in order.
    static const std::vector<std::string>& ReloadOrder();
    // A table class's static Load, called by ReloadAll under its name.
    static void RegisterTableLoad(const std::string& table, std::function<void()> load);
    // The localisation file's name: set by the localisation table.
    static void SetLocalizationFileName(std::function<Text()> getFileName);

    static void SetBundleSource(ITableBundleSource* source);
    static void SetResourceSource(ITableResourceSource* source);
    static void SetTextLocalizer(ITableTextLocalizer* localizer);
    // Errors the loader reports; null restores GameDebug's error log.
    static void SetErrorSink(std::function<void(const std::string&)> sink);
    static void SetLocalFolder(std::string prefix, std::string suffix);

    static std::map<Text, TableFileBytes, std::less<>>& Cache();
    static std::vector<Text>& FileNames();
    static const std::vector<uint8_t>& ScrambleKey();
    static inline bool UseBundles = false;
    static inline int32_t LoadState = 0;
    // Names of the last pass that were answered without a cached file.
    static const std::vector<Text>& FailedFiles();
    // Tables whose load raised in the last ReloadAll.
    static const std::vector<std::string>& FailedTables();

    // Makes the loader the tables' file source (the pass does it too).
    static void Install();
    // Back to the start state (tests): cache, names, hooks and state.
    static void ResetForTests();

private:
    static void NoteAnswered(const Text& fileName, bool stored);
};

} // namespace zz::game
