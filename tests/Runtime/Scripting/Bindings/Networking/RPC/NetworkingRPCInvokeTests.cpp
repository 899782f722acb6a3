// Remote calls reaching real script methods: array arguments, a method that
// runs on as a coroutine, the names cached classes declare with the RPC
// attribute, and OnNetworkInstantiate over an instantiated hierarchy, in the
// script-component suites' world.

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Networking.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/udp/UdpBitStream.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Shared record of what the script methods did. The script instances do not know the fixture, so
// they append here; SetUp empties the list, and a test that invokes more than once clears it in
// between.
std::vector<std::string> g_Calls;

// Formats up to three numbers and appends the line. Arguments must be doubles to match %g, hence
// the casts at the callers; surplus ones are ignored. %g keeps six significant digits, so 70000
// prints in full while 1234567 would become 1.23457e+06.
void Note(const char* format, double a, double b = 0, double c = 0)
{
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    g_Calls.emplace_back(line);
}

class RpcReceiver : public ZazavEngine::MonoBehaviour
{
public:
    void TakeArrays(script::ArrayOf<int32_t> numbers, script::ArrayOf<ZazavEngine::Vector3> points,
                    script::ArrayOf<bool> flags)
    {
        // Elements are read only when the array has some; -1 stands in otherwise, so an empty
        // array is recorded as "numbers 0 first -1 last -1".
        Note("numbers %g first %g last %g", double(numbers.Length()), numbers.Length() > 0 ? double(numbers[0]) : -1,
             numbers.Length() > 0 ? double(numbers[numbers.Length() - 1]) : -1);
        Note("points %g y %g z %g", double(points.Length()), points.Length() > 0 ? double(points[0].y) : -1,
             points.Length() > 0 ? double(points[0].z) : -1);
        // Reads the second element, so one element is not enough: a length of 1 also gives -1.
        Note("flags %g second %g", double(flags.Length()), flags.Length() > 1 ? double(flags[1]) : -1);
    }
    void TakeStrings(script::ArrayOf<script::String*> texts) { Note("strings %g", double(texts.Length())); }
    // Runs as a coroutine. The value is taken by copy and so lives in the coroutine frame, which
    // lets step 1 still print it after the call that started step 0 has returned.
    script::IEnumerator Later(int32_t value)
    {
        Note("later %g step 0", double(value));
        co_yield nullptr;
        Note("later %g step 1", double(value));
    }
    void NotMarked(int32_t) { Note("not marked %g", 0); }
    void OnNetworkInstantiate(ZazavEngine::NetworkMessageInfo info)
    {
        Note("instantiated by %g at %g view %g", double(info.get_sender().index), info.get_timestamp(),
             double(info.m_ViewID.b));
    }
};

// Describes RpcReceiver to the script runtime as a class of the test image. Each Attribute applies
// to the Method named just before it, so NotMarked and OnNetworkInstantiate carry none; moving a
// line here changes which methods can be called remotely.
void RegisterRpcImage(script::ImageBuilder& b)
{
    b.Class<RpcReceiver>("ScriptCacheTest", "RpcReceiver")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(RpcReceiver, TakeArrays))
        .Attribute<ZazavEngine::RPC>()
        .Method(ZZ_MEMBER(RpcReceiver, TakeStrings))
        .Attribute<ZazavEngine::RPC>()
        .Method(ZZ_MEMBER(RpcReceiver, Later))
        .Attribute<ZazavEngine::RPC>()
        .Method(ZZ_MEMBER(RpcReceiver, NotMarked))
        .Method(ZZ_MEMBER(RpcReceiver, OnNetworkInstantiate));
}

class NetworkingRPCInvokeTest : public ScriptComponentWorld
{
protected:
    void RegisterExtraClasses() override
    {
        RegisterNetworkingModuleClasses();
        // The image registrar must be added once for the whole process, although this override
        // belongs to a fixture that is set up anew for each test.
        static std::once_flag once;
        std::call_once(once, [] { script::AddImageRegistrar("ScriptCacheTest.dll", &RegisterRpcImage); });
    }
    void SetUp() override
    {
        // The base class builds the world first; the manager, the view and the receiver below are
        // created inside it.
        ScriptComponentWorld::SetUp();
        g_Calls.clear();
        network = NewTestObject<NetworkManager>();
        network->Reset();
        SetManagerInSlot(kManagerNetworkManager, network);
        GameObject* go = NewGameObject("Called");
        // View and receiver sit on the same game object. The invoke hook is handed only the view,
        // so that shared object is how a call finds the script.
        view = NewTestObject<NetworkView>();
        go->AddComponentInternal(view);
        view->SetViewIDRaw(NetworkViewID::Scene(0, 4));
        view->AfterLoad(0);
        receiver = AddBehaviour(go, "RpcReceiver");
        // Waking creates the managed instance, and the assertion below stops the test if there is
        // none.
        Wake(receiver);
        ASSERT_NE(receiver->GetInstance(), nullptr);
    }

    // Delivers a call as the network layer would, through the registered hook. The stream is taken
    // by value, so reading it leaves the caller's copy alone. A missing hook leaves only this
    // helper; the failure is recorded and the test goes on.
    void Invoke(const char* name, UdpBitStream data)
    {
        NetworkRPCInvokeHook hook = GetNetworkRPCInvokeHook();
        ASSERT_NE(hook, nullptr);
        hook(*network, *view, name, data, UdpAddress(), 2500);
    }

    NetworkManager* network = nullptr;
    NetworkView* view = nullptr;
    MonoBehaviour* receiver = nullptr;
};

// Writes an int32 count followed by the elements' raw memory, so three int32 values take 4 + 12 =
// 16 bytes. T must be plain data held contiguously; std::vector<bool> is not, which is why the
// flags are passed as uint8_t.
template <class T> void WriteArray(UdpBitStream& s, const std::vector<T>& values)
{
    s.Write(int32_t(values.size()));
    s.WriteBytes(reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(T));
}

TEST_F(NetworkingRPCInvokeTest, ArraysArriveAsCountAndMemoryBytes)
{
    UdpBitStream data;
    WriteArray(data, std::vector<int32_t>{7, -3, 70000});
    WriteArray(data, std::vector<ZazavEngine::Vector3>{{1, 2, 3}, {4, 5, 6}});
    WriteArray(data, std::vector<uint8_t>{0, 1});
    Invoke("TakeArrays", data);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"numbers 3 first 7 last 70000", "points 2 y 2 z 3",
                                                 "flags 2 second 1"}));

    // Three zero counts and no element bytes still make a valid call: the method runs and gets
    // three empty arrays.
    UdpBitStream empty;
    for (int k = 0; k < 3; ++k)
        empty.Write(int32_t(0));
    g_Calls.clear();
    Invoke("TakeArrays", empty);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"numbers 0 first -1 last -1", "points 0 y -1 z -1",
                                                 "flags 0 second -1"}));
}

TEST_F(NetworkingRPCInvokeTest, UncarriableArraysAreParameterMismatches)
{
    struct Case
    {
        const char* what;
        const char* method;
        std::vector<int32_t> words; // count, then element bytes as words
    };
    // Three int32 elements need 12 bytes, but 7 and 8 supply only 8. The huge count would need
    // 2147483647 * 4 = 8589934588 bytes, which no longer fits in 32 bits. Strings are references,
    // so their memory cannot be sent as bytes at all.
    const Case cases[] = {
        {"a negative count", "TakeArrays", {-1}},
        {"more elements than bytes", "TakeArrays", {3, 7, 8}},
        {"a huge count", "TakeArrays", {0x7fffffff}},
        {"a string array", "TakeStrings", {1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UdpBitStream data;
        data.Write(c.words[0]);
        for (size_t i = 1; i < c.words.size(); ++i)
            data.WriteBytes(reinterpret_cast<const uint8_t*>(&c.words[i]), 4);
        // A capture per case keeps the message of one case from satisfying the check of the next.
        LogCapture log;
        g_Calls.clear();
        Invoke(c.method, data);
        EXPECT_TRUE(g_Calls.empty());
        EXPECT_TRUE(log.Contains("parameters didn't match the function declaration. '" + std::string(c.method) +
                                 "' of 'RpcReceiver'"));
    }
}

TEST_F(NetworkingRPCInvokeTest, AnEnumeratorRunsOnAsCoroutine)
{
    UdpBitStream data;
    data.Write(int32_t(5));
    Invoke("Later", data);
    // The first step has run before any frame was played, inside the call itself.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"later 5 step 0"}));
    // One more step is left, yet three frames are played, which also shows that a finished
    // coroutine does not run again.
    for (int f = 0; f < 3; ++f)
        PlayerFrame();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"later 5 step 0", "later 5 step 1"}));
}

TEST_F(NetworkingRPCInvokeTest, CachedClassesNameTheirMarkedMethods)
{
    // The receiver's class was cached when it woke: a new manager's peer
    // takes the marked names, and only those.
    NetworkManager* fresh = NewTestObject<NetworkManager>();
    for (const char* name : {"TakeArrays", "TakeStrings", "Later"})
        EXPECT_TRUE(fresh->GetPeer().IsRpcRegistered(name)) << name;
    EXPECT_FALSE(fresh->GetPeer().IsRpcRegistered("NotMarked"));

    LogCapture log;
    UdpBitStream data;
    // The single int matches NotMarked's parameter list, so the refusal can only come from the
    // missing attribute and not from a mismatch.
    data.Write(int32_t(1));
    Invoke("NotMarked", data);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_TRUE(log.Contains("does not have the RPC attribute"));
}

TEST_F(NetworkingRPCInvokeTest, InstantiatedScriptsHearOfItWithTheCallsTimeAndSender)
{
    NetworkInstantiateHook hook = GetNetworkInstantiateHook();
    ASSERT_NE(hook, nullptr);
    // The receiver's game object with a child whose script never loaded.
    GameObject& root = receiver->GetGameObject();
    GameObject* child = NewGameObject("Broken", &root);
    // No class of this name is registered, so the component stays without a script. The hook has
    // to log that and still notify the receiver on the root.
    AddBehaviour(child, "NoSuchClass");
    LogCapture log;
    hook(*network, root, 2.5, 3);
    // Sender 3 and time 2.5 are the hook's own arguments. The view number is 0 and not the 4 set
    // in SetUp, so the message does not carry the id of the object's view.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"instantiated by 3 at 2.5 view 0"}));
    EXPECT_TRUE(log.Contains("Network instantiated object, Broken, has a missing script component attached"));
}
} // namespace
