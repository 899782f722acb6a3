#pragma once
// Small behaviours the game's prefabs carry: a widget alpha fader (the
// screen manager fades its backdrop with it), a hidden frame-rate label, a
// self-destroying floating label, a number slot, a list row's labels, a
// right-to-left child row, a keeper of a local position, a tap detector
// that ignores drags and a marker with no behaviour.
#include <cstdint>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class GameObject;
}
namespace zz::ui
{
class TweenColor;
class TweenPosition;
class UILabel;
class UIWidget;
} // namespace zz::ui

namespace zz::game
{
// Fades its widget's alpha towards a bound at a given duration.
class AlphaFader : public ZazavEngine::MonoBehaviour
{
public:
    ui::UIWidget* widget = nullptr;
    bool running = false;
    bool fadeIn = false;
    float duration = 0.0f;
    float minimumAlpha = 0.0f;
    float maximumAlpha = 1.0f;

    // A duration of 0 still divides by 0.001: the bound is reached next frame.
    void Play(bool fadeIn, float duration, float minimum, float maximum);
    void Step(); // every frame (the engine's Update)
    bool IsRunning() const { return running; }

    static void Register(script::ImageBuilder& image);
};

// Shows frames per second on its label after 7 presses, hides it after 7 more.
class FrameRateLabel : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char16_t* kShownText = u"FPS";
    bool visible = false;
    int32_t lastShown = -1;
    ui::UILabel* label = nullptr;
    int32_t tapCount = 0;

    void Start();
    void Update();
    void OnPress(bool pressed);

    static void Register(script::ImageBuilder& image);
};

// A text that moves, fades out over the last 15 % of its life and destroys
// itself; its clock stops while the scene camera shows a held view.
class FloatingLabel : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kLabelChild = "Label";
    float timeLeft = 0.0f;
    ui::TweenPosition* positionTween = nullptr;
    ui::TweenColor* colourTween = nullptr;
    ui::UILabel* label = nullptr;
    // Whether the scene camera's top view holds the game's time (none
    // until the camera views install it).
    static inline bool (*timeHeld)() = nullptr;

    void Awake();
    void Show(script::String* text, ZazavEngine::Vector3 start, ZazavEngine::Vector3 end, ZazavEngine::Color colour,
              float lifetime);
    void Update();

    static void Register(script::ImageBuilder& image);
};

// One row of a ranking list: a text and two numbers.
class ListRowRecord : public script::Object
{
public:
    script::String* text = nullptr;
    int32_t first = 0;
    int32_t second = 0;
    static void Register(script::ImageBuilder& image);
};

// Fills a list row's three labels from a ListRowRecord; odd rows lose the stripe.
class ListRowLabels : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kSuffix = " pt";
    ui::UILabel* firstLabel = nullptr;
    ui::UILabel* secondLabel = nullptr;
    ui::UILabel* thirdLabel = nullptr;
    ZazavEngine::GameObject* stripe = nullptr;
    // Anything but a ListRowRecord raises the invalid cast.
    void SetEntry(script::Object* entry, int32_t index);
    static void Register(script::ImageBuilder& image);
};

// A label holding a number or a placeholder, with a highlight scale.
class NumberSlot : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char16_t* kPlaceholder = u"-";
    ui::UILabel* label = nullptr;
    bool hasValue = false;
    bool highlighted = false;

    void SetHighlighted(bool value);
    bool IsHighlighted() const { return highlighted; }
    // Also switches the slot's sprite (its filled look) on or off.
    void SetHasValue(bool value);
    bool HasValue() const { return hasValue; }
    void MarkHasValue() { hasValue = true; }
    void SetNumber(int32_t value);
    void Clear();
    // The label's number while it has one, else -1 (-1 also for a text that
    // is not a number).
    int32_t GetNumber();
    script::String* GetText();
    void SetText(script::String* text);

    static void Register(script::ImageBuilder& image);
};

// Packs known children edge to edge from x = 0 leftwards, last sibling first.
class ChildRowLayout : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kExcludedName = "Background";
    static constexpr const char* kMeasureSuffix = "Size";
    // Kind 0: the widget at the name is centred on its slot; kind 1: the
    // widget at name + suffix measures the slot and the object at the name
    // sits at its right edge.
    static constexpr const char* kNames[8][2] = {{"Icon", "0"},  {"Label", "0"}, {"Badge", "0"}, {"Mark", "0"},
                                                 {"Price", "1"}, {"Count", "1"}, {"Timer", "1"}, {"Extra", "1"}};
    bool dirty = true;

    void MarkDirty() { dirty = true; }
    void Update();
    void Layout();
    static int32_t KindOf(const std::string& name); // -1 for a name not in the row's set

    static void Register(script::ImageBuilder& image);
};

// Remembers a local position and restores it with the anchor's camera.
class LocalPositionKeeper : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Vector3 position{0, 0, 0};
    void Remember();
    void Restore();

    static void Register(script::ImageBuilder& image);
};

// Runs its action on release unless the touch was dragged 30 units or more.
class TapDetector : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr float kDragLimit = 30.0f;
    script::Delegate* tapAction = nullptr;
    float dragDistance = 0.0f;
    bool pressed = false;

    void SetTapAction(script::Delegate* action) { tapAction = action; }
    bool IsPressed() const { return pressed; }
    void OnPress(bool isPressed);
    void OnDrag(ZazavEngine::Vector2 delta);

    static void Register(script::ImageBuilder& image);
};

// A component with no behaviour: prefabs tag objects with it.
class UiMarker : public ZazavEngine::MonoBehaviour
{
public:
    static void Register(script::ImageBuilder& image);
};

void RegisterSmallComponents(script::ImageBuilder& image);
} // namespace zz::game
