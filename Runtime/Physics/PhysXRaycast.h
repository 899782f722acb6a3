#pragma once

// The engine's ray-cast interface, published through the module slot while
// physics runs. Its queries arrive with the scene queries; until then the
// slot only tells other modules that physics is up.

#include "Runtime/Objects/ModuleInterfaces.h"

class IRaycast : public NonCopyable
{
public:
    virtual ~IRaycast() = default;
};

class PhysXRaycast : public IRaycast
{
};
