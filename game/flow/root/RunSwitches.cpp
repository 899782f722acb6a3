/*
 * Turns environment text into the run's switches, applies them and writes the start file. Get
 * builds one process-wide copy through Read, which settles the seed, drawing one from the clock if
 * a start file needs it. Apply then passes that seed to the generators and WriteStartFile records
 * the same value, so both must work on the same RunSwitches object for the file to match the run.
 */
#include "game/flow/root/RunSwitches.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "engine-api/Random.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/flow/GameDebug.h"
#include "game/flow/battle/SimulationGlobals.h"

namespace zz::game
{
std::optional<int32_t> RunSwitches::ParseSeed(const std::string& text)
{
    // The longest valid text, "-2147483648", has 11 characters; the cap also keeps the sum below
    // far inside int64_t, so it cannot overflow before the range test.
    if (text.empty() || text.size() > 11)
        return std::nullopt;
    size_t i = text[0] == '-' ? 1 : 0;
    // A lone minus has no digits and would otherwise read as 0.
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        value = -value;
    if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX))
        return std::nullopt;
    // Going through uint32_t keeps the bit pattern: 4294967295 becomes 0xFFFFFFFF and then -1, the
    // same seed that the text "-1" gives.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string RunSwitches::SeedVariableError(const char* seedText)
{
    if (seedText == nullptr || *seedText == 0 || ParseSeed(seedText))
        return "";
    return std::string(kSeedVariable) + ": \"" + seedText +
           "\" is not a 32-bit integer (-2147483648 to 4294967295): the battle would not replay";
}

RunSwitches RunSwitches::Read(const char* seedText, const char* hashFile, const char* startFile)
{
    RunSwitches s;
    if (seedText != nullptr && *seedText != 0)
    {
        s.seed = ParseSeed(seedText);
        if (!s.seed)
            GameDebug::LogWarning((std::string(kBadSeedWarning) + seedText).c_str());
    }
    if (hashFile != nullptr)
        s.hashFile = hashFile;
    if (startFile != nullptr)
        s.startFile = startFile;
    // A start file without its seed could not replay the battle: the clock
    // gives one, fixed and recorded as a given one is.
    if (!s.seed && !s.startFile.empty())
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch().count();
        // Folds the upper half of the clock count into the lower before cutting to 32 bits, so
        // both halves affect the seed.
        s.seed = static_cast<int32_t>(static_cast<uint32_t>(now ^ (now >> 32)));
    }
    return s;
}

const RunSwitches& RunSwitches::Get()
{
    // A function-local static is initialised once, on the first call, so later changes to the
    // environment have no effect.
    static const RunSwitches s = []
    {
        RunSwitches read =
            Read(std::getenv(kSeedVariable), std::getenv(kHashFileVariable), std::getenv(kStartFileVariable));
        if (const char* server = std::getenv(kServerVariable); server != nullptr)
            read.server = server;
        return read;
    }();
    return s;
}

void RunSwitches::Apply() const
{
    if (seed)
    {
        ZazavEngine::Random::set_seed(*seed);
        if (seedHook)
            seedHook(static_cast<uint32_t>(*seed));
    }
    // An empty name leaves recordPath as it was, so a path set elsewhere survives.
    if (!hashFile.empty())
        BattleStateHash::recordPath = hashFile;
}

std::string RunSwitches::StartFileText(const std::optional<int32_t>& seed, const std::array<int32_t, 3>& entry,
                                       const JsonObjectRef& startData)
{
    JsonObjectRef root = JsonObject::Make();
    if (seed)
        root->Set(u"seed", JsonValue(*seed));
    root->Set(u"entry", JsonValue(JsonArray::Make({JsonValue(entry[0]), JsonValue(entry[1]), JsonValue(entry[2])})));
    // A missing start data object is written as JSON null, so the key is present either way.
    root->Set(u"startData", startData ? JsonValue(startData) : JsonValue(nullptr));
    return ToUtf8(JsonText::Serialize(JsonValue(root))) + "\n";
}

bool RunSwitches::WriteStartFile(const std::array<int32_t, 3>& entry, const JsonObjectRef& startData) const
{
    if (startFile.empty())
        return true;
    const std::string text = StartFileText(seed, entry, startData);
    std::ofstream out(startFile, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing first flushes the buffer, so a write that fails only at that point still shows in
    // the stream state tested next.
    out.close();
    if (!out)
    {
        GameDebug::LogWarning((std::string(kStartFileWarning) + startFile).c_str());
        return false;
    }
    return true;
}
} // namespace zz::game
