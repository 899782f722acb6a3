// JsonUtility.FromJson through the managed wrapper, its binding and the JSON
// serialization module: empty text, the type checks, a filled instance, and
// reader errors as ArgumentException with the reader's text taken literally.

#include <string>

#include "Runtime/JSONSerialize/JSONScriptFields.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "engine-api/JsonUtility.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"

using JsonUtilityReader = ScriptingObjectPtr (*)(char*, ScriptingClassPtr, CoreString&, uint32_t);
void SetJsonUtilityReader(JsonUtilityReader reader);  // the binding's

namespace
{
using namespace sf_test;
using ZazavEngine::JsonUtility;

struct Raised
{
    std::string type;
    std::string message;
    std::string param;
};

class JsonUtilityBinding : public ScriptFieldWorld
{
protected:
    void SetUp() override
    {
        ScriptFieldWorld::SetUp();
        InitializeJSONSerializeModule();
    }
    void TearDown() override
    {
        CleanupJSONSerializeModule();
        ScriptFieldWorld::TearDown();
    }
    static script::Object* TypeOf(const char* name)
    {
        return script::ClassGetSystemType(static_cast<script::Class*>(TestClass(name)));
    }
    static script::Object* EngineType(const char* ns, const char* name)
    {
        return script::ClassGetSystemType(
            script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"), ns, name));
    }
    static Raised Call(const char* json, script::Object* type, script::Object** result = nullptr)
    {
        try
        {
            script::Object* r = JsonUtility::FromJson(json ? script::StringNew(json) : nullptr, type);
            if (result != nullptr)
                *result = r;
        }
        catch (const script::ManagedException& e)
        {
            auto* ex = static_cast<script::Exception*>(e.object);
            Raised r{script::ClassGetName(script::ObjectGetClass(ex)), Text(reinterpret_cast<ScriptingStringPtr>(ex->get_Message())), ""};
            if (r.type.rfind("Argument", 0) == 0)
                r.param = Text(reinterpret_cast<ScriptingStringPtr>(static_cast<script::ArgumentException*>(ex)->get_ParamName()));
            return r;
        }
        return {};
    }
};

TEST_F(JsonUtilityBinding, EmptyTextGivesNullWithoutCheckingTheType)
{
    script::Object* result = TypeOf("Loot");
    EXPECT_EQ(Call("", nullptr, &result).type, "");
    EXPECT_EQ(result, nullptr);
    result = TypeOf("Loot");
    EXPECT_EQ(Call(nullptr, nullptr, &result).type, "");
    EXPECT_EQ(result, nullptr);
}

TEST_F(JsonUtilityBinding, TypeChecks)
{
    Raised r = Call("{}", nullptr);
    EXPECT_EQ(r.type, "ArgumentNullException");
    EXPECT_EQ(r.param, "type");
    r = Call("{}", TypeOf("Target"));  // a MonoBehaviour
    EXPECT_EQ(r.type, "ArgumentException");
    EXPECT_EQ(r.message, "Cannot deserialize JSON to new instances of type 'Target.'");
    r = Call("{}", EngineType("ZazavEngine", "Object"));
    EXPECT_EQ(r.message, "Cannot deserialize JSON to new instances of type 'Object.'");
    r = Call("{}", EngineType("ZazavEngine.Events", "SerializedEventBase"));  // abstract
    EXPECT_EQ(r.message, "Cannot deserialize JSON to new instances of type 'SerializedEventBase.'");
}

TEST_F(JsonUtilityBinding, FillsANewInstance)
{
    script::Object* result = nullptr;
    EXPECT_EQ(Call("{\"gold\": 12, \"offset\": {\"x\": 1, \"y\": 2, \"z\": 3}}", TypeOf("Loot"), &result).type, "");
    auto* loot = reinterpret_cast<Loot*>(result);
    ASSERT_NE(loot, nullptr);
    EXPECT_EQ(loot->gold, 12);
    EXPECT_EQ(loot->offset.z, 3.0f);
}

TEST_F(JsonUtilityBinding, ReaderErrorsBecomeArgumentExceptionsWithTheirText)
{
    Raised r = Call("{\"gold\": ", TypeOf("Loot"));
    EXPECT_EQ(r.type, "ArgumentException");
    EXPECT_EQ(r.message.rfind("JSON parse error: ", 0), 0u) << r.message;
    r = Call("[1]", TypeOf("Loot"));
    EXPECT_EQ(r.message, "JSON must represent an object type.");

    // A reader's text is not a format: "%" stays as it is.
    SetJsonUtilityReader([](char*, ScriptingClassPtr, CoreString& error, uint32_t) -> ScriptingObjectPtr {
        error = "100% bad %s %d";
        return nullptr;
    });
    r = Call("{}", TypeOf("Loot"));
    SetJsonUtilityReader(&JsonUtilityReadNewObject);
    EXPECT_EQ(r.message, "100% bad %s %d");
}
} // namespace
