// The core library's Dictionary`2, KeyValuePair`2 and their enumerators.
#include "tests/platform/scriptruntime/TestClasses.h"

#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptList.h"

#include <map>

using namespace script;
using fixture::MessageOf;
using fixture::Node;
using fixture::Raised;
using fixture::RuntimeTest;
using fixture::Utf8;

namespace {

// The tests call this again for a lookup instead of keeping the key object, which is how they show
// that string keys match by content.
String* S(const char* text) { return StringNew(text); }

// Invokes a method by name as the engine would. The search climbs from the object's class to its
// parents and stops at the first match, so a method of the derived class wins over an inherited
// one. The count of -1 accepts whatever number of parameters, so args must fit the method found:
// references are passed directly, value types and out parameters by address.
Object* Call(Object* target, const char* name, void** args, Object** exception) {
    Method* m = nullptr;
    for (Class* k = ObjectGetClass(target); k && !m; k = ClassGetParent(k)) m = ClassGetMethodFromName(k, name, -1);
    EXPECT_NE(m, nullptr) << name;
    return MethodInvoke(m, target, args, exception);
}

}  // namespace

TEST_F(RuntimeTest, DictionaryAddsFindsReplacesAndRemoves) {
    auto* d = Dictionary<String*, int32_t>::New();
    // The root holds the dictionary while the calls below allocate strings.
    Rooted<Object> root(d);
    d->Add(S("one"), 1);
    d->Add(S("two"), 2);
    // The setter adds a missing key and replaces the value of a present one, so the count becomes
    // 3 here and stays 3 when "two" is set again.
    d->set_Item(S("three"), 3);
    EXPECT_EQ(d->get_Count(), 3);
    EXPECT_EQ(d->get_Item(S("two")), 2) << "keys compare by content";
    d->set_Item(S("two"), 22);
    EXPECT_EQ(d->get_Item(S("two")), 22);
    EXPECT_EQ(d->get_Count(), 3);
    int32_t value = -1;
    EXPECT_TRUE(d->TryGetValue(S("one"), value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(d->TryGetValue(S("four"), value));
    // A failed lookup overwrites the out value with the default; the 1 from the previous lookup
    // does not remain.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(d->ContainsKey(S("three")));
    EXPECT_TRUE(d->ContainsValue(22));
    // The value 2 was replaced by 22, so the scan over values must not find it.
    EXPECT_FALSE(d->ContainsValue(2));
    EXPECT_TRUE(d->Remove(S("one")));
    EXPECT_FALSE(d->Remove(S("one")));
    EXPECT_FALSE(d->ContainsKey(S("one")));
    EXPECT_EQ(d->get_Count(), 2);
    d->Clear();
    EXPECT_EQ(d->get_Count(), 0);
    EXPECT_FALSE(d->ContainsKey(S("two")));

    // Many keys through growth, removal and reuse of freed entries, against std::map.
    auto* n = Dictionary<int32_t, int32_t>::New();
    Rooted<Object> rootN(n);
    std::map<int32_t, int32_t> expect;
    for (int32_t i = 0; i < 2000; ++i) {
        // The keys run from -700 to 842, and since 7919 and 1543 share no factor they first repeat
        // at i = 1543. From there old keys come back: 1543 replaces the value set at i = 0, 1544
        // removes the key set at i = 1, and 1545 adds the key that i = 2 had tried to remove,
        // which can reuse the entry just freed.
        int32_t key = (i * 7919) % 1543 - 700;
        if (i % 3 == 2) {
            // std::map's erase returns 0 or 1, so Remove must report absent keys as well as
            // successful removals. Before the keys repeat, each removal is a miss.
            EXPECT_EQ(n->Remove(key), expect.erase(key) == 1);
        } else {
            n->set_Item(key, i);
            expect[key] = i;
        }
    }
    ASSERT_EQ(n->get_Count(), static_cast<int32_t>(expect.size()));
    for (auto& [k, v] : expect) EXPECT_EQ(n->get_Item(k), v);
    int32_t seen = 0;
    for (auto pair : *n) {
        // The at call throws for a key the map lacks, so a freed entry showing up in the iteration
        // would fail here. The count after the loop catches entries that were skipped.
        EXPECT_EQ(expect.at(pair.key), pair.value);
        ++seen;
    }
    EXPECT_EQ(seen, n->get_Count());

    // Floating keys: NaN finds NaN, -0 finds 0.
    auto* f = Dictionary<double, int32_t>::New();
    Rooted<Object> rootF(f);
    // Plain == would lose NaN, which is unequal to itself, and comparing bits would separate 0.0
    // from -0.0. Both the hash and the equality have to treat these cases alike for the lookups
    // below to work.
    f->Add(0.0, 1);
    f->Add(__builtin_nan(""), 2);
    EXPECT_EQ(f->get_Item(-0.0), 1);
    EXPECT_EQ(f->get_Item(__builtin_nan("")), 2);
}

TEST_F(RuntimeTest, DictionaryIgnoringCaseFindsKeysWhateverTheirCaseThroughGrowth) {
    auto* d = Dictionary<String*, int32_t>::NewIgnoringCase();
    Rooted<Object> root(d);
    d->Add(S("Content-Type"), 1);
    EXPECT_EQ(d->get_Item(S("CONTENT-TYPE")), 1);
    EXPECT_TRUE(d->ContainsKey(S("content-type")));
    EXPECT_FALSE(d->ContainsKey(S("Content-Typ")));
    // Add sees the two spellings as the same key and refuses, while the setter below replaces the
    // value.
    EXPECT_EQ(fixture::ClassNameOf(Raised([&] { d->Add(S("content-TYPE"), 2); })), "System.ArgumentException");
    d->set_Item(S("CONTENT-type"), 3);
    EXPECT_EQ(d->get_Count(), 1);
    std::string stored;
    for (auto pair : *d) stored = Utf8(pair.key);
    EXPECT_EQ(stored, "Content-Type") << "the first spelling stays the key";
    // Latin-1 letters fold too; the chains survive resizing.
    for (int32_t i = 0; i < 100; ++i) d->set_Item(S(("k\xc3\xa9y" + std::to_string(i)).c_str()), i);
    // The keys were stored with a small e acute and are looked up with the capital one. Folding
    // only in the comparison would not do: the hash must fold too, or the search would start in
    // the wrong chain.
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(d->get_Item(S(("K\xc3\x89Y" + std::to_string(i)).c_str())), i);
    EXPECT_TRUE(d->Remove(S("content-type")));
    // The 100 numbered keys remain from 101 after "Content-Type" goes.
    EXPECT_EQ(d->get_Count(), 100);
    // The default dictionary stays ordinal.
    auto* o = Dictionary<String*, int32_t>::New();
    Rooted<Object> rootO(o);
    o->Add(S("a"), 1);
    EXPECT_FALSE(o->ContainsKey(S("A")));
}

TEST_F(RuntimeTest, DictionaryErrorsAreTheCoreLibrarysExceptions) {
    auto* d = Dictionary<String*, Node*>::New();
    Rooted<Object> root(d);
    d->Add(S("a"), nullptr);
    // One row per error: the action to run, and the exception class and message it must raise. The
    // rows share the dictionary d, so their order matters once the enumerating rows start to
    // change it.
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* exception;
        const char* message;
    };
    const Case cases[] = {
        {"missing key", [&] { d->get_Item(S("b")); }, "System.Collections.Generic.KeyNotFoundException",
         "The given key was not present in the dictionary."},
        {"duplicate key", [&] { d->Add(S("a"), nullptr); }, "System.ArgumentException",
         "An item with the same key has already been added."},
        {"null key", [&] { d->ContainsKey(nullptr); }, "System.ArgumentNullException", "Value cannot be null."},
        {"null key set", [&] { d->set_Item(nullptr, nullptr); }, "System.ArgumentNullException", "Value cannot be null."},
        {"negative capacity", [&] { Dictionary<int32_t, int32_t>::New(-1); }, "System.ArgumentOutOfRangeException",
         "Non-negative number required."},
        {"add while enumerating",
         [&] {
             // The setter itself succeeds and adds "c". The exception comes when the loop moves on
             // and finds the dictionary changed.
             for (auto pair : *d) d->set_Item(S("c"), pair.value);
         },
         "System.InvalidOperationException", "Collection was modified; enumeration operation may not execute."},
        {"remove while enumerating keys",
         [&] {
             // At this point the keys are "a" and "c". Removing "a" works, and the step to the
             // next key raises, so "c" is still present afterwards.
             for (String* key : *d->get_Keys()) d->Remove(key);
         },
         "System.InvalidOperationException", "Collection was modified; enumeration operation may not execute."},
    };
    for (const Case& c : cases) {
        Object* e = Raised(c.run);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(fixture::ClassNameOf(e), c.exception) << c.what;
        EXPECT_EQ(MessageOf(e), c.message) << c.what;
    }
    // The parameter's name is not part of the message, so it is read from the exception's field.
    // The cast holds because ArgumentNullException derives from ArgumentException.
    auto* names = static_cast<ArgumentException*>(Raised([&] { d->ContainsKey(nullptr); }));
    EXPECT_EQ(Utf8(names->m_ParamName), "key");
}

TEST_F(RuntimeTest, DictionaryIterationOrderFollowsAddsAndRemovesOnly) {
    // Insertion order, with an addition after removals taking the most
    // recently freed entry; the same whatever the keys' hash codes.
    auto order = [](auto* d) {
        std::vector<int32_t> values;
        for (auto pair : *d) values.push_back(pair.value);
        return values;
    };
    auto* byNode = Dictionary<Node*, int32_t>::New();  // identity hash: address based
    Rooted<Object> root(byNode);
    // The nodes are rooted because the test uses them again as keys after they have been removed
    // from the dictionary.
    std::vector<Rooted<Node>> nodes;
    for (int32_t i = 0; i < 6; ++i) nodes.emplace_back(New<Node>());
    for (int32_t i = 0; i < 6; ++i) byNode->Add(nodes[i], i);
    EXPECT_EQ(order(byNode), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    byNode->Remove(nodes[1]);
    byNode->Remove(nodes[4]);
    byNode->set_Item(nodes[1], 10);  // takes 4's entry
    byNode->set_Item(nodes[4], 40);  // takes 1's entry
    // Both freed entries are in use again, so this pair is appended after entry 5.
    byNode->Add(New<Node>(), 6);
    // By entry: 0 is untouched, 1 now holds node 4 with 40, 2 and 3 are untouched, 4 holds node 1
    // with 10, 5 is untouched and 6 is the new node.
    EXPECT_EQ(order(byNode), (std::vector<int32_t>{0, 40, 2, 3, 10, 5, 6}));

    auto* small = Dictionary<int32_t, int32_t>::New();
    Rooted<Object> rootSmall(small);
    // A negative key and a large one, with each value equal to its key, would expose an order that
    // depended on hash or size.
    for (int32_t k : {90, -3, 17, 1 << 20, 5}) small->Add(k, k);
    EXPECT_EQ(order(small), (std::vector<int32_t>{90, -3, 17, 1 << 20, 5}));
    std::vector<int32_t> keys;
    for (int32_t key : *small->get_Keys()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int32_t>{90, -3, 17, 1 << 20, 5}));
    EXPECT_EQ(small->get_Keys(), small->get_Keys()) << "one live view";
    // Five values copied from index 1 fill slots 1 to 5 of the six. Starting at index 2 would need
    // a seventh slot, so that copy below raises.
    auto values = ArrayOf<int32_t>::New(6);
    small->get_Values()->CopyTo(values, 1);
    EXPECT_EQ(values[1], 90);
    EXPECT_EQ(values[5], 5);
    Object* e = Raised([&] { small->get_Values()->CopyTo(values, 2); });
    EXPECT_EQ(fixture::ClassNameOf(e), "System.ArgumentException");
}

TEST_F(RuntimeTest, DictionaryIsTheCoreLibrarysInflatedClassAndWalksThroughTheRuntime) {
    using Map = Dictionary<String*, Object*>;
    Class* k = ClassOf<Map>();
    EXPECT_STREQ(ClassGetName(k), "Dictionary`2");
    EXPECT_STREQ(ClassGetNamespace(k), "System.Collections.Generic");
    EXPECT_EQ(ClassGetImage(k), GetCorlib());
    EXPECT_TRUE(ClassIsInflated(k));
    EXPECT_FALSE(ClassIsGeneric(k));
    Class* definition = ClassFromName(GetCorlib(), "System.Collections.Generic", "Dictionary`2");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(ClassIsGeneric(definition));
    EXPECT_EQ(ClassGetGenericDefinition(k), definition);
    ASSERT_EQ(ClassGetGenericArgumentCount(k), 2);
    EXPECT_EQ(ClassGetGenericArgument(k, 0), ClassOf<String>());
    EXPECT_EQ(ClassGetGenericArgument(k, 1), ClassOf<Object>());
    Class* arguments[] = {ClassOf<String>(), ClassOf<Object>()};
    // Inflating with the same arguments gives back the same class, so inflated classes can be
    // compared by pointer. A wrong argument count gives null.
    EXPECT_EQ(ClassInflate(definition, arguments, 2), k);
    EXPECT_EQ(ClassInflate(definition, arguments, 1), nullptr);
    // The last argument is true because IDictionary is an interface and not a base class.
    EXPECT_TRUE(ClassIsSubclassOf(k, ClassFromName(GetCorlib(), "System.Collections", "IDictionary"), true));
    char* name = TypeGetName(ClassGetType(k));
    EXPECT_STREQ(name, "System.Collections.Generic.Dictionary`2<System.String,System.Object>");
    // The caller owns the returned name and releases it with std::free.
    std::free(name);
    EXPECT_TRUE(MethodIsInflated(ClassGetMethodFromName(k, "Add", 2)));

    Class* pair = ClassOf<KeyValuePair<String*, Object*>>();
    EXPECT_TRUE(ClassIsValueType(pair));
    EXPECT_STREQ(ClassGetName(pair), "KeyValuePair`2");
    // Two references of eight bytes each, without an object header.
    EXPECT_EQ(ClassGetValueSize(pair), 16u);
    Class* enumerator = ClassOf<Map::Enumerator>();
    EXPECT_STREQ(ClassGetName(enumerator), "Enumerator");
    // The enumerator is nested in the inflated dictionary class, not in the generic definition.
    EXPECT_EQ(ClassGetDeclaringType(enumerator), k);

    // As the engine fills one: construct, then "Add" per entry.
    auto* d = static_cast<Map*>(ObjectNew(k));
    Rooted<Object> root(d);
    Object* exception = nullptr;
    ObjectRunConstructor(d, &exception);
    EXPECT_EQ(exception, nullptr);
    int32_t three = 3;
    const char* keys[] = {"name", "level", "empty"};
    // The value type here is Object, so the integer has to be boxed before it can be stored.
    Object* values[] = {S("hero"), Box(ClassOf<int32_t>(), &three), nullptr};
    for (int i = 0; i < 3; ++i) {
        void* args[] = {S(keys[i]), values[i]};
        Call(d, "Add", args, &exception);
        EXPECT_EQ(exception, nullptr);
    }
    // The key alone decides that this is a duplicate; the null value plays no part.
    void* again[] = {S("name"), nullptr};
    Call(d, "Add", again, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.ArgumentException");

    // ... and as it reads one: GetEnumerator, MoveNext, get_Key / get_Value.
    Object* it = Call(d, "GetEnumerator", nullptr, &exception);
    ASSERT_NE(it, nullptr);
    Rooted<Object> rootIt(it);
    EXPECT_TRUE(ClassImplements(ObjectGetClass(it), ClassFromName(GetCorlib(), "System.Collections", "IDictionaryEnumerator")));
    // Before the first MoveNext there is no current entry, so get_Key must raise and not return an
    // empty key.
    Call(it, "get_Key", nullptr, &exception);
    EXPECT_EQ(MessageOf(exception), "Enumeration has either not started or has already finished.");
    std::vector<std::string> seen;
    while (true) {
        Object* more = Call(it, "MoveNext", nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        if (!*static_cast<bool*>(Unbox(more))) break;
        Object* key = Call(it, "get_Key", nullptr, &exception);
        Object* value = Call(it, "get_Value", nullptr, &exception);
        Object* current = Call(it, "get_Current", nullptr, &exception);
        // get_Current returns a boxed pair. Unboxing it gives the address of the KeyValuePair,
        // whose key is the same object that get_Key returned.
        EXPECT_EQ(ObjectGetClass(current), pair);
        EXPECT_EQ((static_cast<KeyValuePair<String*, Object*>*>(Unbox(current))->key), key);
        seen.push_back(Utf8(key) + "=" + (value ? Utf8(ObjectToString(value)) : "null"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"name=hero", "level=3", "empty=null"}));

    // Modifying the dictionary invalidates the enumerator.
    Call(it, "Reset", nullptr, &exception);
    d->Remove(S("level"));
    Call(it, "MoveNext", nullptr, &exception);
    EXPECT_EQ(MessageOf(exception), "Collection was modified; enumeration operation may not execute.");

    // Lookups through the runtime: the indexer, TryGetValue's out parameter.
    void* missing[] = {S("nothing")};
    Call(d, "get_Item", missing, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.Collections.Generic.KeyNotFoundException");
    Object* out = nullptr;
    // The out parameter is passed as the address of the local that receives the reference, while
    // the string key is passed as the object itself.
    void* tryArgs[] = {S("name"), &out};
    Object* found = Call(d, "TryGetValue", tryArgs, &exception);
    EXPECT_TRUE(*static_cast<bool*>(Unbox(found)));
    EXPECT_EQ(Utf8(out), "hero");
}

TEST_F(RuntimeTest, DictionaryKeepsKeysAndValuesAliveWhileReachable) {
    // The counter is static and may hold deaths from earlier tests, so it starts again from zero.
    Node::s_Destroyed = 0;
    auto* d = Dictionary<Node*, Node*>::New();
    // A handle is used here and not a scoped root, because the test must let go of the dictionary
    // in the middle of its body.
    GCHandle strong = GCHandleNew(d, true);
    std::vector<GCHandle> weak;
    for (int32_t i = 0; i < 50; ++i) {
        Node* key = New<Node>();
        Node* value = New<Node>();
        value->value = i;
        d->Add(key, value);
        // The weak handles come in pairs: weak[2 * i] is the key and weak[2 * i + 1] the value of
        // entry i. They observe the nodes without keeping them alive.
        weak.push_back(GCHandleNewWeak(key));
        weak.push_back(GCHandleNewWeak(value));
    }
    // A value-type key holding a reference is traced inside the entries too.
    auto* slots = Dictionary<int32_t, fixture::Slot>::New();
    GCHandle strongSlots = GCHandleNew(slots, true);
    // The new node is referred to only from inside the stored Slot, so it survives only if the
    // collector looks into values held inline in the entries.
    slots->Add(1, fixture::Slot{7, New<Node>()});
    GCHandle slotItem = GCHandleNewWeak(slots->get_Item(1).item);

    Collect();
    EXPECT_EQ(Node::s_Destroyed, 0);
    for (GCHandle h : weak) EXPECT_NE(GCHandleGetTarget(h), nullptr);
    EXPECT_NE(GCHandleGetTarget(slotItem), nullptr);

    // A removed pair is no longer held.
    Node* firstKey = static_cast<Node*>(GCHandleGetTarget(weak[0]));
    EXPECT_TRUE(d->Remove(firstKey));
    // The local is cleared so that no variable of the test still refers to the key when Collect
    // runs.
    firstKey = nullptr;
    Collect();
    // The key and the value of the removed pair both die, though only the key was named in Remove.
    EXPECT_EQ(Node::s_Destroyed, 2);
    EXPECT_EQ(GCHandleGetTarget(weak[0]), nullptr);
    EXPECT_EQ(GCHandleGetTarget(weak[1]), nullptr);
    // weak[3] is the value of entry 1, which the removal of entry 0 must leave alone.
    EXPECT_EQ(static_cast<Node*>(GCHandleGetTarget(weak[3]))->value, 1);

    // Dropping the dictionary frees everything in it.
    GCHandleFree(strong);
    GCHandleFree(strongSlots);
    Collect();
    // Fifty keys, fifty values and the node in the Slot make 101, counting the two that died
    // earlier.
    EXPECT_EQ(Node::s_Destroyed, 101);
    for (GCHandle h : weak) EXPECT_EQ(GCHandleGetTarget(h), nullptr);
    EXPECT_EQ(GCHandleGetTarget(slotItem), nullptr);
}
