// Reflection over the runtime's metadata, as System.Type and
// System.Reflection answer it for the managed engine API: primitive and
// assignability tests, exact method and constructor look-ups, assembly-
// qualified type names, generic instances whose C++ type is shared by every
// reference-type argument, and the class library's permissive invariant
// number parsing.
#pragma once

#include <cstdint>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace script {

// System.Reflection.BindingFlags.
enum : uint32_t {
    kBindingInstance = 4, kBindingStatic = 8, kBindingPublic = 16, kBindingNonPublic = 32,
};

// Type.IsPrimitive: Boolean, Char, the integers, Single, Double, IntPtr, UIntPtr.
bool ClassIsPrimitive(Class* klass);
// Type.IsAssignableFrom: a value of class from may be stored where to is expected.
bool ClassIsAssignableFrom(Class* to, Class* from);
// Type.GetMethod(name, flags, null, types, null) on this class only: the first
// method of that name whose parameters are exactly these classes (by-ref
// parameters never match) and whose static/instance and visibility fit flags.
Method* ClassGetMethodExact(Class* klass, const char* name, Class* const* parameters, int count, uint32_t flags);
// Type.GetConstructor(types): the first public instance constructor with
// exactly these parameter classes.
Method* ClassGetConstructor(Class* klass, Class* const* parameters, int count);
// Type.FullName ("System.Int32", "Outer+Inner") and AssemblyQualifiedName
// ("ZazavEngine.Object, ZazavEngine, Version=0.0.0.0, Culture=neutral,
// PublicKeyToken=null"); free() them.
char* ClassGetFullName(Class* klass);
char* ClassGetAssemblyQualifiedName(Class* klass);
// Type.GetType(name, false): "Namespace.Name" looks in the core library,
// "Namespace.Name, Assembly[, ...]" in that open assembly; "+" names a nested
// class. Null when nothing matches (never raises).
Class* TypeGetTypeByName(const char* name);

// Invariant-culture parsing with NumberStyles.Any (white space before and
// after, a leading or trailing sign, parentheses, a decimal point, thousands
// separators, an exponent and the currency sign "¤"). False, with *value 0, on
// malformed text or overflow.
bool ParseInt64Any(const char16_t* chars, int32_t length, int64_t* value);
bool ParseDoubleAny(const char16_t* chars, int32_t length, double* value);
// UInt32.Parse(text, NumberStyles.HexNumber): white space around hex digits.
bool ParseHexUInt32(const char16_t* chars, int32_t length, uint32_t* value);

namespace detail {
// An instance of a generic definition of any image, for a C++ type that
// serves every argument list (its members read the arguments at run time).
// members adds the instance's members; the instance's parent is given.
struct ErasedInflateDesc {
    uint32_t instanceSize;  // header included
    Object* (*factory)(void* memory);
    Class* parent;
    void (*members)(ClassBuilder&);
};
Class* InflateErased(Class* definition, Class* const* arguments, int argumentCount, const ErasedInflateDesc& desc);
}  // namespace detail

}  // namespace script
