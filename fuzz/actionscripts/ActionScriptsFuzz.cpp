// The action scripts' two readers of outside data. A first byte below 32
// makes the rest a shape data file: it reads or raises the binary reader's
// error, and what it read writes back as the bytes it came from. Otherwise
// the input is up to three script texts (split at zero bytes, one character
// per byte): the load succeeds or raises the format or overflow error, and
// the set it builds keeps its invariants (actions in name order, events in
// order, every event's text the canonical text of its data).
#include <cstdint>
#include <string_view>

#include "game/data/actions/ActionNumbering.h"
#include "game/data/actions/ActionScriptParser.h"
#include "game/data/actions/shape/ActionShapeData.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/DiagnosticSinks.h"
#include "tests/support/game/FakeAbilityTests.h"

using namespace zz::game;

namespace
{
void Shape(const uint8_t* data, size_t size)
{
    ActionShapeData shape;
    try
    {
        shape = ActionShapeData::FromBytes(data, size);
    }
    catch (const KernelError&)
    {
        return;
    }
    std::vector<uint8_t> written = shape.ToBytes();
    if (written.size() > size || !std::equal(written.begin(), written.end(), data))
        __builtin_trap();
}

void Scripts(const uint8_t* data, size_t size)
{
    ActionSetSource source;
    source.Name = u"Fuzz_Actions";
    std::optional<Text>* texts[3] = {&source.ScriptA, &source.ScriptB, &source.ScriptC};
    int at = 0;
    texts[0]->emplace();
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            if (++at == 3)
                break;
            texts[at]->emplace();
            continue;
        }
        (*texts[at])->push_back(static_cast<char16_t>(data[i]));
    }
    std::shared_ptr<ActionSet> set;
    try
    {
        ActionScriptParser::Load(&source, set);
    }
    catch (const FormatError&)
    {
        return;
    }
    catch (const OverflowError&)
    {
        return;
    }
    if (!set)
        __builtin_trap();
    const auto& actions = set->Actions();
    for (size_t i = 1; i < actions.size(); ++i)
        if (actions[i]->Name < actions[i - 1]->Name)
            __builtin_trap();
    for (const auto& action : actions)
    {
        const auto& events = action->Events();
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (events[i].ArgumentText != DataObjectRegistry::ToText(events[i].Data.get()))
                __builtin_trap();
            if (i > 0 && ActionDef::EventLess(events[i], events[i - 1]))
                __builtin_trap();
        }
    }
    set->BuildTriggerIndex();
    set->ResolveActions();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = []
    {
        SetWarningSink([](std::string_view) {});
        game_test::RegisterFakeAbilityTests();
        return true;
    }();
    (void)ready;
    if (size > 0 && data[0] < 32)
        Shape(data + 1, size - 1);
    else
        Scripts(data, size);
    ActionNumbering::Reset();
    return 0;
}
