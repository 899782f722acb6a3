// Audio listeners: the manager's listener list and the attributes each
// listener hands the kit.

#include <gtest/gtest.h>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
class AudioListenerTest : public AudioClipFixture
{
protected:
    void RegisterExtraClasses() override { Transform::RegisterClass(); }
    void TearDown() override
    {
        DestroyRootHierarchies();
        AudioClipFixture::TearDown();
    }
    AudioListener* Listener(const char* name, Vector3f position)
    {
        AudioListener* listener = NewTestObject<AudioListener>();
        GameObject* go = MakeTestGameObject(name, nullptr, listener);
        go->GetTransform()->SetPosition(position);
        listener->UpdateEnabledState(true);
        return listener;
    }
};

TEST_F(AudioListenerTest, TheNewestListenerIsActiveAndSendsLastInEachFrame)
{
    AudioListener* first = Listener("First", {1, 2, 3});
    AudioListener* second = Listener("Second", {-4, 0, 0});
    EXPECT_EQ(m_Manager->GetActiveListener(), second);
    Frame();
    EXPECT_EQ(first->GetVelocityUpdateMode(), AudioListener::kVelocityFrames);
    EXPECT_EQ(first->GetLastAttributes()[0].x, 1.f);
    EXPECT_EQ(second->GetLastAttributes()[0].x, -4.f);
    // The first update after enabling sees no movement.
    EXPECT_EQ(second->GetVelocity().x, 0.f);
    EXPECT_EQ(second->GetLastAttributes()[2].z, 1.f); // forward
    EXPECT_EQ(second->GetLastAttributes()[3].y, 1.f); // up

    second->UpdateEnabledState(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), first);
    first->UpdateEnabledState(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
}

} // namespace
