#pragma once

// Internal-call registration. Every native binding is made known
// to the script runtime under its managed name ("ZazavEngine.Object::Destroy";
// a nested class after "/", "ZazavEngine.ParticleSystem/MainModule::GetDuration";
// never an argument list) before the runtime starts. The bindings live in
// Runtime/Scripting/Bindings/, one file per group of classes, each with one table
// (BindingTable.h) that makes both its registrars and its list of names.

#include <cstddef>

#include "Runtime/Memory/DynamicArray.h"
#include "platform/scriptruntime/ScriptSignature.h"

// Registers the function under the name; nothing is returned. A typed
// function records its signature, so a managed slot of another signature
// refuses it (MissingMethodException) instead of calling it through the
// wrong type; an untyped one (signature null) is taken by any slot.
void ScriptingAddInternalCall(const char* name, const void* function, const char* signature = nullptr);
template <class R, class... A> inline void ScriptingAddInternalCall(const char* name, R (*function)(A...))
{
    ScriptingAddInternalCall(name, reinterpret_cast<const void*>(function), script::InternalCallSignature<R(A...)>());
}

// One row of a binding table: a binding and its registrar, whose whole
// body is one ScriptingAddInternalCall of exactly this name and function.
struct InternalCallBinding
{
    const char* name;
    const void* function;
    const char* signature; // what the registrar records (ScriptSignature.h)
    void (*registrar)();
};

// The binding table of one file of Runtime/Scripting/Bindings/.
struct BindingTable
{
    const char* file; // the source file that holds the table
    const InternalCallBinding* rows;
    size_t count;
};

// The tables of Runtime/Scripting/Bindings/ as Bindings/BindingTables.h lists
// them; *count receives their number.
const BindingTable* const* GetBindingTables(size_t* count);

// The class an internal-call name belongs to: its length up to "::" (the
// whole name when there is none).
size_t InternalCallClassNameLength(const char* name);

// The order of the registration sequence over these tables: classes by the
// case-insensitive order of their full names, each class's rows together and
// in the order of the tables.
void BuildInternalCallSequence(const BindingTable* const* tables, size_t count,
                               dynamic_array<const InternalCallBinding*>& out);
// Calls every row's registrar once, in that order.
void RunInternalCallSequence(const BindingTable* const* tables, size_t count);

// The registration sequence of every binding table: the first step of
// InitializeScriptingRuntime, before any managed code runs.
void RegisterAllInternalCalls();
