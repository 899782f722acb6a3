#pragma once
// Scrolls the process-wide queue of announcements across its label, one
// pass at a time: an announcement with 3 repeats passes three times before
// the next one starts. The push channel's text items are enqueued here.
#include <cstdint>
#include <deque>

#include "engine-api/MonoBehaviour.h"
#include "game/screens/hud/Announcement.h"

namespace script
{
class ImageBuilder;
}
namespace zz::ui
{
class UILabel;
class UISprite;
} // namespace zz::ui

namespace zz::game
{
class AnnouncementTicker : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kLabelPath = "Label";
    static constexpr const char* kBackgroundPath = "Background";
    static constexpr const char* kPrefabPath = "UI/AnnouncementTicker";
    static constexpr const char* kCopyName = "AnnouncementTicker";
    static constexpr float kStartX = 900.0f;
    static constexpr float kTravelExtra = 1700.0f; // 900 in, 900 out, less the 100 both share

    ui::UILabel* label = nullptr;
    ui::UISprite* background = nullptr;
    bool busy = false;

    static void Enqueue(const Text& text);
    static std::deque<Announcement>& Queue();
    // Null for a null parent or a missing prefab.
    static AnnouncementTicker* Create(ZazavEngine::Component* parent);
    // The printed width of the label's text; tests replace it.
    static inline float (*measure)(ui::UILabel* label) = nullptr;

    void Awake();
    void Tick();
    void OnScrollFinished();
    void DropReferences();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
