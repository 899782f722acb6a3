// The managed networking types over their real bindings. Binding slots
// resolve once per process, so this suite has a process of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkPacker.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Networking.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/udp/UdpBitStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace Z = ZazavEngine;

namespace
{
// Copies the managed text into a std::string and frees the C buffer here. A null buffer becomes
// "<null>", because building a std::string from a null pointer is undefined, and the marker also
// reads well in a failed comparison.
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "<null>";
    std::free(c);
    return out;
}

// Runs f and returns the full type name of the managed exception it raises, such as
// "System.NullReferenceException", or an empty string when it raises nothing. One helper can thus
// check both outcomes. C++ exceptions of other types pass through uncaught.
template <class F> std::string RaisedText(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        char* name = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        std::string text = name != nullptr ? name : "";
        std::free(name);
        return text;
    }
    return "";
}

class NetworkingBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine classes are registered between the Begin and Finish calls, and the manager
        // context is filled only after that, before the first test object is created.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        RegisterNetworkingModuleClasses();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        // SetUp runs before each test while the registrar list lives as long as the process;
        // without the flag every further test would add the same registrar again.
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        // On failure this leaves SetUp at once with mono and network still null. GoogleTest then
        // skips the test body but still runs TearDown.
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        mono = NewTestObject<MonoManager>();
        // The name list has to be in place before AfterLoad, so that the call finds the assembly
        // to work on.
        mono->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        mono->AfterLoad(0);
        network = NewTestObject<NetworkManager>();
        network->Reset();
        // Static calls such as NetworkPlayer::get_guid carry no manager argument, so the bindings
        // need this slot to reach the same manager the tests compare against.
        SetManagerInSlot(kManagerNetworkManager, network);
    }
    // Objects go first, while the scripting runtime that holds their managed side is still up. The
    // manager slots are emptied next so that none keeps pointing at a destroyed manager, and the
    // object world ends last.
    void TearDown() override
    {
        DestroyAllTestObjects();
        ClearManagerContext();
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }

    // Makes a managed stream that points at the packer without owning it. The tests keep their
    // packers on the stack, so a stream must not be used after its packer leaves scope. Null is
    // accepted and gives the stream without a packer that must raise.
    Z::BitStream* Stream(NetworkPacker* packer)
    {
        auto* s = static_cast<Z::BitStream*>(script::ObjectNew(script::ClassOf<Z::BitStream>()));
        s->m_Ptr = packer;
        return s;
    }

    MonoManager* mono = nullptr;
    NetworkManager* network = nullptr;
};

TEST_F(NetworkingBindingsTest, BitStreamWritesAndReadsThroughItsPacker)
{
    // The packer's last argument picks the direction, false for writing and true for reading. The
    // reader below has to make the same calls in the same order as the writer.
    UdpBitStream wire;
    NetworkPacker writer(wire, nullptr, nullptr, false);
    Z::BitStream* out = Stream(&writer);
    EXPECT_TRUE(out->get_isWriting());
    EXPECT_FALSE(out->get_isReading());
    // Even on the writing side the caller's variable is changed: 5 is reduced to 1, as any nonzero
    // value counts as true.
    int32_t b = 5;
    out->Serializeb(&b);
    EXPECT_EQ(b, 1);
    char16_t c = char16_t(0x1234);
    out->Serializec(&c);
    EXPECT_EQ(c, char16_t(0x1234));
    Z::Vector3 v{1, 2, 3};
    out->SerializeVector3(&v);
    Z::NetworkViewID id{3, 7, 1};
    out->SerializeViewID(&id);
    script::String* text = script::StringNew("hé");
    out->SerializeString(&text);
    bool flag = false;
    out->SerializeBool(&flag);

    // The reader covers exactly the bytes used so far, so every write has to come before this
    // line.
    UdpBitStream in(wire.GetData(), wire.GetNumberOfBytesUsed());
    NetworkPacker reader(in, nullptr, nullptr, true);
    Z::BitStream* back = Stream(&reader);
    int32_t rb = 0;
    back->Serializeb(&rb);
    EXPECT_EQ(rb, 1);
    char16_t rc = char16_t(0xAB00);
    back->Serializec(&rc);
    EXPECT_EQ(rc, char16_t(0xAB34)); // only the low byte changes
    Z::Vector3 rv{0, 0, 0};
    back->SerializeVector3(&rv);
    EXPECT_EQ(rv.y, 2.0f);
    Z::NetworkViewID rid{0, 0, 0};
    back->SerializeViewID(&rid);
    EXPECT_EQ(rid.b, 7);
    EXPECT_EQ(rid.a, 3);
    script::String* rtext = nullptr;
    back->SerializeString(&rtext);
    EXPECT_EQ(Utf8(rtext), "hé");
    // Starts as the opposite of the written value, so a read that changed nothing would be
    // noticed.
    bool rflag = true;
    back->SerializeBool(&rflag);
    EXPECT_FALSE(rflag);
    EXPECT_TRUE(reader.IsOk());
}

TEST_F(NetworkingBindingsTest, BitStreamWithoutPackerRaises)
{
    Z::BitStream* none = Stream(nullptr);
    int32_t v = 1;
    EXPECT_EQ(RaisedText([&] { none->Serializei(&v); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedText([&] { none->get_isReading(); }), "System.NullReferenceException");
}

TEST_F(NetworkingBindingsTest, ViewIDTextCompareHashAndOwner)
{
    // Only the last value differs between these two ids. With 1 the text shows both 7 and 3; with
    // 0 it shows 7 and drops the 3.
    EXPECT_EQ(Utf8(Z::NetworkViewID{3, 7, 1}.ToString()), "SceneID: 7 Level Prefix: 3");
    EXPECT_EQ(Utf8(Z::NetworkViewID{3, 7, 0}.ToString()), "AllocatedID: 7");
    EXPECT_TRUE(Z::NetworkViewID::op_Equality(Z::NetworkViewID{1, 2, 3}, Z::NetworkViewID{1, 2, 3}));
    EXPECT_TRUE(Z::NetworkViewID::op_Inequality(Z::NetworkViewID{1, 2, 3}, Z::NetworkViewID{3, 2, 1}));
    // Unequal ids may share a hash. This pair holds the same numbers in reverse order, so the test
    // pins a hash that comes out the same for both.
    EXPECT_EQ((Z::NetworkViewID{1, 2, 3}.GetHashCode()), (Z::NetworkViewID{3, 2, 1}.GetHashCode()));
    Z::NetworkViewID unassigned = Z::NetworkViewID::get_unassigned();
    // The OR of the three members is 0 only when each of them is 0.
    EXPECT_EQ(unassigned.a | unassigned.b | unassigned.c, 0);
    // Scene ids belong to the server (player 0); nobody is this idle peer.
    const Z::NetworkViewID scene{0, 5, 1};
    EXPECT_EQ(scene.get_owner().index, 0);
    EXPECT_FALSE(scene.get_isMine());

    Z::NetworkViewID boxedValue{1, 2, 3};
    script::Object* boxed = script::Box(script::ClassOf<Z::NetworkViewID>(), &boxedValue);
    EXPECT_TRUE((Z::NetworkViewID{1, 2, 3}.Equals(boxed)));
    EXPECT_FALSE((Z::NetworkViewID{1, 2, 3}.Equals(nullptr)));

    // Capturing starts right before the lookup, so the message can only come from the calls that
    // follow. A failed lookup returns null and logs; it does not raise.
    LogCapture log;
    EXPECT_EQ(Z::NetworkView::Find(Z::NetworkViewID{0, 9, 1}), nullptr);
    EXPECT_TRUE(log.Contains("View ID SceneID: 9 Level Prefix: 0 not found during lookup. Strange behaviour may occur"));
    Z::NetworkMessageInfo info{-1.0, Z::NetworkPlayer{-1}, Z::NetworkViewID{0, 0, 0}};
    EXPECT_EQ(info.get_networkView(), nullptr);
}

TEST_F(NetworkingBindingsTest, PlayersUnknownAndOwn)
{
    // No player 5 is connected. The getters answer with placeholder values, "0", an empty address
    // and port 0, and raise nothing.
    Z::NetworkPlayer unknown{5};
    EXPECT_EQ(Utf8(unknown.get_guid()), "0");
    EXPECT_EQ(Utf8(unknown.get_ipAddress()), "");
    EXPECT_EQ(unknown.get_port(), 0);
    EXPECT_EQ(Utf8(Z::NetworkPlayer::get_unassigned().ToString()), "-1");
    // Index -1 is this idle peer's own: its local GUID and no port.
    EXPECT_EQ(Utf8(Z::NetworkPlayer{-1}.get_guid()), network->GetLocalGUID());
    EXPECT_EQ(Z::NetworkPlayer{-1}.get_port(), 0);

    int32_t seven = 7;
    Z::NetworkPlayer p7{7};
    // Both boxes hold the number 7, but only one is a NetworkPlayer. Equals therefore has to check
    // the boxed type and not just the value.
    script::Object* boxedInt = script::Box(script::ClassOf<int32_t>(), &seven);
    script::Object* boxedPlayer = script::Box(script::ClassOf<Z::NetworkPlayer>(), &p7);
    EXPECT_FALSE(p7.Equals(boxedInt));
    EXPECT_TRUE(p7.Equals(boxedPlayer));
    EXPECT_EQ(p7.GetHashCode(), (Z::NetworkPlayer{7}.GetHashCode()));
}

TEST_F(NetworkingBindingsTest, RemoteSettingsUpdateWithoutHandlerDoesNothing)
{
    // The empty string is what RaisedText returns when nothing was raised.
    EXPECT_EQ(RaisedText([] { Z::RemoteSettings::CallOnUpdate(); }), "");
}
} // namespace
