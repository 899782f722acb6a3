/*
 * Stores an object's name, treating null as empty and leaving the stored string alone when the
 * bytes match.
 */
#include "Runtime/Objects/NamedObject.h"

#include <cstring>

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

void NamedObject::RegisterClass()
{
    RegisterObjectClass<NamedObject, EditorExtension>("NamedObject", "", 130, true);
}
