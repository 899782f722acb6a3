/*
 * Answers a character model from fields the test fills in, and lists the session calls and
 * localiser keys in the order they came.
 */
#pragma once
// Recording stand-ins for the player's session and the user interface's
// localiser, as the character model and its slots reach them.
#include <map>
#include <string>
#include <vector>

#include "game/combat/CharacterAbilitySlot.h"
#include "game/data/models/upgrade/SessionAccess.h"
#include "game/network/encoding/KernelErrors.h"

namespace game_test {

class RecordingSession final : public zz::game::ISessionAccess {
public:
    zz::game::Text GetPlayerId() override {
        calls.push_back("GetPlayerId");
        return playerId;
    }
    int32_t GetArrayValue(int32_t index) override {
        calls.push_back("GetArrayValue " + std::to_string(index));
        // A lookup with find makes a missing index throw, where operator[] would quietly add a
        // zero. The call was recorded above, so it shows up even when it throws.
        auto it = materials.find(index);
        if (it == materials.end()) throw zz::game::IndexOutOfRangeError("no material " + std::to_string(index));
        return it->second;
    }
    int32_t GetValueA() override {
        calls.push_back("GetValueA");
        return valueA;
    }

    zz::game::Text playerId = u"player-1";
    std::map<int32_t, int32_t> materials;
    int32_t valueA = 99;
    std::vector<std::string> calls;
};

class RecordingKindLocalizer final : public zz::game::IKindTextLocalizer {
public:
    zz::game::Text Format(zz::game::TextView key) override {
        keys.emplace_back(key);
        // The key comes back in angle brackets, so a test can tell localised text from a raw key.
        return u"<" + zz::game::Text(key) + u">";
    }
    std::vector<zz::game::Text> keys;
};

} // namespace game_test
