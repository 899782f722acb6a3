#pragma once

// The attributes layout components carry: the editor menu path with its
// order, and the rect transform they require. Attribute makers take no
// context, so each class passes a captureless lambda that calls these.

#include <cstdint>

namespace script
{
class Object;
}

namespace ZazavEngine::UI
{
script::Object* NewComponentMenu(const char* path, int32_t order);
script::Object* NewRequireRectTransform();
} // namespace ZazavEngine::UI
