/*
 * Turns the effects of handling an API answer into a list of text lines, so a test can compare
 * both what happened and in which order. Calls that change something append a line with their main
 * arguments, and JSON arguments are reduced to their element count. Plain queries such as
 * ServerNow, IsAtMaxRank and Localize add no line and answer from the settable fields or their
 * argument. Locks are the one piece of behaviour kept between calls: AcquireLock and ReleaseLock
 * share the held set.
 */
#pragma once
// The neighbours the web API's answers reach, as one recording fake: every
// call is one line of `events`, locks are flags of its own.
#include <set>
#include <string>
#include <vector>

#include "game/data/TextUtf.h"
#include "game/network/web/ApiEndpoints.h"

namespace zz::game {

class RecordingAnswerServices : public ApiAnswerServices {
public:
    bool AcquireLock(int32_t kind, const char*) override
    {
        events.push_back("acquire " + std::to_string(kind));
        // The insert succeeds only for a kind not yet held, so a second acquire of the same kind
        // returns false until it is released. The attempt is logged in both cases.
        return held.insert(kind).second;
    }
    void ReleaseLock(int32_t kind, const char*) override
    {
        events.push_back("release " + std::to_string(kind));
        held.erase(kind);
    }
    void PostEvent(int32_t id) override { events.push_back("post " + std::to_string(id)); }
    void SetServerClock(int64_t s) override { events.push_back("clock " + std::to_string(s)); }
    int64_t ServerNow() override { return serverNow; }
    int32_t IntConstant(const char* key, int32_t d) override
    {
        events.push_back(std::string("constant ") + key);
        // Always the caller's own default, so results depend on the fallback values in the calling
        // code.
        return d;
    }
    void ApplyTimedEntries(const JsonObjectRef& p) override { events.push_back("entries " + Size(p)); }
    void RefreshEntries(const JsonObjectRef& p) override { events.push_back("refresh entries " + Size(p)); }
    void SetEntryFlag(bool on) override { events.push_back(on ? "entry flag on" : "entry flag off"); }
    void UpdateTimedEntry(int32_t id, const JsonObjectRef&) override { events.push_back("update entry " + std::to_string(id)); }
    void ParseMatchServerData(const JsonObjectRef& s) override { events.push_back("parse state " + Size(s)); }
    void ApplyServerUpdate(const JsonObjectRef& s) override { events.push_back("apply state " + Size(s)); }
    void SetOwnedBoxes(const JsonArrayRef& l) override { events.push_back("boxes " + std::to_string(l->Count())); }
    bool FindOwnedBox(int32_t id, int64_t& remaining) override
    {
        events.push_back("find box " + std::to_string(id));
        // Written even when the box is not owned, so the return value alone tells whether it was
        // found.
        remaining = boxRemaining;
        return boxOwned;
    }
    void RemoveOwnedBox(int32_t id) override { events.push_back("remove box " + std::to_string(id)); }
    bool IsAtMaxRank() override { return maxRank; }
    void SetFreeBoxA(int64_t t) override { events.push_back("free a " + std::to_string(t)); }
    void SetFreeBoxB(int32_t a, int32_t b) override { events.push_back("free b " + std::to_string(a) + " " + std::to_string(b)); }
    void ScheduleReminder(int32_t id, int64_t delay, const char* key) override
    {
        events.push_back("remind " + std::to_string(id) + " " + std::to_string(delay) + " " + key);
    }
    void CancelReminder(int32_t id) override { events.push_back("cancel reminder " + std::to_string(id)); }
    void OpenRewardScreen(int32_t kind) override { events.push_back("open rewards " + std::to_string(kind)); }
    void ShowRewards(const JsonObjectRef& r) override { events.push_back("show rewards " + Size(r)); }
    void CloseRewardScreen() override { events.push_back("close rewards"); }
    void RefreshCounters() override { events.push_back("counters"); }
    // The offset keeps the result distinct from the index: index 3 gives 103, which shows whether
    // the caller converted it.
    int32_t ItemDisplayKind(int32_t index) override { return 100 + index; }
    bool PostInterfaceEvent(int32_t id) override
    {
        events.push_back("interface " + std::to_string(id));
        return interfaceObject;
    }
    void Analytics(const std::string& name, const std::string& detail) override { events.push_back("analytics " + name + " " + detail); }
    void ShowErrorPopup(const Text& message) override { events.push_back("error popup " + ToUtf8(message)); }
    // The prefix marks text that went through localization, so a raw key in a popup line stands
    // out.
    Text Localize(const char* key) override { return FromUtf8(std::string("L:") + key); }

    // A null object gives the word null, which keeps it apart from an empty object, logged as 0.
    static std::string Size(const JsonObjectRef& o) { return o ? std::to_string(o->Count()) : "null"; }

    std::vector<std::string> events;
    // A test may insert a kind beforehand to make the next acquire of it fail.
    std::set<int32_t> held;
    int64_t serverNow = 1000;
    int64_t boxRemaining = 0;
    bool boxOwned = false;
    bool maxRank = false;
    bool interfaceObject = false;
};

} // namespace zz::game
