// Attached threads and the per-thread lists of local roots.
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include <algorithm>

namespace script {

namespace {

// The mutex guards both vectors. The generation is atomic because ThreadCurrent reads it without
// the lock.
struct ThreadRegistry {
    std::mutex mutex;
    std::vector<std::unique_ptr<Thread>> threads;
    std::vector<detail::RootNode*> rootLists;  // each thread's default list of Rooted<T>
    std::atomic<uint32_t> generation{1};       // a shut-down invalidates every thread's attachment
};
ThreadRegistry& Registry() {
    static ThreadRegistry r;
    return r;
}

thread_local Thread* t_Thread = nullptr;
thread_local uint32_t t_Generation = 0;

// The sentinel starts linked to itself, which is an empty ring: walks stop when they are back at
// the head and meet no null link. The destructor takes it out of the registry, which would
// otherwise point into a finished thread's storage.
struct ThreadRoots {
    detail::RootNode sentinel;
    ThreadRoots() {
        sentinel.prev = sentinel.next = &sentinel;
        sentinel.object = nullptr;
        std::lock_guard<std::mutex> lock(Registry().mutex);
        Registry().rootLists.push_back(&sentinel);
    }
    ~ThreadRoots() {
        std::lock_guard<std::mutex> lock(Registry().mutex);
        auto& v = Registry().rootLists;
        v.erase(std::remove(v.begin(), v.end(), &sentinel), v.end());
        if (detail::tls_RootScope == &sentinel) detail::tls_RootScope = nullptr;
    }
};
thread_local ThreadRoots t_Roots;

}  // namespace

detail::RootNode* detail::InitThreadRoots() {
    detail::tls_RootScope = &t_Roots.sentinel;
    return detail::tls_RootScope;
}

detail::RootNode* detail::ThreadRootList() { return &t_Roots.sentinel; }

void RootsForEach(void (*visit)(Object*, void*), void* ctx) {
    std::lock_guard<std::mutex> lock(Registry().mutex);
    for (detail::RootNode* head : Registry().rootLists)
        for (detail::RootNode* n = head->next; n != head; n = n->next)
            if (n->object) visit(n->object, ctx);
}

Thread* ThreadCurrent() {
    // ThreadsReset cannot clear the t_Thread of other threads, so the generation shows that it is
    // stale. A thread attached under generation 1 counts as unattached once the number is 2.
    if (t_Thread && t_Generation == Registry().generation.load(std::memory_order_acquire)) return t_Thread;
    return nullptr;
}

Thread* ThreadAttach(Domain* domain) {
    if (!domain) return nullptr;
    // Attaching again returns the existing Thread and ignores the domain passed.
    if (Thread* t = ThreadCurrent()) return t;
    ThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.threads.push_back(std::make_unique<Thread>());
    r.threads.back()->domain = domain;
    t_Thread = r.threads.back().get();
    t_Generation = r.generation.load();
    return t_Thread;
}

void ThreadDetach(Thread* thread) {
    if (!thread || thread != ThreadCurrent()) return;  // a thread detaches itself
    ThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Erasing the entry destroys the Thread, so the caller's pointer is dead afterwards.
    r.threads.erase(std::remove_if(r.threads.begin(), r.threads.end(),
                                   [&](const std::unique_ptr<Thread>& t) { return t.get() == thread; }),
                    r.threads.end());
    t_Thread = nullptr;
}

void ThreadsReset() {
    ThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Locals that outlive the runtime must not point into a later one's heap.
    for (detail::RootNode* head : r.rootLists)
        for (detail::RootNode* n = head->next; n != head; n = n->next) n->object = nullptr;
    // Raised before the Threads are freed, so that a ThreadCurrent which sees the new number no
    // longer returns its old pointer.
    r.generation.fetch_add(1);
    r.threads.clear();
    t_Thread = nullptr;
}

}  // namespace script
