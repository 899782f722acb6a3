#pragma once
// The toolkit's check panel on level0's UI root: a panel with two swatches
// of the white texture, a red square and a half-transparent blue one above
// its middle, so a present shows the toolkit's blending by its pixels.
// SwatchA is a button (a fitted collider the UI camera's event camera hits,
// the button's pressed tint): its click logs one line and fades SwatchB to
// green. The scene carries the root, its camera and this component; the
// widgets' sizes and colours are not stored fields, so they are set here.
// Beside them, two sprites of the root's atlas: "frame" sliced (its 8-pixel
// border kept at any size) and "white" filled from the left to one half,
// tinted green; below them a white card with a centred black label in the
// root's bitmap font, sized to its text, and under it another in the
// engine's built-in dynamic font at 40 pixels. Under the swatches a slider:
// a grey bar of the atlas's white sprite with a collider and a blue filled
// foreground at one quarter; a touch on the bar sets the value under it.
// Further down an integer input field that the on-screen keyboard types into.
#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{
struct KitSprite
{
    const char* name;     // the object's
    const char* sprite;   // the atlas sprite's
    float x, y;           // centre, in UI units from the screen's centre
    int32_t width, height;
    int32_t type;         // the toolkit's SpriteType
    ZazavEngine::Color color;
    float fill;
};

struct KitSwatch
{
    const char* name;
    int32_t size; // width and height in UI units (pixels under a style 0 root)
    ZazavEngine::Color color;
    int32_t depth;
};

class KitCheckPanel : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kClassName = "KitCheckPanel";
    static constexpr const char* kPanelName = "Panel";
    // Both swatches' centre, in UI units from the screen's centre.
    static constexpr float kCentreX = -275.0f, kCentreY = -113.0f;
    static constexpr KitSwatch kSwatches[] = {{"SwatchA", 120, {1, 0, 0, 1}, 0},
                                              {"SwatchB", 60, {0, 0, 1, 0.5f}, 1}};
    // SpriteType Sliced = 1, Filled = 3; the fill runs Horizontal.
    static constexpr KitSprite kSprites[] = {
        {"Frame", "frame", -100.0f, -113.0f, 150, 120, 1, {1, 1, 1, 1}, 1.0f},
        {"Fill", "white", -100.0f, -273.0f, 150, 120, 3, {0, 160.0f / 255.0f, 0, 1}, 0.5f},
        {"Card", "white", -100.0f, -433.0f, 150, 120, 0, {1, 1, 1, 1}, 1.0f},
        {"EngineCard", "white", -100.0f, -593.0f, 150, 120, 0, {1, 1, 1, 1}, 1.0f},
        // At native size: its pixels are the atlas's texels.
        {"NativeFrame", "frame", -323.0f, -345.0f, 24, 24, 0, {1, 1, 1, 1}, 1.0f}};
    static constexpr const char* kLabelName = "Label";
    static constexpr const char* kLabelText = "Zazav";
    static constexpr float kLabelX = -100.0f, kLabelY = -433.0f;
    // The same text on the card below, in the engine's built-in font.
    static constexpr const char* kEngineLabelName = "EngineLabel";
    static constexpr const char* kEngineFontName = "Arial.ttf";
    static constexpr int32_t kEngineFontSize = 40;
    static constexpr float kEngineLabelX = -100.0f, kEngineLabelY = -593.0f;
    // The slider: its object's centre, its size, the two tints and its value.
    static constexpr const char* kSliderName = "Slider";
    static constexpr float kSliderX = -275.0f, kSliderY = -273.0f;
    static constexpr int32_t kSliderWidth = 120, kSliderHeight = 40;
    static constexpr ZazavEngine::Color kSliderBack{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1};
    static constexpr ZazavEngine::Color kSliderFill{0, 0, 200.0f / 255.0f, 1};
    static constexpr float kSliderValue = 0.25f;
    // The grid: three yellow cells written at its origin, laid out 50 apart in one line.
    static constexpr const char* kGridName = "Grid";
    static constexpr float kGridX = -320.0f, kGridY = -583.0f;
    static constexpr int32_t kGridCells = 3, kGridCellSize = 50, kGridSpriteSize = 40;
    static constexpr ZazavEngine::Color kGridTint{1, 1, 0, 1};
    // A cyan box the scenario drags: a drag object on itself without glide,
    // so it rests where the finger leaves it.
    static constexpr const char* kDragBoxName = "DragBox";
    static constexpr float kDragBoxX = -295.0f, kDragBoxY = -453.0f;
    static constexpr int32_t kDragBoxSize = 40;
    static constexpr ZazavEngine::Color kDragBoxTint{0, 1, 1, 1};
    // An integer field of three digits kept in the preferences: a dark bar
    // with a collider; its label, in the engine's font, shows what the
    // on-screen keyboard typed once the validator and the limit passed it.
    static constexpr const char* kFieldName = "Field";
    static constexpr const char* kFieldLabelName = "FieldLabel";
    static constexpr float kFieldX = -275.0f, kFieldY = -518.0f;
    static constexpr int32_t kFieldWidth = 120, kFieldHeight = 40, kFieldFontSize = 30, kFieldLimit = 3;
    static constexpr ZazavEngine::Color kFieldBack{40.0f / 255.0f, 40.0f / 255.0f, 40.0f / 255.0f, 1};
    static constexpr const char* kFieldKey = "KitField";
    static constexpr const char* kFieldSubmitMethod = "OnFieldSubmitted";
    static constexpr const char* kFieldSubmittedLine = "KitCheckPanel: the field submitted ";
    static constexpr const char* kClickedLine = "KitCheckPanel: the swatch was clicked";
    static constexpr const char* kClickMethod = "OnSwatchClicked";
    // What SwatchB fades to on the click, and how long it takes.
    static constexpr ZazavEngine::Color kClickedColor{0, 1, 0, 0.5f};
    static constexpr float kClickFade = 0.25f;

    void Awake();
    void OnSwatchClicked();
    void OnFieldSubmitted();
    static void Register(script::ImageBuilder& image);

private:
    void MakeButton(ZazavEngine::GameObject* go);
    void AddSprites(ZazavEngine::GameObject* panelObject);
    void AddLabel(ZazavEngine::GameObject* panelObject);
    void AddEngineLabel(ZazavEngine::GameObject* panelObject);
    void AddSlider(ZazavEngine::GameObject* panelObject);
    void AddGrid(ZazavEngine::GameObject* panelObject);
    void AddDragBox(ZazavEngine::GameObject* panelObject);
    void AddField(ZazavEngine::GameObject* panelObject);
};
} // namespace zz::game
