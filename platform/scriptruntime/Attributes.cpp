// Attribute instances attached to classes. Kept through strong handles, so
// the collector sees them; dropped with the runtime at shut-down.

#include "platform/scriptruntime/ScriptAttributes.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/scriptruntime/ScriptRegistration.h"

namespace script {
namespace {
// Keeps attribute objects in one process-wide table keyed by class and answers queries over a
// class and, on request, its ancestors. Adding an attribute records its class through
// detail::AddAttribute and holds the instance by a handle; a query turns the handles back into
// objects under the same mutex and copies them into a new array.
struct AttributeTable {
    std::mutex mutex;
    std::unordered_map<Class*, std::vector<GCHandle>> byClass;
};
AttributeTable& Table() {
    static AttributeTable table;
    return table;
}
}  // namespace

namespace detail {
// Shutdown frees every handle at once; the table only forgets them.
void AttributeInstancesReset() {
    AttributeTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.byClass.clear();
}
}  // namespace detail

void ClassAddAttributeInstance(Class* klass, Object* attribute) {
    if (klass == nullptr || attribute == nullptr) return;
    detail::AddAttribute(klass, 0, nullptr, ObjectGetClass(attribute));
    AttributeTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Duplicates are not filtered: an object added twice gets two handles and is returned twice.
    t.byClass[klass].push_back(GCHandleNew(attribute, true));
}

Array* ClassGetCustomAttributes(Class* klass, Class* attributeClass, bool inherit) {
    if (klass == nullptr) return nullptr;
    std::vector<Object*> found;
    {
        AttributeTable& t = Table();
        std::lock_guard<std::mutex> lock(t.mutex);
        // Without inherit the step yields null and the walk ends after klass; with it, a class's
        // own attributes precede its parent's.
        for (Class* k = klass; k != nullptr; k = inherit ? ClassGetParent(k) : nullptr) {
            auto it = t.byClass.find(k);
            if (it == t.byClass.end()) continue;
            for (GCHandle h : it->second) {
                Object* a = GCHandleGetTarget(h);
                if (a != nullptr && (attributeClass == nullptr || ClassDerivesFrom(ObjectGetClass(a), attributeClass)))
                    found.push_back(a);
            }
        }
    }
    // No match requests an array of length zero, not null.
    Array* result = ArrayNew(attributeClass != nullptr ? attributeClass : ClassFromName(GetCorlib(), "System", "Attribute"),
                             int64_t(found.size()));
    for (size_t i = 0; i < found.size(); ++i) ArraySetReference(result, int32_t(i), found[i]);
    return result;
}

}  // namespace script
