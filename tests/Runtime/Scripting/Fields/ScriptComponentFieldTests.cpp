// A script component's transfers carry its script's fields after its own.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptFieldReport.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using ScriptComponentFields = ScriptFieldWorld;

::MonoBehaviour* NewBehaviour(MonoScript* script)
{
    GameObject* go = NewTestObject<GameObject>();
    ::MonoBehaviour* b = NewTestObject<::MonoBehaviour>();
    // The behaviour is attached before its script is set, so GetInstance is first called on a
    // component that already has a game object.
    go->AddComponentInternal(b);
    b->SetScript(script->GetInstanceID());
    return b;
}

TEST_F(ScriptComponentFields, WriteAndReadCarryTheScriptFields)
{
    MonoScript* script = NewTestObject<MonoScript>();
    script->Init(CoreString(), "Example", "FieldTest", "ScriptFieldTest.dll", false);
    // Init and AfterLoad come before NewBehaviour because SetScript links the script by instance
    // ID and the test asks for the instance straight afterwards.
    script->AfterLoad(0);
    ::MonoBehaviour* source = NewBehaviour(script);
    auto* example = reinterpret_cast<sf_test::Example*>(source->GetInstance());
    ASSERT_NE(example, nullptr);
    example->hp = 31;
    example->title = reinterpret_cast<script::String*>(ManagedString("sword"));
    Bytes bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);

    ::MonoBehaviour* copy = NewBehaviour(script);
    ReadObjectFromBuffer(*copy, bytes, 0);
    auto* read = reinterpret_cast<sf_test::Example*>(copy->GetInstance());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->hp, 31);
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(read->title)), "sword");
    // The test never assigns loot on the source, so a non-null loot here comes from the transfer
    // or from building the instance.
    ASSERT_NE(read->loot, nullptr);
    // SetUp empties the list, so exactly one write and one read are expected. The 31 shows that
    // the after callback ran once hp had been read.
    EXPECT_EQ(sf_test::Calls(), (std::vector<std::string>{"before:Example", "after:Example:31"}));

    std::string text = DescribeScriptFields(copy->GetInstance(), copy->ScriptCacheClass(), copy->GetScriptCache());
    // speed is missing from the text because it is private and has no SerializeField, while title
    // is private but has it. The unassigned ids reads as an empty list and target stays null.
    EXPECT_EQ(text, "  hp = 31\n  title = \"sword\"\n  loot:\n    gold = 0\n    offset = (0, 0, 0)\n"
                    "  ids = [0:]\n  target = null\n");

    TypeTree tree;
    BuildTypeTree(*source, tree, 0);
    bool found = false;
    // Only direct children of the root are searched, so hp must sit at the top level and not
    // inside a group for the script.
    for (TypeTreeIterator c = tree.Root().FirstChild(); !c.IsNull(); c = c.NextSibling())
        found |= std::string(c.Name()) == "hp";
    EXPECT_TRUE(found);
}
} // namespace
