/*
 * Serves the engine's WWW requests from local files. InstallBattleDownloads swaps in platform
 * functions that build a FileWWW, whose constructor does the whole download, so the object already
 * holds its bytes or its error when the caller first asks. FileUrlPath decides which URLs name a
 * file; the others fail at once. The functions in force before the install wait in g_Saved until
 * RemoveBattleDownloads puts them back.
 */
#include "tools/battle/BattleDownloads.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/WebRequest/WWW.h"

namespace zz::game
{
namespace
{
// Gives -1 for a character that is no hex digit, since 0 is a valid digit value.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr uintmax_t kMaxFileBytes = uintmax_t(1) << 30;

// A download that is over when it is made: a file's bytes, or an error.
class FileWWW final : public WWW
{
public:
    FileWWW(const char* url, bool forCache, const Hash128& hash, uint32_t crc)
        : WWW(forCache, hash, crc), m_Url(url != nullptr ? url : "")
    {
        m_Path = FileUrlPath(m_Url);
        if (m_Path.empty())
        {
            SetError(kNoNetworkDownload + m_Url);
            return;
        }
        // Only a regular file of a bundle's size: a device or a pipe would
        // never end.
        std::error_code ec;
        const bool regular = std::filesystem::is_regular_file(m_Path, ec);
        const uintmax_t size = regular ? std::filesystem::file_size(m_Path, ec) : 0;
        std::ifstream in;
        // A size that could not be read sets ec, so the stream stays closed for it just as for a
        // refused file.
        if (regular && !ec && size <= kMaxFileBytes)
            in.open(m_Path, std::ios::binary);
        if (in)
            m_Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A stream that was not opened stands for each refusal above. An empty file does open, so
        // it succeeds with size 0.
        if (!in.is_open() || in.bad())
        {
            m_Data.clear();
            SetError(kUnreadableFile + m_Url);
        }
    }

    const uint8_t* GetData() override { return m_Data.data(); }
    const uint8_t* GetPartialData() override { return m_Data.data(); }
    size_t GetSize() override { return m_Data.size(); }
    size_t GetPartialSize() override { return m_Data.size(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return 1.0f; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetUrl() override { return m_Url.c_str(); }
    bool IsDataReady() override { return true; }
    void BlockUntilDone() override {}
    int GetType() override { return IsForCache() ? 2 : 1; }
    bool IsDownloadDone() override { return true; }

    // The file loaded as a bundle once, on the first ask (0: none).
    int32_t Bundle()
    {
        // The flag is set before the load, so a failed load is not tried again and keeps answering
        // 0. The bundle is loaded by path, not from m_Data.
        if (!m_BundleAsked && WWW::GetError() == nullptr)
        {
            m_BundleAsked = true;
            if (AssetBundle* bundle = LoadAssetBundleFromFile(m_Path, GetCacheChecksum()))
                m_BundleID = bundle->GetInstanceID();
        }
        return m_BundleID;
    }

private:
    std::string m_Url;
    std::string m_Path;
    std::vector<uint8_t> m_Data;
    bool m_BundleAsked = false;
    int32_t m_BundleID = 0;
};

WWWPlatformFunctions g_Saved;
bool g_Installed = false;
} // namespace

std::string FileUrlPath(const std::string& url)
{
    constexpr const char kPrefix[] = "file://";
    if (url.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
        return "";
    std::string path;
    for (size_t i = sizeof(kPrefix) - 1; i < url.size(); ++i)
    {
        // Both digits must be there: "%41" gives 4 * 16 + 1 = 65, "A", while a cut or malformed
        // escape such as "%4" at the end is kept as it stands.
        if (url[i] == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 && HexValue(url[i + 2]) >= 0)
        {
            path += static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]));
            i += 2;
        }
        else
            path += url[i];
    }
    // Only a local absolute path ("file:///p" or "file://localhost/p").
    if (path.compare(0, 10, "localhost/") == 0)
        path.erase(0, 9);
    // The erase above takes nine characters and leaves the slash, so "localhost/p" becomes "/p".
    // An escape "%00" puts a NUL in the path, which would cut it short as a C string, so such a
    // path is refused.
    return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos ? path : "";
}

void InstallBattleDownloads()
{
    // A second install in a row must not save this file's own functions over the engine's.
    if (!g_Installed)
        g_Saved = GetWWWPlatformFunctions();
    g_Installed = true;
    WWWPlatformFunctions f;
    f.create = [](const char* url, const void*, int, const HeaderMap&, bool forCache, const Hash128& hash,
                  uint32_t crc, uint64_t, long) -> WWW* { return new FileWWW(url, forCache, hash, crc); };
    f.createCached = [](const char* url, const Hash128& hash, uint32_t crc) -> WWW*
    { return new FileWWW(url, true, hash, crc); };
    f.getAssetBundleInstanceID = [](WWW* www) -> int32_t
    {
        // A WWW of another class, or a null one, has no bundle here and gives 0.
        auto* file = dynamic_cast<FileWWW*>(www);
        return file != nullptr ? file->Bundle() : 0;
    };
    InstallWWWPlatformFunctions(f);
}

void RemoveBattleDownloads()
{
    if (!g_Installed)
        return;
    InstallWWWPlatformFunctions(g_Saved);
    g_Installed = false;
}
} // namespace zz::game
