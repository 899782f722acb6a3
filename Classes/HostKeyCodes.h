#pragma once

// The host's "keycode" events (the desktop window's Escape) reach the
// engine's input as key presses and releases of that key code, which the
// game's screens read as their back key. Idempotent.

void ConnectHostKeyCodesToInput();
