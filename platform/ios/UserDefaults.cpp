/*
 * Stores typed preferences in memory and mirrors them to one text file under the library folder.
 * Each keyed function takes the state's lock, has LoadLocked read the file if needed, and works on
 * the map; a setter then rewrites the whole file before it returns. NSUserDefaults reaches its
 * values through these functions, turning strings and numbers into entries and back. Functions
 * ending in Locked expect the lock to be held, and the mutex is not recursive, so code holding it
 * must not call the public functions.
 */
#include "platform/ios/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ios/DeviceProfile.h"
#include "platform/ios/SandboxFolders.h"

// File format: one entry a line, "<type>\t<key>\t<value>\n" with type 's'
// (string), 'i' (integer, read as code 'q') or 'n' (number: its type code, a
// blank, then the value); '\\', '\t' and '\n' inside keys and values are
// escaped as "\\\\", "\\t" and "\\n". Unknown or broken lines are skipped.

namespace
{
// The text is kept unescaped. For type 'n' it includes the code, such as "q 42".
struct Value
{
    char type;
    std::string text;
};

struct DefaultsState
{
    std::mutex lock;
    bool loaded = false;
    std::string path;
    std::map<std::string, Value> values;
};

DefaultsState& State()
{
    // Never deleted, so it can still be used while static objects are destroyed at exit.
    static DefaultsState* state = new DefaultsState();
    return *state;
}

std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        // The backslash needs its own escape: otherwise a stored backslash followed by "n" would
        // read back as a line break.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c != '\\')
        {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash. A backslash at the very end, or an unknown
        // letter after it, fails, and `out` may then be partly filled.
        if (++i >= text.size())
            return false;
        switch (text[i])
        {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        default: return false;
        }
    }
    return true;
}

void MakeParents(const std::string& path)
{
    // Starts at 1 so that a leading slash does not yield an empty name. For "/a/b/c.txt" it makes
    // "/a" and "/a/b". Results are ignored since the folders usually exist; a real failure shows
    // when the file is opened.
    for (size_t i = 1; i < path.size(); ++i)
    {
        if (path[i] != '/')
            continue;
        std::string part = path.substr(0, i);
        mkdir(part.c_str(), 0755);
    }
}

void LoadLocked(DefaultsState& s)
{
    std::string path = UserDefaultsFilePath();
    // The path is worked out on each access, so if the library folder changes, the old values are
    // dropped and the new file is read.
    if (s.loaded && path == s.path)
        return;
    s.values.clear();
    s.path = path;
    // Set before the open, so a missing file counts as an empty store and is not tried again each
    // time.
    s.loaded = true;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return;
    std::string line;
    int c;
    auto parseLine = [&](const std::string& l) {
        size_t t1 = l.find('\t');
        // Exactly one type character must precede the first tab. Keys hold no raw tab once
        // escaped, so the second tab ends the key: in "s\ttint\tblue" the tabs are at 1 and 6.
        if (t1 != 1)
            return;
        size_t t2 = l.find('\t', t1 + 1);
        if (t2 == std::string::npos)
            return;
        std::string key, value;
        if (!Unescape(l.substr(t1 + 1, t2 - t1 - 1), key) || !Unescape(l.substr(t2 + 1), value))
            return;
        if (l[0] != 's' && l[0] != 'i' && l[0] != 'n')
            return;
        // When a key occurs twice, the later line wins.
        s.values[key] = Value{l[0], value};
    };
    while ((c = std::fgetc(f)) != EOF)
    {
        if (c == '\n')
        {
            parseLine(line);
            line.clear();
        }
        else
            line += char(c);
    }
    // Accepts a last line that has no newline.
    if (!line.empty())
        parseLine(line);
    std::fclose(f);
}

// False when the file could not be written; the values stay in memory.
bool SaveLocked(DefaultsState& s)
{
    MakeParents(s.path);
    // Written beside the real file and renamed over it at the end, so a failed write leaves the
    // previous file in place.
    std::string temp = s.path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = true;
    for (const auto& [key, value] : s.values)
    {
        std::string line = std::string(1, value.type) + "\t" + Escape(key) + "\t" + Escape(value.text) + "\n";
        // Testing `ok` first skips the remaining writes after one fails.
        ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // Here the call comes before `ok`, so that flush, sync and close run even after a failure; the
    // close must, to release the handle.
    ok = (std::fflush(f) == 0) && ok;
    // EINVAL means the file does not support syncing, which is accepted.
    ok = (fsync(fileno(f)) == 0 || errno == EINVAL) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), s.path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}
} // namespace

std::string UserDefaultsFilePath()
{
    return GetLibraryFolder() + "/Preferences/defaults.txt";
}

std::string UserDefaultsGetString(const char* key, const char* defaultValue)
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    // A null key is treated as the empty key, here and in the other keyed functions.
    auto it = s.values.find(key != nullptr ? key : "");
    // A number is not converted to text; asking for it as a string gives the default.
    if (it == s.values.end() || it->second.type != 's')
        return defaultValue != nullptr ? defaultValue : "";
    return it->second.text;
}

bool UserDefaultsSetString(const char* key, const char* value)
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    s.values[key != nullptr ? key : ""] = Value{'s', value != nullptr ? value : ""};
    // The map has already changed, so after a false result the new value is still what later reads
    // return.
    return SaveLocked(s);
}

bool UserDefaultsSetInteger(const char* key, int64_t value)
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    s.values[key != nullptr ? key : ""] = Value{'i', std::to_string(value)};
    return SaveLocked(s);
}

bool UserDefaultsGetInteger(const char* key, int64_t& out)
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    auto it = s.values.find(key != nullptr ? key : "");
    if (it == s.values.end())
        return false;
    // Accepts numbers with an integer code: "q 42" is parsed from offset 2, past the code and
    // blank. An 'f' or 'd' entry falls through to false and leaves `out` untouched.
    if (it->second.type == 'n' && it->second.text.size() > 2 && std::strchr("cCiIsSlLqQ", it->second.text[0]))
    {
        out = std::strtoll(it->second.text.c_str() + 2, nullptr, 10);
        return true;
    }
    if (it->second.type != 'i')
        return false;
    out = std::strtoll(it->second.text.c_str(), nullptr, 10);
    return true;
}

bool UserDefaultsSetNumber(const char* key, char code, int64_t integer, double real)
{
    char text[64];
    // 17 significant digits bring a double back exactly. Code 'f' is rounded to float first, so
    // 0.1 is stored as 0.10000000149011612. The zero test below is needed because strchr also
    // finds the terminator. An unknown code returns before the store is touched.
    if (code == 'f' || code == 'd')
        std::snprintf(text, sizeof text, "%c %.17g", code, code == 'f' ? double(float(real)) : real);
    else if (code != 0 && std::strchr("cCiIsSlLqQ", code) != nullptr)
        std::snprintf(text, sizeof text, "%c %lld", code, (long long)integer);
    else
        return false;
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    s.values[key != nullptr ? key : ""] = Value{'n', text};
    return SaveLocked(s);
}

bool UserDefaultsGetNumber(const char* key, char& code, int64_t& integer, double& real)
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    auto it = s.values.find(key != nullptr ? key : "");
    if (it == s.values.end())
        return false;
    const std::string& t = it->second.text;
    if (it->second.type == 'i')
    {
        code = 'q';
        integer = std::strtoll(t.c_str(), nullptr, 10);
        real = double(integer);
        return true;
    }
    // The shortest valid text has three characters, such as "q 4".
    if (it->second.type != 'n' || t.size() < 3 || t[1] != ' ' || std::strchr("cCiIsSlLqQfd", t[0]) == nullptr)
        return false;
    code = t[0];
    if (code == 'f' || code == 'd')
    {
        real = std::strtod(t.c_str() + 2, nullptr);
        // The fraction is cut off: 2.9 gives 2.
        integer = int64_t(real);
    }
    else
    {
        integer = std::strtoll(t.c_str() + 2, nullptr, 10);
        real = double(integer);
    }
    return true;
}

std::vector<std::string> UserDefaultsKeys()
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    // Copied out, in the map's sorted order, so the caller can use the keys after the lock is
    // released.
    std::vector<std::string> keys;
    for (const auto& entry : s.values)
        keys.push_back(entry.first);
    return keys;
}

bool UserDefaultsHasKey(const char* key)
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    return s.values.count(key != nullptr ? key : "") != 0;
}

void UserDefaultsRemove(const char* key)
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    LoadLocked(s);
    // Removing an absent key does not rewrite the file.
    if (s.values.erase(key != nullptr ? key : "") != 0)
        (void)SaveLocked(s);
}

void UserDefaultsReload()
{
    DefaultsState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Only forgets; the next access reads the file. Values whose save failed are lost here.
    s.loaded = false;
    s.values.clear();
}

NSUserDefaults& NSUserDefaults::standardUserDefaults()
{
    static auto* defaults = new NSUserDefaults();
    return *defaults;
}

bool NSUserDefaults::setInteger(int64_t value, const std::string& key)
{
    // Stored as type 'n' with code 'q', unlike UserDefaultsSetInteger's 'i';
    // UserDefaultsGetInteger reads both.
    return UserDefaultsSetNumber(key.c_str(), 'q', value, double(value));
}

bool NSUserDefaults::setFloat(float value, const std::string& key)
{
    return UserDefaultsSetNumber(key.c_str(), 'f', 0, value);
}

bool NSUserDefaults::setDouble(double value, const std::string& key)
{
    return UserDefaultsSetNumber(key.c_str(), 'd', 0, value);
}

bool NSUserDefaults::setBool(bool value, const std::string& key)
{
    return UserDefaultsSetNumber(key.c_str(), 'c', value ? 1 : 0, 0.0);
}

bool NSUserDefaults::setObject(const id& value, const std::string& key)
{
    // Strings are tried first, then numbers, whose first type letter becomes the code. Anything
    // else returns false with nothing stored.
    if (auto text = As<NSString>(value))
        return UserDefaultsSetString(key.c_str(), text->UTF8String());
    if (auto number = As<NSNumber>(value))
        return UserDefaultsSetNumber(key.c_str(), number->objCType()[0], number->longLongValue(), number->doubleValue());
    return false;
}

id NSUserDefaults::valueForKey(const std::string& key)
{
    // The system's registered languages, unless something stored its own.
    if (key == "AppleLanguages" && !UserDefaultsHasKey(key.c_str()))
    {
        // Built afresh on each call and not stored, so dictionaryRepresentation lists this key
        // only when a value was set.
        std::vector<id> items;
        for (const std::string& language : GetDeviceProfile().languages)
            items.push_back(std::make_shared<NSString>(language));
        return std::make_shared<NSArray>(std::move(items));
    }
    char code = 0;
    int64_t integer = 0;
    double real = 0.0;
    // Fails both for strings and for missing keys; the HasKey test below tells them apart.
    if (UserDefaultsGetNumber(key.c_str(), code, integer, real))
        return NSNumber::numberWithCode(code, integer, real);
    if (!UserDefaultsHasKey(key.c_str()))
        return nullptr;
    return std::make_shared<NSString>(UserDefaultsGetString(key.c_str(), ""));
}

void NSUserDefaults::removeObjectForKey(const std::string& key)
{
    UserDefaultsRemove(key.c_str());
}

std::shared_ptr<NSDictionary> NSUserDefaults::dictionaryRepresentation()
{
    auto dictionary = std::make_shared<NSDictionary>();
    // valueForKey takes the lock itself, so the loop walks a copy of the keys with the lock
    // released.
    for (const std::string& key : UserDefaultsKeys())
        dictionary->setObject(key, valueForKey(key));
    return dictionary;
}

bool NSUserDefaults::synchronize()
{
    // Nothing is left to flush, since each setter has already tried to write the file; the call is
    // just counted.
    ++m_Synchronized;
    return true;
}
