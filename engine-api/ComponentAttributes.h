#pragma once

// Two small attributes scripts put on component classes and methods: a menu
// item label for a method (the running player only stores it) and a marker
// without fields for script classes (nothing in the player reads it).

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class MethodMenuItemAttribute : public script::Object
{
public:
    static constexpr int32_t kDefaultPriority = 1000000;

    script::String* itemName = nullptr;
    bool validate = false;
    int32_t priority = kDefaultPriority;

    void Construct(script::String* text) { Construct(text, false, kDefaultPriority); }
    void ConstructWithValidate(script::String* text, bool isValidate) { Construct(text, isValidate, kDefaultPriority); }
    void Construct(script::String* text, bool isValidate, int32_t itemPriority)
    {
        itemName = text;
        validate = isValidate;
        priority = itemPriority;
    }
    static MethodMenuItemAttribute* New(const char* text);
};

class ClassMarkerAttribute : public script::Object
{
public:
    void Construct() {}
};

void RegisterMethodMenuItemAttribute(script::ImageBuilder& image);
void RegisterClassMarkerAttribute(script::ImageBuilder& image);
} // namespace ZazavEngine
