// The action scripts' hot paths against plain baselines in the same binary:
// parsing the sample character's three scripts against splitting the same
// texts into trimmed lines; FindTrigger against std::unordered_map lookups
// of the same names; an action state slot's write and read against two
// memcpys of its block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "game/data/TextUtf.h"
#include "game/data/actions/ActionNumbering.h"
#include "game/data/actions/ActionScriptParser.h"
#include "game/data/actions/ActionStateSlot.h"
#include "game/network/encoding/GameBinary.h"
#include "game/shared/DiagnosticSinks.h"

namespace zz::game
{
namespace
{

// Binary mode keeps carriage returns in the text, which is why IsSpace also trims them. A file
// that cannot be opened yields no bytes at all, not an error. The build has to define
// ZZ_SAMPLE_ACTIONS_DIR.
Text ReadScript(const char* name)
{
    std::ifstream in(std::string(ZZ_SAMPLE_ACTIONS_DIR) + "/" + name, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return FromUtf8(bytes);
}

const ActionSetSource& Sample()
{
    static ActionSetSource source = []
    {
        // Drops warnings so that reporting them is not timed. Sample runs before the first Load,
        // and the sink stays installed for the benchmarks that follow.
        SetWarningSink([](std::string_view) {});
        ActionSetSource s;
        s.Name = u"SampleFighter_Actions";
        s.ScriptA = ReadScript("SampleFighter_A.txt");
        s.ScriptB = ReadScript("SampleFighter_B.txt");
        s.ScriptC = ReadScript("SampleFighter_C.txt");
        return s;
    }();
    return source;
}

void BM_ParseSampleScripts(benchmark::State& state)
{
    const ActionSetSource& source = Sample();
    for (auto _ : state)
    {
        std::shared_ptr<ActionSet> set;
        ActionScriptParser::Load(&source, set);
        benchmark::DoNotOptimize(set.get());
        // Frees the set inside the timed loop, so its teardown is measured too. It goes before the
        // numbering reset so that no set from this pass is alive when the next one is given the
        // same numbers.
        set.reset();
        // Numbers are never reused before a reset.
        ActionNumbering::Reset();
    }
}
BENCHMARK(BM_ParseSampleScripts);

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

void BM_SplitSampleLinesBaseline(benchmark::State& state)
{
    const ActionSetSource& source = Sample();
    for (auto _ : state)
    {
        size_t count = 0;
        for (const std::optional<Text>* t : {&source.ScriptA, &source.ScriptB, &source.ScriptC})
        {
            // The first star follows the pointer and the second opens the optional, so all three
            // scripts must be set, as Sample does.
            const Text& text = **t;
            size_t start = 0;
            // Runs one step past the last character so that a final line without a newline is
            // still handled; testing i against the size first keeps text[i] in range. For
            // "ab\r\ncd" the line ends at i = 3, is trimmed to "ab", and start becomes 4; at i = 6
            // "cd" follows, giving a count of 4.
            for (size_t i = 0; i <= text.size(); ++i)
            {
                if (i != text.size() && text[i] != u'\n')
                    continue;
                TextView line(text.data() + start, i - start);
                while (!line.empty() && IsSpace(line.front()))
                    line.remove_prefix(1);
                while (!line.empty() && IsSpace(line.back()))
                    line.remove_suffix(1);
                count += line.size();
                start = i + 1;
            }
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_SplitSampleLinesBaseline);

// Holds the same 64 names in an ActionSet and in a hash map, so both lookup benchmarks search for
// equal keys in the same order.
struct TriggerFixture
{
    ActionSet set;
    std::vector<Text> names;
    std::unordered_map<Text, ActionLink*> map;
    TriggerFixture()
    {
        for (int i = 0; i < 64; ++i)
        {
            // Since 7919 shares no factor with 1000, the 64 remainders all differ: 0, 919, 838 and
            // so on. The names are thus unique but not in sorted order, and map.emplace drops
            // none.
            Text name = u"action_" + DecimalText(i * 7919 % 1000);
            auto action = std::make_shared<ActionDef>(name);
            auto link = std::make_shared<ActionLink>();
            link->Trigger = name;
            link->SetTarget(action);
            action->AddSelfLink(link);
            set.AddAction(action);
            names.push_back(name);
            // The map holds a plain pointer that does not own the link. The baseline only passes
            // it on and never follows it.
            map.emplace(name, link.get());
        }
        // Done after the loop so that the index covers all 64 actions.
        set.BuildTriggerIndex();
    }
};

TriggerFixture& Triggers()
{
    static TriggerFixture fixture;
    return fixture;
}

void BM_FindTrigger(benchmark::State& state)
{
    TriggerFixture& f = Triggers();
    for (auto _ : state)
        for (const Text& name : f.names)
            benchmark::DoNotOptimize(f.set.FindTrigger(name));
    // One iteration looks up all 64 names, so the item rate is per lookup, as in the baseline.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.names.size()));
}
BENCHMARK(BM_FindTrigger);

void BM_UnorderedMapLookupBaseline(benchmark::State& state)
{
    TriggerFixture& f = Triggers();
    for (auto _ : state)
        for (const Text& name : f.names)
        {
            auto it = f.map.find(name);
            benchmark::DoNotOptimize(it == f.map.end() ? nullptr : it->second);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.names.size()));
}
BENCHMARK(BM_UnorderedMapLookupBaseline);

void BM_ActionStateSlotWriteRead(benchmark::State& state)
{
    ActionStateSlot slot, copy;
    AbilityValue value;
    value.Init(3, 2);
    slot.SetValue(value);
    MemoryStream stream(BlockSize);
    GameBinaryWriter writer(stream);
    GameBinaryReader reader(stream);
    for (auto _ : state)
    {
        stream.SetPosition(0);
        slot.WriteState(writer);
        // Writer and reader share the stream and its position. Without this second rewind the read
        // would begin where the write ended.
        stream.SetPosition(0);
        copy.ReadState(reader);
        benchmark::DoNotOptimize(copy.GetIndex());
    }
}
BENCHMARK(BM_ActionStateSlotWriteRead);

void BM_TwoMemcpyBaseline(benchmark::State& state)
{
    ActionStateBlock block, copy;
    std::vector<uint8_t> buffer(BlockSize);
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), &block, BlockSize);
        // Forces the first copy to really reach the buffer. Otherwise the compiler could copy
        // straight from block to copy and leave only one memcpy to time.
        benchmark::ClobberMemory();
        std::memcpy(&copy, buffer.data(), BlockSize);
        benchmark::DoNotOptimize(copy.index);
    }
}
BENCHMARK(BM_TwoMemcpyBaseline);

} // namespace
} // namespace zz::game
