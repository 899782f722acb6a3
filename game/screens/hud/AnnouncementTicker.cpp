/*
 * Scrolls announcements over a label one pass at a time, with one process-wide queue feeding every
 * ticker. Enqueue parses a text and appends it. Tick, registered with the runtime as Update, takes
 * the front entry, writes its text and starts a position tween. The busy flag then holds further
 * ticks back until the tween's finish event reaches OnScrollFinished, which is looked up by the
 * name it is registered under.
 */
#include "game/screens/hud/AnnouncementTicker.h"

#include "engine-api/GameObject.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UISprite.h"

namespace zz::game
{
using ZazavEngine::Object;
using ZazavEngine::Vector3;

namespace
{
// Uses the engine's own object test instead of a pointer comparison, so a reference the engine no
// longer counts as existing fails as well as a null one.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

float PrintedWidth(ui::UILabel* label)
{
    // MeasureText is given only the characters, so the label has to hand its text settings to the
    // engine first.
    label->ApplyToTextEngine();
    script::String* s = label->get_text();
    const int32_t n = s != nullptr ? script::StringLength(s) : 0;
    // A null or empty string is measured as an empty view, without asking for its characters.
    const std::u16string_view text(n > 0 ? script::StringChars(s) : u"", static_cast<size_t>(n));
    return ui::KiteText::MeasureText(text).x;
}
} // namespace

std::deque<Announcement>& AnnouncementTicker::Queue()
{
    // Made on first use and owned by no ticker, so texts enqueued before a ticker exists wait here
    // and outlive the one that shows them.
    static std::deque<Announcement> queue;
    return queue;
}

void AnnouncementTicker::Enqueue(const Text& text)
{
    Queue().push_back(Announcement::FromText(text));
}

AnnouncementTicker* AnnouncementTicker::Create(ZazavEngine::Component* parent)
{
    if (!Alive(parent))
        return nullptr;
    ResourceEntryPtr entry = AssetManager::GetAssetManager()->LoadResource(kPrefabPath, "ZazavEngine.GameObject");
    Object* prefab = entry ? EngineObjectOf(entry->asset.get()) : nullptr;
    if (!Alive(prefab))
        return nullptr;
    auto* copy = static_cast<ZazavEngine::GameObject*>(Object::Instantiate(prefab));
    if (!Alive(copy))
        return nullptr;
    copy->set_name(script::StringNew(kCopyName));
    ZazavEngine::Transform* t = copy->get_transform();
    // The prefab's own offset is carried over. These values are relative to the parent, so they
    // are written after set_parent; rotation and scale are reset instead of copied.
    const Vector3 local = static_cast<ZazavEngine::GameObject*>(prefab)->get_transform()->get_localPosition();
    t->set_parent(parent->get_transform());
    t->set_localPosition(local);
    t->set_localRotation(ZazavEngine::Quaternion{0, 0, 0, 1});
    t->set_localScale(Vector3{1, 1, 1});
    return copy->AddComponent<AnnouncementTicker>();
}

void AnnouncementTicker::Awake()
{
    label = TransformUtil::FindComponentOf<ui::UILabel>(this, kLabelPath);
    background = TransformUtil::FindComponentOf<ui::UISprite>(this, kBackgroundPath);
    busy = false;
}

void AnnouncementTicker::Tick()
{
    if (busy)
        return;
    std::deque<Announcement>& queue = Queue();
    if (queue.empty())
    {
        if (Alive(label))
            label->set_text("");
        if (Alive(background))
            background->set_enabled(false);
        return;
    }
    if (!Alive(label))
        return; // nothing to scroll on: the queue waits for a ticker that has one
    busy = true;
    // A copy, because the pop below may destroy the queued entry while its text is still needed.
    // An entry with 3 repeats is met as 3, 2 and 1 and leaves the queue on the third pass.
    Announcement shown = queue.front();
    // A pass with 1 or fewer left is the last (0 or less still scrolls once).
    if (queue.front().repeatsLeft-- <= 1)
        queue.pop_front();
    if (Alive(background))
        background->set_enabled(true);
    label->set_text(script::StringNewUTF16(shown.text.data(), static_cast<int32_t>(shown.text.size())));
    const float w = measure != nullptr ? measure(label) : PrintedWidth(label);
    // Entries can also be pushed straight into Queue(), so the divisor is checked again here.
    const int32_t speed = shown.speed > 0 ? shown.speed : Announcement::kDefaultSpeed;
    // The tween is told only where to end, so the label has to stand at the start before Begin.
    label->get_transform()->set_localPosition(Vector3{kStartX, 0, 0});
    // A text 300 wide at speed 200 takes (300 + 1700) / 200 = 10 seconds from x 900 to x -1200,
    // where it has left by its full width.
    ui::TweenPosition* tween = ui::TweenPosition::Begin(label->get_gameObject(), (w + kTravelExtra) / speed,
                                                        Vector3{-kStartX - w, 0, 0});
    if (tween != nullptr)
        ui::EventDelegate::Set(tween->onFinished, ui::EventDelegate::NewCallback(this, "OnScrollFinished"));
}

void AnnouncementTicker::OnScrollFinished()
{
    busy = false;
}

// With the label gone, an idle ticker's Tick leaves a waiting queue as it is.
void AnnouncementTicker::DropReferences()
{
    label = nullptr;
    background = nullptr;
}

void AnnouncementTicker::Register(script::ImageBuilder& image)
{
    using A = AnnouncementTicker;
    image.Class<AnnouncementTicker>("", "AnnouncementTicker")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("label", &A::label, script::kFieldPrivate)
        .Field("background", &A::background, script::kFieldPrivate)
        .Field("busy", &A::busy, script::kFieldPrivate)
        .Method("Awake", &A::Awake, script::kMethodPrivate)
        .Method("Update", &A::Tick, script::kMethodPrivate)
        .Method("OnScrollFinished", &A::OnScrollFinished)
        .Method("DropReferences", &A::DropReferences)
        .Method("Create", &A::Create);
}
} // namespace zz::game
