/*
 * Offers the game one call that puts the toolkit's classes into a script image, and keeps the menu
 * paths for those classes as a constant table compiled into every file that includes it. The table
 * is plain text pairs, so it can be read before any image or runtime exists. Lookup goes from
 * class name to path. Class-wide objects live apart from the table and have their own reset, which
 * a restarted runtime needs because native statics outlast it.
 */
#pragma once
// The toolkit's classes in the game's image: the game's registrar calls
// this once, after the engine's image is open.
namespace script
{
// A forward declaration is enough here because the builder is only passed by reference; code that
// creates one or calls into it needs the full definition.
class ImageBuilder;
}

namespace zz::ui
{
// The image is borrowed and filled in place. Nothing is returned, so a caller gets no result to
// test.
void RegisterToolkitClasses(script::ImageBuilder& image);

// The add-component menu path of each toolkit component, carried by its
// class as a ComponentMenuAttribute.
struct ComponentMenu
{
    // The lookup key. Compare its text and not its pointer, and compare the whole name: UIButton
    // is also the beginning of UIButtonColor, and UISprite of UISpriteAnimation.
    const char* className;
    // Slashes separate the menu levels and the last part is the entry's label:
    // "Kite/Interaction/Button" puts Button under Interaction under Kite. The label need not
    // resemble the class name, as UICamera shows.
    const char* path;
};
// Rows are in no sorted order, so a search has to scan them, and no empty row marks the end, so
// loops must take their bound from the array itself. Keep one row per class name, otherwise the
// result depends on the scan direction. Being inline, the table is one object shared by all
// including files.
inline constexpr ComponentMenu kComponentMenus[] = {
    {"UICamera", "Kite/UI/Kite Event System (UICamera)"},
    {"UIDrawCall", "Kite/Internal/Draw Call"},
    {"UIButtonColor", "Kite/Interaction/Button Color"},
    {"UIButton", "Kite/Interaction/Button"},
    {"UIButtonActivate", "Kite/Interaction/Button Activate"},
    {"UIButtonKeys", "Kite/Interaction/Button Keys"},
    {"UIButtonMessage", "Kite/Interaction/Button Message"},
    {"UIButtonOffset", "Kite/Interaction/Button Offset"},
    {"UIButtonRotation", "Kite/Interaction/Button Rotation"},
    {"UIButtonScale", "Kite/Interaction/Button Scale"},
    {"UIImageButton", "Kite/UI/Image Button"},
    {"TweenAlpha", "Kite/Tween/Tween Alpha"},
    {"TweenColor", "Kite/Tween/Tween Color"},
    {"TweenFieldOfView", "Kite/Tween/Tween Field of View"},
    {"TweenHeight", "Kite/Tween/Tween Height"},
    {"TweenOrthoSize", "Kite/Tween/Tween Orthographic Size"},
    {"TweenPosition", "Kite/Tween/Tween Position"},
    {"TweenRotation", "Kite/Tween/Tween Rotation"},
    {"TweenSatValMod", "Kite/Tween/Tween SatVal Mod"},
    {"TweenScale", "Kite/Tween/Tween Scale"},
    {"TweenTransform", "Kite/Tween/Tween Transform"},
    {"TweenVolume", "Kite/Tween/Tween Volume"},
    {"TweenWidth", "Kite/Tween/Tween Width"},
    {"UIPanel", "Kite/UI/Kite Panel"},
    {"UIRoot", "Kite/UI/Root"},
    {"UIOrthographicCamera", "Kite/UI/Orthographic Camera"},
    {"UIToggledComponents", "Kite/Interaction/Toggled Components"},
    {"UIToggledObjects", "Kite/Interaction/Toggled Objects"},
    {"UITexture", "Kite/UI/Kite Texture"},
    {"KiteDebug", "Kite/Internal/Debug"},
    {"UIForwardEvents", "Kite/Interaction/Forward Events"},
    {"UIEventListener", "Kite/Internal/Event Listener"},
    {"UIToggle", "Kite/Interaction/Toggle"},
    {"UIAtlas", "Kite/UI/Atlas"},
    {"UISprite", "Kite/UI/Kite Sprite"},
    {"UISpriteAnimation", "Kite/UI/Sprite Animation"},
    {"UIZazav2DSprite", "Kite/UI/Kite Zazav2D Sprite"},
    {"UISpriteArray", "Kite/UI/SpriteArray"},
    {"UIAnchor", "Kite/UI/Anchor"},
    {"UIFont", "Kite/UI/Font"},
    {"UIScrollView", "Kite/Interaction/Scroll View"},
    {"UIWidgetContainer", "Kite/Interaction/Widget Container"},
    {"UILabel", "Kite/UI/Kite Label"},
    {"UIPopupList", "Kite/Interaction/Popup List"},
    {"UIProgressBar", "Kite/Interaction/Kite Progress Bar"},
    {"UISlider", "Kite/Interaction/Kite Slider"},
    {"UIScrollBar", "Kite/Interaction/Kite Scroll Bar"},
    {"UIGrid", "Kite/Interaction/Grid"},
    {"SpringPosition", "Kite/Tween/Spring Position"},
    {"SpringPanel", "Kite/Internal/Spring Panel"},
    {"UICenterOnChild", "Kite/Interaction/Center Scroll View on Child"},
    {"UICenterOnClick", "Kite/Interaction/Center Scroll View on Click"},
    {"UIInput", "Kite/UI/Input Field"},
    {"UIKeyBinding", "Game/UI/Key Binding"},
    {"UITextList", "Kite/UI/Text List"},
    {"UITooltip", "Kite/UI/Tooltip"},
    {"UIStretch", "Kite/UI/Stretch"},
    {"UITable", "Kite/Interaction/Table"},
    {"UICursor", "Kite/Examples/UI Cursor"},
    {"UIDragObject", "Kite/Interaction/Drag Object"},
    {"UIDragScrollView", "Kite/Interaction/Drag Scroll View"},
    {"UIDragCamera", "Kite/Interaction/Drag Camera"},
    {"UIDraggableCamera", "Kite/Interaction/Draggable Camera"},
    {"UIDragResize", "Kite/Interaction/Drag-Resize Widget"},
    {"UIDragDropItem", "Kite/Interaction/Drag and Drop Item"},
    {"UIDragDropContainer", "Kite/Interaction/Drag and Drop Container"},
    {"UIDragDropRoot", "Kite/Interaction/Drag and Drop Root"},
    {"UIDraggablePanel", "Kite/Interaction/Draggable Panel"},
    {"IgnoreTimeScaleBehaviour", "Kite/Internal/Ignore TimeScale Behaviour"},
    {"UIPlayTween", "Kite/Interaction/Play Tween"},
    {"UIPlaySound", "Kite/Interaction/Play Sound"},
    {"UISoundVolume", "Kite/Interaction/Sound Volume"},
};
// The menu path of a toolkit class; null when it has none.
const char* ComponentMenuOf(const char* className);
// Forgets every class-wide object (a restarted runtime, tests).
void ResetToolkitStatics();
} // namespace zz::ui
