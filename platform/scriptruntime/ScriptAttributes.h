// Attribute instances: attributes with data on classes, and the reflection
// query over them. A registrar attaches instances while its image opens;
// they live as long as the runtime.
#pragma once

#include "platform/scriptruntime/ScriptRuntime.h"

namespace script {

// Attaches an instance of an attribute class to klass (after the ones
// attached before) and records its class as one of klass's attributes.
void ClassAddAttributeInstance(Class* klass, Object* attribute);
// A new array (element class attributeClass) of klass's instances of
// attributeClass or a class derived from it, in declaration order; with
// inherit, those of the base classes follow, nearest base first. Empty, not
// null, when there are none; null for a null class.
Array* ClassGetCustomAttributes(Class* klass, Class* attributeClass, bool inherit);

}  // namespace script
