/*
 * Builds a panel of toolkit widgets in code and answers two of their events. Awake makes the panel
 * object under the component's own object, then each Add method hangs one group of widgets on it,
 * taking the atlas or bitmap font from that root object. The groups keep no pointers in fields:
 * the click handler finds its target again by object name, and the submit handler reads the input
 * that is current. Both handlers are bound by method name, so those names must stay registered. A
 * group that cannot be built logs a warning and leaves the later groups to go on.
 */
#include "game/screens/kit/KitCheckPanel.h"

#include <string>

#include "engine-api/Debug.h"
#include "engine-api/Font.h"
#include "engine-api/Resources.h"
#include "engine-api/TypedObjects.h"
#include "engine-api/GameObject.h"
#include "engine-api/Texture.h"
#include "engine-api/Transform.h"
#include "engine-api/Physics.h"
#include "game/screens/kit/UiEventLists.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UIDragObject.h"
#include "ui-toolkit/UIFont.h"
#include "ui-toolkit/UIGrid.h"
#include "ui-toolkit/UIInput.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UISprite.h"

namespace zz::game
{
// The order matters in one place: AddSprites runs before the slider, grid, drag box and field,
// because it alone reports a missing atlas and the others then leave quietly. The two labels need
// no atlas and are still tried without one.
void KitCheckPanel::Awake()
{
    using namespace ZazavEngine;
    GameObject* root = get_gameObject();
    // Children take the root's layer, the one the UI camera draws.
    GameObject* panelObject = ui::KiteTools::AddChild(root);
    panelObject->set_name(script::StringNew(kPanelName));
    panelObject->AddComponent<ui::UIPanel>();
    Texture2D* white = Texture2D::get_whiteTexture();
    // Both swatches share one centre, and the depths 0 and 1 put the smaller one on top. With
    // ordinary alpha blending, half-transparent blue over plain red gives (0.5, 0, 0.5) in the
    // middle 60 units, with a red rim 30 units wide around it.
    for (const KitSwatch& s : kSwatches)
    {
        GameObject* go = ui::KiteTools::AddChild(panelObject);
        go->set_name(script::StringNew(s.name));
        go->get_transform()->set_localPosition(Vector3{kCentreX, kCentreY, 0});
        auto* swatch = go->AddComponent<ui::UITexture>();
        if (!Object::op_Implicit(swatch))
        {
            Debug::LogWarning(script::StringNew("KitCheckPanel: the swatch could not be added"));
            // Leaves Awake altogether: without a swatch none of the groups below is added either.
            return;
        }
        // The swatch, labels, slider, button and input are each constructed first and given their
        // values afterwards; keep that order when adding a widget.
        swatch->Construct();
        swatch->set_mainTexture(white);
        swatch->set_width(s.size);
        swatch->set_height(s.size);
        swatch->set_depth(s.depth);
        swatch->set_color(s.color);
        // The loop variable is a reference into the table, so comparing addresses picks out the
        // first entry. The call comes after the size is set, because the collider is fitted to the
        // widget.
        if (&s == &kSwatches[0])
            MakeButton(go);
    }
    AddSprites(panelObject);
    AddLabel(panelObject);
    AddEngineLabel(panelObject);
    AddSlider(panelObject);
    AddGrid(panelObject);
    AddDragBox(panelObject);
    AddField(panelObject);
}

// Builds the field from three parts: a tinted sprite as the bar, a child object with the label,
// and the input on the bar's own object beside its collider. It needs both the root's atlas and
// the engine's built-in font.
void KitCheckPanel::AddField(ZazavEngine::GameObject* panelObject)
{
    using namespace ZazavEngine;
    auto* atlas = get_gameObject()->GetComponent<ui::UIAtlas>();
    if (!Object::op_Implicit(atlas))
        return; // AddSprites has said so
    auto* font = engine_api::CastTo<Font>(Resources::GetBuiltinResource(engine_api::TypeOfArgument<Font>(),
                                                                        script::StringNew(kEngineFontName)));
    ui::UISprite* back = ui::KiteTools::AddSprite(panelObject, atlas, script::StringNew("white"));
    if (!Object::op_Implicit(font) || !Object::op_Implicit(back))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the field could not be added"));
        return;
    }
    GameObject* go = back->get_gameObject();
    go->set_name(script::StringNew(kFieldName));
    go->get_transform()->set_localPosition(Vector3{kFieldX, kFieldY, 0});
    back->set_width(kFieldWidth);
    back->set_height(kFieldHeight);
    // The bar has depth 4 and its label 5, so the typed text is drawn over the bar.
    back->set_depth(4);
    back->set_color(kFieldBack);
    GameObject* labelObject = ui::KiteTools::AddChild(go);
    labelObject->set_name(script::StringNew(kFieldLabelName));
    auto* label = labelObject->AddComponent<ui::UILabel>();
    auto* input = go->AddComponent<ui::UIInput>();
    // The collider is added only now that the bar has its width and height, since it is fitted to
    // them. All three parts are checked together before the label or input is touched.
    if (!Object::op_Implicit(ui::KiteTools::AddWidgetCollider(go)) || !Object::op_Implicit(label) ||
        !Object::op_Implicit(input))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the field could not be added"));
        return;
    }
    label->Construct();
    label->set_engineFont(font);
    label->set_fontSize(kFieldFontSize);
    label->set_overflowMethod(ui::LabelOverflow::ResizeToText);
    label->set_depth(5);
    label->set_color(Color{1, 1, 1, 1});
    label->set_text("");
    input->Construct();
    // The input shows its text through this label, so the label is fully set up before it is
    // handed over.
    input->label = label;
    input->validation = ui::InputValidation::Integer;
    input->characterLimit = kFieldLimit;
    input->savedAs = script::StringNew(kFieldKey);
    // The callback carries a method name, not a function pointer: Register must list
    // OnFieldSubmitted under this same constant.
    ui::EventDelegate::Add(input->onSubmit, ui::EventDelegate::NewCallback(this, kFieldSubmitMethod));
}

// Takes no argument; the field that submitted is found through UIInput::current, which is why this
// is meant to run as a submit callback. Without a current input the line is logged with nothing
// after it.
void KitCheckPanel::OnFieldSubmitted()
{
    using namespace ZazavEngine;
    ui::UIInput* input = ui::UIInput::current;
    const std::u16string value = Object::op_Implicit(input) ? input->value() : std::u16string();
    // Each UTF-16 unit is narrowed to one char. That loses nothing for the digits and minus sign
    // of an integer field, but would garble text outside ASCII if the validation were loosened.
    const std::string line = kFieldSubmittedLine + std::string(value.begin(), value.end());
    Debug::Log(script::StringNew(line.c_str()));
}

// Adds one sprite that can be dragged by itself: the collider receives the touch, and the drag
// object on the same game object moves the target.
void KitCheckPanel::AddDragBox(ZazavEngine::GameObject* panelObject)
{
    using namespace ZazavEngine;
    auto* atlas = get_gameObject()->GetComponent<ui::UIAtlas>();
    if (!Object::op_Implicit(atlas))
        return; // AddSprites has said so
    ui::UISprite* box = ui::KiteTools::AddSprite(panelObject, atlas, script::StringNew("white"));
    if (!Object::op_Implicit(box))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the drag box could not be added"));
        return;
    }
    GameObject* go = box->get_gameObject();
    go->set_name(script::StringNew(kDragBoxName));
    go->get_transform()->set_localPosition(Vector3{kDragBoxX, kDragBoxY, 0});
    box->set_width(kDragBoxSize);
    box->set_height(kDragBoxSize);
    box->set_depth(4);
    box->set_color(kDragBoxTint);
    auto* drag = go->AddComponent<ui::UIDragObject>();
    // The size is already set here, so the fitted collider covers the whole 40 by 40 box.
    if (!Object::op_Implicit(ui::KiteTools::AddWidgetCollider(go)) || !Object::op_Implicit(drag))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the drag box cannot be dragged"));
        return;
    }
    // The target is the box's own transform; pointing it at a parent would move everything under
    // that parent instead.
    drag->target = go->get_transform();
    drag->inertia = ui::DragInertia::Off;
}

void KitCheckPanel::AddGrid(ZazavEngine::GameObject* panelObject)
{
    using namespace ZazavEngine;
    auto* atlas = get_gameObject()->GetComponent<ui::UIAtlas>();
    if (!Object::op_Implicit(atlas))
        return; // AddSprites has said so
    GameObject* gridObject = ui::KiteTools::AddChild(panelObject);
    gridObject->set_name(script::StringNew(kGridName));
    gridObject->get_transform()->set_localPosition(Vector3{kGridX, kGridY, 0});
    // All cells are written at the grid's origin and exist before the grid component does, so its
    // Start finds the full set of three.
    for (int32_t i = 0; i < kGridCells; ++i)
    {
        ui::UISprite* sprite = ui::KiteTools::AddSprite(gridObject, atlas, script::StringNew("white"));
        if (!Object::op_Implicit(sprite))
        {
            Debug::LogWarning(script::StringNew("KitCheckPanel: the grid could not be filled"));
            return;
        }
        // The index keeps the names distinct: Cell0, Cell1 and Cell2.
        sprite->get_gameObject()->set_name(script::StringNew(("Cell" + std::to_string(i)).c_str()));
        sprite->get_transform()->set_localPosition(Vector3{0, 0, 0}); // the grid places them
        sprite->set_width(kGridSpriteSize);
        sprite->set_height(kGridSpriteSize);
        sprite->set_depth(4);
        sprite->set_color(kGridTint);
    }
    // Its Start lays the cells out.
    auto* grid = gridObject->AddComponent<ui::UIGrid>();
    if (!Object::op_Implicit(grid))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the grid could not be added"));
        return;
    }
    // Set after AddComponent but before the grid's Start, which uses them. Three cells at three
    // per line make a single line, and sprites 40 wide in cells of 50 leave gaps of 10.
    grid->maxPerLine = kGridCells;
    grid->cellWidth = float(kGridCellSize);
    grid->cellHeight = float(kGridCellSize);
}

// Makes a plain parent object with two sprites of equal size and position under it, then a slider
// on the parent that is told which sprite is which.
void KitCheckPanel::AddSlider(ZazavEngine::GameObject* panelObject)
{
    using namespace ZazavEngine;
    auto* atlas = get_gameObject()->GetComponent<ui::UIAtlas>();
    if (!Object::op_Implicit(atlas))
        return; // AddSprites has said so
    GameObject* sliderObject = ui::KiteTools::AddChild(panelObject);
    sliderObject->set_name(script::StringNew(kSliderName));
    sliderObject->get_transform()->set_localPosition(Vector3{kSliderX, kSliderY, 0});
    ui::UISprite* parts[2] = {};
    // Part 0 is the background and part 1 the foreground. The depths 4 and 5 keep the foreground
    // on top, and only it is of the Filled type, so that it can show a fraction of its width.
    for (int i = 0; i < 2; ++i)
    {
        ui::UISprite* sprite = ui::KiteTools::AddSprite(sliderObject, atlas, script::StringNew("white"));
        if (!Object::op_Implicit(sprite))
        {
            Debug::LogWarning(script::StringNew("KitCheckPanel: the slider could not be added"));
            return;
        }
        sprite->get_gameObject()->set_name(script::StringNew(i == 0 ? "Background" : "Foreground"));
        sprite->get_transform()->set_localPosition(Vector3{0, 0, 0});
        sprite->set_type(i == 0 ? ui::SpriteType::Simple : ui::SpriteType::Filled);
        sprite->set_width(kSliderWidth);
        sprite->set_height(kSliderHeight);
        sprite->set_depth(4 + i);
        sprite->set_color(i == 0 ? kSliderBack : kSliderFill);
        parts[i] = sprite;
    }
    // The collider goes on the background, which keeps the full 120 by 40 size, so the part of the
    // bar not yet filled can be touched as well.
    if (!Object::op_Implicit(ui::KiteTools::AddWidgetCollider(parts[0]->get_gameObject())))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the slider's collider could not be added"));
        return;
    }
    auto* slider = sliderObject->AddComponent<ui::UISlider>();
    if (!Object::op_Implicit(slider))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the slider could not be added"));
        return;
    }
    slider->Construct();
    slider->set_backgroundWidget(parts[0]);
    slider->set_foregroundWidget(parts[1]);
    slider->set_fillDirection(ui::BarDirection::LeftToRight);
    // The value is written straight to the field, so RefreshVisuals has to follow to bring the
    // foreground in line: one quarter of 120 units shows 30.
    slider->rawValue = kSliderValue;
    slider->RefreshVisuals();
}

// Uses a font that comes with the engine, so it depends on nothing the root carries. The card
// behind the text is the EngineCard entry that AddSprites places at the same centre; without an
// atlas the text stands alone.
void KitCheckPanel::AddEngineLabel(ZazavEngine::GameObject* panelObject)
{
    using namespace ZazavEngine;
    auto* font = engine_api::CastTo<Font>(Resources::GetBuiltinResource(engine_api::TypeOfArgument<Font>(),
                                                                        script::StringNew(kEngineFontName)));
    if (!Object::op_Implicit(font))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the engine label could not be added, no built-in font"));
        return;
    }
    GameObject* go = ui::KiteTools::AddChild(panelObject);
    go->set_name(script::StringNew(kEngineLabelName));
    go->get_transform()->set_localPosition(Vector3{kEngineLabelX, kEngineLabelY, 0});
    auto* label = go->AddComponent<ui::UILabel>();
    if (!Object::op_Implicit(label))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the engine label could not be added"));
        return;
    }
    label->Construct();
    label->set_engineFont(font);
    label->set_fontSize(kEngineFontSize);
    label->set_overflowMethod(ui::LabelOverflow::ResizeToText);
    // One above the depth 2 of the cards, so the black text is drawn over the white.
    label->set_depth(3);
    label->set_color(Color{0, 0, 0, 1});
    label->set_text(kLabelText);
}

// The counterpart of AddEngineLabel for a bitmap font, which must be a component on the root
// object. The label's position equals that of the Card entry in kSprites; move the two together.
void KitCheckPanel::AddLabel(ZazavEngine::GameObject* panelObject)
{
    using namespace ZazavEngine;
    auto* font = get_gameObject()->GetComponent<ui::UIFont>();
    if (!Object::op_Implicit(font))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the label could not be added, the root has no font"));
        return;
    }
    GameObject* go = ui::KiteTools::AddChild(panelObject);
    go->set_name(script::StringNew(kLabelName));
    go->get_transform()->set_localPosition(Vector3{kLabelX, kLabelY, 0});
    auto* label = go->AddComponent<ui::UILabel>();
    if (!Object::op_Implicit(label))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the label could not be added"));
        return;
    }
    label->Construct();
    label->set_bitmapFont(font);
    label->set_overflowMethod(ui::LabelOverflow::ResizeToText);
    label->set_depth(3);
    label->set_color(Color{0, 0, 0, 1});
    label->set_text(kLabelText);
}

// Works through the kSprites table, so a new sprite needs only a new entry there. Depth 2 puts
// them all above the swatches and below the labels.
void KitCheckPanel::AddSprites(ZazavEngine::GameObject* panelObject)
{
    using namespace ZazavEngine;
    auto* atlas = get_gameObject()->GetComponent<ui::UIAtlas>();
    if (!Object::op_Implicit(atlas))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the sprites could not be added, the root has no atlas"));
        return;
    }
    for (const KitSprite& s : kSprites)
    {
        auto* sprite = ui::KiteTools::AddSprite(panelObject, atlas, script::StringNew(s.sprite));
        if (!Object::op_Implicit(sprite))
        {
            Debug::LogWarning(script::StringNew("KitCheckPanel: the sprite could not be added"));
            // One sprite that cannot be added ends the loop, so the entries after it are left out
            // too.
            return;
        }
        GameObject* go = sprite->get_gameObject();
        go->set_name(script::StringNew(s.name));
        go->get_transform()->set_localPosition(Vector3{s.x, s.y, 0});
        // The table stores the type as a plain number that is cast unchecked, so an entry must
        // hold a valid SpriteType value.
        sprite->set_type(static_cast<ui::SpriteType>(s.type));
        // Direction and amount are set for every entry but matter only for the Filled type: the
        // Fill entry shows 0.5 of its 150 units, which is 75.
        sprite->set_fillDirection(ui::FillDirection::Horizontal);
        sprite->set_fillAmount(s.fill);
        sprite->set_width(s.width);
        sprite->set_height(s.height);
        sprite->set_depth(2);
        sprite->set_color(s.color);
        // A name the atlas does not know is only reported: the object stays, and the loop goes on
        // to the next entry.
        if (!sprite->hasSprite())
            Debug::LogWarning(script::StringNew("KitCheckPanel: the atlas has no such sprite"));
    }
}

// Expects an object whose widget already has its size. The collider comes first because the event
// camera hits colliders; without one the button is not added, and the swatch stays as a plain
// picture.
void KitCheckPanel::MakeButton(ZazavEngine::GameObject* go)
{
    using namespace ZazavEngine;
    if (!Object::op_Implicit(ui::KiteTools::AddWidgetCollider(go)))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the swatch's collider could not be added"));
        return;
    }
    auto* button = go->AddComponent<ui::UIButton>();
    if (!Object::op_Implicit(button))
    {
        Debug::LogWarning(script::StringNew("KitCheckPanel: the swatch's button could not be added"));
        return;
    }
    button->Construct();
    // Bound by name like the field's callback, so the constant must match the one in Register.
    UiEventLists::SetClickHandler(button, this, script::StringNew(kClickMethod));
}

void KitCheckPanel::OnSwatchClicked()
{
    using namespace ZazavEngine;
    Debug::Log(script::StringNew(kClickedLine));
    // Gives the path Panel/SwatchB, relative to this component's transform. It relies on the
    // object names Awake has set, so renaming either object there must go through the same
    // constants.
    const std::string path = std::string(kPanelName) + "/" + kSwatches[1].name;
    Transform* other = get_transform()->Find(script::StringNew(path.c_str()));
    // When the object is not found the click is still logged and only the fade is left out. The
    // target colour keeps the swatch's alpha of 0.5, so over plain red the middle ends near (0.5,
    // 0.5, 0).
    if (Object::op_Implicit(other))
        ui::TweenColor::Begin(other->get_gameObject(), kClickFade, kClickedColor);
}

// Makes the methods that are reached by name known to the script runtime. Both handlers are
// registered through the constants used to bind them, which keeps the two sides from drifting
// apart.
void KitCheckPanel::Register(script::ImageBuilder& image)
{
    image.Class<KitCheckPanel>("", kClassName)
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Awake", &KitCheckPanel::Awake, script::kMethodPrivate)
        .Method(kClickMethod, &KitCheckPanel::OnSwatchClicked)
        .Method(kFieldSubmitMethod, &KitCheckPanel::OnFieldSubmitted);
}
} // namespace zz::game
