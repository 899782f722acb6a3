// Audio listeners: the manager's listener list and the attributes each
// listener hands the kit.

#include <gtest/gtest.h>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
// Runs audio listeners against the manager and reads back what reaches the kit. The helper makes a
// game object with a listener, places it and enables it; a frame then sends each enabled
// listener's attributes. The second test hangs filters on a listener and follows the unit chain of
// the group they process, also across a kit reset.
class AudioListenerTest : public AudioClipFixture
{
protected:
    void RegisterExtraClasses() override
    {
        // The filter classes are registered too, since the second test creates filters from their
        // type ids.
        Transform::RegisterClass();
        RegisterAudioFilterClasses();
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        AudioClipFixture::TearDown();
    }
    AudioListener* Listener(const char* name, Vector3f position)
    {
        AudioListener* listener = NewTestObject<AudioListener>();
        GameObject* go = MakeTestGameObject(name, nullptr, listener);
        // Placed before it is enabled, so the jump from the origin is not left to count as
        // movement.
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
    FMOD::VECTOR heard{};
    // Both listeners write the kit's listener 0, so the last send of the frame is the one that
    // stays.
    ASSERT_EQ(Kit()->get3DListenerAttributes(0, &heard), FMOD::OK);
    EXPECT_EQ(heard.x, -4.f) << "the listener linked last ends the frame in the kit";
    // The first update after enabling sees no movement.
    EXPECT_EQ(second->GetVelocity().x, 0.f);
    EXPECT_EQ(second->GetLastAttributes()[2].z, 1.f); // forward
    EXPECT_EQ(second->GetLastAttributes()[3].y, 1.f); // up

    // Disabling the newest hands the role back to the one before it, and with none left the active
    // listener is null.
    second->UpdateEnabledState(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), first);
    first->UpdateEnabledState(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
}

TEST_F(AudioListenerTest, FiltersOnTheListenerRunOnTheWholeMixInComponentOrder)
{
    AudioListener* listener = Listener("Ear", {0, 0, 0});
    GameObject* go = listener->GetGameObjectPtr();
    auto add = [go](const TypeRecord* type) {
        return static_cast<AudioFilter*>(CreateAndAttachComponent(*go, type->persistentId, nullptr, nullptr, nullptr));
    };
    AudioFilter* echo = add(TypeOf<AudioEchoFilter>());
    auto* lowPass = static_cast<AudioLowPassFilter*>(add(TypeOf<AudioLowPassFilter>()));
    ASSERT_NE(echo, nullptr);
    ASSERT_NE(lowPass, nullptr);
    // Collects the group's units by following input 0 from the head until a unit has no input. The
    // pointer starts as null on each step, so a failed lookup ends the walk too.
    auto chain = [this]() {
        std::vector<FMOD::DSP*> units;
        FMOD::DSP* dsp = nullptr;
        m_Manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&dsp);
        while (dsp != nullptr)
        {
            units.push_back(dsp);
            FMOD::DSP* before = nullptr;
            dsp->getInput(0, &before, nullptr);
            dsp = before;
        }
        return units; // head first
    };
    // The head is the output end. The echo was added first and sits furthest from it, so the sound
    // passes the echo and then the low-pass.
    EXPECT_EQ(chain(), (std::vector<FMOD::DSP*>{lowPass->GetDSP(), echo->GetDSP()}));

    // The low-pass cutoff follows the first key of its curve each update.
    const struct
    {
        // The level is held to 0..1 and mapped onto 10..22000 Hz: 0.5 gives 10 + 0.5 * 21990 =
        // 11005, while 2 ends at 22000 and -0.5 at 10.
        float level, hz;
    } cases[] = {{1.f, 22000.f}, {2.f, 22000.f}, {0.5f, 11005.f}, {-0.5f, 10.f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        // Writes the key in place through the returned curve; the next frame picks it up without a
        // setter call.
        lowPass->GetCustomCutoffCurve().keys[0].value = c.level;
        Frame();
        float hz = 0.f;
        ASSERT_EQ(lowPass->GetDSP()->getParameter(0, &hz, nullptr, 0), FMOD::OK);
        EXPECT_FLOAT_EQ(hz, c.hz);
    }

    // A kit reset builds the units again and puts them back.
    m_Manager->ResetSystem();
    ASSERT_NE(lowPass->GetDSP(), nullptr);
    // The expected pointers are fetched again, because the units from before the reset are gone.
    EXPECT_EQ(chain(), (std::vector<FMOD::DSP*>{lowPass->GetDSP(), echo->GetDSP()}));
}
} // namespace
