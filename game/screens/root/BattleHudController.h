#pragma once
// What the UI scene root drives of the battle HUD controller; the meta-game
// screens build the real one (made through the factory once they land).
#include <cstdint>
#include <functional>

namespace ZazavEngine
{
class Transform;
}
namespace script
{
class Object;
}

namespace zz::game
{
class BattleHudController
{
public:
    virtual ~BattleHudController() = default;
    virtual void Start() = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual bool Finish() = 0;
    virtual void Step() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;

    // (top part, bottom part, player index, reference object, value); none
    // in the running program until the HUD controller lands.
    static inline std::function<BattleHudController*(ZazavEngine::Transform*, ZazavEngine::Transform*, int32_t,
                                                     script::Object*, int32_t)>
        create;
};
} // namespace zz::game
