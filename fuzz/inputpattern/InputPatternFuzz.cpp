// Command patterns come from data: any text parses or is refused with the
// parser's overflow error (then the command is invalid), and a command is
// matched against a history of arbitrary words without raising.
//
// Input: the pattern up to the first zero byte, then one word per byte
// (the facing in the top bit).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/scene/InputCommand.h"
#include "platform/scriptruntime/ScriptRuntime.h"

using namespace zz::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (script::Initialize("AOT Root Domain"), true);
    (void)once;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t patternSize = zero != nullptr ? size_t(zero - data) : size;
    const std::string pattern(reinterpret_cast<const char*>(data), patternSize);
    InputCommand command;
    command.set_window(int32_t(size % 40));
    command.SetPattern(pattern);
    if (command.get_valid() && command.get_steps() == nullptr)
        std::abort(); // valid only with steps
    InputHistory history;
    for (size_t i = patternSize + 1; i < size; ++i)
        history.Push(data[i] & 0x7f, (data[i] & 0x80) == 0);
    if (history.GetCount() > InputHistory::kCapacity)
        std::abort();
    try
    {
        (void)InputCommand::Matches(&command, &history);
    }
    catch (const script::ManagedException&)
    {
        std::abort(); // matching never raises on a parsed command
    }
    script::Collect();
    return 0;
}
