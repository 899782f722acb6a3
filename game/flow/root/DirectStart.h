#pragma once
// The direct start's login: the start-up login against the launch
// context's server with the stored account, the server clock from its
// answer and the player's current entry from the start data.
#include <array>
#include <cstdint>
#include <string>

#include "game/network/web/StartupLogin.h"

namespace zz::game
{
class DirectStartServices : public StartupServices
{
public:
    // Follows the game root's failure line when the profile cannot be read.
    static constexpr const char* kProfileReason = "the start data's profile is not usable: ";
    std::string ServerAddress() override;
    bool LinkFlag() override { return false; }
    std::string AccountId() override;
    std::string Password() override;
    std::string LoginAccountId() override;
    std::string LoginPassword() override;
    std::string DeviceId() override;
    void LogStoredIdUsed(const std::string&) override {}
    void LogIdMismatch(const std::string&) override {}
    void SetServerClock(int64_t seconds) override;
    void SetServerValue(int32_t) override {}
    void ApplyPeriodSchedule(int64_t, int64_t, bool, int64_t, int32_t, int32_t) override {}
    // Keeps the current entry's three ids ("currentEntry" into "entries")
    // and hands the profile to the session manager; a profile it cannot
    // read forgets the entry, logs why and raises the reader's error again.
    void LoadPlayerData(const JsonObjectRef& data) override;
    void LoadServerEntries(const JsonArrayRef&) override {}
    void PostEvent(int32_t id) override;

    // The current entry's ids; false until start data named one.
    bool GetCurrentEntry(std::array<int32_t, 3>& ids) const;

private:
    void ReadEntry(const JsonObjectRef& data);
    void Refuse(const std::string& reason);
    bool hasEntry = false;
    std::array<int32_t, 3> entryIds{};
};
} // namespace zz::game
