/*
 * Describes the test image to the script runtime: classes are entered under a namespace and name
 * with their parents, and Probe's methods become callable by name. The string form of Take leaves
 * what it heard in Probe::s_Heard, which the tests read back after a call.
 */
#include "tests/engine-api/behaviours/BehaviourTestClasses.h"

#include "tests/engine-api/ManagedTestText.h"

namespace behaviours_test
{
void Probe::Take(script::String* value)
{
    s_Heard = "Take text " + engine_api_test::Utf8(value);
}

void RegisterBehaviourTestImage(script::ImageBuilder& b)
{
    b.Class<RectTransform>("ZazavEngine", "RectTransform").Parent<ZazavEngine::Transform>();
    b.Class<StretchedRect>("ZazavEngine", "StretchedRect").Parent<RectTransform>();
    // NoArgs and both Take overloads are registered private, so calling them by name has to reach
    // non-public methods.
    constexpr uint32_t kPrivate = script::kMethodPrivate | script::kMethodHideBySig;
    // The casts pick one overload each, as &Probe::Take alone would be ambiguous.
    b.Class<Probe>("BehaviourTest", "Probe")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("NoArgs", &Probe::NoArgs, kPrivate)
        .Method("Take", static_cast<void (Probe::*)(script::String*)>(&Probe::Take), kPrivate)
        .Method("Take", static_cast<void (Probe::*)(int32_t)>(&Probe::Take), kPrivate)
        .Method("Echo", &Probe::Echo);
    b.Class<Ordered>("BehaviourTest", "Ordered")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Attribute<ZazavEngine::DefaultExecutionOrder>();
    b.Class<Later>("BehaviourTest", "Later").Parent<Ordered>();
}
} // namespace behaviours_test
