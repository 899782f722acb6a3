#include "Classes/UI/Keyboard.h"

namespace
{
KeyboardDelegate* g_Keyboard = nullptr;
} // namespace

KeyboardDelegate* KeyboardDelegate::Instance()
{
    return g_Keyboard;
}

void KeyboardDelegate::StartReorientation()
{
    if (g_Keyboard != nullptr && g_Keyboard->_active)
        g_Keyboard->_rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_Keyboard != nullptr)
        g_Keyboard->_rotating = false;
}
