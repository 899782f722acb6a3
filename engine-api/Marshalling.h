#pragma once

// Marshalling of managed records to native memory. For a record
// the runtime may copy to native form, three functions: to native form, from
// native form, clean-up of the native form. Per field kind:
//   pointer-sized integer, 32-bit integer, float, enumeration: copied;
//   bool (one byte managed, 32 bits native): widened; back, 1 for non-zero;
//   a field that cannot be marshalled: both copies raise
//   MarshalDirectiveException with the record's fixed message and copy nothing.
// Clean-up does nothing for every kind here.

#include <cstdint>

namespace engine_api
{
inline int32_t MarshalBoolToNative(bool managed)
{
    return managed ? 1 : 0;
}
inline bool MarshalBoolFromNative(int32_t native)
{
    return native != 0;
}

// "Cannot marshal field '<field>' of type '<record>': Reference type field
// marshaling is not supported." (a field of a reference type other than the
// text type). The record's simple name, without namespace.
[[noreturn]] void RaiseReferenceFieldMarshal(const char* fieldName, const char* recordName);
// "Cannot marshal field '<field>' of type '<record>'." (the field's type has
// no native form).
[[noreturn]] void RaiseUnmarshallableField(const char* fieldName, const char* recordName);
} // namespace engine_api
