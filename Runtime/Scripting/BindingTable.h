#pragma once

// The one table of a bindings file (Runtime/Scripting/Bindings/<Classes>Bindings.cpp).
//
//   #define ZZ_TRANSFORM_BINDINGS(ROW)      (lines joined by backslashes)
//       ROW("ZazavEngine.Transform::INTERNAL_get_position", Transform_INTERNAL_get_position)
//       ROW("ZazavEngine.Transform::get_childCount", Transform_get_childCount)
//   ZZ_DEFINE_BINDING_TABLE(GetTransformBindings, ZZ_TRANSFORM_BINDINGS)
//
// Each row becomes one registrar (a routine that makes exactly that
// registration) and one entry of the file's name list. The accessor is listed
// in Bindings/BindingTables.h. Rows of a class stay together; the sequence
// orders classes itself (InternalCallRegistration.h).

#include "Runtime/Scripting/InternalCallRegistration.h"

// The registrar passes the typed function, so its signature is recorded and
// checked against the managed slot that resolves it.
#define ZZ_BINDING_ROW(name, function)                                                                                 \
    InternalCallBinding{name, reinterpret_cast<const void*>(&function),                                                \
                        script::InternalCallSignature<decltype(function)>(),                                           \
                        [] { ScriptingAddInternalCall(name, &function); }},

// Defines `const BindingTable& Accessor()`; the table is built on first use.
#define ZZ_DEFINE_BINDING_TABLE(Accessor, LIST)                                                                        \
    const BindingTable& Accessor()                                                                                     \
    {                                                                                                                  \
        static const InternalCallBinding rows[] = {LIST(ZZ_BINDING_ROW)};                                              \
        static const BindingTable table = {__FILE__, rows, sizeof rows / sizeof rows[0]};                              \
        return table;                                                                                                  \
    }
