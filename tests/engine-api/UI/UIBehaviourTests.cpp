// The behaviour base: its hooks reached by message name run a subclass's
// override, IsActive asks the engine, IsDestroyed follows the native object.

#include "engine-api/UI/UIBehaviour.h"
#include "tests/engine-api/UI/UIFixture.h"

namespace
{
using ZazavEngine::UI::UIBehaviour;

class Probe : public UIBehaviour
{
public:
    int enabled = 0;
    void OnEnable() override { ++enabled; }
};

void RegisterProbe(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<Probe>("UITest", "Probe").Parent<UIBehaviour>();
}

class UIBehaviourTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("UIBehaviourTest.dll", &RegisterProbe);
        added = true;
        UITest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "UIBehaviourTest.dll"), nullptr);
    }
};
} // namespace

TEST_F(UIBehaviourTest, HooksByNameActiveAndDestroyed)
{
    auto* p = NewObject<Probe>();
    // The message dispatch walks up to the base's hook by name; the
    // override runs.
    script::Method* onEnable = nullptr;
    for (script::Class* k = script::ObjectGetClass(p); k != nullptr && onEnable == nullptr; k = script::ClassGetParent(k))
        onEnable = script::ClassGetMethodFromName(k, "OnEnable", 0);
    ASSERT_NE(onEnable, nullptr);
    script::Object* exception = nullptr;
    script::MethodInvoke(onEnable, p, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(p->enabled, 1);
    p->OnDisable(); // an empty base hook

    p->m_NativePtr = this;
    for (bool answer : {false, true})
    {
        ui_test::Fakes().active = answer;
        EXPECT_EQ(p->IsActive(), answer);
    }
    EXPECT_FALSE(p->IsDestroyed());
    p->m_NativePtr = nullptr; // the engine destroyed it; the reference stays
    EXPECT_TRUE(p->IsDestroyed());
}
