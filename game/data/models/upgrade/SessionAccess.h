#pragma once
// What the character model reads of the player's session: the player id
// (part of preference keys), the material amounts and the progress value
// that caps every upgrade track. The session manager installs itself; until
// it does, a stand-in with no player, no materials and progress 0 answers.
#include <cstdint>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

class ISessionAccess {
public:
    virtual ~ISessionAccess() = default;
    // SessionManager.GetPlayerId
    virtual Text GetPlayerId() = 0;
    // SessionManager.GetArrayValue: an index outside the array is the index error.
    virtual int32_t GetArrayValue(int32_t index) = 0;
    // SessionManager.GetValueA: no track levels up beyond it.
    virtual int32_t GetValueA() = 0;
};

class SessionAccess {
public:
    static constexpr const char* kSecondSessionWarning =
        "SessionAccess.Install: a second service was not installed; the first one stays";
    // Null puts the stand-in back. Not owned. While one is installed another
    // is refused (the first stays), with one warning in the process.
    static void Install(ISessionAccess* session);
    static bool IsInstalled();
    static ISessionAccess& Get();
};

} // namespace zz::game
