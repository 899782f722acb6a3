/*
 * Turns a bundle or data file name into a folder, file path or address for a platform. Download
 * paths start from a base chosen by the running platform, then add a platform folder and the name.
 * GetBundleUrl picks between the two address builders by testing whether the downloaded file
 * exists. The one piece of state is the asyncLoading switch, which must be set before editor
 * addresses are asked for.
 */
#include "game/services/assets/PlatformPaths.h"

#include <algorithm>

#include "game/services/assets/AssetEnvironment.h"

namespace zz::game
{
namespace
{

constexpr char kDirectorySeparator = '/';

bool IsEditor(int32_t p)
{
    return p == RuntimePlatform::OSXEditor || p == RuntimePlatform::WindowsEditor;
}
bool IsDesktop(int32_t p)
{
    return p == RuntimePlatform::OSXPlayer || p == RuntimePlatform::WindowsPlayer;
}

bool HasUrlPrefix(const std::string& name)
{
    return name.starts_with(PlatformPaths::fileUrlPrefix) || name.starts_with(PlatformPaths::otherUrlPrefix);
}

std::string CutBeforeLastSlash(const std::string& path)
{
    const size_t at = path.rfind('/');
    return at == std::string::npos ? path : path.substr(0, at);
}

std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

// An empty part adds no slash, and a slash already ending the first part is not doubled: Data and
// a.txt give Data/a.txt, as do Data/ and a.txt.
std::string PlatformPaths::Join(const std::string& a, const std::string& b)
{
    if (b.empty())
        return a;
    if (a.empty())
        return b;
    if (a.back() == kDirectorySeparator)
        return a + b;
    return a + kDirectorySeparator + b;
}

std::string PlatformPaths::GetPlatformFolder(int32_t platform)
{
    if (IsDesktop(platform))
        return kDesktopFolder;
    if (platform == RuntimePlatform::Android)
        return kAndroidFolder;
    if (platform == RuntimePlatform::IPhonePlayer)
        return kIPhoneFolder;
    return kOtherFolder;
}

std::string PlatformPaths::GetBundleSuffix()
{
    const int32_t p = Assets().Platform();
    const bool device = IsDesktop(p) || p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
    return device ? kDeviceSuffix : kEditorSuffix;
}

// Android and the default case drop the last segment of their path, so /app/files gives /app and
// downloads sit beside that folder; the iPhone uses its cache path whole.
std::string PlatformPaths::DownloadBase()
{
    AssetEnvironment& env = Assets();
    switch (env.Platform())
    {
    case RuntimePlatform::Android:
        return CutBeforeLastSlash(env.PersistentDataPath());
    case RuntimePlatform::IPhonePlayer:
        return env.TemporaryCachePath();
    default:
        return CutBeforeLastSlash(env.DataPath());
    }
}

std::string PlatformPaths::GetDownloadPath(const std::string& name)
{
    // Slashes are unified last, so backslashes from the base path or the name both become forward
    // ones.
    return Slashes(Join(Join(DownloadBase(), GetPlatformFolder(Assets().Platform())), name));
}

std::string PlatformPaths::GetDownloadFolder(const std::string& name)
{
    const std::string path = GetDownloadPath(name);
    const size_t at = path.find_last_of("/\\");
    // No folder part, or only the root slash, yields an empty string.
    if (at == std::string::npos || at == 0)
        return "";
    return path.substr(0, at);
}

std::string PlatformPaths::GetDataFilePath(const std::string& name)
{
    return Slashes(Join(DownloadBase(), name));
}

std::string PlatformPaths::GetDownloadedUrl(int32_t platform, const std::string& name)
{
    if (HasUrlPrefix(name))
        return name;
    AssetEnvironment& env = Assets();
    if (IsEditor(platform))
    {
        std::string path = env.DataPath() + editorBundleSegment + GetPlatformFolder(platform) + name;
        return asyncLoading ? fileUrlPrefix + path : path;
    }
    if (IsDesktop(platform))
        return env.StreamingAssetsPath() + separator + name;
    if (platform == RuntimePlatform::IPhonePlayer || platform == RuntimePlatform::Android)
        return fileUrlPrefix + GetDownloadPath(name);
    return name;
}

std::string PlatformPaths::GetBuiltInUrl(int32_t platform, const std::string& name)
{
    if (HasUrlPrefix(name))
        return name;
    AssetEnvironment& env = Assets();
    const std::string shipped = env.StreamingAssetsPath() + separator + name;
    if (IsEditor(platform))
        return asyncLoading ? fileUrlPrefix + shipped : shipped;
    // Desktop and Android get the streaming assets path without an added prefix, whatever
    // asyncLoading says; only the editor looks at the switch.
    if (IsDesktop(platform) || platform == RuntimePlatform::Android)
        return shipped;
    if (platform == RuntimePlatform::IPhonePlayer)
        return fileUrlPrefix + shipped;
    return name;
}

std::string PlatformPaths::GetBundleUrl(const std::string& name)
{
    AssetEnvironment& env = Assets();
    if (env.FileExists(GetDownloadPath(name)))
        return GetDownloadedUrl(env.Platform(), name);
    return GetBuiltInUrl(env.Platform(), name);
}

} // namespace zz::game
