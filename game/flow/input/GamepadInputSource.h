/*
 * Holds the bindings of one controller as plain function pointers and the bit words that Poll
 * derives from them. Callers pick a player, add bindings, then call Poll regularly; the queries
 * only compare stored words and never read the device. Forced bits live in a word of their own, so
 * they survive each poll and can be seen as pressed before the next one. The platform service
 * interface is independent of the input class, and its null version keeps no state.
 */
#pragma once
// GamepadInputSource: one game controller's buttons and sticks as bits of
// the player's input word (the word touch and automatic input also fill).
// Keeps the bits of the latest and the previous poll and bits forced on by
// game code (on-screen buttons), and answers pressed, held and released.
// Bit 17 (0x20000) of the default set is the pause bit. Main thread only.
//
// NullPlatformService: the do-nothing stand-in of the platform service
// (sign-in, achievements, leaderboards, cloud values) where none exists.
#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/Vector2.h"

namespace zz::game
{
class GamepadInputSource
{
public:
    using ButtonFunction = bool (*)(int32_t joystick);
    using AxisFunction = float (*)(int32_t joystick);
    struct ButtonBinding
    {
        int32_t bits = 0;
        // Null is allowed; Poll skips such a binding.
        ButtonFunction isDown = nullptr;
    };
    struct AxisBinding
    {
        // Negative and positive bits are exclusive within one poll, since a single value cannot
        // pass both thresholds.
        int32_t negativeBits = 0;
        int32_t positiveBits = 0;
        AxisFunction value = nullptr;
    };
    // Compared strictly on both sides: a value of exactly 0.25 or -0.25 sets no bit.
    static constexpr float kAxisThreshold = 0.25f;
    static constexpr int32_t kPauseBit = 17;

    // Shifts as unsigned so that bit 31 is well defined, and wraps the number to 0..31: 17 gives
    // 0x20000, 32 gives the same mask as 0.
    static int32_t Mask(int32_t bit) { return static_cast<int32_t>(1u << (static_cast<uint32_t>(bit) & 31u)); }

    // Players count from 0 and joysticks from 1: player 0 reads joystick 1, and player -1 gives
    // joystick 0, which reads any controller.
    void SetPlayer(int32_t player) { joystick = player + 1; }
    void AddDefaultBindings();
    void AddButton(ButtonFunction function, int32_t bit);
    void AddAxis(AxisFunction function, int32_t negativeBit, int32_t positiveBit);
    void Poll();
    void Reset();

    ZazavEngine::Vector2 GetStick() const { return stick; }
    int32_t GetBits() const { return currentBits; }
    // A bit forced after the last Poll counts as pressed at once; the next Poll moves it into
    // previousBits and so ends the press.
    int32_t GetPressedBits() const { return (currentBits | forcedBits) & ~previousBits; }
    // A bit that is still forced is never reported. After ReleaseBits the bit stays in
    // currentBits, so the release shows only after the next Poll, provided no binding holds it.
    int32_t GetReleasedBits() const { return previousBits & ~currentBits & ~forcedBits; }
    // One matching bit of the mask is enough. Only currentBits is read, so a newly forced bit is
    // held from the next Poll on, although IsPressed sees it earlier.
    bool IsHeld(int32_t mask) const { return (currentBits & mask) != 0; }
    bool IsPressed(int32_t mask) const { return (~previousBits & mask & (currentBits | forcedBits)) != 0; }
    bool IsReleased(int32_t mask) const { return (mask & ~currentBits & ~forcedBits & previousBits) != 0; }
    // Forced bits last until ReleaseBits or Reset. They are not counted: one ReleaseBits undoes
    // any number of ForceBits calls for the same bit.
    void ForceBits(int32_t mask) { forcedBits |= mask; }
    void ReleaseBits(int32_t mask) { forcedBits &= ~mask; }

    int32_t GetForcedBits() const { return forcedBits; }
    int32_t GetPreviousBits() const { return previousBits; }
    int32_t GetJoystick() const { return joystick; }
    // Refers to the live vector; adding a binding may reallocate it and invalidate pointers or
    // iterators to its elements.
    const std::vector<ButtonBinding>& GetButtonBindings() const { return buttonBindings; }
    const std::vector<AxisBinding>& GetAxisBindings() const { return axisBindings; }

    // The shared input reset that Reset ends with (the engine's axes by
    // default; the UI toolkit and the lock overlay join it when they exist).
    static inline void (*inputReset)() = nullptr;

private:
    ZazavEngine::Vector2 stick{0.0f, 0.0f};
    int32_t forcedBits = 0;
    // The current and forced bits as they stood when the last Poll began; the base for pressed and
    // released.
    int32_t previousBits = 0;
    int32_t currentBits = 0;
    std::vector<AxisBinding> axisBindings;
    std::vector<ButtonBinding> buttonBindings;
    // Stays 0 until SetPlayer is called, so an unassigned source listens to any controller.
    int32_t joystick = 0;
};

// The virtual destructor lets an owner delete a service through this interface. The other methods
// are pure, so a concrete service has to answer every one.
class IPlatformService
{
public:
    virtual ~IPlatformService() = default;
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void Update() = 0;
    virtual bool IsAvailable() = 0;
    virtual bool IsSignedIn() = 0;
    virtual bool IsSigningIn() = 0;
    virtual bool SignIn() = 0;
    virtual bool SignOut() = 0;
    virtual int32_t GetUserCount() = 0;
    virtual int32_t GetUserId() = 0;
    virtual bool HasOverlay() = 0;
    virtual bool ShowOverlay() = 0;
    virtual bool IsOverlayOpen() = 0;
    virtual bool UnlockAchievement(int32_t id) = 0;
    virtual bool IsAchievementUnlocked(int32_t id) = 0;
    virtual float GetAchievementProgress(int32_t id) = 0;
    virtual float GetAchievementPercent(int32_t id) = 0;
    virtual float GetCompletion() = 0;
    virtual bool SubmitScore(int32_t board, int32_t score) = 0;
    virtual int32_t GetScore(int32_t board) = 0;
    virtual float GetScorePercentile(int32_t board) = 0;
    virtual bool SetCloudInt(int32_t key, int32_t value) = 0;
    virtual int32_t GetCloudInt(int32_t key) = 0;
    virtual float GetCloudFloat(int32_t key) = 0;
    virtual bool SetStat(int32_t key, int32_t value) = 0;
    virtual int32_t GetStat(int32_t key) = 0;
    virtual float GetStatAverage(int32_t key) = 0;
    virtual bool HasController() = 0;
    virtual int32_t GetControllerCount() = 0;
    virtual std::string GetName() = 0;
    virtual bool IsOnline() = 0;
    virtual float GetBatteryLevel() = 0;
    virtual float GetNetworkQuality() = 0;
    virtual void OnPause() = 0;
    virtual void OnResume() = 0;
    virtual void OnQuit() = 0;
};

// Lets callers use a service without testing for its absence. Actions return false and values read
// as zero; nothing is stored, so GetScore still gives 0 after SubmitScore.
class NullPlatformService final : public IPlatformService
{
public:
    static constexpr const char* kName = "none";

    void Initialize() override {}
    void Shutdown() override {}
    void Update() override {}
    bool IsAvailable() override { return false; }
    bool IsSignedIn() override { return false; }
    bool IsSigningIn() override { return false; }
    bool SignIn() override { return false; }
    bool SignOut() override { return false; }
    int32_t GetUserCount() override { return 0; }
    int32_t GetUserId() override { return 0; }
    bool HasOverlay() override { return false; }
    bool ShowOverlay() override { return false; }
    bool IsOverlayOpen() override { return false; }
    bool UnlockAchievement(int32_t) override { return false; }
    bool IsAchievementUnlocked(int32_t) override { return false; }
    float GetAchievementProgress(int32_t) override { return 0.0f; }
    float GetAchievementPercent(int32_t) override { return 0.0f; }
    float GetCompletion() override { return 0.0f; }
    bool SubmitScore(int32_t, int32_t) override { return false; }
    int32_t GetScore(int32_t) override { return 0; }
    float GetScorePercentile(int32_t) override { return 0.0f; }
    bool SetCloudInt(int32_t, int32_t) override { return false; }
    int32_t GetCloudInt(int32_t) override { return 0; }
    float GetCloudFloat(int32_t) override { return 0.0f; }
    bool SetStat(int32_t, int32_t) override { return false; }
    int32_t GetStat(int32_t) override { return 0; }
    float GetStatAverage(int32_t) override { return 0.0f; }
    bool HasController() override { return false; }
    int32_t GetControllerCount() override { return 0; }
    std::string GetName() override { return kName; }
    bool IsOnline() override { return false; }
    float GetBatteryLevel() override { return 0.0f; }
    float GetNetworkQuality() override { return 0.0f; }
    void OnPause() override {}
    void OnResume() override {}
    void OnQuit() override {}
};

} // namespace zz::game
