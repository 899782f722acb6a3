#pragma once

// The on-screen keyboard's delegate, as far as interface rotations need it:
// while a rotation runs, the system's will-hide notices are not the user
// closing the keyboard.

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
