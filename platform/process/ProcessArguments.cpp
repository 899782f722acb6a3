/*
 * Keeps its own copy of the command line and answers lookups by index or by switch name. Until
 * SetProcessArguments fills the list, the count is zero and lookups find nothing. A mutex guards
 * each public call, but returned pointers reach into the stored strings and hold only until the
 * next SetProcessArguments.
 */
#include "platform/process/ProcessArguments.h"

#include <mutex>
#include <string>
#include <vector>

namespace
{
// Plain heap storage: this sits beneath the memory manager.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& Arguments()
{
    // Never deleted, so strings handed out survive static destruction.
    static std::vector<std::string>* arguments = new std::vector<std::string>();
    return *arguments;
}

bool SwitchMatches(const std::string& argument, const char* name)
{
    if (argument.size() < 2 || argument[0] != '-')
        return false;
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
    {
        if (i + 1 >= argument.size())
            return false;
        char a = argument[i + 1];
        char b = name[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    // Rejects longer arguments: for "log", i ends at 3, so "-LOG" (size 4) matches and "-logs"
    // (size 5) doesn't.
    return i + 1 == argument.size();
}
} // namespace

void SetProcessArguments(int argc, const char* const* argv)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto& args = Arguments();
    args.clear();
    // A null entry becomes an empty string, keeping indices aligned with argv.
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] != nullptr ? argv[i] : "");
}

int GetProcessArgumentCount()
{
    std::lock_guard<std::mutex> guard(Lock());
    return int(Arguments().size());
}

const char* GetProcessArgument(int index)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto& args = Arguments();
    if (index < 0 || size_t(index) >= args.size())
        return nullptr;
    return args[size_t(index)].c_str();
}

bool HasProcessSwitch(const char* name)
{
    std::lock_guard<std::mutex> guard(Lock());
    for (const std::string& a : Arguments())
        if (SwitchMatches(a, name))
            return true;
    return false;
}

const char* GetProcessSwitchValue(const char* name)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto& args = Arguments();
    // Stops before the last argument, which has no value after it; a following switch is returned
    // as the value.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (SwitchMatches(args[i], name))
            return args[i + 1].c_str();
    return nullptr;
}
