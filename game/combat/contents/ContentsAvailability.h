#pragma once
// The server's time schedule of characters: in which windows a character is
// offered, in which presentation state, until when. Times are the server
// clock's seconds. The registry is filled from the server data and answers
// the screens: display status, whether an offer ended, and which ended offer
// has not been announced yet (each is announced once over the saved data's
// life).
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <optional>
#include <vector>

#include "game/data/JsonValue.h"

namespace zz::game
{
struct ContentsStateInfo
{
    int32_t state = 0;
    int64_t start = 0;
    int64_t end = 0;
};

struct ContentsAvailability
{
    static constexpr int32_t kEndedState = 5;
    static constexpr const char* kMarshalError = "Cannot marshal field 'stateInfos' of type 'ContentsAvailability'.";

    ContentsAvailability() = default;
    ContentsAvailability(bool scheduledValue, int64_t untilValue, std::vector<ContentsStateInfo> infos)
        : scheduled(scheduledValue), stateInfos(std::move(infos)), until(untilValue)
    {
    }
    explicit ContentsAvailability(bool scheduledValue) : scheduled(scheduledValue) {}

    int64_t get_Until() const { return until; }
    // 0 unscheduled, 5 once `until` is reached, else the first window that
    // holds now, else 0.
    int32_t GetState(int64_t now) const;
    // The type has no native form: every marshalling entry raises.
    [[noreturn]] static void MarshalToNative();
    [[noreturn]] static void MarshalFromNative();

    bool scheduled = false;
    std::optional<std::vector<ContentsStateInfo>> stateInfos;
    int64_t until = 0;
};

struct AvailabilityAnswer
{
    int32_t status = 0;
    int64_t remaining = 0;
    bool ended = false;
    bool notEnded = true;
};

// What the registry reads outside itself.
class ContentsServices
{
public:
    virtual ~ContentsServices() = default;
    // The server clock's seconds.
    virtual int64_t Now();
    // The player holds the character.
    virtual bool IsOwned(int32_t characterId);
    // The character record's schedule flag (none in the table rows: false).
    virtual bool IsScheduled(int32_t) { return false; }
    // The persisted set of announced ids.
    virtual bool WasAnnounced(int32_t id);
    virtual void MarkAnnounced(int32_t id);
};

class ContentsAvailabilityRegistry
{
public:
    // The server data's keys.
    static constexpr const char16_t* kListKey = u"contents";
    static constexpr const char16_t* kIdKey = u"id";
    static constexpr const char16_t* kScheduledKey = u"scheduled";
    static constexpr const char16_t* kUntilKey = u"until";
    static constexpr const char16_t* kStatesKey = u"states";
    static constexpr const char16_t* kStateKey = u"state";
    static constexpr const char16_t* kStartKey = u"start";
    static constexpr const char16_t* kEndKey = u"end";
    // The preference key of the announced ids.
    static constexpr const char* kAnnouncedKey = "EndedContents";
    static constexpr int32_t kAnnouncedCapacity = 256;
    static constexpr const char* kRepeatedIdWarning = "ContentsAvailability: repeated character id ";

    // Empties the registry; with a list, every element adds one entry. A
    // repeated id keeps the first entry with one warning.
    static void Load(const JsonArray* list);
    // The list under the server data's contents key, when there is one.
    static void LoadFrom(const JsonObject* serverData);
    static AvailabilityAnswer GetAvailability(int32_t characterId);
    static bool HasEnded(int32_t characterId) { return GetAvailability(characterId).ended; }
    // A character id, or -1.
    static int32_t TakeNewlyEnded();

    // In the order the server sent them.
    static const std::vector<std::pair<int32_t, ContentsAvailability>>& Entries();
    // Null puts the default back.
    static void SetServices(ContentsServices* services);
    static ContentsServices& Services();

private:
    static const ContentsAvailability* Find(int32_t characterId);
};

// The letter-or-digit rule of text input fields: every character a letter
// (Unicode Lu, Ll, Lt, Lm, Lo) or a decimal digit (Nd).
class LetterOrDigitTextRule
{
public:
    LetterOrDigitTextRule() = default;
    bool Accepts(const Text& text) const;
    bool Accepts(const std::string& utf8) const;
};

} // namespace zz::game
