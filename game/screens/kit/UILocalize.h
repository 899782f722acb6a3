#pragma once
// Fills a label's text or a sprite's name from the toolkit's language
// component, on start, on enable and whenever the component broadcasts a
// language change to the UI roots.
#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
class String;
} // namespace script

namespace zz::game
{
class UILocalize : public ZazavEngine::MonoBehaviour
{
public:
    script::String* key = nullptr;
    // The language this component last filled for.
    script::String* language = nullptr;
    bool started = false;

    void Start();
    void OnEnable();
    // The language component's broadcast (UIRoot.Broadcast).
    void OnLocalize();
    void Localize();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
