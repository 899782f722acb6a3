/*
 * Reads a recorded battle start from a JSON file and accepts it only when all its parts fit
 * together. Read loads the bytes up to a size limit and hands them to Parse, which checks the
 * seed, the entry and the start data in turn and stops at the first fault with a message that ends
 * in or contains the path. The result is built in a local value, so `out` changes only on success.
 */
#include "game/tools/battle/StartFile.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"

namespace zz::game
{
namespace
{
// Takes a number of either integer kind as long as its value fits 32 bits; other kinds, such as a
// string, are refused.
bool ReadInt32(const JsonValue& v, int32_t& out)
{
    if (v.Kind() == JsonKind::Int32)
    {
        out = v.AsInt32();
        return true;
    }
    if (v.Kind() == JsonKind::Int64 && v.AsInt64() >= INT32_MIN && v.AsInt64() <= INT32_MAX)
    {
        out = static_cast<int32_t>(v.AsInt64());
        return true;
    }
    return false;
}

// "currentEntry" into "entries", that entry's three "ids".
bool NamedEntry(const JsonObject& data, std::array<int32_t, 3>& ids)
{
    const JsonValue* current = data.Find(u"currentEntry");
    const JsonValue* entries = data.Find(u"entries");
    int32_t index = -1;
    if (current == nullptr || !ReadInt32(*current, index) || entries == nullptr || entries->Kind() != JsonKind::Array ||
        !entries->AsArray())
        return false;
    const JsonArray& list = *entries->AsArray();
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || static_cast<size_t>(index) >= list.Count())
        return false;
    const JsonValue& entry = list[static_cast<size_t>(index)];
    if (entry.Kind() != JsonKind::Object || !entry.AsObject())
        return false;
    const JsonValue* named = entry.AsObject()->Find(u"ids");
    // Ids past the third are ignored here, whereas the file's own "entry" must hold exactly three.
    if (named == nullptr || named->Kind() != JsonKind::Array || !named->AsArray() || named->AsArray()->Count() < 3)
        return false;
    // A failure partway leaves the earlier ids written, so the caller may use `ids` only after
    // true.
    for (size_t i = 0; i < 3; ++i)
        if (!ReadInt32((*named->AsArray())[i], ids[i]))
            return false;
    return true;
}
} // namespace

bool StartFile::Read(const std::string& path, StartFile& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = std::string(kMissing) + path;
        return false;
    }
    std::string text;
    char buffer[65536];
    // The last, shorter block makes read fail although bytes arrived; gcount keeps that block from
    // being lost.
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)
    {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // Tested after each block, so an oversized file is given up at most one buffer past the
        // limit instead of being loaded whole.
        if (text.size() > kMaxBytes)
        {
            error = std::string(kNotJson) + path + " (larger than " + std::to_string(kMaxBytes) + " bytes)";
            return false;
        }
    }
    // Reaching the end of the file is the normal way out of the loop and does not set bad(); a
    // read error does.
    if (in.bad())
    {
        error = std::string(kMissing) + path;
        return false;
    }
    return Parse(text, path, out, error);
}

bool StartFile::Parse(const std::string& text, const std::string& path, StartFile& out, std::string& error)
{
    JsonValue root;
    try
    {
        root = JsonText::Deserialize(TextView(FromUtf8(text)));
    }
    catch (...)
    {
        // Whatever the conversion or the parser throws ends here, and the check below reports it
        // as it does a root that is no object.
        root = JsonValue();
    }
    if (root.Kind() != JsonKind::Object || !root.AsObject())
    {
        error = std::string(kNotJson) + path;
        return false;
    }
    const JsonObject& object = *root.AsObject();
    StartFile result;
    // A missing or null seed is allowed and leaves `result.seed` unset, for which
    // SetReplaySwitches removes the seed variable. A seed of another kind is an error.
    if (const JsonValue* seed = object.Find(u"seed"); seed != nullptr && !seed->IsNull())
    {
        int32_t value = 0;
        if (!ReadInt32(*seed, value))
        {
            error = std::string(kBadSeed) + path;
            return false;
        }
        result.seed = value;
    }
    const JsonValue* entry = object.Find(u"entry");
    if (entry == nullptr || entry->Kind() != JsonKind::Array || !entry->AsArray() || entry->AsArray()->Count() != 3)
    {
        error = std::string(kBadEntry) + path;
        return false;
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        if (!ReadInt32((*entry->AsArray())[static_cast<size_t>(i)], result.entry[static_cast<size_t>(i)]))
        {
            error = std::string(kBadEntry) + path;
            return false;
        }
    }
    const JsonValue* data = object.Find(u"startData");
    if (data == nullptr || data->Kind() != JsonKind::Object || !data->AsObject())
    {
        error = std::string(kBadStartData) + path;
        return false;
    }
    result.startData = data->AsObject();
    // The direct start reads the entry from the start data itself: a file
    // whose two disagree would replay a different battle than it names.
    std::array<int32_t, 3> named{};
    // With "currentEntry" 1, the "ids" of the second element of "entries" must equal "entry" in
    // the same order: [4, 5, 6] against [4, 6, 5] is refused.
    if (!NamedEntry(*result.startData, named) || named != result.entry)
    {
        error = std::string(kEntryMismatch) + path;
        return false;
    }
    out = std::move(result);
    return true;
}
} // namespace zz::game
