#pragma once

// The Game Center side the bindings of Bindings/GameCenterBindings.cpp
// forward to. The iOS layer sits above the scripting module and installs its
// glue here at start-up (RegisterGameCenterInternalCalls); until then every
// request is dropped and every query answers false, null or empty.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct GameCenterBindingFunctions
{
    void (*authenticate)() = nullptr;
    ScriptingBool (*authenticated)() = nullptr;
    ScriptingStringPtr (*userName)() = nullptr;
    ScriptingStringPtr (*userID)() = nullptr;
    ScriptingBool (*underage)() = nullptr;
    ScriptingObjectPtr (*userImage)() = nullptr;
    void (*loadFriends)(ScriptingObjectPtr callback) = nullptr;
    void (*loadUsers)(ScriptingArrayPtr userIds, ScriptingObjectPtr callback) = nullptr;
    void (*loadAchievementDescriptions)(ScriptingObjectPtr callback) = nullptr;
    void (*loadAchievements)(ScriptingObjectPtr callback) = nullptr;
    void (*reportProgress)(ScriptingStringPtr identifier, double progress, ScriptingObjectPtr callback) = nullptr;
    void (*reportScore)(int64_t score, ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback) = nullptr;
    void (*loadScores)(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback) = nullptr;
    void (*showAchievementsUI)() = nullptr;
    void (*showLeaderboardUI)() = nullptr;
    void (*showSpecificLeaderboardUI)(ScriptingStringPtr leaderboardID, int32_t timeScope) = nullptr;
    void (*resetAllAchievements)() = nullptr;
    void (*showDefaultAchievementBanner)(ScriptingBool value) = nullptr;
    void (*leaderboardLoadScores)(ScriptingObjectPtr self, ScriptingStringPtr leaderboardID, int32_t from,
                                  int32_t count, ScriptingArrayPtr userIds, int32_t playerScope, int32_t timeScope,
                                  ScriptingObjectPtr callback) = nullptr;
    ScriptingBool (*leaderboardLoading)(ScriptingObjectPtr self) = nullptr;
    void (*leaderboardDispose)(ScriptingObjectPtr self) = nullptr;
};

// Copies the table; a default-constructed one uninstalls.
void InstallGameCenterBindingFunctions(const GameCenterBindingFunctions& functions);
