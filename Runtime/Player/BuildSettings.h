#pragma once

// BuildSettings: the global manager of manager-context slot 10 (persistent
// type id 141) that describes the running build: the scenes in build order
// and the files they were stored under ("level0", "level1", ...), VR devices,
// graphics APIs, build flags, the build's version text and the class and
// script layout hashes. Loaded once from "globalgamemanagers", read-only
// afterwards and then read without locks from any thread.
//
// Every read checks "m_Version" against "5.0.0a1": older data logs
// "Incompatible build settings." and ends the process with status 1.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMap.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Strings/CoreString.h"

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<CoreString, LabelAllocator<CoreString, kMemString>> StringList;
    struct ClassHash
    {
        const TypeRecord* type;
        Hash128 hash;
    };
    struct ScriptHash
    {
        Hash128 key;
        Hash128 value;
    };

    explicit BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // Rebuilds the level file names: "level%d" per scene.
    void AfterLoad(int mode) override;

    int GetSceneCount() const { return int(m_Scenes.size()); }
    // Empty for an index outside [0, scene count).
    CoreString GetScenePathAt(int index) const;
    // By file name (no '/') or by path; -1 when none matches.
    int GetSceneIndex(const char* nameOrPath) const;
    // Valid for 0 <= index < scene count; empty otherwise.
    CoreString GetLevelFileName(int index) const;
    const StringList& GetLevelFileNames() const { return m_LevelFileNames; }

    // The zero hash when the class or script is not listed.
    Hash128 GetRuntimeClassHash(const TypeRecord* type) const;
    Hash128 GetScriptHash(const Hash128& script) const;

    const StringList& GetEnabledVRDevices() const { return m_EnabledVRDevices; }
    const StringList& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    const std::vector<int32_t, LabelAllocator<int32_t, kMemManager>>& GetGraphicsAPIs() const
    {
        return m_GraphicsAPIs;
    }
    bool IsDebugBuild() const { return m_IsDebugBuild; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    bool GetUsesOnMouseEvents() const { return m_UsesOnMouseEvents; }
    const CoreString& GetVersion() const { return m_Version; }
    const CoreString& GetAuthToken() const { return m_AuthToken; }
    const std::vector<ClassHash, LabelAllocator<ClassHash, kMemManager>>& GetRuntimeClassHashes() const
    {
        return m_RuntimeClassHashes;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

private:
    // Sorts the class hashes; checks the version (may end the process).
    void ClassHashesAfterRead();
    void CheckVersionAfterRead() const;

    StringList m_Scenes;
    StringList m_PreloadedPlugins;
    StringList m_EnabledVRDevices;
    uint8_t m_Reserved[10] = {};
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    uint8_t m_ReservedLast = 0;
    CoreString m_Version;
    CoreString m_AuthToken;
    // Sorted ascending by class (persistent id), ties by hash.
    std::vector<ClassHash, LabelAllocator<ClassHash, kMemManager>> m_RuntimeClassHashes;
    // Stored order, which is ascending by key.
    std::vector<ScriptHash, LabelAllocator<ScriptHash, kMemManager>> m_ScriptHashes;
    std::vector<int32_t, LabelAllocator<int32_t, kMemManager>> m_GraphicsAPIs;
    // Runtime only.
    StringList m_LevelFileNames;
};

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsIfExists();

// The path without a leading "Assets/" folder (letter case ignored) and
// without its extension.
CoreString GetSceneShortPath(const char* path);
// "Assets/" put in front and ".zazav" appended unless already there (letter
// case ignored).
CoreString SceneNameToAssetPath(const char* name);

// The engine's version text parsed into (major, minor, build, release type,
// revision); release types a 0, b 1, f 2, p 3, x 4. Malformed text logs
// "Invalid version provided - %s or end of string expected, got %c" and
// answers what was parsed so far.
struct BuildVersion
{
    int values[5] = {0, 0, 0, 0, 0};
};
BuildVersion ParseBuildVersion(const char* text);
bool IsBuildVersionLess(const BuildVersion& a, const BuildVersion& b);

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Transfer(m_EnabledVRDevices, "enabledVRDevices");
    static const char* const kReservedNames[10] = {"m_Reserved0", "m_Reserved1", "m_Reserved2", "m_Reserved3",
                                                   "m_Reserved4", "m_Reserved5", "m_Reserved6", "m_Reserved7",
                                                   "m_Reserved8", "m_Reserved9"};
    for (int i = 0; i < 10; ++i)
        transfer.Transfer(m_Reserved[i], kReservedNames[i]);
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_ReservedLast, "m_Reserved10");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    if (transfer.IsReading())
        CheckVersionAfterRead();
    transfer.Transfer(m_AuthToken, "m_AuthToken");

    // The two maps go through map containers, so every backend sees "map"
    // of "pair"; in memory they are sorted arrays.
    typedef std::multimap<const TypeRecord*, Hash128, std::less<const TypeRecord*>,
                          LabelAllocator<std::pair<const TypeRecord* const, Hash128>, kMemTempAlloc>>
        ClassMap;
    typedef std::multimap<Hash128, Hash128, std::less<Hash128>,
                          LabelAllocator<std::pair<const Hash128, Hash128>, kMemTempAlloc>>
        ScriptMap;
    ClassMap classes;
    ScriptMap scripts;
    if (!transfer.IsReading())
    {
        for (const ClassHash& c : m_RuntimeClassHashes)
            classes.insert(std::make_pair(c.type, c.hash));
        for (const ScriptHash& s : m_ScriptHashes)
            scripts.insert(std::make_pair(s.key, s.value));
    }
    transfer.Transfer(classes, "runtimeClassHashes");
    if (transfer.IsReading())
    {
        m_RuntimeClassHashes.clear();
        for (const auto& c : classes)
            m_RuntimeClassHashes.push_back(ClassHash{c.first, c.second});
        ClassHashesAfterRead();
    }
    transfer.Transfer(scripts, "scriptHashes");
    if (transfer.IsReading())
    {
        m_ScriptHashes.clear();
        for (const auto& s : scripts)
            m_ScriptHashes.push_back(ScriptHash{s.first, s.second});
    }
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}
