#include "platform/ios/CredentialStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/ios/SandboxFolders.h"

namespace
{
std::mutex g_Lock;

std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s)
    {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

bool Unhex(const std::string& s, std::string& out)
{
    if (s.size() % 2 != 0)
        return false;
    out.clear();
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < s.size(); i += 2)
    {
        int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return true;
}

// A damaged line is skipped: the rest of the store stays readable.
std::map<std::string, std::string> ReadAll()
{
    std::map<std::string, std::string> items;
    std::ifstream in(CredentialStorePath());
    std::string line;
    while (std::getline(in, line))
    {
        size_t tab = line.find(' ');
        std::string key, value;
        if (tab == std::string::npos || !Unhex(line.substr(0, tab), key) || !Unhex(line.substr(tab + 1), value))
            continue;
        items[key] = value;
    }
    return items;
}

bool WriteAll(const std::map<std::string, std::string>& items)
{
    std::string path = CredentialStorePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    std::string text;
    for (const auto& [key, value] : items)
        text += Hex(key) + " " + Hex(value) + "\n";
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
        {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
} // namespace

std::string CredentialStorePath()
{
    return GetSandboxRoot() + "/Library/Keychain/credentials.txt";
}

CredentialStatus CredentialAdd(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    auto items = ReadAll();
    if (items.count(key))
        return CredentialStatus::DuplicateItem;
    items[key] = value;
    return WriteAll(items) ? CredentialStatus::Success : CredentialStatus::IoError;
}

CredentialStatus CredentialCopy(const std::string& key, std::string& out)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    auto items = ReadAll();
    auto it = items.find(key);
    if (it == items.end())
        return CredentialStatus::ItemNotFound;
    out = it->second;
    return CredentialStatus::Success;
}

CredentialStatus CredentialUpdate(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    auto items = ReadAll();
    auto it = items.find(key);
    if (it == items.end())
        return CredentialStatus::ItemNotFound;
    it->second = value;
    return WriteAll(items) ? CredentialStatus::Success : CredentialStatus::IoError;
}

CredentialStatus CredentialDelete(const std::string& key)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    auto items = ReadAll();
    if (items.erase(key) == 0)
        return CredentialStatus::ItemNotFound;
    return WriteAll(items) ? CredentialStatus::Success : CredentialStatus::IoError;
}

CredentialStatus CredentialStore(const std::string& key, const std::string& value)
{
    CredentialStatus status = CredentialUpdate(key, value);
    if (status == CredentialStatus::ItemNotFound)
        status = CredentialAdd(key, value);
    return status;
}

std::vector<std::string> CredentialKeys()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    std::vector<std::string> keys;
    for (const auto& item : ReadAll())
        keys.push_back(item.first);
    return keys;
}
