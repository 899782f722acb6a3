#include "tests/Runtime/Transform/TransformTestSupport.h"

#include <sstream>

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
        snprintf(buf, sizeof(buf), ":%lx", long(d.data));
        entry += buf;
    }
    g_TransformLog.push_back(entry);
}

void Walk(Transform* t, std::vector<Transform*>& order)
{
    order.push_back(t);
    for (int i = 0; i < t->GetChildCount(); ++i)
        Walk(t->GetChild(i), order);
}
} // namespace

void TransformTest::SetUp()
{
    InitializeObjectSystem();
    EditorExtension::RegisterClass();
    GameObject::RegisterClass();
    Zazav::Component::RegisterClass();
    Transform::RegisterClass();
    RegisterObjectClass<TransformListener, Zazav::Component>("TransformListener", "", 320, false);
    RegisterBuiltinValueTypes();
    TypeRegistry::Initialize();
    MessageList::StaticInitialize();
    MessageHandler& h = GetMessageHandler();
    h.Initialize(TypeOf<Object>());
    h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformChanged, &Record, TypeOf<int>());
    h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnBeforeTransformParentChanged, &Record, nullptr);
    h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformParentChanged, &Record, nullptr);
    h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformChildrenChanged, &Record, nullptr);
    h.ResolveCallbacks();
    TypeRegistry::CallInitializeClass();
    g_TransformLog.clear();
}

void TransformTest::TearDown()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids, false);
    for (int32_t id : ids)
    {
        GameObject* go = static_cast<GameObject*>(instance_id_map_detail::FindLive(id));
        if (go == nullptr)
            continue;
        if (Transform* t = go->GetTransform(); t != nullptr && t->GetParent() != nullptr)
            continue;
        DestroyTestHierarchy(*go);
    }
    dynamic_array<Object*> live(kMemTempAlloc);
    live.clear();
    Object::FindAllDerivedObjects(TypeOf<Object>(), live, false);
    for (Object* o : live)
        DestroySingleObject(o);
    TypeRegistry::CallCleanupClass();
    GetMessageHandler().Cleanup();
    MessageList::StaticDestroy();
    CleanupObjectSystem();
}

GameObject* TransformTest::MakeGO(const char* name, bool withListener)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    Transform* t =
        static_cast<Transform*>(Object::CreateByType(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    go->AddComponentInternal(t);
    if (withListener)
        go->AddComponentInternal(static_cast<Zazav::Component*>(
            Object::CreateByType(TypeOf<TransformListener>(), 0, kMemBaseObject, kCreateObjectDefault)));
    go->Activate();
    return go;
}

Transform* TransformTest::Make(const char* name, Transform* parent, bool withListener)
{
    Transform* t = T(MakeGO(name, withListener));
    if (parent != nullptr)
        t->SetParent(parent, 0);
    return t;
}

std::string CheckStorage(Transform* root)
{
    std::ostringstream err;
    HierarchyStorage* s = root->GetStorage();
    if (s == nullptr)
        return "no storage";
    if (root->GetNodeIndex() != 0)
        err << "root at node " << root->GetNodeIndex() << "; ";
    std::vector<Transform*> order;
    Walk(root, order);
    if (s->subtreeSize[0] != order.size())
        err << "size " << s->subtreeSize[0] << " != " << order.size() << "; ";
    int32_t i = 0;
    std::vector<bool> used(s->capacity, false);
    for (size_t k = 0; k < order.size(); ++k)
    {
        if (i < 0 || uint32_t(i) >= s->capacity)
        {
            err << "list ends early; ";
            break;
        }
        used[i] = true;
        Transform* t = order[k];
        if (s->transforms[i] != t)
            err << "node " << i << " holds the wrong transform; ";
        if (t->GetStorage() != s || t->GetNodeIndex() != uint32_t(i))
            err << t->GetGameObject().GetName() << " bound wrongly; ";
        int32_t expectParent = t->GetParent() != nullptr && t != root ? int32_t(t->GetParent()->GetNodeIndex()) : -1;
        if (s->parentIndex[i] != expectParent)
            err << "parent of " << i << "; ";
        if (s->subtreeSize[i] != uint32_t(t->CountSubtreeNodes()))
            err << "subtree size of " << t->GetGameObject().GetName() << "; ";
        int32_t n = s->next[i];
        if (n != -1 && s->prev[n] != i)
            err << "prev link at " << n << "; ";
        i = n;
    }
    if (i != -1)
        err << "list too long; ";
    uint32_t freeCount = 0;
    for (int32_t f = s->firstFree; f != -1 && freeCount <= s->capacity; f = s->next[f], ++freeCount)
        if (used[f])
            err << "node " << f << " used and free; ";
    if (freeCount + order.size() != s->capacity)
        err << "free " << freeCount << " + used " << order.size() << " != capacity " << s->capacity << "; ";
    return err.str();
}
