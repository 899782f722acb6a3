#pragma once

// "BehaviourTest.dll": a rect transform of the engine's namespace (the check
// is by class name) and a script component whose members are called by name.

#include <string>

#include "engine-api/CommonClasses.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace behaviours_test
{
class RectTransform : public ZazavEngine::Transform
{
};
// A subclass of a rect transform is not "exactly" one.
class StretchedRect : public RectTransform
{
};

class Probe : public ZazavEngine::MonoBehaviour
{
public:
    static inline std::string s_Heard;
    void NoArgs() { s_Heard = "NoArgs"; }
    void Take(int32_t value) { s_Heard = "Take " + std::to_string(value); }
    void Take(script::String* value);
    script::String* Echo(script::String* value) { return value; }
};

// Carries a DefaultExecutionOrder attribute; Later inherits it.
class Ordered : public ZazavEngine::MonoBehaviour
{
};
class Later : public Ordered
{
};

void RegisterBehaviourTestImage(script::ImageBuilder& b);
} // namespace behaviours_test
