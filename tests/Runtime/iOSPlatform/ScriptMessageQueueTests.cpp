// Messages from native code to scripts and the path lookup they use: order
// across threads, the console lines for a missing object or receiver, a
// message queued by a delivery, root-only paths, and MD5 against the RFC
// 1321 vectors and md5sum.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Scenes/GameObjectFind.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/iOSPlatform/ScriptMessageQueue.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The strings are copies, so a record stays valid after the message and its target are gone.
struct Delivery
{
    std::string object, method, text;
};
// RecordDelivery is a plain function with no fixture to write to, so the record is global and
// SetUp clears it.
std::vector<Delivery> g_Deliveries;
// Objects whose scripts have no such method: names of methods nobody has.
const char* const kNoReceiver = "Missing";

// Stands in for the call into a script. Returning false tells the queue that the target has no
// such method, which leads to the "does not have receiver" line, and nothing is recorded in that
// case.
bool RecordDelivery(GameObject& target, const char* method, const char* text)
{
    if (std::string(method) == kNoReceiver)
        return false;
    g_Deliveries.push_back({target.GetName(), method, text});
    // This runs while DispatchScriptMessages is still draining, so the queue has to accept a new
    // message in the middle of a delivery.
    if (std::string(method) == "Chain")
        QueueScriptMessage("Player", "Chained", "from a delivery");
    return true;
}

class ScriptMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        // Transform is registered between the begin and finish calls of the test world, before any
        // object is made.
        Transform::RegisterClass();
        FinishTestObjectWorld();
        CreateRuntimeSceneManager();
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene();
        // Two objects are named Player, one under World and one at the root. Only the first has a
        // Gun, which lets the lookups show which Player was matched.
        m_World = MakeTestGameObject("World");
        m_Player = MakeTestGameObject("Player", m_World);
        m_Gun = MakeTestGameObject("Gun", m_Player);
        m_RootPlayer = MakeTestGameObject("Player");
        g_Deliveries.clear();
        SetSendScriptMessageFunction(&RecordDelivery);
        DispatchScriptMessages(); // nothing left from another test
    }
    void TearDown() override
    {
        // The recorder goes first, so no message can reach it during teardown. Hierarchies, the
        // scene manager and the remaining objects follow, and the object world that holds them
        // ends last.
        SetSendScriptMessageFunction(nullptr);
        DestroyRootHierarchies();
        DestroyRuntimeSceneManager();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // What the drain printed.
    std::string Drain()
    {
        testing::internal::CaptureStdout();
        DispatchScriptMessages();
        return testing::internal::GetCapturedStdout();
    }
    // The fixture does not own these objects; TearDown destroys them through their root
    // hierarchies.
    GameObject* m_World = nullptr;
    GameObject* m_Player = nullptr;
    GameObject* m_Gun = nullptr;
    GameObject* m_RootPlayer = nullptr;
};
} // namespace

TEST_F(ScriptMessageTest, PathLookup)
{
    EXPECT_EQ(FindGameObjectByPath("World/Player/Gun"), m_Gun);
    // The root Player has no Gun, so the search must not stop at the first object whose name
    // matches the start of the path.
    EXPECT_EQ(FindGameObjectByPath("Player/Gun"), m_Gun) << "a path may start below the roots";
    EXPECT_EQ(FindGameObjectByPath("/Player"), m_RootPlayer) << "a leading slash searches root objects only";
    // Gun exists, but its parent is Player, so the leading slash rules it out.
    EXPECT_EQ(FindGameObjectByPath("/Gun"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("Gun"), m_Gun);
    // An empty path and a null path both mean "not found"; neither may crash or match an object.
    EXPECT_EQ(FindGameObjectByPath(""), nullptr);
    EXPECT_EQ(FindGameObjectByPath(nullptr), nullptr);
    EXPECT_EQ(FindGameObjectByPath("World/Nobody"), nullptr);
    // The same full path succeeded above, so the null result comes from the deactivation alone.
    m_Gun->Deactivate();
    EXPECT_EQ(FindGameObjectByPath("World/Player/Gun"), nullptr) << "inactive objects are not found";
}

TEST_F(ScriptMessageTest, ObjectsKeptAcrossLoadsAreFoundAndReceive)
{
    // Kept across loads, a root belongs to no loaded scene; a plug-in's
    // receiver lives there.
    GameObject* receiver = MakeTestGameObject("Receiver");
    MakeTestGameObject("Ear", receiver);
    // The child is attached before the move, and it must stay reachable through its parent
    // afterwards.
    ASSERT_TRUE(GetRuntimeSceneManager()->DontDestroyOnLoad(receiver));
    EXPECT_EQ(FindGameObjectByPath("Receiver"), receiver);
    EXPECT_EQ(FindGameObjectByPath("/Receiver"), receiver);
    EXPECT_NE(FindGameObjectByPath("Receiver/Ear"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("Player/Gun"), m_Gun) << "loaded scenes come first";
    // The queue resolves its target with the same lookup, so a kept object receives messages like
    // one in a loaded scene.
    QueueScriptMessage("Receiver", "CallbackFinished", "7");
    EXPECT_EQ(Drain(), "");
    ASSERT_EQ(g_Deliveries.size(), 1u);
    EXPECT_EQ(g_Deliveries[0].object, "Receiver");
}

TEST_F(ScriptMessageTest, ThreeFromAWorkerArriveInOrderInOneDrain)
{
    std::thread worker([] {
        QueueScriptMessage("World", "OnA", "1");
        // Targets are given as paths and resolved in the drain. "World/Player" reaches the nested
        // Player, and the record shows the object's own name, not the path.
        QueueScriptMessage("World/Player", "OnB", "2");
        QueueScriptMessage("Gun", "OnC", "3");
    });
    // Joining before the drain guarantees that all three messages are queued, so the order check
    // does not depend on timing.
    worker.join();
    EXPECT_EQ(Drain(), "");
    ASSERT_EQ(g_Deliveries.size(), 3u);
    EXPECT_EQ(g_Deliveries[0].object + g_Deliveries[0].method + g_Deliveries[0].text, "WorldOnA1");
    EXPECT_EQ(g_Deliveries[1].object + g_Deliveries[1].method + g_Deliveries[1].text, "PlayerOnB2");
    EXPECT_EQ(g_Deliveries[2].object + g_Deliveries[2].method + g_Deliveries[2].text, "GunOnC3");
    EXPECT_EQ(Drain(), "") << "delivered once";
    EXPECT_EQ(g_Deliveries.size(), 3u);
}

TEST_F(ScriptMessageTest, MissingObjectAndReceiverPrintAndAreDropped)
{
    // A failing message must not stop the drain: three failures in a row give three lines in queue
    // order. The empty name is treated as a missing object, which leaves two spaces in its line.
    QueueScriptMessage("Late", "OnHit", "x");
    QueueScriptMessage("World", kNoReceiver, "x");
    QueueScriptMessage("", "OnHit", "x");
    EXPECT_EQ(Drain(), "SendMessage: object Late not found!\n"
                       "SendMessage: object World does not have receiver for function Missing!\n"
                       "SendMessage: object  not found!\n");
    // The object now exists, so a message that was kept for a retry would show up in the next
    // drain.
    MakeTestGameObject("Late");
    EXPECT_EQ(Drain(), "");
    EXPECT_TRUE(g_Deliveries.empty()) << "not delivered once the object exists";
}

TEST_F(ScriptMessageTest, MessageQueuedByADeliveryArrivesInTheSameDrain)
{
    // RecordDelivery answers "Chain" by queueing "Chained" for Player. A drain that took a fixed
    // batch at the start would deliver one message here instead of two.
    QueueScriptMessage("World", "Chain", "first");
    Drain();
    ASSERT_EQ(g_Deliveries.size(), 2u);
    EXPECT_EQ(g_Deliveries[1].method, "Chained");
    EXPECT_EQ(g_Deliveries[1].object, "Player");
}

TEST_F(ScriptMessageTest, TheDrainRunsInThePlayerLoopSlot)
{
    // Installing stores the drain in the player loop's service table, and removing sets the entry
    // back to null.
    InstallScriptMessageHook();
    EXPECT_EQ(GetPlayerFrameServices().deliverPluginMessages, &DispatchScriptMessages);
    RemoveScriptMessageHook();
    EXPECT_EQ(GetPlayerFrameServices().deliverPluginMessages, nullptr);
}

TEST(MD5Digest, MatchesTheStandardVectorsAndMd5sum)
{
    // The lengths matter as well as the texts. MD5 works on blocks of 64 bytes: the empty text is
    // padding alone, while the 80 digits run over into a second block.
    const struct
    {
        const char* text;
        const char* hex;
    } vectors[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                   {"a", "0cc175b9c0f1b6a831c399e269772661"},
                   {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                   {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                   {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                   {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                    "57edf4a22be3c955ac49da2e2107b67a"}};
    auto hex = [](const std::string& text) {
        uint8_t digest[16];
        MD5Digest(text.data(), text.size(), digest);
        // Sixteen bytes make 32 hex digits plus the terminator. Each snprintf writes two digits
        // and a terminator, which the next round overwrites, so the size limit of 3 never cuts a
        // digit.
        char out[33];
        for (int i = 0; i < 16; i++)
            std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
        return std::string(out);
    };
    for (const auto& v : vectors)
        EXPECT_EQ(hex(v.text), v.hex) << v.text;

    // If the tool cannot be run this stays empty, and the comparison at the end fails instead of
    // passing unnoticed.
    std::string fromTool;
    // printf adds no newline, so the tool hashes exactly the same bytes. Its output has the file
    // name after the digest, hence the cut at 32 characters.
    if (FILE* p = popen("printf 'hardware report' | md5sum", "r"))
    {
        char buffer[128] = {};
        if (std::fgets(buffer, sizeof buffer, p) != nullptr)
            fromTool = std::string(buffer).substr(0, 32);
        pclose(p);
    }
    EXPECT_EQ(hex("hardware report"), fromTool);
}
