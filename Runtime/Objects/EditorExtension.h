#pragma once

// EditorExtension: the class between Object and every scene and asset class
// (components, game objects, named objects). It adds no fields and no
// operations here; persistent type id 18, abstract.

#include "Runtime/Objects/Object.h"

class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension)
public:
    explicit EditorExtension(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Object(label, mode)
    {
    }

    static void RegisterClass();
};
