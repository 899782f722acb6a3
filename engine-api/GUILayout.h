#pragma once

// ZazavEngine.GUILayout: the automatically laid-out controls. Each turns its
// arguments into a rectangle request of the layout engine and hands the
// rectangle to the matching GUI control, or opens and closes a layout group
// or area; and it makes the layout options.

#include <cstdint>

#include "engine-api/GUILayoutUtility.h"

namespace ZazavEngine
{
class GUILayout : public script::Object
{
public:
    static GUILayoutOption* Width(float width);
    static GUILayoutOption* Height(float height);
    static GUILayoutOption* MinWidth(float minWidth);
    static GUILayoutOption* ExpandWidth(bool expand);

    static void Label(script::String* text, GUILayoutOptions options);
    static void Label(script::String* text, GUIStyle* style, GUILayoutOptions options);
    static void DoLabel(GUIContent* content, GUIStyle* style, GUILayoutOptions options);
    static bool Button(script::String* text, GUILayoutOptions options);
    static bool DoButton(GUIContent* content, GUIStyle* style, GUILayoutOptions options);
    static bool Toggle(bool value, script::String* text, GUILayoutOptions options);
    static bool DoToggle(bool value, GUIContent* content, GUIStyle* style, GUILayoutOptions options);
    static int32_t Toolbar(int32_t selected, script::ArrayOf<script::String*> texts, GUILayoutOptions options);
    static int32_t DoToolbar(int32_t selected, script::ArrayOf<GUIContent*> contents, GUIStyle* style,
                             GUILayoutOptions options);
    static int32_t SelectionGrid(int32_t selected, script::ArrayOf<script::String*> texts, int32_t xCount,
                                 GUILayoutOptions options);
    static int32_t DoSelectionGrid(int32_t selected, script::ArrayOf<GUIContent*> contents, int32_t xCount,
                                   GUIStyle* style, GUILayoutOptions options);
    // A gap along the enclosing group's direction, without spacing or margins.
    static void Space(float pixels);

    static void BeginHorizontal(GUILayoutOptions options);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutOptions options);
    static void EndHorizontal() { GUILayoutUtility::EndLayoutGroup(); }
    static void BeginVertical(GUILayoutOptions options);
    static void BeginVertical(GUIStyle* style, GUILayoutOptions options);
    static void BeginVertical(GUIContent* content, GUIStyle* style, GUILayoutOptions options);
    static void EndVertical() { GUILayoutUtility::EndLayoutGroup(); }
    // An area at exactly the screen rectangle, its children placed from its
    // top-left corner.
    // A window whose function lays its controls out inside the window's
    // rect (less its style's padding); the rect is the window's size.
    static Rect Window(int32_t id, Rect screenRect, script::Delegate* function, script::String* text,
                       GUILayoutOptions options);
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style);
    static void EndArea();
};

void RegisterGUILayout(script::ImageBuilder& image);
} // namespace ZazavEngine
