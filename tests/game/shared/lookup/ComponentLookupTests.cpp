// The component lookup and activation helpers over a small fake engine
// hierarchy: ordered children (names may repeat), components by type,
// parents, local poses, active flags and instantiation.

#include <map>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::GameObject;
using ZazavEngine::Quaternion;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

// Gives the lookup helpers a scene made of plain Node records. A game object, its transform and
// its components map to the same Node through Hierarchy::nodeOf, so an engine call on one of them
// reads or writes that record. Install must run first, because creating objects needs its list of
// roots. After that a test builds a tree with Make and Add, calls a helper and inspects the nodes.
// Log entries come from the test world, and crash-log lines are collected through a hook in the
// fixture.
struct Node
{
    GameObject* go = nullptr;
    Transform* t = nullptr;
    std::string name;
    Transform* parent = nullptr;
    std::vector<Transform*> children;
    std::vector<script::Object*> components;
    bool active = true;
    Vector3 position{0, 0, 0};
    Quaternion rotation{0, 0, 0, 1};
    Vector3 scale{1, 1, 1};
};

// The members are static because the engine calls are bound to plain functions that receive no
// fixture pointer. The state therefore outlives a test and has to be cleared around each one.
struct Hierarchy
{
    static inline int alive = 0;
    static inline std::map<script::Object*, Node*> nodeOf; // game object, transform or component
    // Owns the nodes. Holding them by unique_ptr keeps their addresses fixed while the vector
    // grows, which the raw pointers in nodeOf and in the tests rely on.
    static inline std::vector<std::unique_ptr<Node>> nodes;
    // Borrowed from the running fixture. It has to be set before Keep is called.
    static inline std::vector<script::Rooted<script::Object>>* roots = nullptr;

    // Makes an object usable: the non-null native pointer lets it pass as alive, and the root
    // keeps it from being collected while nodeOf refers to it.
    static void Keep(script::Object* o)
    {
        static_cast<ZazavEngine::Object*>(o)->m_NativePtr = &alive;
        roots->emplace_back(o);
    }
    static Node* Make(const std::string& name, Node* parent = nullptr)
    {
        nodes.push_back(std::make_unique<Node>());
        Node* n = nodes.back().get();
        n->name = name;
        n->go = script::New<GameObject>();
        n->t = script::New<Transform>();
        Keep(n->go), Keep(n->t);
        nodeOf[n->go] = n, nodeOf[n->t] = n;
        // The transform is always component 0. Instantiate depends on this when it starts copying
        // at index 1.
        n->components.push_back(n->t);
        if (parent != nullptr)
            Reparent(n, parent->t);
        return n;
    }
    // Adds a component directly, past the engine call, so a test can prepare a node without going
    // through the code it checks. Components keep the order in which they were added.
    template <class T> static T* Add(Node* n)
    {
        auto* c = static_cast<T*>(script::ObjectNew(script::ClassOf<T>()));
        Keep(c);
        nodeOf[c] = n;
        n->components.push_back(c);
        return c;
    }
    // The one place that writes a node's parent and the children lists, so the two stay in step.
    // The node leaves its old list before it joins the end of the new one, which makes sibling
    // order the order of arrival. A null parent turns it into a root that stands in no list.
    static void Reparent(Node* n, Transform* parent)
    {
        if (n->parent != nullptr)
        {
            auto& list = nodeOf[n->parent]->children;
            list.erase(std::find(list.begin(), list.end(), n->t));
        }
        n->parent = parent;
        if (parent != nullptr)
            nodeOf[parent]->children.push_back(n->t);
    }
    // Walks from the object's class up through its parents, so asking for a base class also finds
    // derived components. Interfaces are not considered.
    static bool IsOf(script::Object* c, script::Object* type)
    {
        for (script::Class* k = script::ObjectGetClass(c); k != nullptr; k = script::ClassGetParent(k))
            if (script::ClassGetSystemType(k) == type)
                return true;
        return false;
    }
    // Returns the first match in the order added. As the transform stands first, asking for a type
    // it derives from gives the transform.
    static script::Object* Find(Node* n, script::Object* type)
    {
        for (script::Object* c : n->components)
            if (IsOf(c, type))
                return c;
        return nullptr;
    }
    static std::string Text(script::String* s)
    {
        std::string out;
        // Narrows each character to one byte, so names and paths in these tests have to stay
        // within ASCII.
        for (int32_t i = 0; i < script::StringLength(s); ++i)
            out += static_cast<char>(script::StringChars(s)[i]);
        return out;
    }

    static GameObject* GetGameObject(ZazavEngine::Component* c) { return nodeOf[c]->go; }
    static Transform* GetTransform(ZazavEngine::Component* c) { return nodeOf[c]->t; }
    static Transform* GetObjectTransform(GameObject* go) { return nodeOf[go]->t; }
    static script::Object* FastPath(ZazavEngine::Component* c, script::Object* type, void* further)
    {
        // The address passed in lies one pointer beyond the caller's result slot, hence index -1.
        // A miss writes null there, so the caller cannot pick up an old value.
        return reinterpret_cast<script::Object**>(further)[-1] = Find(nodeOf[c], type);
    }
    static script::Object* ObjectFastPath(GameObject* go, script::Object* type, void* further)
    {
        return reinterpret_cast<script::Object**>(further)[-1] = Find(nodeOf[go], type);
    }
    static void Resolve(script::Object*, void*) {}
    static ZazavEngine::Component* AddWithType(GameObject* go, script::Object* type)
    {
        // Adds without looking for an existing component of the type. A helper that added twice
        // would leave a second entry in the list, which the test can count.
        auto* c = static_cast<ZazavEngine::Component*>(script::ObjectNew(script::ClassFromSystemType(type)));
        Keep(c);
        nodeOf[c] = nodeOf[go];
        nodeOf[go]->components.push_back(c);
        return c;
    }
    static script::String* GetName(ZazavEngine::Object* o) { return script::StringNew(nodeOf[o]->name.c_str()); }
    static void SetName(ZazavEngine::Object* o, script::String* s) { nodeOf[o]->name = Text(s); }
    // Takes one name per round. For "Panel/Button" the first round finds Panel and leaves
    // "Button", and the second finds Button and leaves nothing. The first child with a matching
    // name is taken for good, with no return to a later sibling of that name. An empty path gives
    // the starting transform, and a missing part ends the walk with null.
    static Transform* FindPath(Transform* t, script::String* path)
    {
        Node* n = nodeOf[t];
        std::string rest = Text(path);
        while (n != nullptr && !rest.empty())
        {
            size_t slash = rest.find('/');
            std::string part = rest.substr(0, slash);
            // Without a slash this was the last part, and emptying the rest ends the loop.
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
            Node* next = nullptr;
            for (Transform* c : n->children)
                if (nodeOf[c]->name == part)
                {
                    next = nodeOf[c];
                    break;
                }
            n = next;
        }
        return n != nullptr ? n->t : nullptr;
    }
    static int32_t ChildCount(Transform* t) { return static_cast<int32_t>(nodeOf[t]->children.size()); }
    // A wrong index throws through at() instead of reading past the list.
    static Transform* GetChild(Transform* t, int32_t i) { return nodeOf[t]->children.at(static_cast<size_t>(i)); }
    static Transform* GetParent(Transform* t) { return nodeOf[t]->parent; }
    // Changes the parent and leaves the stored local pose as it is, so a helper that wants a
    // certain local pose has to set it.
    static void SetParent(Transform* t, Transform* p) { Reparent(nodeOf[t], p); }
    static void GetLocalPosition(Transform* t, Vector3* v) { *v = nodeOf[t]->position; }
    static void SetLocalPosition(Transform* t, Vector3* v) { nodeOf[t]->position = *v; }
    static void GetLocalRotation(Transform* t, Quaternion* q) { *q = nodeOf[t]->rotation; }
    static void SetLocalRotation(Transform* t, Quaternion* q) { nodeOf[t]->rotation = *q; }
    static void GetLocalScale(Transform* t, Vector3* v) { *v = nodeOf[t]->scale; }
    static void SetLocalScale(Transform* t, Vector3* v) { nodeOf[t]->scale = *v; }
    static void SetActive(GameObject* go, int32_t on) { nodeOf[go]->active = on != 0; }
    static int32_t GetActiveSelf(GameObject* go) { return nodeOf[go]->active ? 1 : 0; }
    // A clone of the component's object (its components of the same kinds),
    // at the root, at the given world pose (kept as its local one).
    static ZazavEngine::Object* Instantiate(ZazavEngine::Object* original, Vector3* p, Quaternion* q)
    {
        Node* from = nodeOf[original];
        Node* copy = Make(from->name + "(Clone)");
        // Scale, active flag and parent are left at a new node's defaults: scale 1, active, no
        // parent. When a test finds the prefab's values there, the helper must have carried them
        // over.
        copy->position = *p, copy->rotation = *q;
        // Stays the transform unless the original is one of the other components, in which case
        // the loop replaces it with the counterpart in the copy.
        script::Object* result = copy->t;
        for (size_t i = 1; i < from->components.size(); ++i)
        {
            script::Object* c = script::ObjectNew(script::ObjectGetClass(from->components[i]));
            Keep(c);
            nodeOf[c] = copy;
            copy->components.push_back(c);
            if (from->components[i] == original)
                result = c;
        }
        return static_cast<ZazavEngine::Object*>(result);
    }

    static void Install(std::vector<script::Rooted<script::Object>>* keep)
    {
        roots = keep;
        nodeOf.clear();
        nodes.clear();
        // Both key forms: a suite before may have registered the short one.
        auto AddInternalCall = [](const std::string& name, auto fn) {
            script::AddInternalCall(name.c_str(), fn);
            // Cuts the key at its parameter list, so "ZazavEngine.Object::get_name()" is also
            // registered as "ZazavEngine.Object::get_name". Both names lead to the same fake.
            script::AddInternalCall(name.substr(0, name.find('(')).c_str(), fn);
        };
        AddInternalCall("ZazavEngine.Component::get_gameObject()", &GetGameObject);
        AddInternalCall("ZazavEngine.Component::get_transform()", &GetTransform);
        AddInternalCall("ZazavEngine.GameObject::get_transform()", &GetObjectTransform);
        AddInternalCall("ZazavEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", &FastPath);
        AddInternalCall("ZazavEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)", &ObjectFastPath);
        AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType(System.Type,System.IntPtr)", &Resolve);
        AddInternalCall("ZazavEngine.GameObject::Internal_AddComponentWithType(System.Type)", &AddWithType);
        AddInternalCall("ZazavEngine.Object::get_name()", &GetName);
        AddInternalCall("ZazavEngine.Object::set_name(System.String)", &SetName);
        AddInternalCall("ZazavEngine.Transform::Find(System.String)", &FindPath);
        AddInternalCall("ZazavEngine.Transform::get_childCount()", &ChildCount);
        AddInternalCall("ZazavEngine.Transform::GetChild(System.Int32)", &GetChild);
        AddInternalCall("ZazavEngine.Transform::get_parentInternal()", &GetParent);
        AddInternalCall("ZazavEngine.Transform::set_parentInternal(ZazavEngine.Transform)", &SetParent);
        AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localPosition(ZazavEngine.Vector3&)", &GetLocalPosition);
        AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localPosition(ZazavEngine.Vector3&)", &SetLocalPosition);
        AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localRotation(ZazavEngine.Quaternion&)", &GetLocalRotation);
        AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localRotation(ZazavEngine.Quaternion&)", &SetLocalRotation);
        AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localScale(ZazavEngine.Vector3&)", &GetLocalScale);
        AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localScale(ZazavEngine.Vector3&)", &SetLocalScale);
        AddInternalCall("ZazavEngine.GameObject::SetActive(System.Boolean)", &SetActive);
        AddInternalCall("ZazavEngine.GameObject::get_activeSelf()", &GetActiveSelf);
        AddInternalCall("ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(ZazavEngine.Object,"
                        "ZazavEngine.Vector3&,ZazavEngine.Quaternion&)",
                        &Instantiate);
    }
};

using Behaviour = ZazavEngine::MonoBehaviour;

class ComponentLookupTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Hierarchy::Install(&roots);
        // The hook holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is gone.
        LookupHooks::crashLog = [this](const std::string& line) { crumbs.push_back(line); };
    }
    void TearDown() override
    {
        LookupHooks::crashLog = nullptr;
        // The map holds plain pointers into the nodes, so the two are emptied together and no
        // entry outlives its node.
        Hierarchy::nodeOf.clear();
        Hierarchy::nodes.clear();
        roots.clear();
        GameTestWorld::TearDown();
    }
    std::vector<script::Rooted<script::Object>> roots;
    std::vector<std::string> crumbs;
};

TEST_F(ComponentLookupTest, APathLookupLogsOneWarningAndOneCrumbPerMissUnlessQuiet)
{
    Node* root = Hierarchy::Make("Root");
    Node* panel = Hierarchy::Make("Panel", root);
    Node* button = Hierarchy::Make("Button", panel);
    Behaviour* b = Hierarchy::Add<Behaviour>(button);

    // Counts are taken relative to this value, so lines logged earlier do not matter.
    size_t logged = game_test::Log().size();
    EXPECT_EQ(TransformUtil::FindComponent<Behaviour>(root->t, "Panel/Button", false), b);
    EXPECT_EQ(game_test::Log().size(), logged);

    EXPECT_EQ(TransformUtil::FindComponent<Behaviour>(root->t, "Panel/Nothing", false), nullptr);
    ASSERT_EQ(game_test::Log().size(), logged + 1);
    EXPECT_EQ(game_test::Log().back().type, 2);
    // The text is the name of the starting object, a slash and the path as it was given, and the
    // crash log gets the same line.
    EXPECT_EQ(game_test::Log().back().text, "Root / Panel/Nothing");
    EXPECT_EQ(game_test::Log().back().context, root->t);
    EXPECT_EQ(crumbs, std::vector<std::string>{"Root / Panel/Nothing"});

    // A child without the component: the child is the context.
        EXPECT_EQ(TransformUtil::FindComponent<Behaviour>(root->t, "Panel", false), nullptr);
    ASSERT_EQ(game_test::Log().size(), logged + 2);
    EXPECT_EQ(game_test::Log().back().context, panel->t);
    EXPECT_NE(game_test::Log().back().text.find("MonoBehaviour"), std::string::npos);
    EXPECT_EQ(crumbs.size(), 2u);

    // Quiet and the try form say nothing.
    EXPECT_EQ(TransformUtil::FindComponent<Behaviour>(root->t, "Nothing", true), nullptr);
    // Panel exists but lacks the component, and the try form treats that as quietly as a missing
    // child.
    EXPECT_EQ(TransformUtil::TryFindComponent<Behaviour>(root->t, "Panel"), nullptr);
    EXPECT_EQ(TransformUtil::FindGameObject(root->t, "Nothing"), nullptr);
    EXPECT_EQ(TransformUtil::FindGameObject(root->t, "Panel"), panel->go);
    EXPECT_EQ(game_test::Log().size(), logged + 2);

    // The error form: silent for a missing child, an error naming the type otherwise.
    EXPECT_EQ(TransformUtil::FindComponentOrError<Behaviour>(root->t, "Nothing"), nullptr);
    EXPECT_EQ(game_test::Log().size(), logged + 2);
    EXPECT_EQ(TransformUtil::FindComponentOrError<Behaviour>(root->t, "Panel"), nullptr);
    EXPECT_EQ(game_test::Log().back().type, 0);
    // Unlike the warning above, the error points at the transform the search began from, not at
    // the child that lacks the component. It also adds no crumb, so the count stays at 2.
    EXPECT_EQ(game_test::Log().back().context, root->t);
    EXPECT_EQ(crumbs.size(), 2u);
    // Quiet covers a failed search, not a null starting transform, which still raises.
    EXPECT_NE(game_test::Raised([&] { TransformUtil::FindComponent<Behaviour>(nullptr, "x", true); }), nullptr);
}

TEST_F(ComponentLookupTest, FindOrAddAddsOnceThenReturnsTheSame)
{
    Node* root = Hierarchy::Make("Root");
    Node* slot = Hierarchy::Make("Slot", root);
    Behaviour* added = TransformUtil::FindOrAddComponent<Behaviour>(root->t, "Slot");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(TransformUtil::FindOrAddComponent<Behaviour>(root->t, "Slot"), added);
    // The transform and one behaviour. A second add would make it 3.
    EXPECT_EQ(slot->components.size(), 2u);
    size_t logged = game_test::Log().size();
    // The helper adds a component to an existing child, but it does not create the child. A
    // missing one gives null and a warning.
    EXPECT_EQ(TransformUtil::FindOrAddComponent<Behaviour>(root->t, "Gone"), nullptr);
    EXPECT_EQ(game_test::Log().size(), logged + 1);
    EXPECT_TRUE(crumbs.empty()); // a warning only
}

TEST_F(ComponentLookupTest, NamedSearchesWalkChildrenDepthFirstAndUpTheAncestors)
{
    //  root
    //  +- a            (no component)
    //  |  +- x         target? no: named "t" with component -> depth-first hit
    //  +- t            (component) later sibling of a
    Node* root = Hierarchy::Make("root");
    Node* a = Hierarchy::Make("a", root);
    Node* deep = Hierarchy::Make("t", a);
    Behaviour* deepB = Hierarchy::Add<Behaviour>(deep);
    Node* late = Hierarchy::Make("t", root);
    Behaviour* lateB = Hierarchy::Add<Behaviour>(late);
    // Two nodes named "t" carry the component. The search enters a and finds the deeper one before
    // it reaches a's later sibling, so a breadth-first search would fail here.
    EXPECT_EQ(TransformUtil::FindDescendantComponent<Behaviour>(root->t, "t"), deepB);
    EXPECT_EQ(TransformUtil::FindDescendantComponent<Behaviour>(root->t, "root"), nullptr); // itself excluded

    // Children only: a same-named child without the component is skipped.
    Node* plain = Hierarchy::Make("t", root);
    Node* second = Hierarchy::Make("t", root);
    Behaviour* secondB = Hierarchy::Add<Behaviour>(second);
    (void)plain, (void)secondB;
    // The direct children named "t" are late, plain and second, in that order, so late wins. The
    // deeper "t" under a is ignored.
    EXPECT_EQ(TransformUtil::FindChildComponent<Behaviour>(root->t, "t"), lateB);
    Node* other = Hierarchy::Make("other");
    Node* nameless = Hierarchy::Make("t", other);
    Node* laterMatch = Hierarchy::Make("t", other);
    Behaviour* laterB = Hierarchy::Add<Behaviour>(laterMatch);
    (void)nameless;
    // Here the first "t" has no component, so the search must go on to the next child of that name
    // and not stop at the first name match.
    EXPECT_EQ(TransformUtil::FindChildComponent<Behaviour>(other->t, "t"), laterB);

    // Around: own children first, then the parent's (a sibling), then further up.
    EXPECT_EQ(TransformUtil::FindComponentAround<Behaviour>(deep->t, "t"), deepB); // a's child, found at the parent's level
    Node* leaf = Hierarchy::Make("leaf", deep);
    // The leaf has no children and its parent holds only the leaf, so the hit comes one level
    // higher, among the children of a.
    EXPECT_EQ(TransformUtil::FindComponentAround<Behaviour>(leaf->t, "t"), deepB);
    EXPECT_EQ(TransformUtil::FindComponentAround<Behaviour>(leaf->t, "nowhere"), nullptr);

    // Parents: its own before any parent's.
    Behaviour* leafB = Hierarchy::Add<Behaviour>(leaf);
    EXPECT_EQ(GameObjectUtil::FindComponentInParents<Behaviour>(leaf->go), leafB);
    Node* below = Hierarchy::Make("below", leaf);
    EXPECT_EQ(GameObjectUtil::FindComponentInParents<Behaviour>(below->go), leafB);
    // Neither a nor root has the component. The one on a's child does not count, because this
    // search goes upwards only.
    EXPECT_EQ(GameObjectUtil::FindComponentInParents<Behaviour>(a->go), nullptr);
    // Null gives null here, while the path lookup raises for it.
    EXPECT_EQ(GameObjectUtil::FindComponentInParents<Behaviour>(nullptr), nullptr);
}

TEST_F(ComponentLookupTest, ACopyWithoutParentSitsBesideThePrefabWithItsLocalPoseAndOwnFlag)
{
    Node* holder = Hierarchy::Make("Holder");
    Node* prefab = Hierarchy::Make("Card", holder);
    Behaviour* source = Hierarchy::Add<Behaviour>(prefab);
    prefab->position = {1, 2, 3};
    // A unit quaternion for a turn of 60 degrees about y: 0.5 is the sine and 0.866 the cosine of
    // half the angle.
    prefab->rotation = {0, 0.5f, 0, 0.8660254f};
    prefab->scale = {2, 2, 2};
    // A fresh copy is active by default in this hierarchy, so finding it inactive shows that the
    // flag was taken from the prefab.
    prefab->active = false;

    std::string name = "Copy";
    Behaviour* clone = GameObjectUtil::InstantiateCopy(source, &name, nullptr);
    ASSERT_NE(clone, nullptr);
    Node* c = Hierarchy::nodeOf[clone];
    EXPECT_EQ(c->parent, holder->t);
    // The prefab itself and the new copy.
    EXPECT_EQ(holder->children.size(), 2u);
    EXPECT_EQ(c->position.y, 2);
    EXPECT_EQ(c->rotation.y, 0.5f);
    EXPECT_EQ(c->scale.x, 2);
    EXPECT_FALSE(c->active);
    EXPECT_EQ(c->name, "Copy");

    Node* elsewhere = Hierarchy::Make("Elsewhere");
    // Switched back on, so that the second copy shows the flag following the prefab's present
    // state.
    prefab->active = true;
    Behaviour* second = GameObjectUtil::InstantiateCopy(source, nullptr, elsewhere->t);
    EXPECT_EQ(Hierarchy::nodeOf[second]->parent, elsewhere->t);
    EXPECT_TRUE(Hierarchy::nodeOf[second]->active);
    // With a null name the copy keeps the one that instantiation gave it.
    EXPECT_EQ(Hierarchy::nodeOf[second]->name, "Card(Clone)");
}

TEST_F(ComponentLookupTest, ShowMovesOutOfViewAndChildrenActivationStaysOneLevel)
{
    Node* root = Hierarchy::Make("root");
    Node* child = Hierarchy::Make("child", root);
    Node* grandchild = Hierarchy::Make("grandchild", child);
    Behaviour* b = Hierarchy::Add<Behaviour>(child);
    child->position = {4, 5, 6};
    // Hiding moves the object far down instead of deactivating it. The local x becomes 0 and y
    // becomes -1999.
    GameObjectUtil::Show(b, false);
    EXPECT_EQ(child->position.x, 0);
    EXPECT_EQ(child->position.y, -1999.0f);
    GameObjectUtil::Show(child->go, true);
    // Showing puts y at 0, not back at the 5 it had before, so a caller that needs the old
    // position must keep it. The call also works on a game object as well as on a component.
    EXPECT_EQ(child->position.y, 0);

    GameObjectUtil::SetChildrenActive(root->t, false);
    EXPECT_FALSE(child->active);
    // The grandchild keeps its own flag. In the engine it would still vanish along with its
    // inactive parent, but here each node's own flag is what gets compared.
    EXPECT_TRUE(grandchild->active);
    EXPECT_TRUE(root->active);
    SetComponentObjectActive(b, true);
    EXPECT_TRUE(child->active);
    GameObjectUtil::SetActiveRecursive(nullptr, false); // nothing
    // Takes the component and reaches its game object. The null call before it must be ignored and
    // not raise.
    GameObjectUtil::SetActiveRecursive(b, false);
    EXPECT_FALSE(child->active);
}
} // namespace
