// Internal-call registration: the registration sequence over the
// tables of Runtime/Scripting/Bindings/.

#include "Runtime/Scripting/InternalCallRegistration.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Runtime/Scripting/Bindings/BindingTables.h"
#include "platform/scriptruntime/ScriptRuntime.h"

#define ZZ_DECLARE_BINDING_TABLE(Accessor) const BindingTable& Accessor();
// The list macro is expanded twice, here to declare the accessors and in GetBindingTables to take
// the tables' addresses, so the two cannot drift apart.
ZZ_BINDING_TABLES(ZZ_DECLARE_BINDING_TABLE)
#undef ZZ_DECLARE_BINDING_TABLE

void ScriptingAddInternalCall(const char* name, const void* function, const char* signature)
{
    script::AddInternalCall(name, function, signature);
}

const BindingTable* const* GetBindingTables(size_t* count)
{
#define ZZ_BINDING_TABLE_ADDRESS(Accessor) &Accessor(),
    // The closing nullptr stands after the last listed table and is left out of the count: three
    // tables make four entries and a count of 3.
    static const BindingTable* const tables[] = {ZZ_BINDING_TABLES(ZZ_BINDING_TABLE_ADDRESS) nullptr};
#undef ZZ_BINDING_TABLE_ADDRESS
    *count = sizeof tables / sizeof tables[0] - 1;
    return tables;
}

size_t InternalCallClassNameLength(const char* name)
{
    // "ZazavEngine.Object::Destroy" gives 18, the length of "ZazavEngine.Object".
    const char* separator = std::strstr(name, "::");
    return separator != nullptr ? size_t(separator - name) : std::strlen(name);
}

namespace
{
// Case-insensitive order of the classes' full names; a name that is a prefix
// of another sorts first.
bool ClassBefore(const InternalCallBinding* a, const InternalCallBinding* b)
{
    size_t la = InternalCallClassNameLength(a->name);
    size_t lb = InternalCallClassNameLength(b->name);
    // Just the shared length is compared, so the lengths settle a tie: for "A.Object" (8) and
    // "A.ObjectPool" (12) the first 8 characters agree, c is 0, and 8 < 12 puts A.Object first.
    int c = strncasecmp(a->name, b->name, std::min(la, lb));
    return c != 0 ? c < 0 : la < lb;
}
} // namespace

void BuildInternalCallSequence(const BindingTable* const* tables, size_t count,
                               dynamic_array<const InternalCallBinding*>& out)
{
    // Rows already in `out` stay where they are; the sort covers the ones appended here.
    size_t first = out.size();
    for (size_t p = 0; p < count; ++p)
        for (size_t r = 0; r < tables[p]->count; ++r)
            out.push_back(&tables[p]->rows[r]);
    // Stable: the rows of one class keep the order of their tables.
    std::stable_sort(out.begin() + first, out.end(), &ClassBefore);
}

void RunInternalCallSequence(const BindingTable* const* tables, size_t count)
{
    // The list holds pointers into the tables' rows, so it can live in temporary memory and be
    // dropped after the run.
    dynamic_array<const InternalCallBinding*> sequence(kMemTempAlloc);
    BuildInternalCallSequence(tables, count, sequence);
    for (const InternalCallBinding* row : sequence)
        row->registrar();
}

void RegisterAllInternalCalls()
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    RunInternalCallSequence(tables, count);
}
