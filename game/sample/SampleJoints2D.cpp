/*
 * Logs the poses of three 2D bodies at a fixed interval of physics steps and reports a broken
 * joint. Start looks the bodies up once by name, FixedUpdate counts its own calls and prints from
 * those references, and the registrar at the end adds the class to the sample's script image.
 */
#include "game/sample/SampleJoints2D.h"

#include <cstdio>
#include <mutex>

#include "engine-api/CommonClasses.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "game/sample/SampleGame.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace sample_game
{
class SampleJoints2D : public ZazavEngine::MonoBehaviour
{
public:
    // The bodies whose poses are logged (private, not serialized).
    ZazavEngine::GameObject* bob = nullptr;
    ZazavEngine::GameObject* beltBox = nullptr;
    ZazavEngine::GameObject* launchBox = nullptr;
    // Counts FixedUpdate calls, not frames, so the log points do not depend on the frame rate.
    int32_t steps = 0;

    void Start()
    {
        bob = ZazavEngine::GameObject::Find(script::StringNew(kNames[0]));
        beltBox = ZazavEngine::GameObject::Find(script::StringNew(kNames[1]));
        launchBox = ZazavEngine::GameObject::Find(script::StringNew(kNames[2]));
    }
    void FixedUpdate()
    {
        ++steps;
        // Lines come at steps 60, 120 and so on to 600, ten in all; from step 601 on the method
        // only counts.
        if (steps % 60 != 0 || steps > 600)
            return;
        std::printf("SampleHero: 2D poses at step %d:", steps);
        ZazavEngine::GameObject* const bodies[3] = {bob, beltBox, launchBox};
        // A body that was not found or has been destroyed is left out, while the line itself is
        // still printed.
        for (int i = 0; i < 3; ++i)
            if (ZazavEngine::Object::op_Implicit(bodies[i]))
            {
                const ZazavEngine::Vector3 p = bodies[i]->get_transform()->get_position();
                std::printf(" %s (%.4f, %.4f)", kNames[i], double(p.x), double(p.y));
            }
        std::printf("\n");
        std::fflush(stdout);
    }
    void OnJointBreak2D()
    {
        std::printf("SampleHero: OnJointBreak2D\n");
        std::fflush(stdout);
    }

    // Start and FixedUpdate both index this list, so its order must match that of bodies: 0 bob, 1
    // beltBox, 2 launchBox.
    static constexpr const char* kNames[3] = {"PendulumBob", "BeltBox", "LaunchBox"};
};

namespace
{
void Register(script::ImageBuilder& b)
{
    // The engine's classes first: the fields and parents name them.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<SampleJoints2D>("", kSampleJoints2DClass)
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("bob", &SampleJoints2D::bob, script::kFieldPrivate)
        .Field("beltBox", &SampleJoints2D::beltBox, script::kFieldPrivate)
        .Field("launchBox", &SampleJoints2D::launchBox, script::kFieldPrivate)
        .Field("steps", &SampleJoints2D::steps, script::kFieldPrivate)
        .Method(ZZ_MEMBER(SampleJoints2D, Start))
        .Method(ZZ_MEMBER(SampleJoints2D, FixedUpdate))
        .Method(ZZ_MEMBER(SampleJoints2D, OnJointBreak2D));
}
} // namespace
} // namespace sample_game

void AddSampleJoints2DRegistrar()
{
    // A repeated call adds nothing.
    static std::once_flag once;
    std::call_once(once, [] { script::AddImageRegistrar(kSampleGameImage, &sample_game::Register); });
}
