#pragma once
// Shared by the action script suites: warnings captured from the shared
// sink, a clean numbering and test registry per test, and UTF-8 views.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/data/TextUtf.h"
#include "game/data/actions/AbilityTests.h"
#include "game/data/actions/ActionNumbering.h"
#include "game/shared/DiagnosticSinks.h"
#include "tests/support/game/FakeAbilityTests.h"

namespace action_test
{

inline std::vector<std::string>& Warnings()
{
    static std::vector<std::string> w;
    return w;
}

class ActionWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        Warnings().clear();
        zz::game::SetWarningSink([](std::string_view m) { Warnings().emplace_back(m); });
        zz::game::ActionNumbering::Reset();
        game_test::RegisterFakeAbilityTests();
    }
    void TearDown() override
    {
        game_test::ClearFakeAbilityTests();
        zz::game::SetWarningSink(nullptr);
    }
};

inline std::string U8(std::u16string_view t)
{
    return zz::game::ToUtf8(t);
}

} // namespace action_test
