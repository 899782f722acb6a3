/*
 * Draws a column of buttons and turns clicks into calls on an ISocketPanelTarget. Start picks the
 * target once, either the one injected through SetTarget or an adapter over the game's shared
 * connection, and OnGUI and OnDestroy then work through the stored pointer. The GUI is looked up
 * afresh on each OnGUI, so the two injected pointers differ in when a change takes effect.
 */
#include "game/tools/SocketTestPanel.h"

#include "game/network/web/WebSocketConnection.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
ISocketPanelTarget* g_Target = nullptr;
IPanelGui* g_Gui = nullptr;

// The game's shared connection, looked up on each call: it may come later.
class SharedConnection final : public ISocketPanelTarget
{
public:
    std::string GetStateName() override
    {
        WebSocketConnection* c = WebSocketConnection::Instance();
        return c != nullptr ? c->GetStateName() : "none";
    }
    void Connect(const std::string& address, const std::string& channel, const std::string& extra,
                 bool flag) override
    {
        if (WebSocketConnection* c = WebSocketConnection::Instance())
            c->Connect(address, channel, extra, flag);
    }
    void Close() override
    {
        if (WebSocketConnection* c = WebSocketConnection::Instance())
            c->Close();
    }
};
} // namespace

// Must come before Start to matter: a panel already started keeps the target it picked. The
// pointer is borrowed and has to outlive the panel, because OnDestroy still calls Close on it.
void SocketTestPanel::SetTarget(ISocketPanelTarget* target)
{
    g_Target = target;
}

void SocketTestPanel::SetGui(IPanelGui* gui)
{
    g_Gui = gui;
}

void SocketTestPanel::Start()
{
    // Static, so the stored pointer stays valid after Start returns.
    static SharedConnection shared;
    connection = g_Target != nullptr ? g_Target : &shared;
}

void SocketTestPanel::OnGUI()
{
    // Leaving before the first Begin call keeps the layout groups balanced when there is no GUI or
    // Start has not run.
    IPanelGui* gui = g_Gui;
    if (gui == nullptr || connection == nullptr)
        return;
    // Integer division first, as the rows split the screen in thirds.
    const auto h = static_cast<float>(gui->ScreenHeight() / 3);
    // A screen 1000 pixels high gives rows of 333.
    const LayoutOptions button{true, -1.0f, h};
    const std::string portText = std::to_string(port);
    gui->BeginVertical();
    gui->BeginHorizontal();
    gui->Button(kStatusLabel + connection->GetStateName(), button); // a display only
    if (gui->Button(kCaptions[0], button))
        connection->Connect(host + kSeparator + portText, channel, "", true);
    gui->EndHorizontal();
    gui->BeginHorizontal();
    if (gui->Button(kCaptions[1], button))
        connection->Connect(host + kAddressSuffix, channel, "", true);
    if (gui->Button(kCaptions[2], button))
        connection->Connect(kAddressPrefix + portText, channel, "", true);
    if (gui->Button(kCaptions[3], button))
        connection->Connect(host + kSeparator + portText, channel, "", false);
    gui->EndHorizontal();
    if (gui->Button(kCaptions[4], {false, static_cast<float>(gui->ScreenWidth()), h}))
        connection->Close();
    gui->EndVertical();
}

void SocketTestPanel::OnDestroy()
{
    // With the default target this closes the game's shared connection, whoever opened it.
    if (connection != nullptr)
        connection->Close();
}

void RegisterSocketPanelClasses(script::ImageBuilder& image)
{
    using P = SocketTestPanel;
    image.Class<P>("", "SocketTestPanel")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("port", &P::port)
        .Method("Start", &P::Start)
        .Method("OnGUI", &P::OnGUI)
        .Method("OnDestroy", &P::OnDestroy);
}

} // namespace zz::game
