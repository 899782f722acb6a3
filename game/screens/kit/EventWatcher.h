#pragma once
// The meta-game's event watcher: one screen descriptor, made on the first
// GetEventWatcher and then reused, naming the event-bus events it watches
// (each id under its event-id name) and keeping three lists, a current
// index (none: the smallest int) and a stamp (the largest double).
#include <cstdint>

#include "game/screens/manager/ScreenDescriptor.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
template <class K, class V> class Dictionary;
} // namespace script
namespace ZazavEngine
{
class Transform;
}

namespace zz::game
{
class WatchLists final : public script::Object
{
public:
    script::List<script::Object*>* first = nullptr;
    script::List<script::Object*>* second = nullptr;
    script::List<script::Object*>* third = nullptr;
    void Construct();
};

class EventWatcher final : public ScreenDescriptor
{
public:
    static constexpr int32_t kWatchedIds[] = {903, 3051, 9406, 400, 3052, 1105, 1106,
                                              1104, 3053, 304, 2003, 2004, 3200, 9702};
    static constexpr int32_t kNoIndex = INT32_MIN;

    script::Dictionary<script::String*, int32_t>* watchedEvents = nullptr;
    WatchLists* watchLists = nullptr;
    int32_t currentIndex = kNoIndex;
    double stampValue = 0.0;

    static inline EventWatcher* instance = nullptr; // a registered static

    void Construct();
    static EventWatcher* GetEventWatcher();
    // The bound view's transform, or null without a view.
    ZazavEngine::Transform* GetViewTransform();
    // Forgets the instance: the next GetEventWatcher builds a new one.
    static void ResetInstance() { instance = nullptr; }

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
