/*
 * Registers the class under Object as abstract, with type id 18.
 */
#include "Runtime/Objects/EditorExtension.h"

void EditorExtension::RegisterClass()
{
    RegisterObjectClass<EditorExtension, Object>("EditorExtension", "", 18, true);
}
