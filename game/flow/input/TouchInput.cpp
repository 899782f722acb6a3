/*
 * Follows fingers from frame to frame and reports sideways swipes. Update reads the touches and
 * the time from one source shared by all detectors, first advances or ends the existing tracks,
 * then opens tracks for fingers that have just touched down. Install hands the player input list a
 * factory whose detector wraps a TouchInput and turns its plain float callback into the list's
 * vector callbacks.
 */
#include "game/flow/input/TouchInput.h"

#include <cmath>

#include "engine-api/TimeScreen.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/GameDebug.h"

namespace zz::game
{
namespace
{
ITouchSource s_EngineSource;
// Not owned: a source given to SetSource must outlive its use here, or be replaced by passing null
// first.
ITouchSource* s_Source = &s_EngineSource;

struct InstalledSwipes
{
    SwipeCallback left;
    SwipeCallback right;
};

// The user pointer carries the InstalledSwipes of one detector, which lets captureless lambdas
// serve as callbacks. A null callback drops the swipe.
void Forward(float sx, float sy, float ex, float ey, void* user, bool right)
{
    auto* swipes = static_cast<InstalledSwipes*>(user);
    SwipeCallback callback = right ? swipes->right : swipes->left;
    if (callback != nullptr)
        callback(ZazavEngine::Vector2{sx, sy}, ZazavEngine::Vector2{ex, ey});
}

// The detector with the list's callbacks kept beside it.
class InstalledDetector : public ISwipeDetector
{
public:
    InstalledDetector(SwipeCallback left, SwipeCallback right)
        : swipes{left, right},
          input(
              SwipeConfig::FromConstants(),
              [](float sx, float sy, float ex, float ey, void* u) { Forward(sx, sy, ex, ey, u, false); },
              [](float sx, float sy, float ex, float ey, void* u) { Forward(sx, sy, ex, ey, u, true); }, &swipes)
    {
    }
    void Poll() override { input.Update(); }

private:
    // Must stay declared before input, which is built with its address. Copying or moving the
    // detector would leave input pointing at the old object's callbacks.
    InstalledSwipes swipes;
    TouchInput input;
};
} // namespace

void ITouchSource::ReadTouches(std::vector<ZazavEngine::Touch>& out)
{
    out.clear();
    const int32_t count = ZazavEngine::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
        out.push_back(ZazavEngine::Input::GetTouch(i));
}

float ITouchSource::Time()
{
    return ZazavEngine::Time::get_time();
}

SwipeConfig SwipeConfig::FromConstants()
{
    SwipeConfig c;
    // Without data tables the default of 60 stays. The time limit is not read from the tables.
    if (DataTableManager* tables = DataTableManager::get_Instance(); tables != nullptr)
        c.minSwipeDistance =
            static_cast<float>(tables->GetIntConstant(kDistanceKey, static_cast<int32_t>(kDefaultDistance)));
    return c;
}

TouchInput::TouchInput(SwipeConfig config_, Callback left, Callback right, void* user_)
    : config(config_), onSwipeLeft(left), onSwipeRight(right), user(user_)
{
}

void TouchInput::SetSource(ITouchSource* source)
{
    s_Source = source != nullptr ? source : &s_EngineSource;
}

// When the finger is missing, out is reset to a default touch, so no stale data remains in it.
bool TouchInput::FindTouch(int32_t fingerId, const std::vector<ZazavEngine::Touch>& list, ZazavEngine::Touch& out)
{
    for (const ZazavEngine::Touch& t : list)
    {
        if (t.fingerId == fingerId)
        {
            out = t;
            return true;
        }
    }
    out = ZazavEngine::Touch{};
    return false;
}

void TouchInput::Update()
{
    using ZazavEngine::TouchPhase;
    s_Source->ReadTouches(touches);
    const float now = s_Source->Time();
    // Runs before new tracks are opened: a track opened first would meet its own Began phase below
    // and end at once. It also frees slots for reuse in the same frame.
    for (SwipeTrack& track : tracks)
    {
        if (!track.isActive)
            continue;
        ZazavEngine::Touch touch;
        if (!FindTouch(track.fingerId, touches, touch))
        {
            track.isActive = false;
            continue;
        }
        if (touch.phase == TouchPhase::Moved)
        {
            const float dx = touch.position.x - track.startPosition.x;
            // With a distance of 60 and a start at x 100, x 165 gives dx 65 and a right swipe, x
            // 40 gives -60 and a left one. Vertical movement is ignored.
            if (std::fabs(dx) >= config.minSwipeDistance)
            {
                if (touchEnabled)
                {
                    Callback callback = dx > 0.0f ? onSwipeRight : onSwipeLeft;
                    // The track is still used after this call, so a callback must not destroy this
                    // detector or call its Update.
                    if (callback != nullptr)
                        callback(track.startPosition.x, track.startPosition.y, touch.position.x, touch.position.y,
                                 user);
                }
                // Ends the track even when reports are switched off, so enabling them later does
                // not report an old movement.
                track.isActive = false;
            }
        }
        else if (touch.phase != TouchPhase::Stationary)
        {
            track.isActive = false;
        }
        // Tested after the movement, so a swipe completed in the first frame past the limit still
        // counts.
        if (now > track.startTime + config.maxSwipeSeconds)
            track.isActive = false;
    }
    // Slot only moves forward. With tracks active, free, active, the first new finger takes index
    // 1 and the second is appended at index 3.
    size_t slot = 0;
    for (const ZazavEngine::Touch& touch : touches)
    {
        if (touch.phase != TouchPhase::Began)
            continue;
        while (slot < tracks.size() && tracks[slot].isActive)
            ++slot;
        if (slot == tracks.size())
            tracks.emplace_back();
        // Taken after emplace_back, which may reallocate the vector.
        SwipeTrack& track = tracks[slot];
        track.isActive = true;
        track.fingerId = touch.fingerId;
        track.startTime = now;
        track.startPosition = touch.position;
        ++slot;
    }
}

std::string TouchInput::DescribeTrack(const SwipeTrack& t)
{
    // The flag prints as 1 or 0 and floats with six decimals, for example 1 3 2.500000
    // 10.000000,20.000000.
    return std::to_string(t.isActive) + " " + std::to_string(t.fingerId) + " " + std::to_string(t.startTime) + " " +
           std::to_string(t.startPosition.x) + "," + std::to_string(t.startPosition.y);
}

std::string TouchInput::DescribeTouch(const ZazavEngine::Touch& t)
{
    return std::to_string(t.fingerId) + " " + std::to_string(static_cast<int32_t>(t.phase)) + " " +
           std::to_string(t.position.x) + "," + std::to_string(t.position.y);
}

void TouchInput::LogTrack(const SwipeTrack& track)
{
    GameDebug::LogWarning((kTrackWarning + DescribeTrack(track)).c_str());
}

void TouchInput::LogTouch(const ZazavEngine::Touch& touch)
{
    GameDebug::LogWarning((kTouchWarning + DescribeTouch(touch)).c_str());
}

void TouchInput::Install()
{
    // The swipe constants are read when the list builds a detector, not when Install runs.
    PlayerInputList::SetSwipeDetectorFactory(
        [](SwipeCallback left, SwipeCallback right) -> std::unique_ptr<ISwipeDetector>
        { return std::make_unique<InstalledDetector>(left, right); });
}

} // namespace zz::game
