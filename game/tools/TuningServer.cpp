/*
 * Serves a small web page on the loopback interface through which tuning values of the running
 * game are read and changed. A server thread runs Run, Serve and HandleRequest, whose routes only
 * store text as pending in the registry. ApplyPending later runs the setters on its caller's
 * thread and refreshes the texts the page shows, so an answer usually still carries the values
 * from before its own request. The registry's lock guards the pending and current texts shared by
 * the two sides. Routes and template are set up before the thread starts and are read without a
 * lock.
 */
#include "game/tools/TuningServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "engine-api/TimeScreen.h"
#include "game/flow/GameDebug.h"

namespace zz::game
{
namespace
{
constexpr size_t kMaxRequestBytes = 16 * 1024;

// Empty pieces are kept: "a&&b" gives "a", "" and "b". Even an empty text gives one piece, so
// callers may read element 0 unchecked.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos)
        {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void Warn(const std::string& text)
{
    if (TuningRegistry::warningSink)
        TuningRegistry::warningSink(text);
    else
        GameDebug::LogWarning(text.c_str());
}

float TimeScale()
{
    return TuningRegistry::getTimeScale ? TuningRegistry::getTimeScale() : ZazavEngine::Time::get_timeScale();
}

void SetTimeScale(float value)
{
    if (TuningRegistry::setTimeScale)
        TuningRegistry::setTimeScale(value);
    else
        ZazavEngine::Time::set_timeScale(value);
}

// The %g format drops trailing zeros: 1.0 becomes "1" and 0.5 stays "0.5".
std::string FloatText(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}
} // namespace

TuningRegistry::TuningRegistry()
{
    m_Entries.push_back({kFlagKey, kFlagPlaceholder,
                         [](const std::string& text)
                         {
                             // Case and outer blanks are ignored, so " TRUE " is accepted. Other
                             // words throw, which ApplyPending turns into a warning, and the flag
                             // keeps its value.
                             const std::string v = Lower(Trim(text));
                             if (v != "true" && v != "false")
                                 throw std::invalid_argument("not a boolean: " + text);
                             flag = v == "true";
                         },
                         [](const std::string&) { return flag ? std::string(kFlagOnText) : std::string(); },
                         {}, {}});
    m_Entries.push_back({kTimeScaleKey, kTimeScalePlaceholder,
                         [](const std::string& text)
                         {
                             char* end = nullptr;
                             const float value = std::strtof(text.c_str(), &end);
                             // The whole text must be a number. "0.5" sets 0.5 and "5" is clamped
                             // to 3, while "abc", "1x" or an empty text resets the scale to 1.
                             const bool parsed = !text.empty() && end == text.c_str() + text.size();
                             SetTimeScale(parsed ? std::clamp(value, 0.0f, 3.0f) : 1.0f);
                         },
                         [](const std::string&) { return FloatText(TimeScale()); }, {}, {}});
    m_Entries.push_back({kActionKey, "", [](const std::string&) {}, [](const std::string&) { return std::string(); },
                         {}, {}});
    // Without this first reading the page would show empty values until a change had been applied.
    for (TuningEntry& entry : m_Entries)
        entry.current = entry.getter("");
}

// Runs on the server thread, so it stores the text and calls no setter. Unknown keys are ignored,
// and a second value for a key replaces one not yet applied. An empty value leaves nothing to
// apply, since empty pending text means no change is waiting.
void TuningRegistry::SetPending(const QueryMap& values)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const auto& [key, value] : values)
        for (TuningEntry& entry : m_Entries)
            if (entry.key == key && entry.setter)
                entry.pending = value;
}

void TuningRegistry::Trigger(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (TuningEntry& entry : m_Entries)
        if (entry.key == key && entry.setter)
            entry.pending = kTriggerText;
}

void TuningRegistry::ApplyPending()
{
    // Taken under the lock, applied outside it: a setter may be slow.
    std::vector<std::pair<size_t, std::string>> work;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (size_t i = 0; i < m_Entries.size(); ++i)
            if (!m_Entries[i].pending.empty())
            {
                // Copied and cleared under the same lock, so a request arriving while the setters
                // run is kept for the next call.
                work.emplace_back(i, m_Entries[i].pending);
                m_Entries[i].pending.clear();
            }
    }
    for (const auto& [index, text] : work)
    {
        TuningEntry& entry = m_Entries[index];
        try
        {
            entry.setter(text);
        }
        catch (const std::exception& error)
        {
            Warn("TuningServer: dropped " + entry.key + "=" + text + ": " + error.what());
        }
        // Read back even after a failed setter, so the page shows the value in force and not the
        // text that was sent: a time scale of "5" shows as 3.
        std::string current = entry.getter("");
        std::lock_guard<std::mutex> lock(m_Lock);
        entry.current = std::move(current);
    }
}

std::string TuningRegistry::Render(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::string out = text;
    for (const TuningEntry& entry : m_Entries)
    {
        // An empty search text matches at every position, so the replace loop below might never
        // end.
        if (entry.placeholder.empty())
            continue;
        // The search resumes behind the inserted text, so a value containing its own placeholder
        // is not expanded again.
        for (size_t at = out.find(entry.placeholder); at != std::string::npos;
             at = out.find(entry.placeholder, at + entry.current.size()))
            out.replace(at, entry.placeholder.size(), entry.current);
    }
    return out;
}

std::string TuningRegistry::Pending(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const TuningEntry& entry : m_Entries)
        if (entry.key == key)
            return entry.pending;
    return {};
}

std::string TuningRegistry::Current(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const TuningEntry& entry : m_Entries)
        if (entry.key == key)
            return entry.current;
    return {};
}

TuningServer& TuningServer::Instance()
{
    // Initialised once even if threads race here. The object is never deleted, so its destructor
    // does not run at process exit.
    static TuningServer* instance = []
    {
        return new TuningServer(); // lives for the process
    }();
    return *instance;
}

TuningServer::TuningServer()
{
    Setup();
}

TuningServer::~TuningServer()
{
    // Stop must come before the join, or Run would never leave its loop; destroying a thread that
    // is still joinable would end the process.
    Stop();
    if (m_Thread.joinable())
        m_Thread.join();
}

void TuningServer::Setup()
{
    // The template is copied once, so a templateText set after construction has no effect.
    m_Template = templateText.empty() ? std::string(kDefaultTemplate) : templateText;
    AddRoute({kRouteA}, [this](const QueryMap& query) { registry.SetPending(query); });
    AddRoute({kRouteB}, [this](const QueryMap&) { registry.Trigger(kRouteB); });
}

void TuningServer::AddRoute(std::vector<std::string> paths, std::function<void(const QueryMap&)> handler)
{
    m_Routes.push_back({std::move(paths), std::move(handler)});
}

std::string TuningServer::GetRoutePath(const std::string& rawTarget)
{
    // With no "?" find returns npos and the minimum is the full length. For "/set?a=1" end is 4,
    // and the result without the leading slash is "set".
    const size_t end = std::min(rawTarget.find('?'), rawTarget.size());
    // A target that starts with "?" has the empty path.
    if (end < 1)
        return {};
    return rawTarget.substr(1, end - 1);
}

QueryMap TuningServer::ParseQuery(const std::string& rawTarget)
{
    QueryMap map;
    if (rawTarget.find('?') == std::string::npos)
        return map;
    // Text after a second "?" is dropped. Below, a piece counts only with exactly one "=":
    // "a=1&b&c=2=3" yields just a=1, and a repeated key keeps its last value.
    const std::string query = Split(rawTarget, '?')[1];
    for (const std::string& piece : Split(query, '&'))
    {
        const std::vector<std::string> parts = Split(piece, '=');
        if (parts.size() == 2)
            map[parts[0]] = parts[1];
    }
    return map;
}

std::string TuningServer::RenderPage() const
{
    return registry.Render(m_Template);
}

// The Host header must carry the port actually bound: with 8080, "LocalHost:8080" passes and a
// bare "localhost" does not.
bool TuningServer::HostAllowed(const std::string& host) const
{
    const std::string p = std::string(":").append(std::to_string(m_BoundPort));
    const std::string h = Lower(Trim(host));
    return h == "127.0.0.1" + p || h == "localhost" + p;
}

std::string TuningServer::HandleRequest(const std::string& rawTarget, const std::string& host)
{
    // Refused before any route runs, so such a request changes nothing.
    if (!HostAllowed(host))
        return "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const std::string path = GetRoutePath(rawTarget);
    // The first route listing the path wins. A path without a route still gets the page.
    for (const TuningRoute& route : m_Routes)
    {
        if (std::find(route.paths.begin(), route.paths.end(), path) == route.paths.end())
            continue;
        if (route.handler)
            route.handler(ParseQuery(rawTarget));
        break;
    }
    const std::string page = RenderPage();
    // The body is UTF-8 already: its length is its byte count.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

bool TuningServer::Start()
{
    // m_Started is not cleared by Stop, so a stopped server is not started again.
    if (!developerSwitch || m_Started)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never another interface
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    // With port 0 the system picks a free port; getsockname reads back the real one, which
    // HostAllowed needs.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        Warn("TuningServer: cannot listen on 127.0.0.1:" + std::to_string(port));
        ::close(fd);
        return false;
    }
    // These fields are set before the thread is created, so Run sees the listener and running
    // already true.
    m_Listener = fd;
    m_BoundPort = ntohs(address.sin_port);
    m_Started = true;
    running = true;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

// Only asks the thread to end; the thread closes the listener itself, so no other thread closes it
// during a poll or accept.
void TuningServer::Stop()
{
    running = false;
}

void TuningServer::Run()
{
    while (running)
    {
        pollfd p{m_Listener, POLLIN, 0};
        // A short wait so Stop is seen without one more request.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // An exception leaving the thread function would end the process. Catching it here also
        // lets the close below run for every client.
        try
        {
            Serve(client);
        }
        catch (const std::exception&)
        {
            // A broken request gets no answer; the next one is served.
        }
        ::close(client);
    }
    ::close(m_Listener);
    m_Listener = -1;
}

void TuningServer::Serve(int client)
{
    // Clients are served one at a time, so a silent one would block the rest; after two seconds
    // recv fails and the request is dropped.
    timeval timeout{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string request;
    char buffer[2048];
    // The whole text is searched each time, because the blank line ending the headers may be split
    // between two reads.
    while (request.find("\r\n\r\n") == std::string::npos)
    {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0 || request.size() + static_cast<size_t>(got) > kMaxRequestBytes)
            return;
        request.append(buffer, static_cast<size_t>(got));
    }
    const std::string head = request.substr(0, request.find("\r\n\r\n"));
    std::vector<std::string> lines = Split(head, '\n');
    // A request line has three parts: method, target and version. Trim also removes the "\r" left
    // by splitting at "\n".
    const std::vector<std::string> requestLine = Split(Trim(lines[0]), ' ');
    if (requestLine.size() != 3)
        return;
    std::string host;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        // Cutting at the first colon keeps the port: "Host: localhost:8080" gives
        // "localhost:8080".
        const size_t colon = lines[i].find(':');
        if (colon != std::string::npos && Lower(Trim(lines[i].substr(0, colon))) == "host")
            host = Trim(lines[i].substr(colon + 1));
    }
    const std::string answer = HandleRequest(requestLine[1], host);
    size_t sent = 0;
    while (sent < answer.size())
    {
        // send may take only part of the answer, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error return instead of a signal that could end the game.
        const ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace zz::game

#include "engine-api/GameObject.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void TuningServerBehaviour::StartIfEnabled()
{
    // With the switch off the server is not even constructed. A repeated call fails in Start, so
    // no second object is made.
    if (!TuningServer::developerSwitch || !TuningServer::Instance().Start())
        return;
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kObjectName));
    // Keeps the object, and with it the component's Update, across scene loads.
    ZazavEngine::Object::DontDestroyOnLoad(go);
    go->AddComponent<TuningServerBehaviour>();
}

void RegisterTuningClasses(script::ImageBuilder& image)
{
    image.Class<TuningServerBehaviour>("", "TuningServerBehaviour")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Update", &TuningServerBehaviour::Update);
}
} // namespace zz::game
