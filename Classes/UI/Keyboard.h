#pragma once

// The on-screen keyboard: the emoji filter of its editors, and the
// delegate as far as interface rotations need it (while a rotation runs,
// the system's will-hide notices are not the user closing the keyboard).

#include <string>

// Whether the text holds an emoji: a pictograph of U+1D000-U+1F9FF, a keycap
// sequence or one of the symbols the system keyboard offers as emoji. The
// editors refuse such input.
bool ContainsEmoji(const std::u16string& text);

class KeyboardDelegate
{
public:
    // The one instance, or null before scripts first open a keyboard.
    static KeyboardDelegate* Instance();
    // Sets the rotating flag when the instance exists and is active.
    static void StartReorientation();
    static void FinishReorientation();

    bool active() const { return _active; }
    bool rotating() const { return _rotating; }

protected:
    bool _active = false;
    bool _rotating = false;
};
