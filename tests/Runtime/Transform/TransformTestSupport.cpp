/*
 * Sets up the object world for the transform tests and turns messages reaching a TransformListener
 * into text. SetUp registers the classes and hands AddListenerCallbacks to the world, after which
 * Record appends entries to the shared g_TransformLog in delivery order. The Make helpers then
 * build the objects that a test writes to.
 */
#include "tests/Runtime/Transform/TransformTestSupport.h"

#include <cstdio>

std::vector<std::string> g_TransformLog;

namespace
{
void Record(Object* r, int index, MessageData& d)
{
    std::string entry = std::string(static_cast<Zazav::Component*>(r)->GetName()) + ":" +
                        GetMessageHandler().GetMessageName(index);
    if (index == kOnTransformChanged.messageId)
    {
        char buf[16];
        // The flags are printed in hex without a prefix, so 17 becomes ":11" and 11 becomes ":b".
        snprintf(buf, sizeof(buf), ":%lx", long(d.data));
        entry += buf;
    }
    g_TransformLog.push_back(entry);
}

void AddListenerCallbacks(MessageHandler& h)
{
    // Only this message declares a data type, and only for it does Record read d.data.
    h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformChanged, &Record, TypeOf<int>());
    h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnBeforeTransformParentChanged, &Record, nullptr);
    h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformParentChanged, &Record, nullptr);
    h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformChildrenChanged, &Record, nullptr);
}
} // namespace

void TransformTest::SetUp()
{
    BeginTestObjectWorld();
    Transform::RegisterClass();
    RegisterObjectClass<TransformListener, Zazav::Component>("TransformListener", "", 320, false);
    FinishTestObjectWorld(&AddListenerCallbacks);
    // The log is global, so entries from an earlier test would otherwise carry over.
    g_TransformLog.clear();
}

void TransformTest::TearDown()
{
    // Hierarchies go first, then the remaining objects, and last the world that holds them.
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    EndTestObjectWorld();
}

GameObject* TransformTest::MakeGO(const char* name, bool withListener)
{
    return MakeTestGameObject(name, nullptr, withListener ? NewTestObject<TransformListener>() : nullptr);
}

std::string NameOf(const char* prefix, int i, const char* suffix)
{
    std::string s(prefix);
    s += std::to_string(i);
    s += suffix;
    return s;
}

Transform* TransformTest::Make(const char* name, Transform* parent, bool withListener)
{
    Transform* t = T(MakeGO(name, withListener));
    if (parent != nullptr)
        t->SetParent(parent, 0);
    return t;
}
