/*
 * Checks the dispatcher that turns a type id and a payload into a message and hands it on.
 * Register ties an id to a factory, a handler and the request types it answers. Dispatch creates
 * the message, lets it read itself, then calls the observer and after it the handler. The fixture
 * captures warnings, because some failures must be reported and others must stay silent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelLog.h"
#include "game/network/messages/MessageDispatcher.h"
#include "game/network/messages/NetMessages.h"

namespace zz::game {
namespace {

std::vector<Text> g_warnings;
void Capture(TextView m) { g_warnings.emplace_back(m); }

// Swaps in the capturing sink for one test and puts the old one back afterwards, since the sink is
// global. The list is cleared first so that counts start from zero.
class MessageDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_warnings.clear();
        previous_ = SetWarningSink(&Capture);
    }
    void TearDown() override { SetWarningSink(previous_); }
    WarningSink previous_ = nullptr;
};

// A message whose read always fails.
class FailingMessage final : public NetMessage {
public:
    // The dispatcher finds the factory by this id, and Create has the signature that Register
    // expects.
    static constexpr uint32_t TypeId = 0x01020304u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<FailingMessage>(); }
    int32_t GetSize() const override { return 0; }
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter&) const override { return true; }
    bool Read(GameBinaryReader&) override { return false; }
};

TEST_F(MessageDispatcherTest, SecondRegistrationIsRefusedWithOneWarning) {
    MessageDispatcher d;
    int first = 0, second = 0;
    // The comma expression counts the call and then returns true, so the counters tell which
    // handler ran.
    EXPECT_TRUE(d.Register(Message5F81B0CE::TypeId, &Message5F81B0CE::Create, [&](NetMessage&) { return ++first, true; }));
    EXPECT_FALSE(d.Register(Message5F81B0CE::TypeId, &Message5F81B0CE::Create, [&](NetMessage&) { return ++second, true; }));
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find(u"0x5F81B0CE"), Text::npos);
    // Two Int32 values, lowest byte first: 7 and 8. The second must arrive as int2.
    MemoryStream payload(std::vector<uint8_t>{7, 0, 0, 0, 8, 0, 0, 0});
    Message5F81B0CE* seen = nullptr;
    d.set_onMessage([&](NetMessage& m) { seen = static_cast<Message5F81B0CE*>(&m); EXPECT_EQ(first, 0); });
    d.set_onMessage([&](NetMessage& m) {
        EXPECT_EQ(first, 0);  // the observer runs before the handler
        EXPECT_EQ(static_cast<Message5F81B0CE&>(m).int2, 8);
        seen = static_cast<Message5F81B0CE*>(&m);
    });
    EXPECT_TRUE(d.Dispatch(Message5F81B0CE::TypeId, payload));
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(first, 1);
    // The refused registration left the first handler in place; the second was not called in
    // addition to it.
    EXPECT_EQ(second, 0);
}

TEST_F(MessageDispatcherTest, FailedReadsAndUnknownIdsAreDroppedSilently) {
    MessageDispatcher d;
    int observed = 0, handled = 0;
    d.set_onMessage([&](NetMessage&) { ++observed; });
    d.Register(FailingMessage::TypeId, &FailingMessage::Create, [&](NetMessage&) { return ++handled, true; });
    MemoryStream payload;
    // A read that returns false ends the dispatch before the observer and the handler, so neither
    // sees a half-read message.
    EXPECT_FALSE(d.Dispatch(FailingMessage::TypeId, payload));
    EXPECT_FALSE(d.Dispatch(0xDEADBEEFu, payload));
    EXPECT_EQ(observed, 0);
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(MessageDispatcherTest, ResponseListsFollowTheRequestTypes) {
    MessageDispatcher d;
    const uint32_t r1 = ClockSyncRequest::TypeId, r2 = KeepAlive::TypeId;
    // The last argument names the requests this message answers, so one reply can be listed under
    // several request types.
    d.Register(ClockSyncReply::TypeId, &ClockSyncReply::Create, [](NetMessage&) { return true; }, {r1, r2});
    d.Register(Message7B32D124::TypeId, &Message7B32D124::Create, [](NetMessage&) { return true; }, {r2});
    ClockSyncRequest request;
    KeepAlive keep;
    Message24E769B2 unlisted;
    ASSERT_NE(d.GetResponseTypes(request), nullptr);
    EXPECT_EQ(*d.GetResponseTypes(request), std::vector<uint32_t>{ClockSyncReply::TypeId});
    // Two replies are listed for this request, in the order they were registered.
    EXPECT_EQ(*d.GetResponseTypes(keep), (std::vector<uint32_t>{ClockSyncReply::TypeId, Message7B32D124::TypeId}));
    EXPECT_EQ(d.GetResponseTypes(unlisted), nullptr);
    // Removed with its entry, so registering it again lists it once.
    d.Unregister(ClockSyncReply::TypeId);
    // Once the last reply is gone the lookup gives null again, not an empty list, so callers need
    // to check for null only.
    EXPECT_EQ(d.GetResponseTypes(request), nullptr);
    // Unregistering removes just the one reply and keeps the others under the same request.
    EXPECT_EQ(*d.GetResponseTypes(keep), std::vector<uint32_t>{Message7B32D124::TypeId});
    EXPECT_TRUE(d.Register(ClockSyncReply::TypeId, &ClockSyncReply::Create, [](NetMessage&) { return true; }, {r1}));
    EXPECT_EQ(*d.GetResponseTypes(request), std::vector<uint32_t>{ClockSyncReply::TypeId});
}

TEST_F(MessageDispatcherTest, DispatchLocalAndEvents) {
    MessageDispatcher d;
    Message46B6284C m;
    // With no handler for its type, a local message is reported as not handled.
    EXPECT_FALSE(d.DispatchLocal(m));
    int handled = 0;
    d.Register(Message46B6284C::TypeId, &Message46B6284C::Create, [&](NetMessage&) { return ++handled, true; });
    EXPECT_TRUE(d.DispatchLocal(m));
    EXPECT_EQ(handled, 1);

    std::vector<int> events;
    d.RaiseConnected();  // nothing set: nothing happens
    d.set_onConnected([&] { events.push_back(1); });
    d.set_onReconnected([&] { events.push_back(2); });
    // Adds the text length to the code so that one number checks both arguments: 10 + 3 = 13.
    d.set_onError([&](int32_t code, TextView text) { events.push_back(code + static_cast<int>(text.size())); });
    // Closed handlers add up and run in the order they were added, giving 4 and then 5.
    d.AddClosedHandler([&] { events.push_back(4); });
    d.AddClosedHandler([&] { events.push_back(5); });
    d.RaiseConnected();
    d.RaiseReconnected();
    d.RaiseError(10, u"abc");
    d.RaiseClosed();
    EXPECT_EQ(events, (std::vector<int>{1, 2, 13, 4, 5}));
    d.set_settingA(3);
    EXPECT_EQ(d.get_settingA(), 3);
}

TEST_F(MessageDispatcherTest, ReadErrorsPropagateToTheSocketClient) {
    MessageDispatcher d;
    int handled = 0;
    d.Register(Message7F4ACD0D::TypeId, &Message7F4ACD0D::Create, [&](NetMessage&) { return ++handled, true; });
    // Three bytes are too short for the message. Unlike a read that returns false, which is
    // dropped, the exception leaves Dispatch, so whoever calls it has to handle the error. The
    // handler must not run in that case.
    MemoryStream cut(std::vector<uint8_t>{1, 2, 3});
    EXPECT_THROW(d.Dispatch(Message7F4ACD0D::TypeId, cut), EndOfStreamError);
    EXPECT_EQ(handled, 0);
}

} // namespace
} // namespace zz::game
