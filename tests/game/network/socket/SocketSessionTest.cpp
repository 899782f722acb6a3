// The session's request discipline against the scripted peer: one request
// in flight with its sequence byte, the queue behind it, the wait
// indicator, time-outs that close and then ask, out-of-queue requests,
// failed sends, stray answers, and a soak of 1,000 queued requests.
#include <gtest/gtest.h>

#include <functional>

#include "game/network/socket/SocketSession.h"
#include "tests/game/network/socket/LinkTestSupport.h"

namespace zz::game {
namespace {

using namespace linktest;
using test::ClientFrame;
using test::LinkPeer;

// Requests are Message67FE5DC2, answered by Message5F81B0CE.
std::shared_ptr<Message67FE5DC2> Request(int32_t n) {
    auto m = std::make_shared<Message67FE5DC2>();
    m->int1 = n;
    return m;
}

// Reads the first four payload bytes with the low one first: 02 01 00 00 gives 258. at() throws on
// a shorter payload, which fails the test instead of reading past its end.
int32_t RequestNumber(const ClientFrame& f) {
    return static_cast<int32_t>(f.payload.at(0) | f.payload.at(1) << 8 | f.payload.at(2) << 16 | f.payload.at(3) << 24);
}

// Each test starts with a live, unencrypted connection. Messages arrive and time-outs are checked
// only inside Update, so the helpers send from the peer and then update until the handler has run.
class SocketSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.IsRunning());
        // The list at the end of this call names the request type that this message answers; the
        // session needs it to know what a request is waiting for.
        dispatcher.Register(Message5F81B0CE::TypeId, &Message5F81B0CE::Create, [this](NetMessage& m) {
            answers.push_back(static_cast<Message5F81B0CE&>(m).int1);
            if (onAnswer) onAnswer();
            return true;
        }, {Message67FE5DC2::TypeId});
        // Registered without a request type, so it can arrive while a request waits and must not
        // count as its answer.
        dispatcher.Register(Message46B6284C::TypeId, &Message46B6284C::Create, [this](NetMessage&) {
            ++others;
            return true;
        });
        dispatcher.AddClosedHandler([this] { ++closed; });
        session.Init(&dispatcher, false);
        ASSERT_TRUE(session.Connect("127.0.0.1", peer.GamePort(), false));
        ASSERT_TRUE(peer.WaitClient());
    }
    bool UpdateFor(std::function<bool()> done, int ms = 5000) {
        return PollUntil([&] { session.Update(); }, done, ms);
    }
    // The number is only a label for the answers list; the session does not compare it with the
    // request. Waits for one more entry than before, so it also works for stray answers.
    void Answer(int32_t n) {
        size_t before = answers.size();
        peer.Send({Numbered(n)});
        ASSERT_TRUE(UpdateFor([&] { return answers.size() > before; }));
    }
    void Other() {
        int before = others;
        Message46B6284C m;
        peer.Send({Frame(m)});
        ASSERT_TRUE(UpdateFor([&] { return others > before; }));
    }
    // Moves the fake clock and runs one update (one check when a second passed).
    void At(double t) {
        // Takes an absolute time, so calls within a test must go upward.
        env.now = t;
        session.Update();
    }

    LinkPeer peer;
    FakeSocketEnvironment env;
    RecordingSessionServices services;
    MessageDispatcher dispatcher;
    SocketSession session{&services, &env};
    std::vector<int32_t> answers;
    std::function<void()> onAnswer;
    int others = 0;
    int closed = 0;
};

TEST_F(SocketSessionTest, MessagesWithoutAnswersGoAtOnceWithFlagAndSequenceZero) {
    // No handler names this type as its request, so the session has no answer to wait for and
    // keeps nothing in the queue.
    auto m = std::make_shared<Message24E769B2>();
    EXPECT_TRUE(session.SendMessage(m, false));
    EXPECT_TRUE(session.SendMessage(m, false));
    auto got = peer.Recv(2);
    for (auto& f : got) {
        EXPECT_EQ(f.type, Message24E769B2::TypeId);
        EXPECT_EQ(f.flag, 0);
        EXPECT_EQ(f.seq, 0);
    }
    EXPECT_EQ(session.QueueLength(), 0u);
    EXPECT_FALSE(session.IsBusy());
}

TEST_F(SocketSessionTest, ASecondRequestWaitsAndGoesWithTheNextSequenceWhenTheFirstIsAnswered) {
    ASSERT_TRUE(session.SendMessage(Request(1), false));
    ASSERT_TRUE(session.SendMessage(Request(2), false));
    // The request in flight stays at the head until it is answered, so it counts as well.
    EXPECT_EQ(session.QueueLength(), 2u);
    EXPECT_TRUE(session.IsBusy());
    auto first = peer.Recv(1);
    EXPECT_EQ(first[0].flag, 1);
    EXPECT_EQ(first[0].seq, 0);
    EXPECT_EQ(RequestNumber(first[0]), 1);

    // One answer does three things: it removes the head, moves the sequence from 0 to 1 and sends
    // the next request.
    Answer(10);
    auto second = peer.Recv(1);
    EXPECT_EQ(RequestNumber(second[0]), 2);
    EXPECT_EQ(second[0].flag, 1);
    EXPECT_EQ(second[0].seq, 1);
    EXPECT_EQ(session.QueueLength(), 1u);
    Answer(11);
    EXPECT_EQ(session.QueueLength(), 0u);
    EXPECT_EQ(session.Sequence(), 2);
    EXPECT_FALSE(session.IsBusy());
}

TEST_F(SocketSessionTest, SoakOfAThousandQueuedRequestsAnsweredOneAtATimeInOrder) {
    // The peer answers the 1,000 requests by itself, so the queue moves on with nothing but
    // Update.
    peer.StartAnswer(Message67FE5DC2::TypeId, Message5F81B0CE::TypeId, 1000, Encode(Message5F81B0CE()));
    int sequenceAt256 = -1;
    onAnswer = [&] {
        // Read inside the handler, so the 0 expected below also shows that the session advances
        // the sequence before the handler runs; otherwise it would still be 255.
        if (answers.size() == 256) sequenceAt256 = session.Sequence();
    };
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(session.SendMessage(Request(i), false));
    ASSERT_TRUE(UpdateFor([&] { return answers.size() == 1000; }, 60000));
    auto requests = peer.Answered();
    ASSERT_EQ(requests.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(RequestNumber(requests[static_cast<size_t>(i)]), i);
        // The sequence is one byte, so request 300 carries 44.
        ASSERT_EQ(requests[static_cast<size_t>(i)].seq, i % 256);
        ASSERT_EQ(requests[static_cast<size_t>(i)].flag, 1);
    }
    EXPECT_EQ(sequenceAt256, 0) << "256 answers wrap the sequence byte";
    EXPECT_EQ(session.QueueLength(), 0u);
}

TEST_F(SocketSessionTest, IndicatorThenCloseKeepingTheHeadThenTheDialog) {
    services.sceneMode = 6;
    // Sets the clock before the send, so that both the wait and the once-a-second check count from
    // 100.0.
    At(100.0);
    ASSERT_TRUE(session.SendMessage(Request(1), false));
    peer.Recv(1);
    At(100.05);
    EXPECT_FALSE(services.indicator) << "0.05 s is not past 0.1 s";
    // The wait is well past 0.1 s, but only 0.9 s have gone by since the last check.
    At(100.9);
    EXPECT_FALSE(services.indicator) << "the checks run once a second";
    At(101.1);
    EXPECT_TRUE(services.indicator);
    EXPECT_TRUE(services.simPaused) << "scene mode 6 pauses the simulation";

    At(109.9);
    EXPECT_EQ(closed, 0);
    // 11.2 s after the send. The request must stay at the head through the close, or it could not
    // be sent again.
    At(111.2);
    EXPECT_EQ(closed, 1) << "the first time-out closes";
    EXPECT_EQ(session.Timeouts(), 1);
    EXPECT_EQ(services.dialogsShown, 0);
    ASSERT_EQ(session.QueueLength(), 1u);
    EXPECT_EQ(static_cast<const Message67FE5DC2*>(session.QueueHead())->int1, 1);
    // Nothing is in flight on a closed connection, even though the request is still queued.
    EXPECT_FALSE(session.Pending().waiting);

    ASSERT_TRUE(session.Reconnect(false));
    ASSERT_TRUE(peer.WaitClient());
    Other(); // the first message after the reconnect sends the head again
    auto again = peer.Recv(1);
    EXPECT_EQ(RequestNumber(again[0]), 1);
    // Only an answer moves the sequence, so the repeated request keeps its old number.
    EXPECT_EQ(again[0].seq, 0);

    At(115.0);
    // 11.8 s after the head was sent again at 111.2; the clock did not move during the reconnect.
    At(123.0);
    EXPECT_EQ(services.dialogsShown, 1) << "the second time-out asks the player";
    EXPECT_TRUE(session.PromptShown());
    // The second time-out leaves the connection open, so the player's confirmation can resend on
    // it.
    EXPECT_EQ(closed, 1);
    // The callback sends the request itself; no Update is needed in between.
    services.confirm();
    auto resent = peer.Recv(1);
    EXPECT_EQ(RequestNumber(resent[0]), 1);
    EXPECT_FALSE(session.PromptShown());

    Answer(5);
    EXPECT_FALSE(services.indicator);
    EXPECT_FALSE(services.simPaused) << "the session resumes what it paused";
    // An answer clears the count, so the next slow request starts again with a close and not with
    // the dialog.
    EXPECT_EQ(session.Timeouts(), 0);
    EXPECT_EQ(session.QueueLength(), 0u);
}

TEST_F(SocketSessionTest, QuittingFromTheDialogEndsTheSession) {
    At(100.0);
    ASSERT_TRUE(session.SendMessage(Request(1), false));
    // 11 s of waiting: the first time-out, which closes the connection.
    At(111.0);
    ASSERT_TRUE(session.Reconnect(false));
    ASSERT_TRUE(peer.WaitClient());
    Other();
    // 11.5 s after the resend: the second time-out in a row, which brings up the dialog.
    At(122.5);
    ASSERT_EQ(services.dialogsShown, 1);
    services.cancel();
    EXPECT_EQ(services.sessionErrors, std::vector<int32_t>{1});
    EXPECT_FALSE(session.PromptShown());
}

TEST_F(SocketSessionTest, AnOutOfQueueRequestGoesWithFlagZeroAndDequeuesNothing) {
    ASSERT_TRUE(session.SendMessage(Request(1), true));
    auto got = peer.Recv(1);
    EXPECT_EQ(got[0].flag, 0);
    EXPECT_EQ(got[0].seq, 0);
    EXPECT_EQ(session.QueueLength(), 0u);
    Answer(1);
    // The answer belonged to a request outside the queue, so the sequence must not move.
    EXPECT_EQ(session.Sequence(), 0);

    // Beside a queued request in flight: the queued one stays and goes again.
    ASSERT_TRUE(session.SendMessage(Request(2), false));
    peer.Recv(1);
    ASSERT_TRUE(session.SendMessage(Request(3), true));
    auto oob = peer.Recv(1);
    EXPECT_EQ(RequestNumber(oob[0]), 3);
    EXPECT_EQ(oob[0].flag, 0);
    // Both requests have the same answer type. The session credits this one to the out-of-queue
    // request sent last, keeps request 2 queued and sends it again.
    Answer(3);
    EXPECT_EQ(session.QueueLength(), 1u);
    EXPECT_EQ(session.Sequence(), 0);
    auto resent = peer.Recv(1);
    EXPECT_EQ(RequestNumber(resent[0]), 2);
    EXPECT_EQ(resent[0].flag, 1);
}

TEST_F(SocketSessionTest, AFailedSendPostsTheEventWithTheApplicationState) {
    // Closes the client underneath the session, so that the next send has nowhere to go.
    session.GetClient()->Close();
    services.appState = 7;
    EXPECT_FALSE(session.SendMessage(Request(1), false));
    ASSERT_EQ(services.events.size(), 1u);
    EXPECT_EQ(services.events[0].id, 2500);
    // The event carries the application state as its only argument.
    EXPECT_EQ(services.events[0].args, std::vector<int32_t>{7});
    EXPECT_TRUE(session.SendFailed());
    EXPECT_EQ(session.QueueLength(), 1u) << "the request stays queued";

    // A message that expects no answer reports its failure in the same way.
    EXPECT_FALSE(session.SendMessage(std::make_shared<Message24E769B2>(), false));
    EXPECT_EQ(services.events.size(), 2u);
}

TEST_F(SocketSessionTest, AfterGivingUpTheOldHeadGoesBeforeANewRequest) {
    At(100.0);
    ASSERT_TRUE(session.SendMessage(Request(1), false));
    peer.Recv(1);
    // Giving up leaves request 1 in the queue.
    session.GiveUp();
    ASSERT_TRUE(session.Reconnect(false));
    ASSERT_TRUE(peer.WaitClient());
    // Queues request 2 behind request 1, then sends the head. Sending the new one first would let
    // its answer remove the wrong request.
    ASSERT_TRUE(session.SendMessage(Request(2), false));
    auto first = peer.Recv(1);
    EXPECT_EQ(RequestNumber(first[0]), 1) << "the request in flight is the queue's head";
    Answer(1);
    auto second = peer.Recv(1);
    EXPECT_EQ(RequestNumber(second[0]), 2);
    // Request 1 was answered only once, however often it was sent, so the next number is 1.
    EXPECT_EQ(second[0].seq, 1);
    Answer(2);
    EXPECT_EQ(session.QueueLength(), 0u);
}

TEST_F(SocketSessionTest, StrayAnswersDequeueNothing) {
    // An answer to no request.
    Answer(1);
    EXPECT_EQ(session.Sequence(), 0);
    // A message of another type while a request waits.
    ASSERT_TRUE(session.SendMessage(Request(1), false));
    peer.Recv(1);
    Other();
    EXPECT_TRUE(session.Pending().waiting) << "the one in flight stays queued";
    EXPECT_EQ(session.QueueLength(), 1u);
    // Its answer, then the same answer again.
    Answer(2);
    EXPECT_EQ(session.Sequence(), 1);
    // With nothing in flight a repeated answer must change neither the queue nor the sequence, or
    // the numbering would run ahead of the requests sent.
    Answer(2);
    EXPECT_EQ(session.Sequence(), 1) << "a doubled answer dequeues nothing more";
    EXPECT_EQ(session.QueueLength(), 0u);
    // One before any request, the real one and its repeat.
    EXPECT_EQ(answers.size(), 3u) << "stray answers still reach their handler";
}

TEST_F(SocketSessionTest, ShutdownEmptiesTheQueueAndSettingsAreClamped) {
    ASSERT_TRUE(session.SendMessage(Request(1), false));
    ASSERT_TRUE(session.SendMessage(Request(2), false));
    // Drops the request in flight along with the one behind it, and raises the closed event once.
    session.Shutdown();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(session.QueueLength(), 0u);
    EXPECT_FALSE(session.Pending().waiting);
    session.SetSettingA(-3);
    EXPECT_EQ(session.GetSettingA(), 0);
    // The setting is held between 0 and 5,000, and the dispatcher receives the clamped value, not
    // the one passed in.
    session.SetSettingA(7000);
    EXPECT_EQ(session.GetSettingA(), 5000);
    EXPECT_EQ(dispatcher.get_settingA(), 5000);
    session.SetSettingB(42);
    EXPECT_EQ(session.GetSettingB(), 42);
}

} // namespace
} // namespace zz::game
