// The global allocation operators as a static library of their own, linked
// into every program when engine modules are shared libraries: a program
// that defines them replaces the compiler runtime's, as a static link does.

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/OperatorAllocation.h"

#define ZZ_OPERATOR_ALLOCATE(size, alignment, label, options, file, line)                                              \
    AllocateForOperatorNew(size, alignment, options, file)
#define ZZ_OPERATOR_FREE(p) FreeForOperatorDelete(p)
#include "Runtime/Memory/GlobalOperators.inc"
