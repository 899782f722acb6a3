#pragma once
// Critically damped, frame-rate independent springs: SpringPosition moves
// a transform to a target and disables itself there; SpringPanel moves a
// clipping panel and shifts its clip offset back by the same amount, so the
// window stays put on the screen while the content scrolls. Both stop at a
// threshold fixed at their first step (SpringPosition.Begin keeps it on a
// running spring; SpringPanel.Begin always recomputes it).
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace script
{
class Delegate;
class ImageBuilder;
class String;
} // namespace script

namespace zz::ui
{
class UIPanel;
class UIScrollView;

class SpringPosition : public ZazavEngine::MonoBehaviour
{
public:
    static inline SpringPosition* current = nullptr;

    ZazavEngine::Vector3 target{0, 0, 0};
    float strength = 10.0f;
    bool worldSpace = false;
    bool ignoreTimeScale = false;
    ZazavEngine::GameObject* eventReceiver = nullptr;
    script::String* callWhenFinished = nullptr;
    script::Delegate* onFinished = nullptr; // takes the spring
    ZazavEngine::Transform* cachedTransform = nullptr;
    float threshold = 0.0f;

    static SpringPosition* Begin(ZazavEngine::GameObject* go, ZazavEngine::Vector3 position, float strength);
    void Start();
    void Update();
    // One step of dt seconds (the update reads dt from its clock).
    void Step(float dt);
};

class SpringPanel : public ZazavEngine::MonoBehaviour
{
public:
    static inline SpringPanel* current = nullptr;

    ZazavEngine::Vector3 target{0, 0, 0};
    float strength = 10.0f;
    script::Delegate* onFinished = nullptr; // no arguments
    UIPanel* panel = nullptr;
    ZazavEngine::Transform* cachedTransform = nullptr;
    float threshold = 0.0f;
    UIScrollView* scrollView = nullptr;

    virtual ~SpringPanel() = default;
    static SpringPanel* Begin(ZazavEngine::GameObject* go, ZazavEngine::Vector3 position, float strength);
    void Start();
    void Update() { AdvanceTowardsPosition(); }
    virtual void AdvanceTowardsPosition();
    void Step(float dt);
};

// Registers both classes and installs them as the panel's and the scroll
// view's springs.
void RegisterSprings(script::ImageBuilder& image);
} // namespace zz::ui
