#pragma once
// Where bundles and downloaded data live per platform group, and the
// address a loader opens for a bundle name: the downloaded copy when its
// file exists, else the copy shipped in the streaming assets. The
// Application paths are read at each call.
#include <cstdint>
#include <string>

namespace zz::game
{

class PlatformPaths
{
public:
    static constexpr const char* kDesktopFolder = "Desktop";
    static constexpr const char* kAndroidFolder = "Android";
    static constexpr const char* kIPhoneFolder = "iOS";
    static constexpr const char* kOtherFolder = "Other";
    static constexpr const char* kDeviceSuffix = ".bundle";
    static constexpr const char* kEditorSuffix = ".editor.bundle";
    static constexpr const char* fileUrlPrefix = "file://";
    static constexpr const char* otherUrlPrefix = "jar:";
    static constexpr const char* editorBundleSegment = "/../AssetBundles/";
    static constexpr const char* separator = "/";

    // True: bundles load through the download routine (every player but
    // the Windows one); set by the asset manager when it wakes.
    static inline bool asyncLoading = false;

    static std::string GetPlatformFolder(int32_t platform);
    static std::string GetBundleSuffix();
    static std::string GetDownloadPath(const std::string& name);
    static std::string GetDownloadFolder(const std::string& name);
    static std::string GetDataFilePath(const std::string& name);
    static std::string GetDownloadedUrl(int32_t platform, const std::string& name);
    static std::string GetBuiltInUrl(int32_t platform, const std::string& name);
    static std::string GetBundleUrl(const std::string& name);

    // The writable folder downloads go under, for the running platform.
    static std::string DownloadBase();
    static std::string Join(const std::string& a, const std::string& b);
};

} // namespace zz::game
