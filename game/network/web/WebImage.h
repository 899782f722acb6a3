#pragma once
// The web layer's classes in the game's image: the engine behaviour that
// steps the request host once a frame. Registering them also tells the
// request helper that the engine is there, so the first request makes the
// host object and tries go through the engine's WWW.
namespace script {
class ImageBuilder;
}

namespace zz::game {

void RegisterWebClasses(script::ImageBuilder& image);

} // namespace zz::game
