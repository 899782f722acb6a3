/*
 * Answers questions about the scenes, class hashes and script hashes listed in the build, and
 * converts between scene names and asset paths. The scene list is the source for the level file
 * names, which AfterLoad derives, and for GetSceneIndex, which compares lower-cased names. Hash
 * lookups are binary searches, so their arrays must be sorted before the first query;
 * ClassHashesAfterRead does this for the class hashes. Version text is parsed into five numbers
 * that are compared from the most significant down.
 */
#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Utilities/ProcessExit.h"
#include "Runtime/Utilities/ZazavVersion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/StringUtilities.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

namespace
{
// A copy with A-Z folded to a-z.
CoreString Lower(const char* text, size_t length)
{
    CoreString out(text, length);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = ToLowerAscii(out[i]);
    return out;
}

CoreString Lower(const CoreString& s)
{
    return Lower(s.c_str(), s.size());
}

// Position of the extension's '.', or the length when there is none after
// the last '/'.
size_t ExtensionStart(const char* path, size_t length)
{
    // Scanning backwards finds the last dot and stops at a slash, so a dot in a folder name is not
    // taken for an extension: "Main.zazav" gives 4, while "v1.2/Main" gives its full length, 9.
    for (size_t i = length; i > 0; --i)
    {
        if (path[i - 1] == '/')
            return length;
        if (path[i - 1] == '.')
            return i - 1;
    }
    return length;
}

const char* const kAssetsFolder = "Assets/";
const char* const kSceneExtension = ".zazav";

bool PathStartsWithAssetsFolder(const char* path)
{
    return BeginsWithCaseInsensitive(path, kAssetsFolder);
}

// Orders by type id, with a null type as -1, then by hash, so entries sharing an id still have a
// fixed order.
bool ClassHashLess(const BuildSettings::ClassHash& a, const BuildSettings::ClassHash& b)
{
    int32_t ia = a.type != nullptr ? a.type->persistentId : -1;
    int32_t ib = b.type != nullptr ? b.type->persistentId : -1;
    if (ia != ib)
        return ia < ib;
    return a.hash < b.hash;
}

int32_t IdOf(const TypeRecord* type)
{
    return type != nullptr ? type->persistentId : -1;
}
} // namespace

BuildSettings::BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version("1.6.0")
{
}

void BuildSettings::AfterLoad(int)
{
    // Clearing first keeps a repeated load from appending a second set of names. The scene at
    // index 2 becomes "level2".
    m_LevelFileNames.clear();
    char name[32];
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        std::snprintf(name, sizeof(name), "level%d", int(i));
        m_LevelFileNames.push_back(CoreString(name));
    }
}

CoreString BuildSettings::GetScenePathAt(int index) const
{
    if (index < 0 || index >= GetSceneCount())
        return CoreString();
    return m_Scenes[size_t(index)];
}

CoreString BuildSettings::GetLevelFileName(int index) const
{
    // Checked against the derived list, not the scene count, because that list stays empty until
    // AfterLoad has run.
    if (index < 0 || size_t(index) >= m_LevelFileNames.size())
        return CoreString();
    return m_LevelFileNames[size_t(index)];
}

int BuildSettings::GetSceneIndex(const char* nameOrPath) const
{
    CoreString wanted = Lower(nameOrPath, std::strlen(nameOrPath));
    // Without a slash the argument is matched against bare file names, and the first scene in
    // build order wins when several folders hold the same name.
    if (std::strchr(nameOrPath, '/') == nullptr)
    {
        for (size_t i = 0; i < m_Scenes.size(); ++i)
        {
            const char* path = m_Scenes[i].c_str();
            size_t length = m_Scenes[i].size();
            const char* slash = std::strrchr(path, '/');
            const char* last = slash != nullptr ? slash + 1 : path;
            // For "Assets/Levels/Main.zazav" the length is 24 and the name starts at 14, leaving
            // 10 characters; the extension starts at 4 of those, so "main" is compared.
            size_t lastLength = length - size_t(last - path);
            if (Lower(last, ExtensionStart(last, lastLength)) == wanted)
                return int(i);
        }
        return -1;
    }
    // Full paths are tried across all scenes before any short path, so an exact match late in the
    // list beats a short-path match earlier on.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (Lower(m_Scenes[i]) == wanted)
            return int(i);
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (Lower(GetSceneShortPath(m_Scenes[i].c_str())) == wanted)
            return int(i);
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(const TypeRecord* type) const
{
    ClassHash probe{type, Hash128()};
    // The comparison uses the type id alone, so the empty hash in the probe has no influence. It
    // agrees with ClassHashLess, which sorts by id first.
    auto it = std::lower_bound(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), probe,
                               [](const ClassHash& a, const ClassHash& b) { return IdOf(a.type) < IdOf(b.type); });
    // lower_bound returns the first entry that is not less, which may belong to another type,
    // hence the check. An absent type yields a default Hash128.
    if (it != m_RuntimeClassHashes.end() && it->type == type)
        return it->hash;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& script) const
{
    // Needs m_ScriptHashes in ascending key order; an unknown key yields a default Hash128.
    auto it = std::lower_bound(m_ScriptHashes.begin(), m_ScriptHashes.end(), script,
                               [](const ScriptHash& a, const Hash128& key) { return a.key < key; });
    if (it != m_ScriptHashes.end() && it->key == script)
        return it->value;
    return Hash128();
}

void BuildSettings::ClassHashesAfterRead()
{
    std::sort(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), ClassHashLess);
}

void BuildSettings::CheckVersionAfterRead() const
{
    if (IsBuildVersionLess(ParseBuildVersion(m_Version.c_str()), ParseBuildVersion("5.0.0a1")))
    {
        LogErrorF("Incompatible build settings.");
        ExitProcess(1);
    }
}

void BuildSettings::RegisterClass()
{
    RegisterObjectClass<BuildSettings, GlobalGameManager>("BuildSettings", "", 141, false, false);
}

BuildSettings& GetBuildSettings()
{
    // Dereferences the slot's manager directly, so it must already exist; GetBuildSettingsIfExists
    // returns a pointer for callers that cannot be sure.
    return *static_cast<BuildSettings*>(GetManagerFromSlot(kManagerBuildSettings));
}

BuildSettings* GetBuildSettingsIfExists()
{
    return static_cast<BuildSettings*>(GetManagerIfExists(kManagerBuildSettings));
}

// "Assets/Levels/Main.zazav" becomes "Levels/Main". A path outside the assets folder loses its
// extension but keeps all its folders.
CoreString GetSceneShortPath(const char* path)
{
    size_t length = std::strlen(path);
    CoreString withoutExtension(path, ExtensionStart(path, length));
    if (!PathStartsWithAssetsFolder(path))
        return withoutExtension;
    // The slash is always found: the path starts with the folder prefix, and the extension cut
    // never reaches back past a slash.
    const char* slash = std::strchr(withoutExtension.c_str(), '/');
    return CoreString(slash + 1);
}

// Adds whichever of prefix and extension is absent, ignoring case: "Levels/Main" becomes
// "Assets/Levels/Main.zazav", and a complete path comes back unchanged.
CoreString SceneNameToAssetPath(const char* name)
{
    CoreString out;
    if (!PathStartsWithAssetsFolder(name))
        out = kAssetsFolder;
    out.append(name);
    size_t extension = std::strlen(kSceneExtension);
    if (!EndsWithCaseInsensitive(out.c_str(), out.size(), kSceneExtension, extension))
        out.append(kSceneExtension);
    return out;
}

BuildVersion ParseBuildVersion(const char* text)
{
    ZazavVersion parsed = ParseZazavVersion(text);
    BuildVersion v;
    // The order matters, since IsBuildVersionLess lets the first differing entry decide.
    const int32_t parts[5] = {parsed.major, parsed.minor, parsed.build, parsed.releaseType, parsed.revision};
    for (int i = 0; i < 5; ++i)
        v.values[i] = parts[i];
    return v;
}

bool IsBuildVersionLess(const BuildVersion& a, const BuildVersion& b)
{
    for (int i = 0; i < 5; ++i)
        if (a.values[i] != b.values[i])
            return a.values[i] < b.values[i];
    // Equal versions are not less than each other, so a minimum-version test accepts the minimum
    // itself.
    return false;
}
