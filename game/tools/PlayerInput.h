#pragma once
// PlayerInput: one 32-bit input word per player, filled between simulation
// ticks (automatic input, debug keys, swipes) and taken once per tick by the
// battle loop; refused while the simulation time is paused. PlayerInputList:
// the holders by player number, the swipe events (2003 left, 2004 right),
// combined queries, the state dump and the vibration hook. The swipe
// detector and the vibration setting are interfaces their owners fill.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Vector2.h"

namespace zz::game
{

class PlayerInput
{
public:
    bool AddInput(uint32_t mask);
    bool AddButton(int32_t button) { return AddInput(1u << (button & 31)); }
    bool HasAny(uint32_t mask) const { return (bits & mask) != 0; }
    bool IsButtonDown(int32_t button) const { return (bits & (1u << (button & 31))) != 0; }
    uint32_t Bits() const { return bits; }
    void Clear() { bits = 0; }
    uint32_t TakeInput()
    {
        uint32_t taken = bits;
        bits = 0;
        return taken;
    }

    uint32_t bits = 0;
};

using SwipeCallback = void (*)(ZazavEngine::Vector2 start, ZazavEngine::Vector2 end);

class ISwipeDetector
{
public:
    virtual ~ISwipeDetector() = default;
    // The per-frame touch poll.
    virtual void Poll() = 0;
};

class PlayerInputList
{
public:
    using SwipeDetectorFactory = std::unique_ptr<ISwipeDetector> (*)(SwipeCallback left, SwipeCallback right);
    using VibrationSetting = bool (*)();

    static void Init();
    // The index error outside the list.
    static PlayerInput& Get(int32_t player);
    static int32_t Count();
    static void ClearAll();
    static void Poll();
    static uint32_t CombinedBits();
    static bool AnyBits(uint32_t mask) { return (mask & CombinedBits()) != 0; }
    static bool AnyButton(int32_t button) { return ((1u << (button & 31)) & CombinedBits()) != 0; }
    static bool AnyInput() { return CombinedBits() != 0; }
    static void OnSwipeLeft(ZazavEngine::Vector2 start, ZazavEngine::Vector2 end);
    static void OnSwipeRight(ZazavEngine::Vector2 start, ZazavEngine::Vector2 end);
    static void Vibrate();
    static void Dump(std::string& text, int32_t level);
    // Entry points of the lock registry and the game main object; nothing to do.
    static void OnLockHook() {}
    static void OnMainStartHook() {}
    static void OnMainStopHook() {}

    static void SetSwipeDetectorFactory(SwipeDetectorFactory factory);
    static void SetVibrationSetting(VibrationSetting setting);
    static ISwipeDetector* GetSwipeDetector();
    // Drops the holders and the detector (tests and a new run).
    static void Reset();
};

} // namespace zz::game
