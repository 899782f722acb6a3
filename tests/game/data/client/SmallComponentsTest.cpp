/*
 * Covers a handful of unrelated small client components: a countdown, UI value appliers, a named
 * list, a file log, a unit effect and a sort key. Each case drives one component directly and
 * looks at what it stored or passed on. Where a component works through static hooks, a static
 * path or the warning sink, the test swaps in its own and restores it, because those are shared by
 * the whole process.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/data/client/SmallComponents.h"
#include "game/shared/DiagnosticSinks.h"
#include "tests/support/game/CharacterTablesFixture.h"

namespace zz::game
{
namespace
{

TEST(CountdownFlag, RaiseKeepsTheLargerAndTickStopsAtZero)
{
    CountdownFlag flag;
    flag.RaiseTo(5);
    // Raising to a smaller number changes nothing, so a short request cannot cut a longer one
    // short.
    flag.RaiseTo(2);
    EXPECT_EQ(flag.count, 5);
    EXPECT_TRUE(flag.IsActive());
    EXPECT_EQ(flag.ToString(), "5");

    CountdownFlag one;
    one.RaiseTo(1);
    one.Tick();
    EXPECT_EQ(one.count, 0);
    EXPECT_FALSE(one.IsActive());
    // One tick more than needed: the count must stop at 0 and not go negative. The same holds for
    // raising to -3 below.
    one.Tick();
    EXPECT_EQ(one.count, 0);
    EXPECT_FALSE(one.IsActive());
    one.RaiseTo(-3);
    EXPECT_FALSE(one.IsActive());
}

// Keeps every value in call order, so a test sees how often a target was set as well as to what.
struct RecordingTarget : UiValueTarget
{
    std::vector<float> alphas;
    std::vector<ZazavEngine::Color> colours;
    void SetAlpha(float a) override { alphas.push_back(a); }
    void SetColor(const ZazavEngine::Color& c) override { colours.push_back(c); }
};

TEST(ValueAppliers, SetWhatIsPresent)
{
    RecordingTarget panel, widget;
    OpacityApplier opacity;
    opacity.opacity = 0.25f;
    // The widget comes first and the panel second. With no widget the panel still gets the value.
    opacity.Apply(nullptr, &panel);
    EXPECT_EQ(panel.alphas, std::vector<float>{0.25f});
    opacity.Apply(&widget, &panel);
    EXPECT_EQ(widget.alphas, std::vector<float>{0.25f});
    opacity.Apply(nullptr, nullptr);  // neither: nothing to do, no crash

    ColorApplier colour;
    colour.Apply(&widget);
    ASSERT_EQ(widget.colours.size(), 1u);
    // The default colour is opaque white: four channels of 1 add up to 4.
    EXPECT_EQ(widget.colours[0].r + widget.colours[0].g + widget.colours[0].b + widget.colours[0].a, 4.0f);
}

TEST(NamedEntryList, AddIfMissingKeepsTheFirst)
{
    int a = 0, b = 0;
    NamedEntryList list;
    list.AddIfMissing("knight", &a, nullptr, true);
    // The second knight is ignored as a whole. Even its non-null second pointer does not fill the
    // gap left by the first.
    list.AddIfMissing("knight", &b, &b, false);
    list.AddIfMissing("archer", &b, nullptr, false);
    ASSERT_EQ(list.entries.size(), 2u);
    NamedEntry* knight = list.Find("knight");
    ASSERT_NE(knight, nullptr);
    EXPECT_EQ(knight->first, &a);
    EXPECT_EQ(knight->second, nullptr);
    EXPECT_TRUE(knight->flag);
    // Names are compared with case.
    EXPECT_EQ(list.Find("Knight"), nullptr);
}

TEST(FileLog, AppendsOneLinePerCall)
{
    const std::string path = testing::TempDir() + "file_log_test.txt";
    // The log only appends, so lines left by an earlier run would break the count.
    std::remove(path.c_str());
    FileLog::path = path;
    FileLog::Append("first");
    FileLog::Append("second");
    // Back to the default before the checks, since the path is static and an ASSERT may end the
    // test early.
    FileLog::path = FileLog::kDefaultPath;

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" first")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" second"));
    // Every line starts with a timestamp of fixed width: 19 characters, a space and the text, so
    // 25 for this one. Comparing lengths avoids depending on the current time.
    EXPECT_EQ(lines[0].size(), std::string("2026-01-01 00:00:00 first").size());
    std::remove(path.c_str());
}

TEST(UnitEffectBehaviour, AppliesTheBaseEffectToEveryUnitInOrder)
{
    // Static so that the captureless lambdas below can reach them.
    static std::vector<ZazavEngine::GameObject*> applied;
    static int cleanups = 0;
    applied.clear();
    SceneEffect::applyEffect = [](SceneEffect&, ZazavEngine::GameObject* o) { applied.push_back(o); };
    SceneEffect::cleanupEffect = [](SceneEffect&) { ++cleanups; };
    UnitEffectBehaviour::objectOf = [](Unit* u) { return reinterpret_cast<ZazavEngine::GameObject*>(u); };
    // Made-up addresses. They are only passed along and compared, never dereferenced.
    auto* a = reinterpret_cast<Unit*>(16);
    auto* b = reinterpret_cast<Unit*>(32);
    UnitEffectBehaviour effect;
    // The null unit is skipped, and the order is that of the list. With b first, sorting by
    // address would show.
    effect.ApplyToUnits({b, nullptr, a});
    effect.Cleanup();
    EXPECT_EQ(applied, (std::vector<ZazavEngine::GameObject*>{reinterpret_cast<ZazavEngine::GameObject*>(b),
                                                               reinterpret_cast<ZazavEngine::GameObject*>(a)}));
    EXPECT_EQ(cleanups, 1);
    SceneEffect::applyEffect = nullptr;
    SceneEffect::cleanupEffect = nullptr;
    UnitEffectBehaviour::objectOf = nullptr;
}

class SortableEntryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game_test::CharacterTableRows rows;
        // The single row the key cases look up; id 99 has none.
        rows.units.get_Rows().push_back(game_test::UnitRow({.id = 7, .key = "Knight", .tier = 2}));
        game_test::CharacterTablesFixture::Install(rows);
        SetWarningSink([](std::string_view m) { warnings.emplace_back(m); });
        warnings.clear();
    }
    void TearDown() override
    {
        SetWarningSink(nullptr);
        game_test::CharacterTablesFixture::Reset();
    }
    // Static because the sink lambda captures nothing.
    static inline std::vector<std::string> warnings;
};

TEST_F(SortableEntryTest, KeysByKind)
{
    struct Case
    {
        int32_t kind, amount, id, key;
    };
    // Kinds 0 to 2 give the kind itself, kind 3 takes its key from the unit's row, and other
    // kinds, negative ones too, give 9999. The extra parentheses in the check keep the commas
    // inside the braces from splitting the macro's arguments.
    for (Case c : {Case{0, 50, 7, 0}, Case{1, 50, 7, 1}, Case{2, 0, 0, 2}, Case{3, 5, 7, 20008}, Case{4, 5, 7, 9999},
                   Case{-1, 5, 7, 9999}})
        EXPECT_EQ((SortableEntry{c.kind, c.amount, c.id}.SortKey()), c.key) << c.kind;
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SortableEntryTest, KindThreeWithoutRowSortsLastWithOneWarning)
{
    // Without a row, kind 3 falls back to the same 9999 that unknown kinds get, but reports the id
    // it could not find.
    EXPECT_EQ((SortableEntry{3, 5, 99}.SortKey()), 9999);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("99"), std::string::npos);
}

} // namespace
} // namespace zz::game
