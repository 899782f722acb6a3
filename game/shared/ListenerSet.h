#pragma once

// ListenerSet<L>: the listeners of one kind L (a one-callback interface with
// Key, Payload and a static Deliver, as EventListeners.h has them), called in
// the order they were added, with joins and leaves during a dispatch deferred
// so that the running pass is never disturbed.
//
// - Add during a dispatch: pending, called from the next dispatch on;
//   Contains is true at once. Adding a member again never doubles it.
// - Remove during a dispatch: not called again, not even in this pass (its
//   owner may destroy it right after); Contains is false at once, the entry
//   is erased when the outermost pass ends. Adding it back in the same pass
//   keeps it a member. Forget is Remove (kept for listeners being destroyed).
// - A callback's error is reported (ReportException) and the pass goes on.
// - Dispatches nest (a listener that posts again): a depth, not a flag, so
//   every dispatch calls each listener once, and what the passes deferred
//   applies when the outermost one ends.
// - A dispatch allocates nothing.
//
// The set holds its listeners by reference and never owns them; a listener
// that is a managed object is kept alive by a GC handle while it is a member,
// since the collector does not see these lists. Main thread only.

#include <cstddef>
#include <type_traits>
#include <vector>

#include "game/shared/DiagnosticSinks.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
template <class L> class ListenerSet
{
public:
    using Key = typename L::Key;
    using Payload = typename L::Payload;

    ListenerSet() = default;
    ListenerSet(const ListenerSet&) = delete;
    ListenerSet& operator=(const ListenerSet&) = delete;
    ~ListenerSet() { Clear(); }

    void Add(L* listener)
    {
        if (IsDispatching())
        {
            // Removed earlier in this pass: it stays a member after all.
            ptrdiff_t removal = IndexOf(pendingRemoves, listener);
            if (removal >= 0)
            {
                pendingRemoves.erase(pendingRemoves.begin() + removal);
                ptrdiff_t index = IndexOf(active, listener);
                if (index >= 0)
                {
                    active[static_cast<size_t>(index)].removed = false;
                    return;
                }
            }
        }
        std::vector<Entry>& target = IsDispatching() ? pendingAdds : active;
        if (IndexOf(target, listener) >= 0)
            return;
        script::Object* object = ManagedObjectOf(listener);
        target.push_back(
            {listener, object, object != nullptr ? script::GCHandleNew(object, false) : script::kNoGCHandle});
    }

    void Remove(L* listener)
    {
        if (listener == nullptr)
            return;
        if (IsDispatching())
        {
            Erase(pendingAdds, IndexOf(pendingAdds, listener));
            ptrdiff_t index = IndexOf(active, listener);
            if (index >= 0)
                active[static_cast<size_t>(index)].removed = true;
            if (IndexOf(pendingRemoves, listener) < 0)
                pendingRemoves.push_back({listener, nullptr, script::kNoGCHandle});
            return;
        }
        Erase(active, IndexOf(active, listener));
        Erase(pendingAdds, IndexOf(pendingAdds, listener));
    }

    // For a listener that is going away: as Remove, which a running pass
    // already honours.
    void Forget(L* listener) { Remove(listener); }

    bool Contains(L* listener) const
    {
        return (IndexOf(active, listener) >= 0 || IndexOf(pendingAdds, listener) >= 0) &&
               IndexOf(pendingRemoves, listener) < 0;
    }

    // Never lets a listener's error escape.
    void Dispatch(Key key, Payload payload)
    {
        if (m_Depth == 0)
            MoveInPendingAdds();
        ++m_Depth;
        // By index, the count re-read each step: a callback may add, remove,
        // clear or dispatch again.
        for (size_t i = 0; i < active.size(); ++i)
        {
            if (active[i].removed)
                continue;
            L* listener = active[i].listener;
            try
            {
                if (listener == nullptr)
                    script::RaiseNullReference(nullptr);
                L::Deliver(*listener, key, payload);
            }
            catch (...)
            {
                ReportException(ManagedExceptionFromCurrent());
            }
        }
        if (--m_Depth == 0)
        {
            ApplyPendingRemoves();
            MoveInPendingAdds();
        }
    }

    // Removes (deferred during a dispatch) every active listener whose
    // runtime class derives from type; one of exactly that class stays.
    // Pending additions are not looked at.
    void RemoveOfType(script::Class* type)
    {
        std::vector<Entry> snapshot = active;
        for (const Entry& e : snapshot)
        {
            if (e.object == nullptr)
                continue;
            script::Class* klass = script::ObjectGetClass(e.object);
            if (klass != type && script::ClassIsSubclassOf(klass, type, false))
                Remove(e.listener);
        }
    }

    // Empties every list, also from inside a callback (the pass then ends).
    void Clear()
    {
        ClearList(pendingAdds);
        ClearList(pendingRemoves);
        ClearList(active);
    }

    bool IsDispatching() const { return m_Depth > 0; }
    size_t ActiveCount() const { return active.size(); }
    size_t PendingAddCount() const { return pendingAdds.size(); }
    size_t PendingRemoveCount() const { return pendingRemoves.size(); }

private:
    struct Entry
    {
        L* listener;
        script::Object* object; // the managed object behind the listener, or null
        script::GCHandle handle;
        bool removed = false; // skipped by the running pass, erased after it
    };

    static script::Object* ManagedObjectOf(L* listener)
    {
        if constexpr (std::is_polymorphic_v<L>)
            return dynamic_cast<script::Object*>(listener);
        else
            return nullptr;
    }
    static ptrdiff_t IndexOf(const std::vector<Entry>& list, L* listener)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].listener == listener)
                return static_cast<ptrdiff_t>(i);
        return -1;
    }
    static void Erase(std::vector<Entry>& list, ptrdiff_t index)
    {
        if (index < 0)
            return;
        script::GCHandleFree(list[static_cast<size_t>(index)].handle);
        list.erase(list.begin() + index);
    }
    static void ClearList(std::vector<Entry>& list)
    {
        for (const Entry& e : list)
            script::GCHandleFree(e.handle);
        list.clear();
    }
    void MoveInPendingAdds()
    {
        if (pendingAdds.empty())
            return;
        for (const Entry& e : pendingAdds)
        {
            if (IndexOf(active, e.listener) >= 0)
                script::GCHandleFree(e.handle);
            else
                active.push_back(e);
        }
        pendingAdds.clear();
    }
    void ApplyPendingRemoves()
    {
        if (pendingRemoves.empty())
            return;
        for (const Entry& e : pendingRemoves)
            Erase(active, IndexOf(active, e.listener));
        pendingRemoves.clear();
    }

    int m_Depth = 0;
    std::vector<Entry> pendingAdds;
    std::vector<Entry> pendingRemoves;
    std::vector<Entry> active;
};
} // namespace zz::game
