/*
 * Registers the kit's classes with the script image and connects the game's hooks to the UI
 * toolkit, and the toolkit's hooks to the game. Value targets let game code set alpha and colour
 * on a toolkit component through weak handles kept in one process-wide map. A geometry wrapper
 * holds the toolkit's buffer behind the game's interface and forwards its calls.
 * RegisterKitClasses has to run before code relies on the hooks it assigns; both finder hooks end
 * in WidgetValueTarget, which looks up or creates the target.
 */
#include "game/screens/kit/KitImage.h"

#include <cstring>
#include <iterator>
#include <unordered_map>

#include "engine-api/GameObject.h"
#include "game/data/client/SmallComponents.h"
#include "game/data/tables/DataTables.h"
#include "game/screens/kit/CallbackFrame.h"
#include "game/screens/kit/CostButtonView.h"
#include "game/screens/kit/CountdownNotice.h"
#include "game/screens/kit/EventWatcher.h"
#include "game/screens/kit/GridCenterer.h"
#include "game/screens/kit/PauseButtonBinding.h"
#include "game/screens/kit/PopupTextEffect.h"
#include "game/screens/kit/PrefabSlot.h"
#include "game/screens/kit/ShowHideTweens.h"
#include "game/screens/kit/UIPlayAnimation.h"
#include "game/screens/kit/UISound.h"
#include "game/screens/kit/WorldAnchoredMarker.h"
#include "game/screens/manager/ScreenDescriptor.h"
#include "game/screens/widgets/GatedButton.h"
#include "game/screens/kit/KitCheckPanel.h"
#include "game/screens/kit/PrefabEventSpawner.h"
#include "game/screens/kit/SampleToolkitPanel.h"
#include "game/screens/kit/TextLocalizer.h"
#include "game/screens/kit/TextureSlotSet.h"
#include "game/screens/kit/SpriteFrameAnimator.h"
#include "game/screens/kit/TabControls.h"
#include "game/screens/kit/ValidatedInputField.h"
#include "ui-toolkit/UIPopupList.h"
#include "game/services/GameSettings.h"
#include "game/shared/ComponentLookup.h"
#include "game/shared/GenericTypes.h"
#include "game/shared/WidgetGeometry.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIWidget.h"
#include "ui-toolkit/UiToolkit.h"

namespace zz::game
{
namespace
{
// Sets alpha and colour on one toolkit component without keeping it alive. The destructor frees
// the handle, so copying is deleted: two copies would free the same handle twice.
class RectValueTarget final : public UiValueTarget
{
public:
    explicit RectValueTarget(ui::UIRect* rect) : handle(script::GCHandleNewWeak(rect)) {}
    ~RectValueTarget() override { script::GCHandleFree(handle); }
    RectValueTarget(const RectValueTarget&) = delete;
    RectValueTarget& operator=(const RectValueTarget&) = delete;

    ui::UIRect* Get() const
    {
        // Two things can make the component unusable: the weak handle yields null once the object
        // is collected, and op_Implicit rejects one the engine has destroyed while its memory
        // still exists. Both come out as null, so callers need a single test.
        auto* rect = static_cast<ui::UIRect*>(script::GCHandleGetTarget(handle));
        return ZazavEngine::Object::op_Implicit(rect) ? rect : nullptr;
    }
    void SetAlpha(float alpha) override
    {
        if (ui::UIRect* rect = Get())
            rect->set_alpha(alpha);
    }
    void SetColor(const ZazavEngine::Color& colour) override
    {
        // A rect that is not a UIWidget fails the cast and the colour is ignored. A null from Get
        // casts to null and ends the same way.
        if (auto* widget = dynamic_cast<ui::UIWidget*>(Get()))
            widget->set_color(colour);
    }

private:
    script::GCHandle handle;
};

// Keyed by the component's address; entries whose component is gone are
// dropped as new ones are made.
std::unordered_map<const void*, std::unique_ptr<RectValueTarget>>& ValueTargets()
{
    static std::unordered_map<const void*, std::unique_ptr<RectValueTarget>> targets;
    return targets;
}

// T has to derive from ui::UIRect, because the component found is passed on to WidgetValueTarget.
// A missing object or component gives null, so the caller must test the result.
template <class T> UiValueTarget* FindValueTarget(ZazavEngine::GameObject* go)
{
    if (!ZazavEngine::Object::op_Implicit(go))
        return nullptr;
    T* found = go->GetComponent<T>();
    return ZazavEngine::Object::op_Implicit(found) ? WidgetValueTarget(found) : nullptr;
}

float EffectsVolume()
{
    // Without a settings instance the volume is 1.0, so interface sounds are not muted by its
    // absence.
    GameSettings* settings = GameSettings::get_Instance();
    return settings != nullptr ? settings->get_soundVolume() : 1.0f;
}
} // namespace

void RegisterKitClasses(script::ImageBuilder& image)
{
    ui::RegisterToolkitClasses(image);
    KitCheckPanel::Register(image); // level0's check panel
    SampleToolkitPanel::Register(image); // and its button
    LocalizedLabel::Register(image);
    CostButtonView::Register(image);
    PrefabEventSpawner::Register(image);
    TextureSlotSet::Register(image);
    ValidatedInputField::Register(image);
    RegisterTabControls(image);
    SpriteFrameAnimator::Register(image);
    // The screen manager's descriptor base and the game's button base, until
    // their own subsystems register them, then the classes on them.
    ScreenDescriptor::Register(image);
    GatedButton::Register(image);
    PopupTextEffect::Register(image);
    GridCenterer::Register(image);
    EventWatcher::Register(image);
    PrefabSlot::Register(image);
    PauseButtonBinding::Register(image);
    CountdownNotice::Register(image);
    WorldAnchoredMarker::Register(image);
    CallbackFrame::Register(image);
    UISound::Register(image);
    UIPlayAnimation::Register(image);
    ShowHideTweens::Register(image);
    ResumeButton::Register(image);
    // The table load merges the localisation texts through the localiser.
    InstallTextLocalizer(&TextLocalizer::TableHooks());
    // Localised popup items show their keys' texts.
    ui::UIPopupList::localize = [](script::String* key) -> script::String* {
        // The length is passed along with the characters in both directions, so the conversion
        // does not depend on a terminating zero.
        const char16_t* c = script::StringChars(key);
        const Text k(c != nullptr ? c : u"", size_t(script::StringLength(key)));
        const Text t = TextLocalizer::GetTextLocalizer()->Format(k);
        return script::StringNewUTF16(t.data(), int32_t(t.size()));
    };
    // These two hooks let the game's shared code destroy and activate objects through the toolkit
    // without including it.
    ToolkitDestroy::destroy = [](ZazavEngine::GameObject* go) { ui::KiteTools::Destroy(go); };
    LookupHooks::setActiveRecursive = [](ZazavEngine::GameObject* go, bool on) { ui::KiteTools::SetActive(go, on); };
    // The toolkit gets the function, not a number, so the volume is read from the settings at the
    // time of the call and a later change takes effect.
    ui::KiteTools::effectsVolume = &EffectsVolume;
    UiValueTargets::findWidget = &FindValueTarget<ui::UIWidget>;
    UiValueTargets::findPanel = &FindValueTarget<ui::UIPanel>;
}

UiValueTarget* WidgetValueTarget(ui::UIRect* rect)
{
    if (!ZazavEngine::Object::op_Implicit(rect))
        return nullptr;
    auto& targets = ValueTargets();
    // The sweep has to come before the lookup: a new component can be given the address of a
    // destroyed one, and the old entry with its dead handle would then be found for it. erase
    // returns the following iterator, so the loop does not step from an erased entry. With three
    // entries of which the first is gone, one is erased and two remain before rect is looked up.
    for (auto it = targets.begin(); it != targets.end();)
        it = it->second->Get() == nullptr ? targets.erase(it) : std::next(it);
    // Indexing inserts an empty pointer for a new key, which is then filled; a second call for the
    // same live component returns the same target. The map keeps ownership, and since the target
    // is its own heap object, its address does not change when the map rehashes.
    std::unique_ptr<RectValueTarget>& slot = targets[rect];
    if (slot == nullptr)
        slot = std::make_unique<RectValueTarget>(rect);
    return slot.get();
}

// This handle is a strong one, unlike those of the value targets: the geometry has no other owner
// here and must live as long as the wrapper.
KitWidgetGeometry::KitWidgetGeometry() : handle(script::GCHandleNew(ui::UIGeometry::New(), false)) {}
KitWidgetGeometry::~KitWidgetGeometry()
{
    script::GCHandleFree(handle);
}
ui::UIGeometry* KitWidgetGeometry::Get() const
{
    return static_cast<ui::UIGeometry*>(script::GCHandleGetTarget(handle));
}
bool KitWidgetGeometry::HasVertices() const
{
    return Get()->HasVertices();
}
void KitWidgetGeometry::Clear()
{
    Get()->Clear();
}
void KitWidgetGeometry::ApplyTransform(const WidgetMatrix& m)
{
    ZazavEngine::Matrix4x4 matrix{};
    // The copy takes 16 floats, 64 bytes at four bytes each, without any conversion, so both types
    // must keep their elements contiguous and in the same order.
    std::memcpy(&matrix, m.data(), sizeof(float) * 16); // both column-major
    Get()->ApplyTransform(matrix);
}
// The casts are unchecked. The caller must pass lists of exactly these element types in this
// order, Vector3, Vector2, Color32, Vector3 and Vector4; a list in the wrong position would
// compile and then be written with the wrong element size.
void KitWidgetGeometry::WriteToBuffers(void* vertices, void* uvs, void* colours, void* normals, void* tangents)
{
    Get()->WriteToBuffers(static_cast<ui::GrowableList<ZazavEngine::Vector3>*>(vertices),
                          static_cast<ui::GrowableList<ZazavEngine::Vector2>*>(uvs),
                          static_cast<ui::GrowableList<ZazavEngine::Color32>*>(colours),
                          static_cast<ui::GrowableList<ZazavEngine::Vector3>*>(normals),
                          static_cast<ui::GrowableList<ZazavEngine::Vector4>*>(tangents));
}

std::unique_ptr<KitWidgetGeometry> MakeWidgetGeometry()
{
    return std::make_unique<KitWidgetGeometry>();
}
} // namespace zz::game
