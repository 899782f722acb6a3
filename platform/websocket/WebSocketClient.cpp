#include "platform/websocket/WebSocketClient.h"

#include <libwebsockets.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::mutex g_TrustMutex;
std::string g_ExtraTrust;
} // namespace

void SetWebSocketExtraTrustedCertificates(const std::string& pemPath)
{
    std::lock_guard<std::mutex> lock(g_TrustMutex);
    g_ExtraTrust = pemPath;
}

bool IsValidUtf8(const std::string& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n)
    {
        unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07;
        else
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

struct WebSocketClient::Impl
{
    WebSocketClient* owner = nullptr;
    std::thread thread;
    std::mutex mutex;
    lws_context* context = nullptr;
    lws* wsi = nullptr;
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> stop{false};
    std::string partial;
    bool binary = false;
    int closeCode = 1006;
    int failCode = 0; // 1007 or 1009 once a received message broke the rules
    bool ended = false;

    void End(int code)
    {
        if (ended)
            return;
        ended = true;
        owner->m_State.store(kClosed, std::memory_order_release);
        stop.store(true);
        if (owner->onClose)
            owner->onClose(code);
    }

    static int Callback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len)
    {
        auto* impl = static_cast<Impl*>(lws_context_user(lws_get_context(wsi)));
        if (impl == nullptr)
            return 0;
        switch (reason)
        {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            impl->owner->m_State.store(kOpen, std::memory_order_release);
            if (impl->owner->onOpen)
                impl->owner->onOpen();
            if (impl->closeRequested.load())
                lws_callback_on_writable(wsi);
            break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        {
            std::string why = in != nullptr && len > 0 ? std::string(static_cast<const char*>(in), strnlen(static_cast<const char*>(in), len)) : "connection failed";
            impl->owner->m_State.store(kClosed, std::memory_order_release);
            if (impl->owner->onError)
                impl->owner->onError(why);
            impl->End(1006);
            break;
        }
        case LWS_CALLBACK_CLIENT_RECEIVE:
        {
            if (lws_is_first_fragment(wsi))
            {
                impl->partial.clear();
                impl->binary = lws_frame_is_binary(wsi) != 0;
            }
            if (impl->failCode != 0)
                break; // the rest of an over-long message
            if (impl->partial.size() + len > kMaxMessageBytes)
            {
                // Closed from the writeable callback: not in the middle of
                // the library's receive.
                impl->partial.clear();
                impl->failCode = 1009;
                lws_callback_on_writable(wsi);
                break;
            }
            impl->partial.append(static_cast<const char*>(in), len);
            if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0)
            {
                std::string text;
                text.swap(impl->partial);
                if (impl->binary)
                    break; // the channel carries texts only
                if (!IsValidUtf8(text))
                {
                    impl->failCode = 1007;
                    lws_callback_on_writable(wsi);
                    break;
                }
                if (impl->owner->onMessage)
                    impl->owner->onMessage(text);
            }
            break;
        }
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
            if (in != nullptr && len >= 2)
            {
                const auto* b = static_cast<const unsigned char*>(in);
                impl->closeCode = (b[0] << 8) | b[1];
            }
            else
                impl->closeCode = 1005;
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            if (impl->failCode != 0)
            {
                impl->owner->m_State.store(kClosing, std::memory_order_release);
                lws_close_reason(wsi, static_cast<lws_close_status>(impl->failCode), nullptr, 0);
                impl->closeCode = impl->failCode;
                return -1;
            }
            if (impl->closeRequested.load())
            {
                impl->owner->m_State.store(kClosing, std::memory_order_release);
                lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
                impl->closeCode = 1000;
                return -1;
            }
            break;
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            if (impl->wsi != nullptr && impl->closeRequested.load())
                lws_callback_on_writable(impl->wsi);
            break;
        case LWS_CALLBACK_CLIENT_CLOSED:
            impl->End(impl->closeCode);
            break;
        case LWS_CALLBACK_WSI_DESTROY:
            if (wsi == impl->wsi)
            {
                impl->wsi = nullptr;
                impl->End(impl->closeCode);
            }
            break;
        default:
            break;
        }
        return 0;
    }

    void Run(std::string url, int waitSeconds)
    {
        static const lws_protocols protocols[] = {{"zz-client", &Impl::Callback, 0, 0, 0, nullptr, 0},
                                                  {nullptr, nullptr, 0, 0, 0, nullptr, 0}};
        lws_set_log_level(0, nullptr); // addresses carry tokens: no library logging
        std::string trust;
        {
            std::lock_guard<std::mutex> lock(g_TrustMutex);
            trust = g_ExtraTrust;
        }
        lws_context_creation_info info;
        std::memset(&info, 0, sizeof info);
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = protocols;
        info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        info.user = this;
        info.timeout_secs = static_cast<unsigned int>(waitSeconds > 0 ? waitSeconds : 5);
        info.connect_timeout_secs = info.timeout_secs;
        if (!trust.empty())
            info.client_ssl_ca_filepath = trust.c_str();
        lws_context* ctx = lws_create_context(&info);
        if (ctx == nullptr)
        {
            owner->m_State.store(kClosed);
            if (owner->onError)
                owner->onError("no context");
            End(1006);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            context = ctx;
        }
        std::vector<char> parse(url.begin(), url.end());
        parse.push_back('\0');
        const char* scheme = nullptr;
        const char* address = nullptr;
        const char* path = nullptr;
        int port = 0;
        bool ok = lws_parse_uri(parse.data(), &scheme, &address, &port, &path) == 0 && scheme != nullptr &&
                  (std::strcmp(scheme, "ws") == 0 || std::strcmp(scheme, "wss") == 0);
        if (ok)
        {
            std::string fullPath = std::string("/") + (path ? path : "");
            lws_client_connect_info ci;
            std::memset(&ci, 0, sizeof ci);
            ci.context = ctx;
            ci.address = address;
            ci.port = port;
            ci.path = fullPath.c_str();
            ci.host = address;
            ci.origin = address;
            ci.ssl_connection = std::strcmp(scheme, "wss") == 0 ? LCCSCF_USE_SSL : 0;
            ci.pwsi = &wsi;
            ok = lws_client_connect_via_info(&ci) != nullptr || wsi != nullptr || ended;
        }
        if (!ok && !ended)
        {
            owner->m_State.store(kClosed);
            if (owner->onError)
                owner->onError("bad address");
            End(1006);
        }
        while (!stop.load())
            lws_service(ctx, 0);
        {
            std::lock_guard<std::mutex> lock(mutex);
            context = nullptr;
        }
        lws_context_destroy(ctx);
    }
};

WebSocketClient::WebSocketClient(std::string url) : m_Url(std::move(url)) {}

WebSocketClient::~WebSocketClient()
{
    if (m_Impl && m_Impl->thread.joinable())
    {
        m_Impl->closeRequested.store(true);
        m_Impl->stop.store(true);
        {
            std::lock_guard<std::mutex> lock(m_Impl->mutex);
            if (m_Impl->context != nullptr)
                lws_cancel_service(m_Impl->context);
        }
        m_Impl->thread.join();
    }
}

void WebSocketClient::ConnectAsync()
{
    if (m_Impl)
        return; // one connection per client
    m_Impl = std::make_unique<Impl>();
    m_Impl->owner = this;
    m_State.store(kConnecting);
    Impl* impl = m_Impl.get();
    std::string url = m_Url;
    int wait = m_WaitSeconds;
    impl->thread = std::thread([impl, url, wait] { impl->Run(url, wait); });
}

void WebSocketClient::CloseAsync()
{
    if (!m_Impl)
        return;
    m_Impl->closeRequested.store(true);
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (m_Impl->context != nullptr)
        lws_cancel_service(m_Impl->context);
}
