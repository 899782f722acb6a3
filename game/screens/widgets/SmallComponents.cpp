/*
 * Small per-object behaviours that the script runtime drives: Register publishes a class's fields
 * and methods by name, and callbacks such as Awake, Update and OnPress are reached through those
 * names. A common flow is a public call that stores state, such as Play, Show or MarkDirty, and an
 * Update that works it off in later frames. The classes stand apart, except that ListRowLabels
 * reads a ListRowRecord; they share the helpers at the top for liveness tests and text conversion.
 * Where a label or child is indispensable, its absence raises the script's null-reference error.
 */
#include "game/screens/widgets/SmallComponents.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UIAnchor.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::game
{
using ZazavEngine::Object;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

namespace
{
// The engine's own bool conversion decides, not a comparison with nullptr, so a pointer that is
// not null can still fail this test.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// Lossy on purpose of its callers, which compare plain ASCII names and parse digits: each UTF-16
// unit from 0x80 up becomes one '?', so a surrogate pair gives two. Null gives an empty string.
std::string Utf8(script::String* s)
{
    std::string out;
    if (s == nullptr)
        return out;
    const int32_t n = script::StringLength(s);
    const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; i < n; ++i)
        out += c[i] < 0x80 ? static_cast<char>(c[i]) : '?';
    return out;
}

script::String* Decimal(int32_t value)
{
    return script::StringNew(std::to_string(value).c_str());
}

script::String* Text16(const char16_t* text)
{
    return script::StringNewUTF16(text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)));
}
} // namespace

// ---- AlphaFader ----

void AlphaFader::Play(bool in, float seconds, float minimum, float maximum)
{
    running = true;
    fadeIn = in;
    // Step divides by this value. The absolute value keeps a negative time from reversing the
    // fade, so -0.5 is stored as 0.501, and the added 0.001 keeps the divisor above zero.
    duration = std::fabs(seconds) + 0.001f;
    minimumAlpha = minimum;
    maximumAlpha = maximum;
    if (!Alive(widget))
        widget = get_gameObject()->GetComponent<ui::UIWidget>();
    if (!Alive(widget))
        return;
    const float alpha = widget->get_alpha();
    // Pulls the alpha into the range before the first step: with a minimum of 0.3, a widget at 0.1
    // starts at 0.3. An alpha already in range is kept, so a fade can start midway and end sooner.
    if (alpha < minimum)
        widget->set_alpha(minimum);
    else if (alpha > maximum)
        widget->set_alpha(maximum);
}

void AlphaFader::Step()
{
    if (!running || !Alive(widget))
        return;
    // The rate covers a full alpha change of 1 in the duration, whatever the bounds are. With
    // 0.501 stored, a 0.02 s frame moves the alpha by about 0.04, and a fade from 0 to 0.5 takes
    // about a quarter of a second.
    const float step = ZazavEngine::Time::get_smoothDeltaTime() / duration;
    if (fadeIn)
    {
        widget->set_alpha(widget->get_alpha() + step);
        if (widget->get_alpha() >= maximumAlpha)
        {
            // The last step may overshoot, so the exact bound is written before the fade stops.
            widget->set_alpha(maximumAlpha);
            running = false;
        }
    }
    else
    {
        widget->set_alpha(widget->get_alpha() - step);
        if (widget->get_alpha() <= minimumAlpha)
        {
            widget->set_alpha(minimumAlpha);
            running = false;
        }
    }
}

void AlphaFader::Register(script::ImageBuilder& image)
{
    using A = AlphaFader;
    // Step is published as Update, which is what makes it run every frame; under another name the
    // fade would not advance.
    image.Class<AlphaFader>("", "AlphaFader")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("widget", &A::widget)
        .Field("running", &A::running, script::kFieldPrivate)
        .Field("fadeIn", &A::fadeIn, script::kFieldPrivate)
        .Field("duration", &A::duration, script::kFieldPrivate)
        .Field("minimumAlpha", &A::minimumAlpha, script::kFieldPrivate)
        .Field("maximumAlpha", &A::maximumAlpha, script::kFieldPrivate)
        .Method("Play", &A::Play)
        .Method("Update", &A::Step, script::kMethodPrivate)
        .Method("get_IsRunning", &A::IsRunning);
}

// ---- FrameRateLabel ----

void FrameRateLabel::Start()
{
    label = get_gameObject()->GetComponent<ui::UILabel>();
    if (Alive(label))
        label->set_text(visible ? Text16(kShownText) : script::StringNew(""));
}

void FrameRateLabel::Update()
{
    if (!visible)
        return;
    const float dt = ZazavEngine::Time::get_smoothDeltaTime();
    // Written as a negated comparison so that a NaN is turned away along with zero and negative
    // times, before the division below.
    if (!(dt > 0.0f) || !Alive(label))
        return;
    // Halves round to even, as the runtime's rounding does.
    const int32_t value = static_cast<int32_t>(std::nearbyint(1.0 / static_cast<double>(dt)));
    // An unchanged rate returns here, which spares a new string and a label update on frames that
    // would show the same number.
    if (value == lastShown)
        return;
    lastShown = value;
    label->set_text(Decimal(value));
}

void FrameRateLabel::OnPress(bool pressed)
{
    if (!pressed)
        return;
    ++tapCount;
    // The count runs in a cycle of 14: press 7 gives phase 7 and shows the rate, press 13 still
    // shows it, press 14 wraps to phase 0 and hides it, and press 21 shows it again. Releases were
    // filtered out above and do not count.
    const int32_t phase = tapCount % 14;
    visible = phase > 6;
    if (!Alive(label))
        return;
    // Hiding has to clear the text here, because Update returns early while invisible and would
    // leave the last number standing.
    label->set_text(phase < 7 ? script::StringNew("") : Text16(kShownText));
    if (phase >= 7)
        lastShown = -1; // the next rate replaces the text
}

void FrameRateLabel::Register(script::ImageBuilder& image)
{
    using F = FrameRateLabel;
    image.Class<FrameRateLabel>("", "FrameRateLabel")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("visible", &F::visible, script::kFieldPrivate)
        .Field("lastShown", &F::lastShown, script::kFieldPrivate)
        .Field("label", &F::label, script::kFieldPrivate)
        .Field("tapCount", &F::tapCount, script::kFieldPrivate)
        .Method("Start", &F::Start, script::kMethodPrivate)
        .Method("Update", &F::Update, script::kMethodPrivate)
        .Method("OnPress", &F::OnPress, script::kMethodPrivate);
}

// ---- FloatingLabel ----

void FloatingLabel::Awake()
{
    // The child is mandatory and its absence raises at once. Its three components may be missing
    // at this point; Show is what insists on them.
    Transform* child = get_transform()->Find(script::StringNew(kLabelChild));
    if (!Alive(child))
        script::RaiseNullReference(nullptr);
    label = child->GetComponent<ui::UILabel>();
    positionTween = child->GetComponent<ui::TweenPosition>();
    colourTween = child->GetComponent<ui::TweenColor>();
    if (Alive(label))
        label->set_text("");
    if (Alive(positionTween))
    {
        // Zero endpoints and a disabled tween keep the label from moving until Show supplies a
        // real path.
        positionTween->steeperCurves = true;
        positionTween->from = Vector3{0, 0, 0};
        positionTween->to = Vector3{0, 0, 0};
        positionTween->set_enabled(false);
    }
    if (Alive(colourTween))
        colourTween->set_enabled(true);
}

void FloatingLabel::Show(script::String* text, Vector3 start, Vector3 end, ZazavEngine::Color colour, float lifetime)
{
    // Checked before anything is changed, so a missing component raises without leaving a
    // half-prepared label.
    if (!Alive(label) || !Alive(colourTween) || !Alive(positionTween))
        script::RaiseNullReference(nullptr);
    // Placed directly, because the position tween stays out of play when start and end are equal.
    label->get_transform()->set_localPosition(start);
    label->set_text(text);
    label->set_color(colour);
    colourTween->from = colour;
    colourTween->to = ZazavEngine::Color{colour.r, colour.g, colour.b, 0.0f};
    // Delay and duration add up to the lifetime, so the fade ends as the clock in Update runs out:
    // a lifetime of 2 s waits 1.7 s and then fades for 0.3 s. They are set before the tween is
    // rewound and played.
    colourTween->delay = 0.85f * lifetime;
    colourTween->duration = 0.15f * lifetime;
    colourTween->ResetToBeginning();
    colourTween->PlayForward();
    if (start.x != end.x || start.y != end.y || start.z != end.z)
    {
        positionTween->set_enabled(true);
        positionTween->from = start;
        positionTween->to = end;
        positionTween->duration = lifetime;
        positionTween->ResetToBeginning();
        positionTween->PlayForward();
    }
    timeLeft = lifetime;
}

// The countdown lives in timeLeft, which starts at 0. An Update that runs before Show therefore
// falls straight through to Destroy, so Show must be called before the first Update.
void FloatingLabel::Update()
{
    if (timeLeft > 0.0f)
    {
        // With no hook installed, time counts as not held. While it is held, the colour tween is
        // disabled along with the countdown, so the fade cannot run ahead of the remaining life.
        const bool held = timeHeld != nullptr && timeHeld();
        if (Alive(colourTween))
            colourTween->set_enabled(!held);
        if (!held)
            timeLeft -= ZazavEngine::Time::get_deltaTime();
        if (timeLeft > 0.0f)
            return;
    }
    // The label child's object is destroyed, not the object that carries this component. The
    // liveness tests make later frames do nothing once it is gone.
    if (Alive(label) && Alive(label->get_gameObject()))
        Object::Destroy(label->get_gameObject());
}

void FloatingLabel::Register(script::ImageBuilder& image)
{
    using F = FloatingLabel;
    image.Class<FloatingLabel>("", "FloatingLabel")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("timeLeft", &F::timeLeft, script::kFieldPrivate)
        .Field("positionTween", &F::positionTween, script::kFieldPrivate)
        .Field("colourTween", &F::colourTween, script::kFieldPrivate)
        .Field("label", &F::label, script::kFieldPrivate)
        .Method("Awake", &F::Awake, script::kMethodPrivate)
        .Method("Update", &F::Update, script::kMethodPrivate)
        .Method("Show", &F::Show);
}

// ---- ListRowLabels ----

void ListRowRecord::Register(script::ImageBuilder& image)
{
    image.Class<ListRowRecord>("", "ListRowRecord")
        .Field("text", &ListRowRecord::text)
        .Field("first", &ListRowRecord::first)
        .Field("second", &ListRowRecord::second);
}

void ListRowLabels::SetEntry(script::Object* entry, int32_t index)
{
    // The type is tested before the static_cast, which checks nothing itself. Null passes this
    // test and raises the null reference below instead.
    if (entry != nullptr && !script::ObjectIsInstance(entry, script::ClassOf<ListRowRecord>()))
        script::RaiseInvalidCast(script::ObjectGetClass(entry), script::ClassOf<ListRowRecord>());
    auto* record = static_cast<ListRowRecord*>(entry);
    if (record == nullptr || !Alive(firstLabel) || !Alive(secondLabel) || !Alive(thirdLabel))
        script::RaiseNullReference(nullptr);
    // Field and label names do not line up: the record's text goes to the second label, its first
    // number to the first and its second number to the third, where 120 reads "120 pt".
    secondLabel->set_text(record->text);
    firstLabel->set_text(Decimal(record->first));
    thirdLabel->set_text(script::StringNew((std::to_string(record->second) + kSuffix).c_str()));
    // The stripe is only switched off here. An even index leaves it as it was, so a row that goes
    // from an odd to an even index does not regain it from this call.
    if (index % 2 > 0 && Alive(stripe))
        stripe->SetActive(false);
}

void ListRowLabels::Register(script::ImageBuilder& image)
{
    using L = ListRowLabels;
    image.Class<ListRowLabels>("", "ListRowLabels")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("firstLabel", &L::firstLabel)
        .Field("secondLabel", &L::secondLabel)
        .Field("thirdLabel", &L::thirdLabel)
        .Field("stripe", &L::stripe)
        .Method("SetEntry", &L::SetEntry);
}

// ---- NumberSlot ----

void NumberSlot::SetHighlighted(bool value)
{
    // The scale is set outright, not multiplied, so repeated calls do not accumulate; any other
    // scale on the object is overwritten.
    highlighted = value;
    get_transform()->set_localScale(value ? Vector3{1.5f, 1.5f, 1.0f} : Vector3{1.0f, 1.0f, 1.0f});
}

// Changes the flag and the sprite but not the label's text. The sprite is optional, and SetNumber,
// Clear and MarkHasValue leave it alone.
void NumberSlot::SetHasValue(bool value)
{
    hasValue = value;
    if (auto* sprite = get_gameObject()->GetComponent<ui::UISprite>(); Alive(sprite))
        sprite->set_enabled(value);
}

void NumberSlot::SetNumber(int32_t value)
{
    if (!Alive(label))
        script::RaiseNullReference(nullptr);
    // The text is written before the flag, so a slot without a label raises and keeps its previous
    // hasValue.
    label->set_text(Decimal(value));
    hasValue = true;
}

void NumberSlot::Clear()
{
    // Cleared first, so the slot counts as empty even when the missing label raises below.
    hasValue = false;
    if (!Alive(label))
        script::RaiseNullReference(nullptr);
    label->set_text(Text16(kPlaceholder));
}

// The label's text is the number's only storage, so this parses it back. A stored -1 cannot be
// told from an empty slot.
int32_t NumberSlot::GetNumber()
{
    if (!hasValue)
        return -1;
    if (!Alive(label))
        script::RaiseNullReference(nullptr);
    const std::string text = Utf8(label->get_text());
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12" gives 12, while "12a" stops at the 'a' and the
    // placeholder "-" converts nothing, so both give -1. Where long has 64 bits, the range test
    // also rejects 3000000000.
    if (text.empty() || end == nullptr || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return -1;
    return static_cast<int32_t>(value);
}

script::String* NumberSlot::GetText()
{
    if (!Alive(label))
        script::RaiseNullReference(nullptr);
    return label->get_text();
}

// Leaves hasValue untouched, so digits written here are seen by GetNumber only if the flag is set,
// for example through MarkHasValue.
void NumberSlot::SetText(script::String* text)
{
    if (!Alive(label))
        script::RaiseNullReference(nullptr);
    label->set_text(text);
}

void NumberSlot::Register(script::ImageBuilder& image)
{
    using N = NumberSlot;
    image.Class<NumberSlot>("", "NumberSlot")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("label", &N::label)
        .Field("hasValue", &N::hasValue, script::kFieldPrivate)
        .Field("highlighted", &N::highlighted, script::kFieldPrivate)
        .Method("SetHighlighted", &N::SetHighlighted)
        .Method("IsHighlighted", &N::IsHighlighted)
        .Method("SetHasValue", &N::SetHasValue)
        .Method("HasValue", &N::HasValue)
        .Method("MarkHasValue", &N::MarkHasValue)
        .Method("SetNumber", &N::SetNumber)
        .Method("Clear", &N::Clear)
        .Method("GetNumber", &N::GetNumber)
        .Method("GetText", &N::GetText)
        .Method("SetText", &N::SetText);
}

// ---- ChildRowLayout ----

int32_t ChildRowLayout::KindOf(const std::string& name)
{
    // Built once, on the first call. The kind is stored as a digit character, so "1" becomes 1 by
    // subtracting '0'.
    static const std::map<std::string, int32_t> kinds = []
    {
        std::map<std::string, int32_t> m;
        for (const auto& entry : kNames)
            m.emplace(entry[0], entry[1][0] - '0');
        return m;
    }();
    auto it = kinds.find(name);
    return it != kinds.end() ? it->second : -1;
}

// Several MarkDirty calls before a frame cost a single layout. The flag is cleared after Layout,
// so a raise inside it leaves the row dirty for the next frame.
void ChildRowLayout::Update()
{
    if (!dirty)
        return;
    Layout();
    dirty = false;
}

void ChildRowLayout::Layout()
{
    Transform* row = get_transform();
    // x is the right edge of the next free slot and goes negative. If the last child is an Icon 40
    // wide, it is centred at -20 and x becomes -40; a Count before it then lands at -40, and a
    // CountSize of 31 moves x to -71.
    float x = 0.0f;
    for (int32_t i = row->get_childCount() - 1; i >= 0; --i)
    {
        Transform* child = row->GetChild(i);
        if (!Alive(child))
            continue;
        const std::string name = Utf8(child->get_name());
        // Inactive children take no room, so the others close up; showing or hiding a child needs
        // a MarkDirty to take effect.
        if (name == kExcludedName || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        const int32_t kind = KindOf(name);
        if (kind < 0)
            continue;
        ui::UIWidget* measure = nullptr;
        if (kind == 0)
        {
            measure = TransformUtil::FindComponent<ui::UIWidget>(row, name, true);
            if (measure != nullptr)
            {
                Transform* t = measure->get_transform();
                Vector3 p = t->get_localPosition();
                // The half width is an integer division, so a width of 41 shifts by 20 while the
                // slot still takes the full 41 below.
                p.x = x - static_cast<float>(measure->get_width() / 2);
                t->set_localPosition(p);
            }
        }
        else
        {
            // Price, for example, is measured by PriceSize. That name is not in the known set, so
            // a measuring widget in the row gets no slot of its own.
            measure = TransformUtil::FindComponent<ui::UIWidget>(row, name + kMeasureSuffix, true);
            if (Transform* moved = row->Find(script::StringNew(name.c_str())); Alive(moved))
            {
                Vector3 p = moved->get_localPosition();
                p.x = x;
                moved->set_localPosition(p);
            }
        }
        // Without a measuring widget x stays put, and the next child starts at the same edge.
        if (measure != nullptr)
            x -= static_cast<float>(measure->get_width());
    }
}

void ChildRowLayout::Register(script::ImageBuilder& image)
{
    using C = ChildRowLayout;
    image.Class<ChildRowLayout>("", "ChildRowLayout")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("dirty", &C::dirty, script::kFieldPrivate)
        .Method("MarkDirty", &C::MarkDirty)
        .Method("Update", &C::Update, script::kMethodPrivate)
        .Method("Layout", &C::Layout);
}

// ---- LocalPositionKeeper ----

void LocalPositionKeeper::Remember()
{
    position = get_transform()->get_localPosition();
}

// Before the first Remember the stored position is zero, so this moves the object to its parent's
// origin. Anchor and camera are optional; the camera is looked up afresh in the current parents,
// and the position is restored either way.
void LocalPositionKeeper::Restore()
{
    auto* anchor = get_gameObject()->GetComponent<ui::UIAnchor>();
    auto* camera = GetComponentInParent<ZazavEngine::Camera>();
    if (Alive(anchor) && Alive(camera))
        anchor->uiCamera = camera;
    get_transform()->set_localPosition(position);
}

void LocalPositionKeeper::Register(script::ImageBuilder& image)
{
    using L = LocalPositionKeeper;
    image.Class<LocalPositionKeeper>("", "LocalPositionKeeper")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("position", &L::position, script::kFieldPrivate)
        .Method("Remember", &L::Remember)
        .Method("Restore", &L::Restore);
}

// ---- TapDetector ----

void TapDetector::OnPress(bool isPressed)
{
    // A disabled detector ignores presses and releases alike, leaving pressed and dragDistance as
    // they were.
    if (!get_enabled())
        return;
    if (isPressed)
        dragDistance = 0.0f;
    else if (dragDistance < kDragLimit && tapAction != nullptr)
    {
        // The delegate reports a script exception through this pointer, and it is raised again so
        // that it is not lost.
        script::Object* exception = nullptr;
        script::DelegateInvoke(tapAction, nullptr, &exception);
        if (exception != nullptr)
            script::Raise(exception);
    }
    // Updated after the action, so IsPressed still reports the press while the action runs.
    pressed = isPressed;
}

// Adds up the length of the path, not the distance from the start: 20 units out and 20 back make
// 40, which is past the limit although the finger has returned.
void TapDetector::OnDrag(ZazavEngine::Vector2 delta)
{
    dragDistance += std::sqrt(delta.x * delta.x + delta.y * delta.y);
}

void TapDetector::Register(script::ImageBuilder& image)
{
    using T = TapDetector;
    image.Class<TapDetector>("", "TapDetector")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("tapAction", &T::tapAction, script::kFieldPrivate)
        .Field("dragDistance", &T::dragDistance, script::kFieldPrivate)
        .Field("pressed", &T::pressed, script::kFieldPrivate)
        .Method("SetTapAction", &T::SetTapAction)
        .Method("IsPressed", &T::IsPressed)
        .Method("OnPress", &T::OnPress, script::kMethodPrivate)
        .Method("OnDrag", &T::OnDrag, script::kMethodPrivate);
}

void UiMarker::Register(script::ImageBuilder& image)
{
    image.Class<UiMarker>("", "UiMarker").Parent<ZazavEngine::MonoBehaviour>();
}

// A class added to this file needs its own line here to be registered along with the others.
void RegisterSmallComponents(script::ImageBuilder& image)
{
    AlphaFader::Register(image);
    FrameRateLabel::Register(image);
    FloatingLabel::Register(image);
    ListRowRecord::Register(image);
    ListRowLabels::Register(image);
    NumberSlot::Register(image);
    ChildRowLayout::Register(image);
    LocalPositionKeeper::Register(image);
    TapDetector::Register(image);
    UiMarker::Register(image);
}
} // namespace zz::game
