/*
 * Collects input bits per player and passes swipes on as events. The holders, the swipe detector
 * and the two hooks live in one function-local object that the list's static methods share. The
 * factory has to be set before Init, which reads it to build the detector; Reset drops holders and
 * detector but keeps both hooks, so Init can follow again.
 */
#include "game/tools/PlayerInput.h"

#include "engine-api/DeviceServices.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/TextWriter.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
struct Lists
{
    std::vector<std::unique_ptr<PlayerInput>> holders;
    std::unique_ptr<ISwipeDetector> swipeDetector;
    PlayerInputList::SwipeDetectorFactory factory = nullptr;
    PlayerInputList::VibrationSetting vibration = nullptr;
};
Lists& L()
{
    static Lists lists;
    return lists;
}

// Sends the two points as boxed values in a script array, start at index 0 and end at index 1.
void PostSwipe(int32_t id, ZazavEngine::Vector2 start, ZazavEngine::Vector2 end)
{
    script::ArrayOf<script::Object*> args = script::ArrayOf<script::Object*>::New(2);
    script::Class* v2 = script::ClassOf<ZazavEngine::Vector2>();
    script::ArraySetReference(args.Get(), 0, script::Box(v2, &start));
    script::ArraySetReference(args.Get(), 1, script::Box(v2, &end));
    EventBus::get_Instance()->Post(id, args);
}
} // namespace

// Bits pile up until taken or cleared: adding 1 and then 4 leaves 5. While paused nothing is
// stored and the caller gets false.
bool PlayerInput::AddInput(uint32_t mask)
{
    if (GameTime::GetSimTime().IsPaused())
        return false;
    bits |= mask;
    return true;
}

// Appends holders for players 0 and 1 without clearing older ones, so Reset comes before a
// repeated Init.
void PlayerInputList::Init()
{
    Lists& l = L();
    l.holders.reserve(2);
    l.holders.push_back(std::make_unique<PlayerInput>());
    l.holders.push_back(std::make_unique<PlayerInput>());
    if (l.factory != nullptr)
        l.swipeDetector = l.factory(&OnSwipeLeft, &OnSwipeRight);
}

// Holders are owned through pointers, so the reference stays valid until Reset.
PlayerInput& PlayerInputList::Get(int32_t player)
{
    auto& h = L().holders;
    if (player < 0 || player >= static_cast<int32_t>(h.size()))
        throw IndexOutOfRangeError("PlayerInputList.Get: no holder for player " + std::to_string(player));
    return *h[static_cast<size_t>(player)];
}

int32_t PlayerInputList::Count()
{
    return static_cast<int32_t>(L().holders.size());
}

void PlayerInputList::ClearAll()
{
    for (auto& h : L().holders)
        h->Clear();
}

void PlayerInputList::Poll()
{
    if (L().swipeDetector != nullptr)
        L().swipeDetector->Poll();
}

uint32_t PlayerInputList::CombinedBits()
{
    uint32_t bits = 0;
    for (auto& h : L().holders)
        bits |= h->bits;
    return bits;
}

void PlayerInputList::OnSwipeLeft(ZazavEngine::Vector2 start, ZazavEngine::Vector2 end)
{
    PostSwipe(2003, start, end);
}
void PlayerInputList::OnSwipeRight(ZazavEngine::Vector2 start, ZazavEngine::Vector2 end)
{
    PostSwipe(2004, start, end);
}

// The setting is asked at each call, so a change takes effect at once; with none set, nothing
// vibrates.
void PlayerInputList::Vibrate()
{
    if (L().vibration != nullptr && L().vibration())
        ZazavEngine::Handheld::Vibrate();
}

void PlayerInputList::Dump(std::string& text, int32_t level)
{
    auto& h = L().holders;
    text += "PlayerInput holders: " + std::to_string(h.size()) + "\n";
    for (size_t i = 0; i < h.size(); ++i)
    {
        text += StringUtil::Indent(level + 1);
        text += "holder " + std::to_string(i) + " bits " + std::to_string(h[i]->bits) + "\n";
    }
}

void PlayerInputList::SetSwipeDetectorFactory(SwipeDetectorFactory factory)
{
    L().factory = factory;
}
void PlayerInputList::SetVibrationSetting(VibrationSetting setting)
{
    L().vibration = setting;
}
// Borrowed pointer: null before Init or without a factory, and not to be kept across Reset.
ISwipeDetector* PlayerInputList::GetSwipeDetector()
{
    return L().swipeDetector.get();
}

void PlayerInputList::Reset()
{
    L().holders.clear();
    L().swipeDetector.reset();
}

} // namespace zz::game
