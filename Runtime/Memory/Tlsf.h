#pragma once

// Two-level segregated fit over one memory block: constant-time allocate and
// free. 8-byte alignment, 32 second-level lists, 25 first levels (blocks up
// to 2^32), small sizes below 256 bytes at 8-byte steps. The control
// structure sits at the start of the block handed to TlsfCreateWithPool.

#include <cstddef>

typedef void* TlsfHandle;
typedef void (*TlsfWalker)(void* ptr, size_t size, int used, void* user);

// Bytes the control structure takes, and the least a pool may be.
size_t TlsfControlSize();
size_t TlsfMinimumPoolSize();

// Null (and a message on standard output) when `bytes` is too small.
TlsfHandle TlsfCreateWithPool(void* memory, size_t bytes);
void* TlsfMalloc(TlsfHandle tlsf, size_t size);
void* TlsfMemalign(TlsfHandle tlsf, size_t alignment, size_t size);
// In place when the block can shrink or absorb its free successor and the
// pointer already has the alignment; else allocate, copy and free. Null keeps
// the old block.
void* TlsfReallocAligned(TlsfHandle tlsf, void* ptr, size_t size, size_t alignment);
void TlsfFree(TlsfHandle tlsf, void* ptr);
size_t TlsfBlockSize(const void* ptr);
// Number of inconsistencies found (0 when sound).
int TlsfCheck(TlsfHandle tlsf);
// Walks every block of the pool; a null walker prints each block.
void TlsfWalkPool(TlsfHandle tlsf, TlsfWalker walker, void* user);
