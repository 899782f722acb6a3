/*
 * Holds debug lines in a static list and hands them to an installed label function from OnGUI.
 * Logging, or turning the hit display on, creates the overlay object on demand, so callers need no
 * setup. Held lines take precedence over the hit path.
 */
#include "ui-toolkit/UIDebugOverlay.h"

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"

namespace zz::ui
{
namespace
{
// The C string is owned here and freed once copied; a null string gives an empty one.
std::string Utf8(script::String* s)
{
    if (s == nullptr)
        return {};
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
} // namespace

void UIDebugOverlay::set_showHit(bool value)
{
    if (!ZazavEngine::Application::get_isPlaying())
        return;
    showHit = value;
    if (value)
        CreateInstance();
}

void UIDebugOverlay::CreateInstance()
{
    // An installed maker runs on every call, because it comes before the check for a live
    // instance.
    if (makeInstance != nullptr)
        return makeInstance();
    if (ZazavEngine::Object::op_Implicit(instance))
        return;
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kObjectName));
    instance = go->AddComponent<UIDebugOverlay>();
    ZazavEngine::Object::DontDestroyOnLoad(go);
}

void UIDebugOverlay::LogText(const std::string& text)
{
    if (!ZazavEngine::Application::get_isPlaying())
        return;
    // The oldest line goes before the new one is added, so the list never exceeds kMaxLines.
    if (lines.size() >= kMaxLines)
        lines.erase(lines.begin());
    lines.push_back(text);
    CreateInstance();
}

void UIDebugOverlay::Log(const std::vector<std::string>& values)
{
    std::string text;
    // "a" and "b" give "a, b"; an empty list still logs one empty line.
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : kSeparator) + values[i];
    LogText(text);
}

std::vector<std::string> UIDebugOverlay::LinesToDraw() const
{
    if (!lines.empty())
        return lines;
    ZazavEngine::GameObject* hit = lastHit != nullptr ? lastHit() : nullptr;
    if (!showHit || !ZazavEngine::Object::op_Implicit(hit) || !ZazavEngine::Application::get_isPlaying())
        return {};
    std::string path = GetHierarchyPath(hit);
    const std::string removed = kHitRemoved;
    // Each pass shortens the path, so the loop ends: "Root/Item(Clone)(Clone)" becomes
    // "Root/Item".
    for (size_t at; (at = path.find(removed)) != std::string::npos;)
        path.erase(at, removed.size());
    return {kHitPrefix + path};
}

void UIDebugOverlay::OnGUI()
{
    if (drawLabel == nullptr)
        return;
    for (const std::string& line : LinesToDraw())
        drawLabel(line);
}

std::string GetHierarchyPath(ZazavEngine::GameObject* go)
{
    if (go == nullptr)
        script::RaiseNullReference(nullptr);
    std::string path = Utf8(go->get_name());
    // Walks from the object up, putting each parent's name in front.
    for (ZazavEngine::Transform* t = go->get_transform()->get_parent(); ZazavEngine::Object::op_Implicit(t);
         t = t->get_parent())
        path = Utf8(t->get_gameObject()->get_name()) + "/" + path;
    return path;
}
} // namespace zz::ui
