// The object heap, allocation, boxing, strings, arrays and GC handles.
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include "platform/scriptruntime/HeapInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace script {

Object::~Object() = default;

namespace {

// Plain objects: boxed values, and classes whose C++ type is script::Object.
class RawObject final : public Object {};

// The cap of 2147483648 bytes keeps an object's size within the 32 bits of GcCell::size, and keeps
// adding the cell header to it from wrapping.
constexpr size_t kMaxObjectSize = size_t(1) << 31;

}  // namespace

// Built on the first call, so a ThreadHeap constructor finds the heap ready whatever the order of
// static initialization.
Heap& GetHeap() {
    static Heap h;
    return h;
}

// Joining h.threads is what lets TakeAllCells reach the objects this thread allocates.
ThreadHeap::ThreadHeap() {
    Heap& h = GetHeap();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.threads.push_back(this);
}

// Objects may outlive the thread that made them, so an ending thread leaves the registry and moves
// its cells one by one to the front of h.old. The byte and object counts move along under the same
// lock, which keeps the heap's totals in step with its lists.
ThreadHeap::~ThreadHeap() {
    Heap& h = GetHeap();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.threads.erase(std::find(h.threads.begin(), h.threads.end(), this));
    GcCell* c = cells.load(std::memory_order_relaxed);
    while (c) {
        GcCell* next = c->next;
        c->next = h.old;
        h.old = c;
        c = next;
    }
    h.oldBytes += bytes.load(std::memory_order_relaxed);
    h.oldCount += count.load(std::memory_order_relaxed);
}

// Detaches the old list and every thread's list, joins them into one chain and zeroes the
// counters; the caller then owns the chain. It takes no lock itself, so the caller has to keep
// h.threads and h.old stable. No thread may allocate meanwhile: AllocateObject loads the list head
// and stores it back in separate steps, and a store landing after the reset would bring detached
// cells back into the list.
GcCell* TakeAllCells() {
    Heap& h = GetHeap();
    GcCell* all = h.old;
    h.old = nullptr;
    h.oldBytes = h.oldCount = 0;
    for (ThreadHeap* t : h.threads) {
        // Acquire pairs with the release store in AllocateObject, so the next and size of each
        // cell reached from this head are visible here.
        GcCell* c = t->cells.load(std::memory_order_acquire);
        t->cells.store(nullptr, std::memory_order_relaxed);
        t->bytes.store(0, std::memory_order_relaxed);
        t->count.store(0, std::memory_order_relaxed);
        while (c) {
            GcCell* next = c->next;
            c->next = all;
            all = c;
            c = next;
        }
    }
    return all;
}

namespace {
// Constructed when a thread first allocates and destroyed when that thread ends, which drives the
// registration and the handover to the old list.
thread_local ThreadHeap t_Heap;
}

// Returns zeroed memory just behind a new GcCell that is already linked into this thread's list.
// No C++ constructor has run yet and the cell's constructed flag is 0; callers do the placement
// new and then call FinishConstruction. Failure is a std::bad_alloc, which callers facing managed
// code turn into OutOfMemoryException.
Object* AllocateObject(Class* klass, size_t size) {
    if (size > kMaxObjectSize) throw std::bad_alloc();
    // malloc and memset: glibc's calloc skips the thread cache.
    auto* cell = static_cast<GcCell*>(std::malloc(sizeof(GcCell) + size));
    if (!cell) throw std::bad_alloc();
    // Zeroing covers the cell header as well as the object, so constructed starts at 0 and array
    // elements start as zero or null.
    std::memset(static_cast<void*>(cell), 0, sizeof(GcCell) + size);
    cell->size = static_cast<uint32_t>(size);
    ThreadHeap& t = t_Heap;
    // Plain loads and stores: only this thread writes its list.
    cell->next = t.cells.load(std::memory_order_relaxed);
    // The release store comes after size and next are written, so a thread that reads the new head
    // with acquire sees a complete cell.
    t.cells.store(cell, std::memory_order_release);
    t.bytes.store(t.bytes.load(std::memory_order_relaxed) + sizeof(GcCell) + size, std::memory_order_relaxed);
    t.count.store(t.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    (void)klass;
    return reinterpret_cast<Object*>(cell + 1);
}

// The last step of each creation path, after the C++ constructor. If a factory throws, this is not
// reached and the cell stays in the list with constructed still 0.
static Object* FinishConstruction(Object* o, Class* klass) {
    ObjectAccess::SetClass(o, klass);
    CellOf(o)->constructed = 1;
    return o;
}

// Creates the object without running its managed constructor; ObjectRunConstructor does that
// separately. ComputeLayout has to come before instanceSize is read. The checks for abstract
// classes, interfaces, strings and arrays come before ClassInit and the allocation, so a refused
// class leaves no cell behind.
Object* ConstructObject(Class* klass) {
    if (!klass) RaiseNullReference("");
    ComputeLayout(klass);
    if (klass->rtFlags & (kRtInterface | kRtArray | kRtString) || (klass->flags & kClassAbstract))
        RaiseCorlib("System", "MemberAccessException", "Cannot create an instance of an abstract class, an interface, a string or an array.");
    ClassInit(klass);
    Object* o = AllocateObject(klass, klass->instanceSize);
    // A factory builds the class's own C++ type in the given memory. Its return value replaces o
    // and is handed to CellOf, so it has to be the address directly behind the cell.
    if (klass->factory) o = klass->factory(o);
    else ::new (static_cast<void*>(o)) RawObject;
    return FinishConstruction(o, klass);
}

// Translates only std::bad_alloc; managed exceptions raised in ConstructObject pass through
// unchanged.
Object* ObjectNewOrRaise(Class* klass) {
    try {
        return ConstructObject(klass);
    } catch (const std::bad_alloc&) {
        RaiseCorlib("System", "OutOfMemoryException", "Out of memory");
    }
}

// For callers that cannot take an exception: every failure, from a null class to a throwing
// constructor, becomes a null result without a reason.
Object* ObjectNew(Class* klass) {
    try {
        return ObjectNewOrRaise(klass);
    } catch (...) {  // a managed exception, or one of a C++ constructor: nothing escapes
        return nullptr;
    }
}

// Clears *exception first, so the caller reads null when there is nothing to run. A class without
// a parameterless .ctor is skipped silently and the object keeps its state.
void ObjectRunConstructor(Object* object, Object** exception) {
    if (exception) *exception = nullptr;
    if (!object) return;
    Method* ctor = ClassGetMethodFromName(object->GetClass(), ".ctor", 0);
    if (ctor) MethodInvoke(ctor, object, nullptr, exception);
}

Class* ObjectGetClass(Object* object) { return object ? object->GetClass() : nullptr; }

// Null is an instance of nothing here, whereas ObjectCastChecked lets null pass, as a managed cast
// does.
bool ObjectIsInstance(Object* object, Class* klass) {
    if (!object || !klass) return false;
    Class* k = object->GetClass();
    if (ClassIsSubclassOf(k, klass, true)) return true;
    // Arrays of references are covariant.
    if ((k->rtFlags & kRtArray) && (klass->rtFlags & kRtArray)) {
        Class* e = k->elementClass;
        Class* t = klass->elementClass;
        // Both element classes must be reference classes: a string[] counts as an object[], but an
        // int[] does not, because its elements are stored as plain values and not as pointers.
        return IsReferenceClass(e) && IsReferenceClass(t) && ClassIsSubclassOf(e, t, true);
    }
    return false;
}

Object* ObjectCastChecked(Object* object, Class* klass) {
    if (object && !ObjectIsInstance(object, klass)) RaiseInvalidCast(object->GetClass(), klass);
    return object;
}

int32_t ObjectGetHashCode(Object* object) {
    // Objects never move: the address is a stable identity.
    auto a = reinterpret_cast<uintptr_t>(object) >> 4;
    // The product is cut to its low 32 bits and the sign bit is cleared, so the hash is not
    // negative. Address 0x20 gives a = 2, the product 5308871522, and the hash 1013904226.
    return static_cast<int32_t>(static_cast<uint32_t>(a * 2654435761u) & 0x7FFFFFFF);
}

// For a reference class, value points to a reference, which is returned as it is without a new
// object. A null result can therefore mean a null argument or a null reference stored at value.
Object* Box(Class* klass, const void* value) {
    if (!klass || !value) return nullptr;
    if (IsReferenceClass(klass)) return *static_cast<Object* const*>(value);
    return detail::BoxValue(klass, value);
}

// Copies valueSize bytes to just behind the object header, where Unbox finds them. ComputeLayout
// must run first because it settles valueSize.
Object* detail::BoxValue(Class* klass, const void* value) {
    ComputeLayout(klass);
    Object* o = AllocateObject(klass, kObjectHeaderSize + klass->valueSize);
    ::new (static_cast<void*>(o)) RawObject;
    std::memcpy(reinterpret_cast<char*>(o) + kObjectHeaderSize, value, klass->valueSize);
    return FinishConstruction(o, klass);
}

// Returns a pointer into the box, not a copy, so writes through it change the boxed value. The
// type is not checked; the caller has to know that the object holds a value.
void* Unbox(Object* object) {
    return object ? reinterpret_cast<char*>(object) + kObjectHeaderSize : nullptr;
}

// ---------------------------------------------------------------------------
// Strings

namespace {

// Decodes one UTF-8 sequence; malformed input gives U+FFFD and consumes one byte.
uint32_t DecodeUTF8(const unsigned char*& p, const unsigned char* end) {
    unsigned char c = *p++;
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow. Bytes 0x80 to 0xBF are continuation
    // bytes themselves and cannot start a sequence, hence -1.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c > 0xF4 || end - p < extra) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
    // bytes. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Smallest code point for each number of extra bytes. It rejects overlong forms: C0 80 would
    // decode to 0, which is below 0x80. Surrogates and values above 0x10FFFF are refused as well.
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    // Only a valid sequence moves p past its continuation bytes. After a failure they are decoded
    // again one at a time, and each gives a U+FFFD of its own.
    p += extra;
    return cp;
}

String* AllocateString(int32_t length) {
    if (length < 0) RaiseCorlib("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    // Counts two bytes for each UTF-16 unit and for a terminator: length 3 gives 20 + 8 = 28
    // bytes. The placement new below needs room for a whole String, so short strings are rounded
    // up to sizeof(String).
    size_t size = 20 + 2 * (static_cast<size_t>(length) + 1);
    if (size < sizeof(String)) size = sizeof(String);
    Object* o;
    try {
        o = AllocateObject(Corlib().string, size);
    } catch (const std::bad_alloc&) {
        RaiseCorlib("System", "OutOfMemoryException", "Out of memory");
    }
    auto* s = ::new (static_cast<void*>(o)) String;
    ObjectAccess::SetStringLength(s, length);
    FinishConstruction(s, Corlib().string);
    return s;
}

}  // namespace

// Decodes twice: the first pass counts UTF-16 units to size the string, the second writes them.
// Both use DecodeUTF8 on the same bytes, so the count fits exactly and the input must not change
// in between. Zero bytes within length are kept as characters.
String* StringNewLength(const char* utf8, size_t length) {
    if (!utf8) return nullptr;
    auto* p = reinterpret_cast<const unsigned char*>(utf8);
    auto* end = p + length;
    size_t units = 0;
    for (auto* q = p; q < end;) units += DecodeUTF8(q, end) >= 0x10000 ? 2 : 1;
    // Checked before the cast, since a larger count would not fit in int32_t.
    if (units > 0x7FFFFFFF) RaiseCorlib("System", "OutOfMemoryException", "Out of memory");
    String* s = AllocateString(static_cast<int32_t>(units));
    char16_t* out = s->Chars();
    while (p < end) {
        uint32_t cp = DecodeUTF8(p, end);
        if (cp >= 0x10000) {
            // Code points from 0x10000 up become a surrogate pair. U+1F600 leaves 0xF600, which
            // splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(cp);
        }
    }
    *out = 0;
    return s;
}

String* StringNew(const char* utf8) { return utf8 ? StringNewLength(utf8, std::strlen(utf8)) : nullptr; }

// Null chars with length 0 gives an empty string, while a negative length raises OverflowException
// in AllocateString. Units are copied as they are, so unpaired surrogates survive.
String* StringNewUTF16(const char16_t* chars, int32_t length) {
    if (!chars && length > 0) return nullptr;
    String* s = AllocateString(length);
    if (length > 0) std::memcpy(s->Chars(), chars, 2 * static_cast<size_t>(length));
    s->Chars()[length] = 0;
    return s;
}

int32_t StringLength(String* s) { return s ? s->Length() : 0; }
const char16_t* StringChars(String* s) { return s ? s->Chars() : nullptr; }

// Writes no terminator and returns the number of bytes. The buffer needs up to three bytes per
// unit; a surrogate pair takes four bytes for its two units.
size_t UTF16ToUTF8(const char16_t* in, int32_t length, char* out) {
    char* o = out;
    for (int32_t i = 0; i < length; ++i) {
        uint32_t cp = in[i];
        // The bound on i + 1 keeps a high surrogate at the end from reading past the input. The
        // pair 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // unpaired surrogate
        }
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return static_cast<size_t>(o - out);
}

// The result comes from malloc and the caller releases it with free. A null result means a null
// string or no memory. A zero character inside the string makes the text look shorter to C
// functions.
char* StringToCString(String* s) {
    if (!s) return nullptr;
    char* out = static_cast<char*>(std::malloc(4 * static_cast<size_t>(s->Length()) + 1));
    if (!out) return nullptr;
    size_t n = UTF16ToUTF8(s->Chars(), s->Length(), out);
    out[n] = 0;
    return out;
}

// ---------------------------------------------------------------------------
// Arrays

Array* ArrayNew(Class* elementClass, int64_t length) {
    if (!elementClass) RaiseNullReference("");
    if (length < 0) RaiseCorlib("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    // The layout has to exist before the element size is asked for.
    ComputeLayout(elementClass);
    Class* k = ClassGetArrayClass(elementClass);
    uint64_t elementSize = ClassGetArrayElementSize(elementClass);
    // The length is capped before the multiplication, so the product cannot wrap for an element
    // size of up to 32 bits. Only the data is measured here: 2^28 elements of 8 bytes just pass,
    // then the array header takes them over the limit in AllocateObject, with the same exception
    // as the outcome.
    if (static_cast<uint64_t>(length) > 0x7FFFFFFFu || static_cast<uint64_t>(length) * elementSize > kMaxObjectSize)
        RaiseCorlib("System", "OutOfMemoryException", "Out of memory");
    Object* o;
    try {
        o = AllocateObject(k, kArrayDataOffset + static_cast<size_t>(length * elementSize));
    } catch (const std::bad_alloc&) {
        RaiseCorlib("System", "OutOfMemoryException", "Out of memory");
    }
    auto* a = ::new (static_cast<void*>(o)) Array;
    ObjectAccess::SetArrayLength(a, length);
    FinishConstruction(a, k);
    return a;
}

int32_t ArrayLength(Array* a) { return a ? a->Length() : 0; }
Class* ArrayGetElementClass(Array* a) { return a ? a->GetClass()->elementClass : nullptr; }

Object* ArrayGetReference(Array* a, int32_t index) {
    if (!a) RaiseNullReference("");
    if (index < 0 || index >= a->Length()) RaiseIndexOutOfRange();
    // The elements of a value array are not pointers, so reading one as an Object* would yield a
    // meaningless address.
    if (!IsReferenceClass(a->GetClass()->elementClass))
        RaiseCorlib("System", "ArgumentException", "The array does not hold references.");
    return static_cast<Object**>(a->Data())[index];
}

void ArraySetReference(Array* a, int32_t index, Object* value) {
    if (!a) RaiseNullReference("");
    if (index < 0 || index >= a->Length()) RaiseIndexOutOfRange();
    Class* e = a->GetClass()->elementClass;
    // Checks against the array's real element class. This matters because of covariance: a
    // string[] may be held as an object[], and storing another type there must fail. Null fits any
    // array of references.
    if (!IsReferenceClass(e) || (value && !ObjectIsInstance(value, e)))
        RaiseCorlib("System", "ArrayTypeMismatchException", "Attempted to access an element as a type incompatible with the array.");
    static_cast<Object**>(a->Data())[index] = value;
}

// ---------------------------------------------------------------------------
// GC handles: a slot table; a handle is a slot index. Weak slots are cleared
// when their target dies.

namespace {

// In a free slot nextFree links to the next free one; in a used slot it is kNoGCHandle.
struct HandleSlot {
    Object* target;
    uint32_t nextFree;
    uint8_t kind;  // 0 free, 1 strong, 2 weak, 3 engine link (strong, not a script root)
};

struct HandleTable {
    std::mutex mutex;
    std::vector<HandleSlot> slots;
    uint32_t freeHead = kNoGCHandle;
};
HandleTable& Handles() {
    static HandleTable t;
    return t;
}

// Takes the most recently freed slot first: after freeing 2 and then 5, the next handles are 5 and
// 2. Since indexes are reused, a handle kept after GCHandleFree may refer to another object. A
// null object uses no slot.
GCHandle NewHandle(Object* object, uint8_t kind) {
    if (!object) return kNoGCHandle;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    uint32_t index;
    if (t.freeHead != kNoGCHandle) {
        index = t.freeHead;
        t.freeHead = t.slots[index].nextFree;
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index] = {object, kNoGCHandle, kind};
    return index;
}

}  // namespace

GCHandle GCHandleNew(Object* object, bool pinned) {
    (void)pinned;  // nothing moves: every strong handle is pinned
    return NewHandle(object, 1);
}
GCHandle GCHandleNewWeak(Object* object) { return NewHandle(object, 2); }
GCHandle GCHandleNewEngineLink(Object* object) { return NewHandle(object, 3); }

// Null covers an empty handle, a freed one and a weak one whose target has died. A weak handle
// does not keep the returned object alive.
Object* GCHandleGetTarget(GCHandle handle) {
    if (handle == kNoGCHandle) return nullptr;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (handle >= t.slots.size() || t.slots[handle].kind == 0) return nullptr;
    return t.slots[handle].target;
}

void GCHandleFree(GCHandle handle) {
    if (handle == kNoGCHandle) return;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Refusing a slot that is already free keeps a second free from linking the slot to itself in
    // the free list.
    if (handle >= t.slots.size() || t.slots[handle].kind == 0) return;
    t.slots[handle] = {nullptr, t.freeHead, 0};
    t.freeHead = handle;
}

// Visits what strong handles and engine links keep alive, and leaves out weak ones. The visitor
// runs with the table locked, and std::mutex is not recursive, so it must not call any of the
// handle functions.
void TraceHandles(void (*visit)(Object*, void*), void* ctx) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (HandleSlot& s : t.slots)
        if ((s.kind == 1 || s.kind == 3) && s.target) visit(s.target, ctx);
}

// Appends to out without clearing it. Engine links are left out because they do not count as
// script roots.
void ScriptHeldTargets(std::vector<Object*>& out) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (HandleSlot& s : t.slots)
        if (s.kind == 1 && s.target) out.push_back(s.target);
}

// Run this once liveness is known but before dead objects are released, since isLive receives
// their pointers. A cleared slot stays in use until its owner calls GCHandleFree. isLive runs
// under the lock, so it must not use handles.
void WeakHandlesSweep(bool (*isLive)(Object*)) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (HandleSlot& s : t.slots)
        if (s.kind == 2 && s.target && !isLive(s.target)) s.target = nullptr;
}

// Invalidates every handle at once. Indexes start again from zero, so a handle kept from before
// could match a new one.
void HandlesReset() {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.slots.clear();
    t.freeHead = kNoGCHandle;
}

}  // namespace script

// ---------------------------------------------------------------------------
// System.Object's virtual methods

namespace script {

namespace {

uint32_t FnvBytes(const unsigned char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Copies through memcpy so that p needs no particular alignment or declared type.
template <class T>
T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Both pointers must refer to values of class k, as the caller ensures. For a plain float or
// double, 0.0 equals -0.0.
bool ValueEquals(Class* k, const void* a, const void* b) {
    switch (k->type.kind) {
        case kTypeR4: {
            float x = Load<float>(a), y = Load<float>(b);
            return x == y || (x != x && y != y);  // NaN equals NaN, as Single.Equals
        }
        case kTypeR8: {
            double x = Load<double>(a), y = Load<double>(b);
            return x == y || (x != x && y != y);
        }
        // The comparison covers all valueSize bytes, so a float inside a structure is compared by
        // its bits, where 0.0 and -0.0 differ.
        default:
            // Other values compare bit for bit; references inside by identity.
            return std::memcmp(a, b, k->valueSize) == 0;
    }
}

int32_t ValueHashCode(Class* k, const void* p) {
    // An enum hashes like its underlying integer.
    if (k->rtFlags & kRtEnum) k = k->enumBase;
    switch (k->type.kind) {
        case kTypeBoolean: return Load<uint8_t>(p) ? 1 : 0;
        case kTypeChar: {
            // The character fills both halves: 0x41 gives 0x00410041.
            uint32_t c = Load<uint16_t>(p);
            return static_cast<int32_t>(c | (c << 16));
        }
        case kTypeI1: {
            int32_t v = Load<int8_t>(p);
            // The shift is done unsigned because v may be negative. 5 gives 5 ^ 1280 = 1285, and
            // -1 gives 255.
            return v ^ static_cast<int32_t>(static_cast<uint32_t>(v) << 8);
        }
        case kTypeU1: return Load<uint8_t>(p);
        case kTypeI2: {
            int32_t v = Load<int16_t>(p);
            return static_cast<int32_t>(static_cast<uint16_t>(v) | (static_cast<uint32_t>(v) << 16));
        }
        case kTypeU2: return Load<uint16_t>(p);
        case kTypeI4:
        case kTypeU4: return Load<int32_t>(p);
        case kTypeR4: {
            float f = Load<float>(p);
            // ValueEquals treats 0.0 and -0.0 as equal though their bits differ, so both must hash
            // to 0.
            return f == 0.0f ? 0 : Load<int32_t>(p);
        }
        case kTypeR8: {
            double d = Load<double>(p);
            if (d == 0.0) return 0;
            uint64_t bits = Load<uint64_t>(p);
            return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
        }
        case kTypeI8:
        case kTypeU8:
        case kTypeI:
        case kTypeU: {
            // Native integers may be 4 or 8 bytes wide, so valueSize decides how much is read.
            // With 4 bytes the upper half is zero and the hash is the value itself.
            uint64_t bits = k->valueSize == 8 ? Load<uint64_t>(p) : Load<uint32_t>(p);
            return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
        }
        default: return static_cast<int32_t>(FnvBytes(static_cast<const unsigned char*>(p), k->valueSize));
    }
}

namespace {

// The invoker is required because the method found is later called through InvokeRaising.
bool IsInstanceMember(const Method* m, const char* name, size_t paramCount) {
    return m->name == name && m->params.size() == paramCount && !(m->flags & kMethodStatic) && m->invoker;
}

// A structure's own members answer for it boxed, as they do unboxed; enums and
// primitives keep the core library's answers.
void FindOwnMembers(Class* k) {
    // The search runs once per class and its result is cached, including a null for a missing
    // member. Two threads may search at the same time; they store the same answers.
    if (k->ownMembersFound.load(std::memory_order_acquire)) return;
    Method *equals = nullptr, *hash = nullptr, *text = nullptr;
    if (!k->valueText && !(k->rtFlags & kRtEnum)) {
        for (Method* m : k->methods) {
            // Only the overload taking an object by value qualifies, since Object::Equals passes
            // it an object reference. An Equals taking the structure's own type is passed over.
            if (!equals && IsInstanceMember(m, "Equals", 1) && m->params[0]->kind == kTypeObject && !m->params[0]->byRef)
                equals = m;
            // The return type must be int32 because Object::GetHashCode reads the unboxed result
            // as an int32_t.
            if (!hash && IsInstanceMember(m, "GetHashCode", 0) && m->returnClass == Corlib().int32) hash = m;
            if (!text && IsInstanceMember(m, "ToString", 0)) text = m;
        }
    }
    k->ownEquals.store(equals, std::memory_order_relaxed);
    k->ownGetHashCode.store(hash, std::memory_order_relaxed);
    k->ownToString.store(text, std::memory_order_relaxed);
    // Stored last with release, so a thread that sees true also sees the three pointers above.
    k->ownMembersFound.store(true, std::memory_order_release);
}

Method* OwnMember(Class* k, std::atomic<Method*> Class::*member) {
    FindOwnMembers(k);
    return (k->*member).load(std::memory_order_relaxed);
}

}  // namespace

// Reference objects are equal only by identity. A value type's own Equals decides first and
// receives other unchecked, even when it is null or of another class; without one, both must have
// the same class and ValueEquals compares their contents.
bool Object::Equals(Object* other) {
    if (other == this) return true;
    Class* k = GetClass();
    if (!(k->rtFlags & kRtValueType)) return false;
    if (Method* own = OwnMember(k, &Class::ownEquals)) {
        void* args[] = {other};
        Object* r = detail::InvokeRaising(own, Unbox(this), args);
        return r && *static_cast<const uint8_t*>(Unbox(r)) != 0;
    }
    if (!other || other->GetClass() != k) return false;
    return ValueEquals(k, Unbox(this), Unbox(other));
}

// Follows the same choices as Equals: identity for reference objects, then the structure's own
// member, then the hash of the contents. A change to one of the two methods needs a matching
// change in the other.
int32_t Object::GetHashCode() {
    Class* k = GetClass();
    if (!(k->rtFlags & kRtValueType)) return ObjectGetHashCode(this);
    if (Method* own = OwnMember(k, &Class::ownGetHashCode)) {
        Object* r = detail::InvokeRaising(own, Unbox(this), nullptr);
        return r ? *static_cast<const int32_t*>(Unbox(r)) : 0;
    }
    return ValueHashCode(k, Unbox(this));
}

String* Object::ToString() {
    Class* k = GetClass();
    if (k->rtFlags & kRtValueType) {
        if (Method* own = OwnMember(k, &Class::ownToString))
            return static_cast<String*>(detail::InvokeRaising(own, Unbox(this), nullptr));
        return StringFromUTF8(ValueText(k, Unbox(this)));
    }
    // TypeGetName returns text that is released here with free, after StringNew has decoded it
    // into a new string.
    char* name = TypeGetName(ClassGetType(k));
    String* s = StringNew(name ? name : "");
    std::free(name);
    return s;
}

bool String::Equals(Object* other) {
    if (other == this) return true;
    if (!other || other->GetClass() != GetClass()) return false;
    auto* o = static_cast<String*>(other);
    // Lengths are compared first, so memcmp stays inside both strings. The comparison is unit by
    // unit, without regard to case rules or Unicode normalization.
    return o->Length() == Length() && std::memcmp(o->Chars(), Chars(), 2 * static_cast<size_t>(Length())) == 0;
}

int32_t String::GetHashCode() {
    // FNV-1a over the UTF-16 units: content based and the same in every run.
    uint32_t h = 2166136261u;
    const char16_t* c = Chars();
    // Each step mixes in a whole 16-bit unit, so the result differs from FnvBytes run over the
    // same memory.
    for (int32_t i = 0, n = Length(); i < n; ++i) h = (h ^ c[i]) * 16777619u;
    return static_cast<int32_t>(h & 0x7FFFFFFF);
}

// Settles nulls before the virtual call: two nulls are equal, and one null equals nothing.
// Otherwise the class of a decides how to compare.
bool ObjectEquals(Object* a, Object* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->Equals(b);
}

String* ObjectToString(Object* object) { return object ? object->ToString() : nullptr; }

// Passes the size along, so text with zero bytes inside is not cut short as it would be through
// StringNew.
String* StringFromUTF8(const std::string& text) { return StringNewLength(text.data(), text.size()); }

}  // namespace script
