/*
 * Draws the hero's immediate-mode controls and prints a line for a button press or a changed
 * field. Each GUI event passes through SampleHeroOnGUI, which hands the controls their current
 * state and stores what they return in file-level variables. Labels and field text are made on
 * first use and kept in handles until SampleHeroReleaseGUI drops them, after which another event
 * would start afresh.
 */
#include "game/sample/SampleHeroGui.h"

#include <cstdio>
#include <cstdlib>

#include "engine-api/GUILayout.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace
{
// The field's text lives between events in a handle the collector sees.
script::GCHandle g_Field = script::kNoGCHandle;
bool g_Toggle = false;
// The controls' labels, made once: a frame's two GUI events make no strings.
script::GCHandle g_Labels[3] = {script::kNoGCHandle, script::kNoGCHandle, script::kNoGCHandle};
constexpr const char* kLabelTexts[3] = {"Go", "Layout", "Toggle"};

script::String* Label(int i)
{
    // The index serves both g_Labels and kLabelTexts, so it must stay within 0 to 2.
    if (g_Labels[i] == script::kNoGCHandle)
        g_Labels[i] = script::GCHandleNew(script::StringNew(kLabelTexts[i]), false);
    return static_cast<script::String*>(script::GCHandleGetTarget(g_Labels[i]));
}

ZazavEngine::Rect RectOf(const float (&r)[4])
{
    return ZazavEngine::Rect{r[0], r[1], r[2], r[3]};
}

script::String* FieldText()
{
    if (g_Field == script::kNoGCHandle)
        g_Field = script::GCHandleNew(script::StringNew(kSampleHeroFieldStart), false);
    return static_cast<script::String*>(script::GCHandleGetTarget(g_Field));
}

void SetFieldText(script::String* text)
{
    // The old handle goes first, since overwriting it unfreed would keep the replaced string
    // alive.
    script::GCHandleFree(g_Field);
    g_Field = script::GCHandleNew(text, false);
}

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

void SampleHeroOnGUI()
{
    using namespace ZazavEngine;
    // Without the engine's skin the controls have no styles: nothing drawn.
    if (GUI::s_Skin == nullptr)
        return;
    if (GUI::Button(RectOf(kSampleHeroButtonRect), Label(0)))
    {
        char line[96];
        std::snprintf(line, sizeof line, "SampleHero: the GUI button was pressed at frame %d",
                      Time::get_frameCount());
        Say(line);
    }
    // Cleared here so that get_changed below answers for the text field and not for the button
    // above.
    GUI::set_changed(false);
    script::String* text = GUI::TextField(RectOf(kSampleHeroFieldRect), FieldText());
    // This compares pointers, not characters: a new string object with equal text also replaces
    // the handle.
    if (text != FieldText())
        SetFieldText(text);
    // On a touch screen the field changes when its keyboard closes.
    if (GUI::get_changed())
    {
        char* utf8 = script::StringToCString(text);
        char line[256];
        // At most 227 bytes of the text fit, 255 less the 28 of the words before it; the rest is
        // cut.
        std::snprintf(line, sizeof line, "SampleHero: the field reads %s", utf8 != nullptr ? utf8 : "");
        std::free(utf8);
        Say(line);
    }
    GUILayout::BeginArea(RectOf(kSampleHeroAreaRect));
    GUILayout::Label(Label(1), GUILayoutOptions{});
    g_Toggle = GUILayout::Toggle(g_Toggle, Label(2), GUILayoutOptions{});
    GUILayout::EndArea();
}

void SampleHeroReleaseGUI()
{
    script::GCHandleFree(g_Field);
    g_Field = script::kNoGCHandle;
    g_Toggle = false;
    for (script::GCHandle& label : g_Labels)
    {
        script::GCHandleFree(label);
        label = script::kNoGCHandle;
    }
}
