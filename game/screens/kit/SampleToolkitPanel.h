#pragma once
// The toolkit milestone on level0's check panel: the white card under the
// bitmap-font label becomes a button (a fitted collider the UI camera's
// rays hit, the pressed tint, a click sound of the scene's clip). Its click
// entry names OnButtonClicked, which logs one line, sets the label to
// "Clicked" and fills the green bar. The check panel builds the card in
// its Awake; this component wires it in Start, after every Awake.
#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class AudioClip;
}

namespace zz::game
{
class SampleToolkitPanel : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kClassName = "SampleToolkitPanel";
    static constexpr const char* kClickMethod = "OnButtonClicked";
    static constexpr const char* kClickedLine = "SampleToolkitPanel: the button was clicked";
    static constexpr const char* kSoundLine = "SampleToolkitPanel: the click sound at ";
    static constexpr const char* kClickedText = "Clicked";
    static constexpr const char* kButtonPath = "Panel/Card";
    static constexpr const char* kLabelPath = "Panel/Label";
    static constexpr const char* kFillPath = "Panel/Fill";

    // Stored: the clip the button plays on a click.
    ZazavEngine::AudioClip* clickClip = nullptr;

    void Start();
    void OnButtonClicked();
    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
