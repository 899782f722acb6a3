/*
 * Installs the fake environment first and removes it last, so that both Resets run while it is
 * set. Reset puts back static state that would otherwise carry over between tests; derived
 * TearDowns end with this one.
 */
#pragma once
#include <gtest/gtest.h>

#include "game/services/assets/AssetManager.h"
#include "game/services/assets/PlatformPaths.h"
#include "tests/support/game/AssetFakes.h"

namespace game_test
{

// A fresh environment and empty process-wide asset state per test.
class AssetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        zz::game::SetAssetEnvironment(&env);
        Reset();
    }
    void TearDown() override
    {
        Reset();
        zz::game::SetAssetEnvironment(nullptr);
    }
    static void Reset()
    {
        zz::game::AssetManager::UnloadAll();
        zz::game::AssetManager::releasedBundles().clear();
        zz::game::PlatformPaths::asyncLoading = false;
        zz::game::BundleEntry::simulateSlowDownload = false;
        zz::game::AssetManager::maxConcurrentLoads = 3;
    }
    FakeAssetEnvironment env;
};

} // namespace game_test
