#pragma once

// The opaque values of the scripting access layer. Engine code names
// runtime values only through these; the runtime's own headers are included
// by Runtime/Scripting/*.cpp alone (a test checks), so every other module
// sees forward declarations and nothing of the runtime.

#include <cstddef>
#include <cstdint>

namespace script
{
class Class;
class Method;
class Field;
struct Type;
class Image;
class Domain;
class Object;
class String;
class Array;
class Thread;
struct LivenessState;
} // namespace script

// Null means absent everywhere in this layer.
typedef script::Class* ScriptingClassPtr;
typedef script::Method* ScriptingMethodPtr;
typedef script::Field* ScriptingFieldPtr;
typedef script::Type* ScriptingTypePtr;
typedef script::Image* ScriptingImagePtr;
typedef script::Domain* ScriptingDomainPtr;
typedef script::Object* ScriptingObjectPtr;
typedef script::String* ScriptingStringPtr;
typedef script::Array* ScriptingArrayPtr;
typedef script::Thread* ScriptingThreadPtr;
typedef script::LivenessState* ScriptingLivenessStatePtr;

// A GC handle; the all-ones value means no handle.
typedef uint32_t ScriptingGCHandle;
constexpr ScriptingGCHandle kScriptingGCHandleNone = 0xFFFFFFFFu;

// A managed bool as bindings receive it: a 32-bit integer, any non-zero value
// true.
typedef int32_t ScriptingBool;

// A managed object's header; its first instance field follows (the cached
// native pointer of an engine object's wrapper). Checked against the runtime
// in ScriptingAccess.cpp.
constexpr size_t kScriptingObjectHeaderSize = 16;
