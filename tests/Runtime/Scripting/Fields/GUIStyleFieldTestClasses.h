#pragma once

// Script classes with GUIStyle and RectOffset fields (the engine API's
// classes, with the fake immediate-mode GUI interface of tests/support/imgui),
// registered into "ScriptFieldTest.dll" beside ScriptFieldTestClasses.h.

#include <cstdint>

#include "engine-api/CommonClasses.h"
#include "tests/support/imgui/FakeIMGUI.h"

namespace sf_test
{
class StyleHolder : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::GUIStyle* style = nullptr;
    ZazavEngine::RectOffset* offset = nullptr;
    script::ArrayOf<ZazavEngine::GUIStyle*> styles;
    script::ArrayOf<ZazavEngine::RectOffset*> offsets;
    int32_t after = 0;
};

// An older stored layout: a plain class in place of the style, with a few of
// its members under other types.
class OldStyle : public script::Object
{
public:
    script::String* m_Name = nullptr;
    int16_t m_FontSize = 0;   // "SInt16", now "int"
    int32_t m_FixedWidth = 0; // "int", now "float"
    int32_t m_Unknown = 0;    // no longer a member
};
class OldStyleHolder : public ZazavEngine::MonoBehaviour
{
public:
    OldStyle* style = nullptr;
    script::ArrayOf<OldStyle*> styles;
    int32_t after = 0;
};

// Adds these classes to the test image.
void RegisterGUIStyleTestImage();
} // namespace sf_test
