// The press-and-hold charge: an early release posts 9700 then 9701 and no
// callback; a held charge calls back once, then 9701, and a later release
// posts nothing; a second input is ignored while one charges; disabling
// cancels; the aim point is the pointer's world point lifted by the offset;
// the gauge fills 0.4 of the ratio.
#include <string>

#include "engine-api/GameObject.h"
#include "game/flow/EventBus.h"
#include "game/scene/charge/ChargeInput.h"
#include "game/shared/EventListeners.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/UISprite.h"

namespace charge_input_test
{
using namespace zz::game;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;
using Scene = game_test::FakeUnitScene;

std::string g_Log;
float g_Delta = 0.0f;
float Delta()
{
    return g_Delta;
}
void Mouse(Vector3* out)
{
    *out = Vector3{120.0f, 80.0f, 0.0f};
}
void Charged(script::Object* argument)
{
    g_Log += "charged(" + game_test::Utf8(static_cast<script::String*>(argument)) + ") ";
}

ZazavEngine::Component* GetComponentOf(GameObject* go, script::Object* type)
{
    return static_cast<ZazavEngine::Component*>(Scene::FindIn(go, type));
}
class Recorder final : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { g_Log += std::to_string(id) + " "; }
};

class ChargeInputTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Time::get_deltaTime()", &Delta);
        script::AddInternalCall("ZazavEngine.Input::INTERNAL_get_mousePosition(ZazavEngine.Vector3&)", &Mouse);
        ChargeInput::ResetShared();
        script::AddInternalCall("ZazavEngine.GameObject::GetComponent(System.Type)", &GetComponentOf);
        ChargeInput::fullChargeTime = 1.0f;
        ChargeInput::aimHeightOffset = 0.5f;
        g_Log.clear();
        g_Delta = 0.25f;
        EventBus::get_Instance()->AddListener(&recorder);
        first = Make("First");
        second = Make("Second");
    }
    void TearDown() override
    {
        EventBus::get_Instance()->RemoveListener(&recorder);
        ChargeInput::ResetShared();
        LayoutWorld::TearDown();
    }
    ChargeInput* Make(const char* name)
    {
        auto* input = Scene::Add<ChargeInput>(Scene::NewObject(name));
        input->SetCallback(ChargeInput::NewCallback(&Charged), script::StringNew(name));
        return input;
    }
    Recorder recorder;
    ChargeInput* first = nullptr;
    ChargeInput* second = nullptr;
};

TEST_F(ChargeInputTest, EarlyReleaseCancelsWithoutTheCallback)
{
    first->HandlePress(true);
    EXPECT_TRUE(ChargeInput::charging);
    // No event camera here: the pointer's point itself, lifted by the offset.
    EXPECT_FLOAT_EQ(ChargeInput::get_GaugePosition().y, 80.5f);
    first->Update();
    first->Update();
    EXPECT_FLOAT_EQ(ChargeInput::get_Charge(), 0.5f);
    first->HandlePress(false);
    EXPECT_EQ(g_Log, "9700 9701 ");
    EXPECT_FALSE(ChargeInput::charging);
    EXPECT_FLOAT_EQ(ChargeInput::get_Charge(), 0.5f); // keeps its last value
    first->HandlePress(false);
    EXPECT_EQ(g_Log, "9700 9701 ");
}

TEST_F(ChargeInputTest, HoldingCallsBackOnceThenEnds)
{
    first->HandlePress(true);
    second->HandlePress(true); // one charge at a time
    second->HandlePress(false);
    for (int frame = 0; frame < 8; ++frame)
    {
        first->Update();
        second->Update();
    }
    first->HandlePress(false);
    EXPECT_EQ(g_Log, "9700 charged(First) 9701 ");
    EXPECT_FLOAT_EQ(ChargeInput::get_Charge(), 1.0f);

    // Disabled while charging: cancelled as on release; presses ignored after.
    g_Log.clear();
    second->HandlePress(true);
    second->SetInputEnabled(false);
    second->HandlePress(true);
    EXPECT_EQ(g_Log, "9700 9701 ");
    EXPECT_FALSE(ChargeInput::charging);
}

TEST_F(ChargeInputTest, GaugeFillsFourTenthsOfTheRatio)
{
    GameObject* go = Scene::NewObject("Gauge");
    auto* fill = Widget<zz::ui::UISprite>(ChargeGauge::kFillPath, go);
    auto* gauge = Scene::Add<ChargeGauge>(go);
    // Charged before its Start ran (shown and charged in one frame).
    gauge->SetCharge(0.25f);
    EXPECT_FLOAT_EQ(fill->get_fillAmount(), 0.1f);
    gauge->Initialise();
    for (float ratio : {1.0f, 0.5f, 0.0f})
    {
        gauge->SetCharge(ratio);
        EXPECT_FLOAT_EQ(fill->get_fillAmount(), ratio * 0.4f);
    }
    gauge->SetVisible(false);
    EXPECT_FALSE(Scene::active[go]);
    gauge->SetPosition(1, 2, 3);
    EXPECT_FLOAT_EQ(Scene::positions[Scene::transformOf[go]].z, 3.0f);
}
} // namespace charge_input_test
