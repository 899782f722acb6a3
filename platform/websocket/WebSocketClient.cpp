/*
 * Runs one WebSocket client link on its own thread: name lookup, TCP connect, optional TLS, the
 * upgrade handshake, then a loop that reads frames and answers them. Outgoing bytes are queued in
 * a pending buffer that is flushed to a non-blocking socket, and incoming ones come out as plain
 * bytes, so the frame code is the same with or without TLS. Other threads steer the link through
 * two atomic flags, which it checks between short waits. The owner's callbacks run on the link
 * thread, and the closing one at most once.
 */
#include "platform/websocket/WebSocketClient.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/TcpSocket.h"
#include "platform/websocket/WebSocketProtocol.h"

// Sections: trust setting; the byte stream (TCP, or TLS on memory buffers
// over it); the connection thread (connect, handshake, frames, close).

namespace
{
// Guards g_ExtraTrust, which a caller may set while a link thread copies it.
std::mutex g_TrustMutex;
std::string g_ExtraTrust;

using WsClock = std::chrono::steady_clock;

constexpr size_t kWsAnswerHeadLimit = 16384;
// 10 ms, the longest single poll, and so about how late a close or stop request is noticed.
constexpr int kWsSliceMicroseconds = 10000;
// Pongs a server will not read pile up here: past this the link fails.
constexpr size_t kWsPendingLimit = 1u << 20;

// Reports the oldest error in OpenSSL's per-thread queue and empties the rest, so leftovers cannot
// colour a later result.
std::string WsTlsErrorText()
{
    unsigned long e = ERR_get_error();
    std::string text;
    if (e != 0)
    {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        text = buffer;
    }
    ERR_clear_error();
    return text.empty() ? std::string("TLS error") : text;
}

// The connection's bytes. With TLS the socket carries records that OpenSSL
// reads and writes through memory buffers, so the socket layer stays ours.
class WsStream
{
public:
    ~WsStream()
    {
        if (m_Ssl != nullptr)
            SSL_free(m_Ssl); // frees both buffers
        if (m_Context != nullptr)
            SSL_CTX_free(m_Context);
    }

    // Set by Connect once an address has answered, already non-blocking; null before that, which
    // End allows for.
    std::unique_ptr<TcpSocket> socket;
    bool eof = false;

    // Prepares verification and the memory buffers; no byte moves until Handshake. After a failure
    // the destructor releases what was already made.
    bool StartTls(const std::string& host, const std::string& trust, std::string& error)
    {
        m_Context = SSL_CTX_new(TLS_client_method());
        if (m_Context == nullptr)
        {
            error = "cannot set up TLS: " + WsTlsErrorText();
            return false;
        }
        SSL_CTX_set_min_proto_version(m_Context, TLS1_2_VERSION);
        SSL_CTX_set_verify(m_Context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(m_Context);
        // Adds to the system's certificates and does not replace them.
        if (!trust.empty() && SSL_CTX_load_verify_locations(m_Context, trust.c_str(), nullptr) != 1)
        {
            error = "cannot read the trusted certificates file: " + WsTlsErrorText();
            return false;
        }
        m_Ssl = SSL_new(m_Context);
        if (m_Ssl == nullptr)
        {
            error = "cannot set up TLS: " + WsTlsErrorText();
            return false;
        }
        BIO* in = BIO_new(BIO_s_mem());
        BIO* out = BIO_new(BIO_s_mem());
        if (in == nullptr || out == nullptr)
        {
            // The SSL does not own the buffers yet, and BIO_free accepts null, so whichever one
            // was made is released.
            BIO_free(in);
            BIO_free(out);
            error = "cannot set up TLS: out of memory";
            return false;
        }
        // From here the SSL owns both buffers; m_In and m_Out are borrowed pointers for feeding
        // and draining it.
        SSL_set_bio(m_Ssl, in, out);
        m_In = in;
        m_Out = out;
        SSL_set_connect_state(m_Ssl);
        // The certificate must name the host: an address by IP, a name by DNS.
        X509_VERIFY_PARAM* param = SSL_get0_param(m_Ssl);
        unsigned char raw[16];
        bool literal = inet_pton(AF_INET, host.c_str(), raw) == 1 || inet_pton(AF_INET6, host.c_str(), raw) == 1;
        if (literal)
            X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
        else
        {
            // A wildcard must fill its whole label: a pattern starting "w*." does not match "www".
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
            // Server name indication carries DNS names only, so an address literal sends none.
            SSL_set_tlsext_host_name(m_Ssl, host.c_str());
        }
        return true;
    }

    bool Secure() const { return m_Ssl != nullptr; }

    // One step of the TLS handshake: 1 done, 0 more bytes needed, -1 failed.
    int Handshake(std::string& error)
    {
        // SSL_get_error also looks at the thread's error queue, so stale entries must go before
        // the call.
        ERR_clear_error();
        int rc = SSL_do_handshake(m_Ssl);
        // Drained whatever the result: a step that wants more bytes may just have written records
        // the server must get first.
        DrainTls();
        if (rc == 1)
            return 1;
        int e = SSL_get_error(m_Ssl, rc);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
            return 0;
        // A rejected certificate shows up as a general handshake failure; the verify result holds
        // the precise reason.
        long verify = SSL_get_verify_result(m_Ssl);
        error = verify != X509_V_OK ? std::string("the server's certificate is not trusted: ") +
                                          X509_verify_cert_error_string(verify)
                                    : "the TLS handshake failed: " + WsTlsErrorText();
        return -1;
    }

    // Everything waiting on the socket, as plain bytes appended to `plain`.
    bool Receive(std::string& plain, std::string& error)
    {
        uint8_t buffer[16384];
        // At most 16 reads of 16384 bytes, 262144 in all, so a server that never pauses cannot
        // hold the thread here.
        for (int round = 0; round < 16 && !eof; ++round)
        {
            int code = 0;
            size_t n = socket->Receive(buffer, sizeof buffer, code);
            if (code == kNetWouldBlock)
                break;
            if (code != 0)
            {
                error = std::string("the connection failed: ") + std::strerror(code);
                return false;
            }
            // Zero bytes without an error is the orderly end of the TCP stream; what earlier
            // rounds read is still decoded below.
            if (n == 0)
            {
                eof = true;
                break;
            }
            if (m_Ssl == nullptr)
                plain.append(reinterpret_cast<const char*>(buffer), n);
            else
                BIO_write(m_In, buffer, static_cast<int>(n));
        }
        // During the handshake the records are only stored for Handshake to consume, and `plain`
        // stays as it was.
        if (m_Ssl == nullptr || !SSL_is_init_finished(m_Ssl))
            return true;
        // Reads until OpenSSL runs dry. The socket will not turn readable again for bytes already
        // taken from it, so text left inside would wait for the server's next datum.
        for (;;)
        {
            ERR_clear_error();
            int n = SSL_read(m_Ssl, buffer, sizeof buffer);
            if (n > 0)
            {
                plain.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
                continue;
            }
            int e = SSL_get_error(m_Ssl, n);
            // SSL_read can itself produce records, such as the reply to a key update, and they
            // must reach m_Pending.
            DrainTls();
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
                return true;
            // The server's closing alert, treated like the end of the TCP stream.
            if (e == SSL_ERROR_ZERO_RETURN)
            {
                eof = true;
                return true;
            }
            error = "the TLS stream failed: " + WsTlsErrorText();
            return false;
        }
    }

    // Nothing reaches the socket until Flush. With TLS the text is encrypted here, so m_Pending
    // then holds records.
    void Queue(const std::string& plain)
    {
        if (m_Ssl == nullptr)
        {
            m_Pending += plain;
            return;
        }
        // OpenSSL leaves a zero-byte SSL_write undefined, so empty text is skipped.
        if (!plain.empty())
            SSL_write(m_Ssl, plain.data(), static_cast<int>(plain.size()));
        DrainTls();
    }

    // Sends what it can without blocking; false on a socket error.
    bool Flush(std::string& error)
    {
        while (m_Sent < m_Pending.size())
        {
            int code = 0;
            size_t n = socket->Send(reinterpret_cast<const uint8_t*>(m_Pending.data()) + m_Sent,
                                    m_Pending.size() - m_Sent, code);
            // True means the link still works, not that all was sent; HasPending tells that.
            if (code == kNetWouldBlock)
                return true;
            if (code != 0)
            {
                error = std::string("the connection failed: ") + std::strerror(code);
                return false;
            }
            m_Sent += n;
            // The sent part is cut off only past 65536 bytes, so that not every short send shifts
            // the buffer. With 100000 pending and 70000 sent, 30000 stay and m_Sent restarts at 0.
            if (m_Sent > 65536 && m_Sent < m_Pending.size())
            {
                m_Pending.erase(0, m_Sent);
                m_Sent = 0;
            }
        }
        m_Pending.clear();
        m_Sent = 0;
        return true;
    }

    bool HasPending() const { return m_Sent < m_Pending.size(); }
    size_t PendingBytes() const { return m_Pending.size() - m_Sent; }

private:
    // Moves the records OpenSSL has written to m_Pending; an empty buffer makes BIO_read return
    // zero or less, which ends the loop.
    void DrainTls()
    {
        char buffer[16384];
        int n;
        while ((n = BIO_read(m_Out, buffer, sizeof buffer)) > 0)
            m_Pending.append(buffer, static_cast<size_t>(n));
    }

    SSL_CTX* m_Context = nullptr;
    SSL* m_Ssl = nullptr;
    BIO* m_In = nullptr;
    BIO* m_Out = nullptr;
    std::string m_Pending;
    // How many bytes at the front of m_Pending the socket has already taken.
    size_t m_Sent = 0;
};

// Shared by Connect and the socket's completion callback. The mutex guards the fields, and
// `connected` and `error` count only once `finished` is set.
struct WsConnectWait
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool connected = false;
    std::string error;
};
} // namespace

// Affects links that reach their TLS setup afterwards, since Open copies the path at that point.
// An empty path turns the extra trust off.
void SetWebSocketExtraTrustedCertificates(const std::string& pemPath)
{
    std::lock_guard<std::mutex> lock(g_TrustMutex);
    g_ExtraTrust = pemPath;
}

// The link thread's state. `stream` and `ended` are used by that thread alone and need no lock;
// `owner` stays valid because the client's destructor joins the thread.
struct WebSocketClient::Impl
{
    WebSocketClient* owner = nullptr;
    std::thread thread;
    // Asks for an orderly close that waits for the server's answer, whereas `stop` leaves after a
    // brief flush. Either one abandons a connection still being opened.
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> stop{false};
    WsStream stream;
    bool ended = false;

    void SetState(ReadyState s) { owner->m_State.store(s, std::memory_order_release); }

    // The common exit of a link: the socket is closed and the state published before onClose runs,
    // and repeated calls do nothing.
    void End(int code)
    {
        if (ended)
            return;
        ended = true;
        if (stream.socket)
            stream.socket->Close();
        SetState(kClosed);
        if (owner->onClose)
            owner->onClose(code);
    }

    // For failures before the link is open: onError runs with the state already closed, then
    // onClose with the abnormal code.
    void Fail(const std::string& why)
    {
        SetState(kClosed);
        if (owner->onError)
            owner->onError(why);
        End(kWsCloseAbnormal);
    }

    bool Cancelled() const { return stop.load() || closeRequested.load(); }

    // Sends the queued bytes, waiting up to `wait` for a slow socket.
    void FlushFor(std::chrono::milliseconds wait)
    {
        std::string ignored;
        auto until = WsClock::now() + wait;
        // Also ends on a socket error, whose text is dropped because the callers are ending the
        // link anyway.
        while (stream.Flush(ignored) && stream.HasPending() && WsClock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Waits for bytes until `until`; false when the wait ran out or the
    // link was cancelled (`cancelled` tells which).
    bool WaitReadable(WsClock::time_point until, bool& cancelled)
    {
        cancelled = false;
        while (WsClock::now() < until)
        {
            if (Cancelled())
            {
                cancelled = true;
                return false;
            }
            bool failed = false;
            // A failed poll counts as readable, so that the caller's next Receive meets the error
            // and reports it.
            if (stream.socket->PollReadable(kWsSliceMicroseconds, failed) || failed)
                return true;
        }
        return false;
    }

    // Tries the resolved addresses in order under one common deadline; `last` keeps the latest
    // reason for the final message.
    bool Connect(const WebSocketAddress& address, WsClock::time_point deadline, std::string& error)
    {
        std::vector<NetAddress> candidates;
        if (!NetResolve(address.host, candidates, error))
        {
            error = "cannot resolve " + address.host + ": " + error;
            return false;
        }
        std::string last = "no address";
        for (const NetAddress& candidate : candidates)
        {
            std::string why;
            std::unique_ptr<TcpSocket> socket = TcpSocket::Create(candidate.family, why);
            if (!socket)
            {
                last = why;
                continue;
            }
            // The completion may run after this returns: it holds its own state.
            auto wait = std::make_shared<WsConnectWait>();
            bool started = socket->ConnectAsync(candidate, address.port,
                                                [wait](bool connected, const std::string& e) {
                                                    std::lock_guard<std::mutex> lock(wait->mutex);
                                                    wait->finished = true;
                                                    wait->connected = connected;
                                                    wait->error = e;
                                                    wait->done.notify_all();
                                                },
                                                why);
            if (!started)
            {
                last = why;
                continue;
            }
            std::unique_lock<std::mutex> lock(wait->mutex);
            // Setting the flags does not signal this condition, so the wait wakes every 10 ms to
            // look at them.
            while (!wait->finished && !Cancelled() && WsClock::now() < deadline)
                wait->done.wait_for(lock, std::chrono::milliseconds(10));
            if (wait->finished && wait->connected)
            {
                lock.unlock();
                // The later loops rely on reads and writes returning kNetWouldBlock instead of
                // waiting.
                socket->SetBlocking(false);
                stream.socket = std::move(socket);
                return true;
            }
            last = wait->finished ? wait->error : "timed out";
            // The completion locks this mutex, so it must be free before Close, in case closing
            // lets the completion run.
            lock.unlock();
            socket->Close();
            if (Cancelled() || WsClock::now() >= deadline)
                break;
        }
        error = "cannot connect to " + address.hostHeader + ": " + last;
        return false;
    }

    // Opens the link; on success `leftover` holds the frame bytes that came
    // with the answer. False with `error` empty when cancelled.
    bool Open(const WebSocketAddress& address, WsClock::time_point deadline, std::string& leftover,
              std::string& error)
    {
        if (!Connect(address, deadline, error))
        {
            // Run takes an empty error for a cancel, so Connect's text is dropped here.
            if (Cancelled())
                error.clear();
            return false;
        }
        bool cancelled = false;
        if (address.secure)
        {
            std::string trust;
            {
                // Copied, so the lock is not held while the file is read and the handshake runs.
                std::lock_guard<std::mutex> lock(g_TrustMutex);
                trust = g_ExtraTrust;
            }
            if (!stream.StartTls(address.host, trust, error))
                return false;
            for (;;)
            {
                // The first step has no input yet and produces the client's opening message.
                int step = stream.Handshake(error);
                if (step < 0)
                    return false;
                // Comes before the test for completion, because the finishing step can leave
                // handshake bytes that the server still needs.
                if (!stream.Flush(error))
                    return false;
                if (step == 1)
                    break;
                if (!WaitReadable(deadline, cancelled))
                {
                    error = cancelled ? std::string() : "the TLS handshake with " + address.hostHeader + " timed out";
                    return false;
                }
                std::string none;
                if (!stream.Receive(none, error))
                    return false;
                if (stream.eof)
                {
                    error = "the server closed the connection during the TLS handshake";
                    return false;
                }
            }
        }
        // The same key goes into the request and into the check of the answer, which by the
        // protocol must be derived from it.
        std::string key = MakeWebSocketKey();
        stream.Queue(BuildWebSocketRequest(address, key));
        std::string head;
        for (;;)
        {
            if (!stream.Flush(error))
                return false;
            // With the blank line found at 120, characters 0 to 123 are the head and everything
            // from 124 on is frame data.
            size_t end = head.find("\r\n\r\n");
            if (end != std::string::npos)
            {
                leftover = head.substr(end + 4);
                head.resize(end + 4);
                return CheckWebSocketAnswer(head, key, error);
            }
            if (head.size() > kWsAnswerHeadLimit)
            {
                error = "the server's handshake answer is over " + std::to_string(kWsAnswerHeadLimit) + " bytes";
                return false;
            }
            // Tested after the search, so a full answer that arrived together with the end of the
            // stream still counts.
            if (stream.eof)
            {
                error = "the server closed the connection before the handshake answer";
                return false;
            }
            if (!WaitReadable(deadline, cancelled))
            {
                error = cancelled ? std::string() : "the WebSocket handshake with " + address.hostHeader + " timed out";
                return false;
            }
            if (!stream.Receive(head, error))
                return false;
        }
    }

    // Only queues the frame; the main loop's Flush or FlushFor sends it.
    void SendFrame(int opcode, const std::string& payload)
    {
        uint8_t mask[4];
        WebSocketRandomBytes(mask, sizeof mask); // a fresh key per frame
        stream.Queue(EncodeWebSocketClientFrame(opcode, payload, mask));
    }

    // Waits a little for the server to end the TCP stream after the close
    // handshake (it should close first), then ends the link.
    void Linger(int code)
    {
        FlushFor(std::chrono::milliseconds(500));
        auto until = WsClock::now() + std::chrono::milliseconds(500);
        // Whatever follows the close frame is read only to reach the end of the stream, then
        // thrown away.
        std::string sink, ignored;
        bool cancelled = false;
        while (!stream.eof && WaitReadable(until, cancelled))
        {
            if (!stream.Receive(sink, ignored))
                break;
            sink.clear();
        }
        End(code);
    }

    // The link's whole life; each return has passed through End, directly or by Fail or Linger.
    void Run(const std::string& url, int waitSeconds, size_t maxMessageBytes)
    {
        // One deadline covers connecting, TLS and the upgrade together; a wait of zero or less
        // means 5 seconds.
        auto deadline = WsClock::now() + std::chrono::seconds(waitSeconds > 0 ? waitSeconds : 5);
        WebSocketAddress address;
        std::string error, leftover;
        if (!ParseWebSocketAddress(url, address, error))
        {
            Fail(error);
            return;
        }
        if (!Open(address, deadline, leftover, error))
        {
            if (error.empty())
                End(kWsCloseAbnormal); // closed or destroyed while connecting
            else
                Fail(error);
            return;
        }
        // Set before the callback, so onOpen already finds the client open.
        SetState(kOpen);
        if (owner->onOpen)
            owner->onOpen();

        WebSocketFrameReader reader(maxMessageBytes);
        // The server may send frames right behind its answer; they were read with the head and
        // would otherwise be lost.
        reader.Append(leftover);
        bool closeSent = false;
        auto closeDeadline = WsClock::time_point::max();
        std::string incoming;
        for (;;)
        {
            // Looked at before closeRequested, as the destructor sets both and must not wait for
            // the server's closing answer.
            if (stop.load())
            {
                if (!closeSent)
                    SendFrame(kWsOpClose, WebSocketClosePayload(kWsCloseGoingAway, std::string()));
                FlushFor(std::chrono::milliseconds(100));
                End(kWsCloseAbnormal);
                return;
            }
            // The flag stays set, so closeSent keeps the close frame from being queued again on
            // each turn.
            if (closeRequested.load() && !closeSent)
            {
                SetState(kClosing);
                SendFrame(kWsOpClose, WebSocketClosePayload(kWsCloseNormal, std::string()));
                closeSent = true;
                closeDeadline = WsClock::now() + std::chrono::seconds(waitSeconds > 0 ? waitSeconds : 5);
            }
            // Handles the complete frames already buffered before the socket is polled again;
            // kNone means more bytes are needed.
            for (WebSocketEvent e = reader.Next(); e.kind != WebSocketEvent::kNone; e = reader.Next())
            {
                switch (e.kind)
                {
                case WebSocketEvent::kText:
                    // Texts that arrive after our close frame went out are dropped.
                    if (!closeSent && owner->onMessage)
                        owner->onMessage(e.payload);
                    break;
                case WebSocketEvent::kBinary:
                    break; // the channel carries texts only
                case WebSocketEvent::kPing:
                    // A pong repeats the ping's payload. After a close frame no further frame may
                    // be sent, so later pings go unanswered.
                    if (!closeSent)
                        SendFrame(kWsOpPong, e.payload);
                    break;
                case WebSocketEvent::kPong:
                    break;
                case WebSocketEvent::kClose:
                    // If our close went first, this one is the answer and gets no reply.
                    if (!closeSent)
                    {
                        SetState(kClosing);
                        // Echo the code; a close without one gets an empty close.
                        SendFrame(kWsOpClose, e.code == kWsCloseNoStatus ? std::string()
                                                                         : WebSocketClosePayload(e.code, std::string()));
                    }
                    Linger(e.code);
                    return;
                case WebSocketEvent::kFailure:
                    // The reader gave up on the input. The server is told the code and reason,
                    // with up to 200 ms to send them, and its own close is not awaited.
                    SetState(kClosing);
                    SendFrame(kWsOpClose, WebSocketClosePayload(e.code, e.error));
                    FlushFor(std::chrono::milliseconds(200));
                    SetState(kClosed);
                    if (owner->onError)
                        owner->onError(e.error);
                    End(e.code);
                    return;
                default:
                    break;
                }
            }
            // Sends the pongs and close frames queued above. The end of the stream is judged only
            // now, so frames that came with it were still handled.
            if (!stream.Flush(error) || stream.eof)
            {
                End(kWsCloseAbnormal); // dropped without a close frame
                return;
            }
            // Flush has just run, so this is what the socket would not take. A pong with the
            // largest payload, 125 bytes, is 131 bytes with header and mask; on a plain link 8005
            // of them pass the limit of 1048576.
            if (stream.PendingBytes() > kWsPendingLimit)
            {
                SetState(kClosed);
                if (owner->onError)
                    owner->onError("the server sends pings but does not read the answers");
                End(kWsCloseAbnormal);
                return;
            }
            // The server never answered our close frame in time.
            if (closeSent && WsClock::now() >= closeDeadline)
            {
                End(kWsCloseAbnormal);
                return;
            }
            bool failed = false;
            // The poll watches for incoming bytes only, so with output pending it is cut from 10
            // ms to 1 ms and Flush gets its next try soon.
            bool readable = stream.socket->PollReadable(stream.HasPending() ? 1000 : kWsSliceMicroseconds, failed);
            if (!readable && !failed)
                continue;
            incoming.clear();
            if (!stream.Receive(incoming, error))
            {
                // Once open, a broken connection is reported by onClose alone, without onError.
                End(kWsCloseAbnormal);
                return;
            }
            reader.Append(incoming);
        }
    }
};

WebSocketClient::WebSocketClient(std::string url) : m_Url(std::move(url)) {}

// Waits for the link thread, so callbacks can still run until the join returns. It must not be
// reached from one of them, since a thread cannot join itself.
WebSocketClient::~WebSocketClient()
{
    // A thread that has finished its work is still joinable and must be joined before it is
    // destroyed.
    if (m_Impl && m_Impl->thread.joinable())
    {
        m_Impl->closeRequested.store(true);
        m_Impl->stop.store(true);
        m_Impl->thread.join();
    }
}

// The link is kept after it ends, so a further call does nothing and a new connection takes a new
// client.
void WebSocketClient::ConnectAsync()
{
    if (m_Impl)
        return; // one connection per client
    m_Impl = std::make_unique<Impl>();
    m_Impl->owner = this;
    // Set before the thread starts, so it cannot overwrite a state the thread has already
    // published.
    m_State.store(kConnecting);
    Impl* impl = m_Impl.get();
    // The thread works on copies and does not read these members while the caller may change them.
    std::string url = m_Url;
    int wait = m_WaitSeconds;
    size_t limit = m_MaxMessageBytes;
    impl->thread = std::thread([impl, url, wait, limit] { impl->Run(url, wait, limit); });
}

// Returns at once: the link thread sends the close frame or gives up connecting, and onClose
// reports the end. Before ConnectAsync it does nothing, and no callback follows.
void WebSocketClient::CloseAsync()
{
    if (!m_Impl)
        return;
    m_Impl->closeRequested.store(true);
}
