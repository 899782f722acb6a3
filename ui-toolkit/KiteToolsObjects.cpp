// KiteTools' prefab children, hierarchy names, next depths past collider
// children, pixel snapping of whole trees and web addresses.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "engine-api/GameObject.h"
#include "engine-api/Physics.h"
#include "engine-api/Transform.h"
#include "engine-api/WWW.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Parents and resets prefab copies, joins ancestor names, finds the next free depth, rounds whole
// transform trees and screens web addresses. No state is kept between calls. Engine objects are
// tested through ToolsAlive rather than a plain null check, while GetHierarchy and
// MakePixelPerfect raise a null reference for a null argument. OpenURL builds a request only after
// IsOpenableUrl has accepted the address.
bool ToolsAlive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
std::string ToolsUtf8(script::String* s)
{
    if (s == nullptr)
        return {};
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
void ResetUnder(GameObject* child, GameObject* parent)
{
    Transform* t = child->get_transform();
    // Parenting comes first, because the local position, rotation and scale written next are
    // relative to the new parent.
    t->SetParent(parent->get_transform(), true);
    t->set_localPosition(Vector3{0, 0, 0});
    t->set_localRotation(Quaternion::get_identity());
    t->set_localScale(Vector3{1, 1, 1});
    child->set_layer(parent->get_layer());
}
} // namespace

GameObject* KiteTools::AddChild(GameObject* parent, GameObject* prefab)
{
    GameObject* copy = ZazavEngine::Object::Instantiate<GameObject>(prefab);
    // Without a live parent the copy keeps its own transform and layer and is still returned.
    if (ToolsAlive(copy) && ToolsAlive(parent))
        ResetUnder(copy, parent);
    return ToolsAlive(copy) ? copy : nullptr;
}

std::string KiteTools::GetHierarchy(GameObject* go)
{
    if (go == nullptr)
        script::RaiseNullReference(nullptr);
    std::string path = ToolsUtf8(go->get_name());
    // Each ancestor is put in front: C under B under A grows from "C" to "B\C" to "A\B\C".
    for (Transform* t = go->get_transform()->get_parent(); ToolsAlive(t); t = t->get_parent())
        path = ToolsUtf8(t->get_gameObject()->get_name()) + kHierarchySeparator + path;
    return path;
}

int32_t KiteTools::CalculateNextDepth(GameObject* go, bool ignoreChildrenWithColliders)
{
    if (!ignoreChildrenWithColliders)
        return CalculateNextDepth(go);
    if (!ToolsAlive(go))
        return 0;
    int32_t next = 0;
    auto widgets = go->GetComponentsInChildren<UIWidget>(false);
    for (int32_t i = 0; i < widgets.Length(); ++i)
    {
        UIWidget* w = widgets[i];
        if (!ToolsAlive(w))
            continue;
        GameObject* owner = w->get_gameObject();
        // The object's own widget counts even with a collider. A skipped widget does not hide its
        // descendants, which are tested one by one.
        if (owner != go && ToolsAlive(owner->GetComponent<Collider>()))
            continue;
        // Starting from 0, depths -5 and 3 give 4, and -5 alone gives 0. The INT32_MAX case avoids
        // signed overflow.
        next = std::max(next, w->get_depth() == INT32_MAX ? INT32_MAX : w->get_depth() + 1);
    }
    return next;
}

void KiteTools::MakePixelPerfect(Transform* t)
{
    if (t == nullptr)
        script::RaiseNullReference(nullptr);
    GameObject* go = t->get_gameObject();
    if (UIWidget* w = go->GetComponent<UIWidget>(); ToolsAlive(w))
        w->SnapToPixels();
    // A root places its own transform (the anchor component would too).
    if (!ToolsAlive(go->GetComponent<UIRoot>()))
    {
        t->set_localPosition(Round(t->get_localPosition()));
        t->set_localScale(Round(t->get_localScale()));
    }
    // Children are visited even below a root, whose own transform was left alone.
    for (int32_t i = 0, n = t->get_childCount(); i < n; ++i)
        MakePixelPerfect(t->GetChild(i));
}

bool KiteTools::IsOpenableUrl(const std::string& url)
{
    static constexpr size_t kMaxUrl = 8192;
    if (url.size() > kMaxUrl)
        return false;
    std::string lower(url.size(), '\0');
    std::transform(url.begin(), url.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    size_t hostAt;
    if (lower.rfind("https://", 0) == 0)
        hostAt = 8;
    else if (lower.rfind("http://", 0) == 0)
        hostAt = 7;
    else
        return false;
    // The unsigned type keeps bytes above 0x7f from comparing as negative and being refused as
    // control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\')
            return false;
    const size_t hostEnd = url.find_first_of("/?#", hostAt);
    const std::string host = url.substr(hostAt, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostAt);
    return !host.empty() && host.find('@') == std::string::npos && host[0] != ':';
}

WWW* KiteTools::OpenURL(const std::string& url, WebForm* form)
{
    if (!IsOpenableUrl(url))
        return nullptr;
    try
    {
        script::String* text = script::StringNew(url.c_str());
        return form != nullptr ? WWW::New(text, form) : WWW::New(text);
    }
    catch (const script::ManagedException&)
    {
        return nullptr;
    }
}
} // namespace zz::ui
