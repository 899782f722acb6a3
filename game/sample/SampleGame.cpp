#include "game/sample/SampleGame.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine-api/Camera.h"
#include "engine-api/Color.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace sample_game
{
struct Stats
{
    int32_t level;
    float armor;
};

// The fields in the order level0 stores them (SampleData.cpp writes their
// bytes): an int, a float, a string, a bool, a Vector3, a Color32, an int
// array, a list of strings, a nested struct, and references to objects of
// the scene: its camera (stored after this component) and the player's two
// children (stored before it).
class SampleHero : public ZazavEngine::MonoBehaviour
{
public:
    int32_t health = 0;
    float speed = 0;
    script::String* title = nullptr;
    bool alive = false;
    ZazavEngine::Vector3 spawn{};
    ZazavEngine::Color32 tint{};
    script::ArrayOf<int32_t> scores;
    script::List<script::String*>* tags = nullptr;
    Stats stats{};
    ZazavEngine::Camera* view = nullptr;
    script::ArrayOf<ZazavEngine::Transform*> children;
    int32_t updates = 0; // not serialized: private

    void Awake() { Say("SampleHero.Awake (health %d)", health); }
    void OnEnable() { Say("SampleHero.OnEnable"); }
    script::IEnumerator Start()
    {
        for (int32_t step = 0; step < 3; ++step)
        {
            Say("SampleHero.Start coroutine step %d", step);
            co_yield nullptr;
        }
        Say("SampleHero.Start coroutine done");
    }
    void Update()
    {
        if (updates < 3)
            Say("SampleHero.Update %d", updates);
        ++updates;
    }
    void OnDisable() { Say("SampleHero.OnDisable"); }
    void OnDestroy() { Say("SampleHero.OnDestroy after %d updates", updates); }

private:
    // The run's output is the console: one line per callback.
    static void Say(const char* format, ...) __attribute__((format(printf, 1, 2)))
    {
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
        std::printf("\n");
        std::fflush(stdout);
    }
};

namespace
{
void Register(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.ValueType<Stats>("", "Stats").Serializable().Field(ZZ_MEMBER(Stats, level)).Field(ZZ_MEMBER(Stats, armor));
    b.Class<SampleHero>("", kSampleScriptClass)
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(SampleHero, health))
        .Field(ZZ_MEMBER(SampleHero, speed))
        .Field(ZZ_MEMBER(SampleHero, title))
        .Field(ZZ_MEMBER(SampleHero, alive))
        .Field(ZZ_MEMBER(SampleHero, spawn))
        .Field(ZZ_MEMBER(SampleHero, tint))
        .Field(ZZ_MEMBER(SampleHero, scores))
        .Field(ZZ_MEMBER(SampleHero, tags))
        .Field(ZZ_MEMBER(SampleHero, stats))
        .Field(ZZ_MEMBER(SampleHero, view))
        .Field(ZZ_MEMBER(SampleHero, children))
        .Field("updates", &SampleHero::updates, script::kFieldPrivate)
        .Method(ZZ_MEMBER(SampleHero, Awake))
        .Method(ZZ_MEMBER(SampleHero, OnEnable))
        .Method(ZZ_MEMBER(SampleHero, Start))
        .Method(ZZ_MEMBER(SampleHero, Update))
        .Method(ZZ_MEMBER(SampleHero, OnDisable))
        .Method(ZZ_MEMBER(SampleHero, OnDestroy));
}
} // namespace
} // namespace sample_game

void AddSampleGameImageRegistrar()
{
    static std::once_flag once;
    std::call_once(once, [] { script::AddImageRegistrar(kSampleGameImage, &sample_game::Register); });
}
