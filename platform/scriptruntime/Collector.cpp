// The mark-and-sweep collector and the liveness walk.
//
// Roots: strong handles, registered statics, engine wrappers whose native
// pointer is set, Rooted<T> lists of every thread, the type objects of classes.
// Children: the reference offsets of each class (value-type fields flattened),
// array elements, and a class's trace hook (coroutine enumerators).
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include "platform/scriptruntime/HeapInternal.h"

#include <cstdlib>

namespace script {

namespace {

using Visit = void (*)(Object*, void*);

// The stored offsets count from the start of a boxed object, header included, while value points
// at the bare fields, so the header size is taken off. If the header were 16 bytes, offset 24
// would read value + 8.
void VisitValueRefs(char* value, Class* valueClass, Visit visit, void* ctx) {
    for (uint32_t off : valueClass->refOffsets)
        visit(*reinterpret_cast<Object**>(value + off - kObjectHeaderSize), ctx);
}

// Passes on null references too, so a visitor must test for null itself. The mark loop and the
// liveness walk share this function and differ only in the visitor.
void TraceChildren(Object* o, Visit visit, void* ctx) {
    Class* k = o->GetClass();
    if (k->rtFlags & kRtArray) {
        auto* a = static_cast<Array*>(o);
        Class* e = k->elementClass;
        int32_t n = a->Length();
        if (IsReferenceClass(e)) {
            Object** items = static_cast<Object**>(a->Data());
            for (int32_t i = 0; i < n; ++i) visit(items[i], ctx);
        } else if (e->rtFlags & kRtHasRefs) {
            char* data = static_cast<char*>(a->Data());
            // The index is widened before the multiplication, so the byte offset into a large
            // array is not computed in 32 bits.
            for (int32_t i = 0; i < n; ++i) VisitValueRefs(data + static_cast<size_t>(i) * e->valueSize, e, visit, ctx);
        }
        return;
    }
    char* base = reinterpret_cast<char*>(o);
    for (uint32_t off : k->refOffsets) visit(*reinterpret_cast<Object**>(base + off), ctx);
    if (k->trace) k->trace(o, visit, ctx);
}

void VisitStatics(Visit visit, void* ctx) {
    for (Field* f : State().staticRefFields) {
        Class* k = f->type->klass;
        if (IsReferenceClass(k)) visit(*static_cast<Object**>(f->staticAddress), ctx);
        else if (k->rtFlags & kRtHasRefs) VisitValueRefs(static_cast<char*>(f->staticAddress), k, visit, ctx);
    }
}

// The native pointer is read as the first word after the header. The size test has to come first,
// or an instance with no room for that word would be read past its end.
bool IsWrapperRoot(Object* o) {
    Class* k = o->GetClass();
    return (k->rtFlags & kRtEngineWrapper) && k->instanceSize >= kObjectHeaderSize + sizeof(void*) &&
           *reinterpret_cast<void**>(reinterpret_cast<char*>(o) + kObjectHeaderSize) != nullptr;
}

struct Marker {
    std::vector<Object*> stack;  // work list of this collection, not a root
};

// The mark is set before the push, so an object enters the work list at most once and reference
// cycles end.
void MarkVisit(Object* o, void* ctx) {
    if (!o) return;
    GcCell* c = CellOf(o);
    if (c->mark) return;
    c->mark = 1;
    static_cast<Marker*>(ctx)->stack.push_back(o);
}

bool IsMarked(Object* o) { return CellOf(o)->mark != 0; }

// Runs the destructors of every cell of the chain, then frees them, so that a
// destructor never meets freed memory.
void DestroyChain(GcCell* dead) {
    // A cell whose object was not constructed holds no valid object; it is skipped here and only
    // freed below.
    for (GcCell* c = dead; c; c = c->next)
        if (c->constructed) reinterpret_cast<Object*>(c + 1)->~Object();
    for (GcCell* c = dead; c;) {
        GcCell* next = c->next;
        std::free(c);
        c = next;
    }
}

}  // namespace

// Takes the cells out of the heap as one chain, marks from the roots, then splits the chain into
// survivors and dead cells. The heap mutex is held until the survivors are back in the heap.
// Before initialization it does nothing and returns zero counts.
CollectStats Collect() {
    CollectStats stats{};
    RuntimeState& st = State();
    if (!st.initialized) return stats;
    Heap& h = GetHeap();
    std::unique_lock<std::mutex> lock(h.mutex);
    GcCell* all = TakeAllCells();
    Marker m;
    m.stack.reserve(1024);

    TraceHandles(&MarkVisit, &m);
    VisitStatics(&MarkVisit, &m);
    RootsForEach(&MarkVisit, &m);
    for (auto& k : st.classes)
        if (k->systemType) MarkVisit(k->systemType, &m);
    // Wrapper roots are in no list, so the whole chain is searched for them. The constructed test
    // guards the read of the object's class.
    for (GcCell* c = all; c; c = c->next)
        if (c->constructed && IsWrapperRoot(reinterpret_cast<Object*>(c + 1))) MarkVisit(reinterpret_cast<Object*>(c + 1), &m);

    // An explicit work list replaces recursion, so a long chain of objects cannot exhaust the
    // native stack.
    while (!m.stack.empty()) {
        Object* o = m.stack.back();
        m.stack.pop_back();
        TraceChildren(o, &MarkVisit, &m);
    }
    // Has to run between marking and the sweep: it asks IsMarked about targets, and the sweep
    // clears the marks and leads to the dead cells being freed.
    WeakHandlesSweep(&IsMarked);

    GcCell *live = nullptr, *dead = nullptr;
    for (GcCell* c = all; c;) {
        GcCell* next = c->next;
        size_t bytes = sizeof(GcCell) + c->size;
        if (c->mark) {
            // Cleared for the next collection, where a leftover mark would make MarkVisit skip the
            // object and its children.
            c->mark = 0;
            c->next = live;
            live = c;
            ++stats.liveObjects;
            stats.liveBytes += bytes;
        } else {
            c->next = dead;
            dead = c;
            ++stats.freedObjects;
            stats.freedBytes += bytes;
        }
        c = next;
    }
    // Assigned, not appended, because the earlier old cells were part of the chain just split.
    h.old = live;
    h.oldBytes = stats.liveBytes;
    h.oldCount = stats.liveObjects;
    lock.unlock();  // destructors may allocate
    DestroyChain(dead);
    return stats;
}

// The lock covers only the taking of the cells, since destructors run afterwards and may need the
// heap. What they allocate is picked up by the next round.
void HeapDestroyAll() {
    Heap& h = GetHeap();
    // Destructors may allocate; keep going until nothing is left.
    while (true) {
        GcCell* all;
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            all = TakeAllCells();
        }
        if (!all) break;
        DestroyChain(all);
    }
}

// Adds the threads' own counters to the total of the last collection. The loads are relaxed, so
// the sum is a snapshot that may lag behind running threads.
size_t GCUsedHeapSize() {
    Heap& h = GetHeap();
    std::lock_guard<std::mutex> lock(h.mutex);
    size_t n = h.oldBytes;
    for (ThreadHeap* t : h.threads) n += t->bytes.load(std::memory_order_relaxed);
    return n;
}

size_t GCReservedHeapSize() { return 0; }

size_t GCObjectCount() {
    Heap& h = GetHeap();
    std::lock_guard<std::mutex> lock(h.mutex);
    size_t n = h.oldCount;
    for (ThreadHeap* t : h.threads) n += t->count.load(std::memory_order_relaxed);
    return n;
}

// ---------------------------------------------------------------------------
// Liveness walk

struct LivenessState {
    Class* filter;
    // Size at which a batch is sent, at least 1; it does not limit the walk as a whole.
    int maxObjects;
    LivenessCallback callback;
    void* userData;
    std::vector<Object*> batch;
    std::vector<Object*> stack;
    // Cells whose visited flag this walk has set, kept so that LivenessEnd can clear them without
    // scanning the heap.
    std::vector<GcCell*> visited;
};

namespace {

void Flush(LivenessState* s) {
    if (s->batch.empty()) return;
    s->callback(s->batch.data(), static_cast<int>(s->batch.size()), s->userData);
    s->batch.clear();
}

// The filter decides only what is reported: an object that fails it is still pushed, so matching
// objects behind it are found. A null filter reports every object reached.
void LivenessVisit(Object* o, void* ctx) {
    if (!o) return;
    auto* s = static_cast<LivenessState*>(ctx);
    GcCell* c = CellOf(o);
    if (c->visited) return;
    c->visited = 1;
    s->visited.push_back(c);
    s->stack.push_back(o);
    if (!s->filter || ObjectIsInstance(o, s->filter)) {
        s->batch.push_back(o);
        // With maxObjects 2 and five matches, the callback gets 2, 2 and, from LivenessEnd, 1.
        if (static_cast<int>(s->batch.size()) >= s->maxObjects) Flush(s);
    }
}

void Drain(LivenessState* s) {
    while (!s->stack.empty()) {
        Object* o = s->stack.back();
        s->stack.pop_back();
        TraceChildren(o, &LivenessVisit, s);
    }
}

}  // namespace

// The state may be passed to several of the walks below, and an object reached by more than one is
// reported once. LivenessEnd must follow: it sends the last partial batch and frees the state.
LivenessState* LivenessBegin(Class* filter, int maxObjects, LivenessCallback callback, void* userData) {
    if (!callback) return nullptr;
    auto* s = new LivenessState{filter, maxObjects > 0 ? maxObjects : 1, callback, userData, {}, {}, {}};
    return s;
}

void LivenessFromRoot(Object* root, LivenessState* s) {
    if (!s) return;
    LivenessVisit(root, s);
    Drain(s);
}

void LivenessFromStatics(LivenessState* s) {
    if (!s) return;
    VisitStatics(&LivenessVisit, s);
    Drain(s);
}

void LivenessFromHandles(LivenessState* s) {
    if (!s) return;
    // Copied first: a batch callback may make or free handles.
    std::vector<Object*> roots;
    ScriptHeldTargets(roots);
    for (Object* o : roots) LivenessVisit(o, s);
    Drain(s);
}

void LivenessEnd(LivenessState* s) {
    if (!s) return;
    Flush(s);
    // A flag left set would hide the object from later walks.
    for (GcCell* c : s->visited) c->visited = 0;
    delete s;
}

}  // namespace script
