#pragma once

// ZazavEngine.GUIContent, what a control shows (text, image, tooltip), with the
// shared temporaries controls wrap plain strings and textures in so that they
// allocate nothing per call; ZazavEngine.GUIClip, the front of the native clip
// stack.

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "engine-api/Rect.h"
#include "engine-api/Texture.h"
#include "engine-api/Vector2.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class GUIContent : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    void Construct();
    void ConstructText(script::String* text);
    void ConstructFull(script::String* text, Texture* image, script::String* tooltip);
    // A null other content is a null-reference error.
    void ConstructCopy(GUIContent* other);
    static GUIContent* New(script::String* text);

    script::String* get_text() { return m_Text; }
    void set_text(script::String* text) { m_Text = text; }
    Texture* get_image() { return m_Image; }
    void set_image(Texture* image) { m_Image = image; }
    script::String* get_tooltip() { return m_Tooltip; }
    void set_tooltip(script::String* tooltip) { m_Tooltip = tooltip; }

    // The shared contents hold a value only until the next wrap of their kind.
    static GUIContent* TempText(script::String* text);
    static GUIContent* TempImage(Texture* image);
    // New contents, one per text: nothing shared.
    static script::ArrayOf<GUIContent*> TempTexts(script::ArrayOf<script::String*> texts);
    // At the end of every GUI pass: no text or texture is kept between frames.
    static void ClearTemporaries();
    static GUIContent* get_none() { return s_None; }

    script::String* m_Text = nullptr;
    Texture* m_Image = nullptr;
    script::String* m_Tooltip = nullptr;

    static void StaticConstruct();
    static inline GUIContent* s_Text = nullptr;
    static inline GUIContent* s_Image = nullptr;
    static inline GUIContent* s_TextImage = nullptr;
    static inline GUIContent* s_None = nullptr;
    static inline script::String* s_EmptyString = nullptr;
};

#define ZZ_GUICLIP_INTERNAL_CALLS(ICALL)                                                                               \
    ICALL(s_INTERNAL_CALL_Push,                                                                                        \
          "ZazavEngine.GUIClip::INTERNAL_CALL_Push(ZazavEngine.Rect&,ZazavEngine.Vector2&,ZazavEngine.Vector2&,"      \
          "System.Boolean)",                                                                                           \
          void(Rect*, Vector2*, Vector2*, int32_t))                                                                    \
    ICALL(s_Pop, "ZazavEngine.GUIClip::Pop()", void())

class GUIClip : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GUICLIP_INTERNAL_CALLS)

    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
    {
        s_INTERNAL_CALL_Push(&screenRect, &scrollOffset, &renderOffset, resetOffset ? 1 : 0);
    }
    static void Pop() { s_Pop(); }
};

// The marshalled form: none (the image field is a reference). Both
// directions raise "Cannot marshal field 'm_Image' of type 'GUIContent':
// Reference type field marshaling is not supported."
struct GUIContentNative;
[[noreturn]] void GUIContentToNative(const GUIContent& managed, GUIContentNative* native);
[[noreturn]] void GUIContentFromNative(const GUIContentNative* native, GUIContent& managed);
inline void GUIContentCleanup(GUIContentNative*) {}

void RegisterGUIContent(script::ImageBuilder& image);
void RegisterGUIClip(script::ImageBuilder& image);
} // namespace ZazavEngine
