// Every internal-call slot of the engine API resolved against the bindings
// that start-up registers, by full name and by signature: a slot whose
// binding crosses its values another way would call it through the wrong
// type. The slots no binding serves yet are listed in UnboundInternalCalls.txt,
// each with the subsystem it waits for.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/iOSPlatform/Notifications.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRuntime.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_UNBOUND_INTERNAL_CALLS;

namespace
{
// A binding as start-up registers it: the registered name (no parameter
// list) and the signature its registrar records.
using BindingSignatures = std::map<std::string, std::string>;

BindingSignatures TableBindings(const BindingTable* const* tables, size_t count)
{
    BindingSignatures out;
    for (size_t t = 0; t < count; ++t)
        for (size_t r = 0; r < tables[t]->count; ++r)
            out[tables[t]->rows[r].name] = tables[t]->rows[r].signature ? tables[t]->rows[r].signature : "";
    return out;
}

// The iOS platform layer registers its notification bindings outside the
// tables; their signatures are what the runtime recorded.
void AddNotificationBindings(BindingSignatures& out)
{
    RegisterNotificationInternalCalls();
    for (const char* const* name = GetNotificationInternalCallNames(); *name != nullptr; ++name)
        out[*name] = script::ResolveInternalCall(*name) != nullptr ? "(recorded)" : "";
}

struct UnboundEntry
{
    std::string subsystem;
    bool asked = false;
};

// "<full name>  waits for: <subsystem>" per line; '#' starts a comment.
std::map<std::string, UnboundEntry> ReadUnboundList(const char* path, std::vector<std::string>& problems)
{
    std::map<std::string, UnboundEntry> out;
    std::ifstream in(path);
    if (!in.good())
        problems.push_back(std::string("cannot read ") + path);
    static const std::string kWaits = "  waits for: ";
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        size_t at = line.find(kWaits);
        if (at == std::string::npos || at + kWaits.size() >= line.size())
        {
            problems.push_back(line + ": listed without the subsystem it waits for");
            continue;
        }
        std::string name = line.substr(0, at);
        if (!out.emplace(name, UnboundEntry{line.substr(at + kWaits.size())}).second)
            problems.push_back(name + ": listed twice");
    }
    return out;
}

// Each problem starts with the slot's full name.
std::vector<std::string> CheckSlots(const engine_api::ClassInternalCalls* classes, size_t classCount,
                                    const BindingSignatures& bindings, std::map<std::string, UnboundEntry>& unbound,
                                    size_t* slotCount = nullptr)
{
    std::vector<std::string> problems;
    size_t slots = 0;
    for (size_t c = 0; c < classCount; ++c)
    {
        const std::string prefix = std::string(classes[c].nameSpace) + "." + classes[c].name + "::";
        for (size_t s = 0; s < classes[c].slots.count; ++s, ++slots)
        {
            const engine_api::InternalCallSlotInfo& slot = classes[c].slots.slots[s];
            const std::string fullName = slot.fullName;
            const size_t paren = fullName.find('(');
            if (fullName.rfind(prefix, 0) != 0)
                problems.push_back(fullName + ": listed with " + prefix);
            if (paren == std::string::npos || fullName.back() != ')')
            {
                problems.push_back(fullName + ": no parameter list");
                continue;
            }
            if (slot.signature == nullptr || slot.signature[0] == '\0')
                problems.push_back(fullName + ": the slot carries no signature");
            // The runtime's order: the full name first, then the name cut at "(".
            auto found = bindings.find(fullName);
            if (found == bindings.end())
                found = bindings.find(fullName.substr(0, paren));
            auto listed = unbound.find(fullName);
            if (found == bindings.end())
            {
                if (listed == unbound.end())
                    problems.push_back(fullName + ": no binding (bind it, or list it with the subsystem it waits for)");
                else
                    listed->second.asked = true;
                continue;
            }
            if (listed != unbound.end())
            {
                listed->second.asked = true;
                problems.push_back(fullName + ": bound now, take it off the unbound list");
            }
            if (found->second == "(recorded)")
            {
                bool mismatch = false;
                script::ResolveInternalCall(fullName.c_str(), slot.signature, &mismatch);
                if (mismatch)
                    problems.push_back(fullName + ": the slot's signature " + slot.signature +
                                       " differs from its binding's");
            }
            else if (found->second.empty())
                problems.push_back(fullName + ": its binding records no signature");
            else if (slot.signature != nullptr && found->second != slot.signature)
                problems.push_back(fullName + ": the slot's signature " + slot.signature +
                                   " differs from its binding's " + found->second);
        }
    }
    if (slotCount != nullptr)
        *slotCount = slots;
    return problems;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// ---------------------------------------------------------------------------
// A test-only class miswired on purpose: its slot says the count comes back
// as a float, the binding returns a 32-bit integer.

class Miswired;
#define ZZ_MISWIRED_CALLS(ICALL)                                                                                       \
    ICALL(s_get_count, "ApiTest.Miswired::get_count()", float(Miswired*))                                              \
    ICALL(s_get_name, "ApiTest.Miswired::get_name()", script::String*(Miswired*))

class Miswired : public ZazavEngine::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_MISWIRED_CALLS)
    float get_count() { return s_get_count(this); }
};

int32_t Miswired_get_count(ScriptingObjectPtr)
{
    return 7;
}
ScriptingStringPtr Miswired_get_name(ScriptingObjectPtr)
{
    return nullptr;
}
#define ZZ_MISWIRED_BINDINGS(ROW)                                                                                      \
    ROW("ApiTest.Miswired::get_count", Miswired_get_count)                                                             \
    ROW("ApiTest.Miswired::get_name", Miswired_get_name)
ZZ_DEFINE_BINDING_TABLE(GetMiswiredBindings, ZZ_MISWIRED_BINDINGS)
} // namespace

TEST(InternalCallSignatures, EverySlotOfTheEngineApiResolvesByNameAndSignatureOrIsListedAsUnbound)
{
    std::vector<std::string> problems;
    std::map<std::string, UnboundEntry> unbound = ReadUnboundList(ZZ_UNBOUND_INTERNAL_CALLS, problems);
    size_t tableCount = 0;
    const BindingTable* const* tables = GetBindingTables(&tableCount);
    BindingSignatures bindings = TableBindings(tables, tableCount);
    AddNotificationBindings(bindings);
    size_t classCount = 0;
    const engine_api::ClassInternalCalls* classes = engine_api::GetEngineApiInternalCalls(&classCount);
    size_t slots = 0;
    std::vector<std::string> found = CheckSlots(classes, classCount, bindings, unbound, &slots);
    problems.insert(problems.end(), found.begin(), found.end());
    for (const auto& [name, entry] : unbound)
        if (!entry.asked)
            problems.push_back(name + ": listed as unbound but no slot asks for it");
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    EXPECT_GT(slots, 500u);
    // Every registered name is asked for by some slot, or it is reported.
    std::set<std::string> asked;
    for (size_t c = 0; c < classCount; ++c)
        for (size_t s = 0; s < classes[c].slots.count; ++s)
        {
            std::string n = classes[c].slots.slots[s].fullName;
            asked.insert(n.substr(0, n.find('(')));
        }
    size_t unused = 0;
    for (const auto& [name, signature] : bindings)
        unused += asked.count(name) == 0 ? 1 : 0;
    std::printf("[ engine-api ] %zu classes, %zu slots, %zu unbound; %zu registered names no slot asks for\n",
                classCount, slots, unbound.size(), unused);
}

TEST(InternalCallSignatures, AWrongSignatureFailsWithTheSlotsName)
{
    const engine_api::ClassInternalCalls miswired[] = {{"ApiTest", "Miswired", Miswired::InternalCalls()}};
    const BindingTable* tables[] = {&GetMiswiredBindings()};
    std::map<std::string, UnboundEntry> none;
    std::vector<std::string> problems = CheckSlots(miswired, 1, TableBindings(tables, 1), none);
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_EQ(problems[0], "ApiTest.Miswired::get_count(): the slot's signature fp differs from its binding's 4p");

    // The runtime refuses it the same way: the call raises instead of
    // reading an integer as a float.
    RunInternalCallSequence(tables, 1);
    bool mismatch = false;
    EXPECT_EQ(script::ResolveInternalCall("ApiTest.Miswired::get_count()", "fp", &mismatch), nullptr);
    EXPECT_TRUE(mismatch);
    EXPECT_NE(script::ResolveInternalCall("ApiTest.Miswired::get_name()", "pp", &mismatch), nullptr);
    EXPECT_FALSE(mismatch);
}
