// The framed TCP client against the scripted peer: frame bytes, the AES
// form both ways with `openssl enc`, connects (refused, stalled, async),
// health checks, reassembly at every byte boundary and in bulk, unsent
// bytes kept for later, and one test per hostile frame.
#include <gtest/gtest.h>

#include <functional>

#include "game/network/socket/SocketClient.h"
#include "tests/game/network/socket/LinkTestSupport.h"

namespace zz::game {
namespace {

using namespace linktest;
using test::FromHex;
using test::LinkPeer;

// Runs a SocketClient over loopback against a scripted peer and checks both the bytes on the wire
// and the events that reach the dispatcher. Outside the two frame-building tests, the fixture owns
// both ends: a test connects them, lets the peer write or close, then polls the client until
// Recorder holds the expected result. Time comes from the fake environment, so the once-a-second
// checks and the connect limit run by moving env.now. The keys and the IV source are shared by the
// whole process, so whatever a test sets must be put back before the next one runs.
const Bytes kKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
// The client is never given this key; the WrongKey case encrypts with it.
const Bytes kOtherKey = FromHex("000102030405060708090a0b0c0d0e0f");
// A fixed IV makes the damaged ciphertext cases come out the same on each run.
const Bytes kCountingIv = FromHex("000102030405060708090a0b0c0d0e0f");

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Turns each callback into a counter or a list that tests can compare. The handlers capture this,
// so a Recorder must stay where it was constructed and must not be copied or moved.
struct Recorder {
    MessageDispatcher dispatcher;
    std::vector<int32_t> numbers;
    int empties = 0;
    std::vector<std::pair<int64_t, int64_t>> replies;
    int connected = 0, reconnected = 0, closed = 0;
    std::vector<std::pair<int32_t, Text>> errors;

    Recorder() {
        // The cast holds because a handler is registered under the TypeId of the type it casts to;
        // change both together.
        dispatcher.Register(Message5F81B0CE::TypeId, &Message5F81B0CE::Create, [this](NetMessage& m) {
            numbers.push_back(static_cast<Message5F81B0CE&>(m).int1);
            return true;
        });
        dispatcher.Register(Message553092AC::TypeId, &Message553092AC::Create, [this](NetMessage&) {
            ++empties;
            return true;
        });
        dispatcher.Register(ClockSyncReply::TypeId, &ClockSyncReply::Create, [this](NetMessage& m) {
            auto& r = static_cast<ClockSyncReply&>(m);
            replies.emplace_back(r.clientTime, r.serverTime);
            return true;
        });
        dispatcher.set_onConnected([this] { ++connected; });
        dispatcher.set_onReconnected([this] { ++reconnected; });
        // Text(t) makes an owned copy, because a view may not outlive the callback.
        dispatcher.set_onError([this](int32_t c, TextView t) { errors.emplace_back(c, Text(t)); });
        dispatcher.AddClosedHandler([this] { ++closed; });
    }
};

class SocketClientTest : public ::testing::Test {
protected:
    // Keys are set even for plain tests, so the state is the same whether or not Start encrypts. A
    // failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        SocketClient::SetKeys(Str(kKey), Str(kKey));
        ASSERT_TRUE(peer.IsRunning());
    }
    // Undoes the process-wide settings; otherwise a fixed IV source or a test key would carry over
    // into later tests.
    void TearDown() override {
        SocketClient::RestoreBuildKeys();
        SetAesIvSource(nullptr);
    }
    // Brings both ends up in the same mode. The peer must get the keys before the first encrypted
    // frame, and Init must come before Connect so that the connected event has a dispatcher to go
    // to.
    void Start(bool encrypt) {
        client.Init(&rec.dispatcher, encrypt);
        if (encrypt) peer.Keys(kKey, kKey);
        // The last argument false makes the connect blocking: the connected event has been raised
        // by the time it returns, without a poll.
        ASSERT_TRUE(client.Connect("127.0.0.1", peer.GamePort(), false));
        // Waits until the peer holds its side of the connection, so that a test can write to it or
        // close it straight away.
        ASSERT_TRUE(peer.WaitClient());
    }
    // Nothing is dispatched except through Poll, so each wait has to keep polling. The limit is in
    // milliseconds of waiting and is separate from env.now, which the tests move themselves.
    bool PollFor(std::function<bool()> done, int ms = 5000) {
        return PollUntil([&] { client.Poll(); }, done, ms);
    }

    LinkPeer peer;
    FakeSocketEnvironment env;
    Recorder rec;
    // Declared last so that it is destroyed first, while the environment and dispatcher it was
    // given pointers to still exist.
    SocketClient client{&env};
};

TEST(SocketFrames, HeaderAndPlainAndEncryptedBytes) {
    MessageDispatcher dispatcher;
    SocketClient::SetKeys(Str(kKey), Str(kKey));
    // Replaces the random IV with the bytes 00 to 0f, without which the ciphertext below could not
    // be compared with a constant.
    SetAesIvSource([](uint8_t iv[kAesBlockSize]) {
        for (int i = 0; i < kAesBlockSize; ++i) iv[i] = static_cast<uint8_t>(i);
    });
    SocketClient plain, encrypted;
    plain.Init(&dispatcher, false);
    encrypted.Init(&dispatcher, true);
    std::vector<uint8_t> frame;
    std::string error;

    Message553092AC empty;
    for (SocketClient* c : {&plain, &encrypted}) {
        ASSERT_TRUE(c->BuildFrame(empty, 0, 0, frame, error)) << error;
        // Eight bytes of header and nothing else: length 8, flag 0, sequence 0, then the type
        // 0x553092AC with its low byte first.
        EXPECT_EQ(frame, FromHex("08000000ac923055")) << "an empty encoding goes bare, never encrypted";
    }

    ClockSyncRequest sync;
    sync.clientTime = 1;
    ASSERT_TRUE(plain.BuildFrame(sync, 0, 0, frame, error));
    // 0x10 is 16: the 8 header bytes plus one 64-bit value, low byte first.
    EXPECT_EQ(frame, FromHex("1000000069363c380100000000000000"));
    ASSERT_TRUE(plain.BuildFrame(sync, 1, 7, frame, error));
    // The flag and the sequence take the third and fourth bytes, which is why only 16 bits are
    // left for the length.
    EXPECT_EQ(frame[2], 1);
    EXPECT_EQ(frame[3], 7);

    ASSERT_TRUE(encrypted.BuildFrame(sync, 0, 0, frame, error)) << error;
    // 0x28 is 40: 8 header bytes, the 16-byte IV in clear, and 8 payload bytes padded to one
    // 16-byte block. The header itself is not encrypted.
    EXPECT_EQ(frame, FromHex("2800000069363c38" "000102030405060708090a0b0c0d0e0f" "1f701f78efa5ff3b89ce05134c96f8fb"));

    Message03146943 sixteen;
    ASSERT_TRUE(encrypted.BuildFrame(sixteen, 0, 0, frame, error));
    // A payload that already fills a block still gains a whole block of padding, so the frame is 8
    // + 16 + 32 = 56 bytes.
    EXPECT_EQ(frame.size(), 56u);
    EXPECT_EQ(frame[0], 56);
    // These tests have no fixture and so no TearDown; the shared settings are restored by hand.
    SetAesIvSource(nullptr);
    SocketClient::RestoreBuildKeys();
}

TEST(SocketFrames, RefusesFramesThe16BitLengthCannotCarryAndBadKeys) {
    MessageDispatcher dispatcher;
    SocketClient plain, encrypted;
    plain.Init(&dispatcher, false);
    encrypted.Init(&dispatcher, true);
    std::vector<uint8_t> frame;
    std::string error;
    Message0AB9F84C big;
    // 4 bytes of count per list entry and 2 per name: 16,380 lists of one value of 0 chars = 6 bytes each.
    NamedValueList list;
    list.values.push_back(NamedValue(u"", 1));
    big.lists.assign(10922, list); // 2 + 10922 * 8 = 87,378 bytes
    // With its header the frame would be 87,386 bytes. Cut to 16 bits that reads as 21,850, a
    // believable length that would put the reader out of step, so building it has to fail.
    EXPECT_FALSE(plain.BuildFrame(big, 0, 0, frame, error));
    EXPECT_NE(error.find("16-bit"), std::string::npos) << error;

    // Encrypted, a length whose low 16 bits are below 9 must not go out in clear.
    big.lists.assign(8190, list); // 65,522 bytes: its ciphertext frame passes 65,535
    SocketClient::SetKeys(Str(kKey), Str(kKey));
    // In clear this would still fit, at 65,522 + 8 = 65,530 bytes. Encrypted, the payload pads to
    // 65,536 and the frame reaches 65,560, so the limit must be checked against the encrypted
    // size.
    EXPECT_FALSE(encrypted.BuildFrame(big, 0, 0, frame, error));
    big.lists.assign(100, list);
    // The same message with fewer lists passes, which shows that the refusal above came from the
    // size and not from the keys.
    EXPECT_TRUE(encrypted.BuildFrame(big, 0, 0, frame, error)) << error;

    // Five characters are no AES key length. The message was built a moment ago, so only the key
    // can cause this refusal.
    SocketClient::SetKeys("short", "short");
    EXPECT_FALSE(encrypted.BuildFrame(big, 0, 0, frame, error));
    EXPECT_NE(error.find("16, 24 or 32"), std::string::npos);
    EXPECT_EQ(error.find("short"), std::string::npos) << "the key never appears in a message";
    SocketClient::RestoreBuildKeys();
}

TEST_F(SocketClientTest, PeerDecryptsWhatWeSendAndWeReadWhatItEncrypts) {
    Start(true);
    EXPECT_EQ(rec.connected, 1);
    ClockSyncRequest sync;
    // Eight different bytes, so a swapped byte order or a lost half would show.
    sync.clientTime = 0x0102030405060708;
    ASSERT_TRUE(client.SendFrame(sync, 1, 9));
    auto got = peer.Recv(1);
    ASSERT_EQ(got.size(), 1u);
    // 8 header bytes + 16 of IV + one 16-byte block. The flag and sequence below are readable
    // because the header travels in clear.
    EXPECT_EQ(got[0].length, 40);
    EXPECT_EQ(got[0].flag, 1);
    EXPECT_EQ(got[0].seq, 9);
    EXPECT_EQ(got[0].type, ClockSyncRequest::TypeId);
    EXPECT_EQ(got[0].payload, Encode(sync));

    ClockSyncReply reply;
    reply.clientTime = 11;
    // A negative value checks that the sign survives decoding.
    reply.serverTime = -22;
    Message553092AC empty;
    peer.Send({Frame(reply, true), Frame(empty, true)});
    // The empty frame was sent last, so once it has been counted the reply before it must have
    // been dispatched too.
    ASSERT_TRUE(PollFor([&] { return rec.empties == 1; }));
    ASSERT_EQ(rec.replies.size(), 1u);
    EXPECT_EQ(rec.replies[0], std::make_pair(int64_t{11}, int64_t{-22}));
}

TEST_F(SocketClientTest, BlockingConnectToARefusedPortGivesTheErrorEvent) {
    client.Init(&rec.dispatcher, false);
    // A blocking connect reports failure twice over: by returning false and by an error event with
    // code 1 and a text.
    EXPECT_FALSE(client.Connect("127.0.0.1", ClosedPort(), false));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].first, 1);
    EXPECT_FALSE(rec.errors[0].second.empty());
    EXPECT_EQ(rec.connected, 0);
    EXPECT_FALSE(client.IsConnected());

    // The .invalid domain is reserved and never resolves, so this fails before any connection is
    // tried.
    EXPECT_FALSE(client.Connect("no-such-host.invalid", 1, false));
    EXPECT_EQ(rec.errors.size(), 2u) << "a resolution failure is an error event too";
}

TEST_F(SocketClientTest, AsynchronousConnectReportsFromPollAndTimesOutAfterTenSeconds) {
    client.Init(&rec.dispatcher, false);
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.GamePort(), true));
    // Even a loopback connect that is already complete must not call back from inside Connect.
    EXPECT_EQ(rec.connected, 0) << "the outcome waits for the poll";
    ASSERT_TRUE(PollFor([&] { return rec.connected == 1; }));
    EXPECT_FALSE(client.IsConnecting());
    EXPECT_TRUE(client.IsConnected());

    // Gives a connect that stays pending, so that only the clock can end it.
    StalledListener stalled;
    SocketClient hanging(&env);
    Recorder other;
    hanging.Init(&other.dispatcher, false);
    ASSERT_TRUE(hanging.Connect("127.0.0.1", stalled.port, true));
    EXPECT_TRUE(hanging.IsConnecting());
    // 9.9 s is still inside the limit; the 0.2 s added below makes 10.1 s and passes it. No real
    // time has to go by.
    env.now += 9.9;
    hanging.Poll();
    EXPECT_TRUE(other.errors.empty());
    env.now += 0.2;
    hanging.Poll();
    ASSERT_EQ(other.errors.size(), 1u);
    EXPECT_EQ(other.errors[0], std::make_pair(int32_t{1}, Text()));
    EXPECT_EQ(other.closed, 0) << "the time-out closes without the closed event";
    EXPECT_FALSE(hanging.IsConnecting());
}

TEST_F(SocketClientTest, AsynchronousConnectToARefusedPortReportsTheError) {
    client.Init(&rec.dispatcher, false);
    // The system may refuse a loopback connect inside the call or only later. Both are valid, and
    // both must give exactly one error event.
    if (!client.Connect("127.0.0.1", ClosedPort(), true)) {
        EXPECT_EQ(rec.errors.size(), 1u); // refused at once
        return;
    }
    ASSERT_TRUE(PollFor([&] { return !rec.errors.empty(); }));
    // A refusal found by polling carries code 1 and an empty text, unlike the blocking connect,
    // whose text is filled.
    EXPECT_EQ(rec.errors[0], std::make_pair(int32_t{1}, Text()));
    EXPECT_EQ(rec.connected, 0);
}

TEST_F(SocketClientTest, HealthCheckClosesOnLostReachabilityAndOnADeadPeer) {
    Start(false);
    // Uses up the check for this moment of the clock, so the poll after the change finds none due.
    client.Poll();
    env.reachability = 0;
    client.Poll();
    EXPECT_EQ(rec.closed, 0) << "checked once a second only";
    env.now += 1.0;
    client.Poll();
    EXPECT_EQ(rec.closed, 1);
    EXPECT_FALSE(client.IsConnected());

    env.reachability = 2;
    // Reconnect takes no address: it goes back to the one given to Connect, and raises the
    // reconnected event.
    ASSERT_TRUE(client.Reconnect(false));
    EXPECT_EQ(rec.reconnected, 1);
    ASSERT_TRUE(peer.WaitClient());
    peer.CloseClient();
    env.now += 1.0;
    // The peer's close takes a moment to arrive and is looked for only once a second, so each
    // round also moves the fake clock to make another check due.
    ASSERT_TRUE(PollFor([&] {
        env.now += 1.0;
        return rec.closed == 2;
    }));
}

TEST_F(SocketClientTest, FramesSplitAtEveryByteBoundaryArriveWholeOnce) {
    Start(false);
    ClockSyncReply reply;
    reply.clientTime = 5;
    reply.serverTime = 6;
    Message553092AC empty;
    Bytes bytes = peer.Build({Frame(reply), Frame(empty), Numbered(3)});
    // Offsets at which each frame is complete: the reply ends at 8 + 16 = 24, and the empty frame
    // adds only its 8-byte header.
    const size_t ends[] = {24, 32, 48};
    ASSERT_EQ(bytes.size(), 48u);
    for (size_t i = 0; i < bytes.size(); ++i) {
        peer.Write(Bytes{bytes[i]});
        size_t whole = 0;
        // Counts the frames fully written so far. With i = 22 there are 23 bytes and none is
        // whole; with i = 23 the first one is.
        for (size_t e : ends) whole += (i + 1 >= e);
        ASSERT_TRUE(PollFor([&] {
            size_t seen = rec.replies.size() + static_cast<size_t>(rec.empties) + rec.numbers.size();
            // Equality rather than "at least": a frame dispatched too early or twice keeps this
            // false until the wait runs out.
            return seen == whole && static_cast<size_t>(client.RingCount()) <= i + 1;
        })) << "after byte " << i;
    }
    EXPECT_EQ(rec.replies.size(), 1u);
    EXPECT_EQ(rec.empties, 1);
    EXPECT_EQ(rec.numbers, std::vector<int32_t>{3});
    EXPECT_EQ(client.RingCount(), 0);
}

TEST_F(SocketClientTest, FiveThousandFramesInOneWriteArriveInOrderOnce) {
    Start(false);
    std::vector<PeerFrame> frames;
    for (int i = 0; i < 5000; ++i) frames.push_back(Numbered(i));
    peer.Send(frames);
    ASSERT_TRUE(PollFor([&] { return rec.numbers.size() >= 5000; }));
    // One more poll before the exact count, so that a frame delivered twice would be seen.
    client.Poll();
    ASSERT_EQ(rec.numbers.size(), 5000u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(rec.numbers[static_cast<size_t>(i)], i);
}

TEST_F(SocketClientTest, SoakOfMixedRandomlySplitFrames) {
    Start(false);
    std::vector<PeerFrame> frames;
    std::vector<int32_t> expected;
    for (int i = 0; i < 3000; ++i) {
        if (i % 3 == 0) {
            frames.push_back(Frame(Message553092AC()));
        } else if (i % 3 == 1) {
            ClockSyncReply r;
            // Numbers the replies 1, 4, 7 and so on, which the last loop checks as 3 * k + 1.
            r.clientTime = i;
            frames.push_back(Frame(r));
        } else {
            frames.push_back(Numbered(i));
            expected.push_back(i);
        }
    }
    // In six sends, each cut at 200 random places.
    for (int part = 0; part < 6; ++part)
        peer.Send(std::vector<PeerFrame>(frames.begin() + part * 500, frames.begin() + (part + 1) * 500), 200, part + 1);
    // Replies need no condition of their own: the last frame, i = 2999, is a numbered one, so
    // everything before it has been dispatched when it arrives.
    ASSERT_TRUE(PollFor([&] { return rec.numbers.size() >= expected.size() && rec.empties >= 1000; }, 20000));
    client.Poll();
    EXPECT_EQ(rec.numbers, expected);
    EXPECT_EQ(rec.empties, 1000);
    ASSERT_EQ(rec.replies.size(), 1000u);
    for (size_t k = 0; k < rec.replies.size(); ++k) ASSERT_EQ(rec.replies[k].first, static_cast<int64_t>(3 * k + 1));
    // Frames that are merely split or joined are normal and must log no error.
    EXPECT_TRUE(env.errors.empty());
}

// The client has to dispatch frames to make room and then read again. On a stream socket a read of
// zero bytes returns 0, just as a closed peer does, so a full ring must not be mistaken for a
// close.
TEST_F(SocketClientTest, APeerThatKeepsMoreThanTheRingWaitingIsStillRead) {
    Start(false);
    // 6,000 frames of 12 bytes: 72,000 bytes, more than the ring holds.
    std::vector<PeerFrame> frames;
    for (int i = 0; i < 6000; ++i) frames.push_back(Numbered(i));
    peer.Send(frames);
    ASSERT_TRUE(PollFor([&] { return rec.numbers.size() >= 6000; }, 10000));
    EXPECT_EQ(rec.numbers.back(), 5999);
}

TEST_F(SocketClientTest, SendWithoutAConnectionIsRefused) {
    client.Init(&rec.dispatcher, false);
    EXPECT_FALSE(client.SendFrame(Message553092AC(), 0, 0));
}

TEST_F(SocketClientTest, BytesASendCouldNotTakeAreFlushedFirstAndInOrder) {
    Start(false);
    // Fill the socket until sends would block, then check nothing is lost.
    Message0AB9F84C big;
    NamedValueList list;
    list.values.push_back(NamedValue(u"abcdefghijklmnopqrstuvwxyz", 1));
    // Large frames fill the socket buffers in few sends, but each must stay within the 16-bit
    // length or SendFrame would refuse it.
    big.lists.assign(1800, list);
    int sent = 0;
    // Stops at the first send that leaves bytes behind. The cap of 2,000 ends the loop if the
    // system keeps taking everything.
    while (client.UnsentCount() == 0 && sent < 2000) {
        // A send taken only in part still returns true, because the client keeps the remainder.
        ASSERT_TRUE(client.SendFrame(big, 0, 0));
        ++sent;
    }
    ASSERT_GT(client.UnsentCount(), 0u) << "the peer never stopped taking bytes";
    Message5F81B0CE marker;
    marker.int1 = 77;
    // These bytes have to queue behind the remainder; written directly, they would land in the
    // middle of the big frame.
    ASSERT_TRUE(client.SendFrame(marker, 0, 0));
    // The last big frame went out in part; the rest leaves with the next polls.
    auto frames = peer.Recv(sent - 1, 20);
    for (auto& f : frames) ASSERT_EQ(f.type, Message0AB9F84C::TypeId);
    // The frames just received made room in the socket, so polling can now push out the kept
    // bytes.
    ASSERT_TRUE(PollFor([&] { return client.UnsentCount() == 0; }));
    auto last = peer.Recv(2);
    // Comparing the whole payload shows that the split frame lost and repeated no byte.
    EXPECT_EQ(last[0].payload, Encode(big));
    EXPECT_EQ(last[1].payload, Encode(marker));
}

TEST_F(SocketClientTest, AReconnectStartsWithAFreshFrameState) {
    Start(false);
    Bytes half = peer.Build({Numbered(1)});
    // Six bytes are less than the 8-byte header, so they must stay in the ring.
    half.resize(6);
    peer.Write(half);
    ASSERT_TRUE(PollFor([&] { return client.RingCount() == 6; }));
    client.Close();
    ASSERT_TRUE(client.Reconnect(false));
    ASSERT_TRUE(peer.WaitClient());
    peer.Send({Numbered(2)});
    ASSERT_TRUE(PollFor([&] { return !rec.numbers.empty(); }));
    // Had the six old bytes survived, they would have been read as the start of this frame's
    // header.
    EXPECT_EQ(rec.numbers, std::vector<int32_t>{2});
    EXPECT_TRUE(rec.errors.empty());
}

// One hostile frame between two good ones.
struct HostileCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // in the table.
    const char* name;
    bool encrypt;
    // Called inside the running test, because the peer does not exist yet when the table is built.
    std::function<Bytes(LinkPeer&)> bytes;
    bool closes;           // error event (1, length) and the closed event
    const char* errorText; // for closing cases: the length in the event
    const char* logged;    // for dropping cases: in the error or warning log
};

// Writes the length over all four leading bytes, low byte first, including the two where
// BuildFrame puts flag and sequence. So -5 becomes FB FF FF FF. The cast to unsigned comes first
// to keep the shift free of sign bits.
Bytes Header(int32_t length, uint32_t type) {
    Bytes b(8);
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * i));
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(type >> (8 * i));
    return b;
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of HostileCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class SocketClientHostileTest : public SocketClientTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(SocketClientHostileTest, GivesAClearErrorOrALoggedDropNeverACrash) {
    const HostileCase& c = GetParam();
    Start(c.encrypt);
    // The good frames follow the mode of the case, or an encrypting client would reject them as
    // well.
    auto good = [&](int32_t n) {
        PeerFrame f = Numbered(n);
        f.encrypt = c.encrypt;
        return peer.Build({f});
    };
    Bytes bytes = good(1);
    Bytes bad = c.bytes(peer);
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    Bytes after = good(2);
    bytes.insert(bytes.end(), after.begin(), after.end());
    // One write puts all three frames in the stream together, so the client meets the bad one with
    // data already waiting behind it.
    peer.Write(bytes);
    // With a bad length nobody can tell where the next frame starts, so the connection has to
    // close. With a good length only that frame is dropped, and reading goes on right behind it.
    if (c.closes) {
        ASSERT_TRUE(PollFor([&] { return rec.closed == 1; }));
        EXPECT_EQ(rec.numbers, std::vector<int32_t>{1}) << "frames before it are dispatched";
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0], std::make_pair(int32_t{1}, WidenAscii(c.errorText)));
        EXPECT_FALSE(client.IsConnected());
        // Frame 2 was already sent, so further polls would bring it out if the close had left any
        // bytes behind.
        for (int i = 0; i < 3; ++i) client.Poll();
        EXPECT_EQ(rec.numbers.size(), 1u);
    } else {
        ASSERT_TRUE(PollFor([&] { return rec.numbers.size() == 2; }));
        EXPECT_EQ(rec.numbers, (std::vector<int32_t>{1, 2}));
        EXPECT_TRUE(env.ErrorContains(c.logged) || env.WarningContains(c.logged)) << c.logged;
        EXPECT_TRUE(rec.errors.empty());
        EXPECT_TRUE(client.IsConnected());
    }
}

// The length cases sit one past the limits: 8 + 32,768 + 1 = 32,777 plain, and 16 more for the IV,
// 32,793, when encrypted. They send a header only, since the length alone must decide.
INSTANTIATE_TEST_SUITE_P(
    Frames, SocketClientHostileTest,
    ::testing::Values(
        HostileCase{"NegativeLength", false, [](LinkPeer&) { return Header(-5, Message5F81B0CE::TypeId); }, true,
                    "-5", ""},
        HostileCase{"LengthBelowTheHeader", false, [](LinkPeer&) { return Header(4, Message5F81B0CE::TypeId); },
                    true, "4", ""},
        HostileCase{"LengthAboveTheBody", false,
                    [](LinkPeer&) { return Header(8 + 32768 + 1, Message5F81B0CE::TypeId); }, true, "32777", ""},
        HostileCase{"EncryptedLengthAboveTheBody", true,
                    [](LinkPeer&) { return Header(8 + 16 + 32768 + 1, Message5F81B0CE::TypeId); }, true, "32793",
                    ""},
        HostileCase{"EncryptedPayloadOfNoWholeBlock", true,
                    [](LinkPeer&) {
                        // The length is true, 8 + 16 + 10 = 34, but 10 ciphertext bytes are no
                        // whole 16-byte block. The frame can therefore be skipped and the next one
                        // found.
                        Bytes b(8 + 26, 0xAB);
                        Bytes h = Header(8 + 16 + 10, Message5F81B0CE::TypeId);
                        std::copy(h.begin(), h.end(), b.begin());
                        return b;
                    },
                    false, "", "no whole block"},
        HostileCase{"WrongKey", true,
                    [](LinkPeer& p) {
                        PeerFrame f = Numbered(9);
                        f.encrypt = true;
                        f.key = kOtherKey;
                        // A wrong key yields noise that could end in valid padding by chance; the
                        // fixed IV makes the outcome the same each time.
                        f.iv = kCountingIv;
                        return p.Build({f});
                    },
                    false, "", "does not decrypt"},
        HostileCase{"BadPadding", true,
                    [](LinkPeer& p) {
                        PeerFrame f = Numbered(9);
                        f.encrypt = true;
                        f.iv = kCountingIv;
                        Bytes b = p.Build({f});
                        // In CBC a bit flipped in the IV flips the same bit in the first plaintext
                        // block. A padding count of 1 to 15 turns into 17 to 31, more than a block
                        // can hold.
                        b[8 + 15] ^= 0x10; // the IV's last byte flips the padding byte
                        return b;
                    },
                    false, "", "does not decrypt"},
        HostileCase{"UnknownType", false,
                    [](LinkPeer& p) {
                        PeerFrame f;
                        f.type = 0x12345678;
                        f.payload = Bytes(5, 1);
                        return p.Build({f});
                    },
                    false, "", "0x12345678"},
        HostileCase{"KnownTypeCutShort", false,
                    [](LinkPeer& p) {
                        PeerFrame f;
                        f.type = ClockSyncReply::TypeId;
                        // The frame's length agrees with its 5 bytes, but the message needs two
                        // 64-bit values, 16 bytes. Only the decoding fails, so the connection
                        // stays up.
                        f.payload = Bytes(5, 1);
                        return p.Build({f});
                    },
                    false, "", "SocketClient"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(SocketClientTest, APeerClosingMidFrameLeavesNoFrameAndNoCrash) {
    Start(false);
    Bytes bytes = peer.Build({Numbered(1), Numbered(2)});
    // Cuts into the second frame, so that the first is whole and the rest can never be completed.
    bytes.resize(12 + 7);
    peer.Write(bytes);
    ASSERT_TRUE(PollFor([&] { return rec.numbers.size() == 1; }));
    peer.CloseClient();
    ASSERT_TRUE(PollFor([&] {
        // Keeps the once-a-second check coming due until it sees that the peer has gone.
        env.now += 1.0;
        return rec.closed == 1;
    }));
    for (int i = 0; i < 3; ++i) client.Poll();
    EXPECT_EQ(rec.numbers, std::vector<int32_t>{1});
}

} // namespace
} // namespace zz::game
