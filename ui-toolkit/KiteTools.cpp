/*
 * Provides static helpers for the UI toolkit: interface sounds, walking and switching object
 * hierarchies, camera edges, draw depths, small files and text conversion. Depth changes run in
 * two steps, in which AdjustDepth moves a group and a Normalize method then packs the active
 * depths into consecutive numbers from 0. Sound calls share a lazily loaded volume and a cached
 * listener, and the camera helpers share one result array that the next such call overwrites.
 * Hierarchy helpers mostly test objects with Alive, which goes through the engine's own conversion
 * and not a plain pointer comparison. Save and Load check the bare file name before a path is
 * built from it.
 */
#include "ui-toolkit/KiteTools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine-api/Application.h"
#include "engine-api/Audio.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/Resources.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/UIDebugOverlay.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIWidget.h"
#include "engine-api/Random.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
// The C string is a separate buffer that the caller has to free, so it is copied first. A null
// script string gives an empty result.
std::string Utf8(script::String* s)
{
    if (s == nullptr)
        return {};
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
// One array of four is created on first use and handed out again each time. A caller who wants to
// keep the points must copy them before the next GetSides or GetWorldCorners call.
script::ArrayOf<Vector3> EdgePoints()
{
    if (!KiteTools::edgePoints)
        KiteTools::edgePoints = script::ArrayOf<Vector3>::New(4);
    return KiteTools::edgePoints;
}
} // namespace

// Reads the stored preference once and then answers from memory; 1.0 applies when nothing is
// stored.
float KiteTools::get_soundVolume()
{
    if (!volumeLoaded)
    {
        soundVolume = PlayerPrefs::GetFloat(script::StringNew(kSoundVolumeKey), 1.0f);
        volumeLoaded = true;
    }
    return soundVolume;
}

void KiteTools::set_soundVolume(float value)
{
    // Going through the getter loads the stored value first, so the comparison is with the real
    // setting and an unchanged value causes no write.
    if (get_soundVolume() == value)
        return;
    soundVolume = value;
    volumeLoaded = true;
    PlayerPrefs::SetFloat(script::StringNew(kSoundVolumeKey), value);
}

bool KiteTools::WouldPlay(float volume)
{
    // Written as a negated comparison so that a NaN volume is refused as well. A volume of 0.5
    // with a setting of 0.01 gives 0.005 and is not worth playing.
    if (!(volume * get_soundVolume() > 0.01f))
        return false;
    // The game's setting gates, it does not scale.
    return effectsVolume == nullptr || effectsVolume() > 0.0f;
}

// Plays the clip as a one-shot on an audio source beside the active listener, creating listener
// and source when they are missing. Returns null when the clip is gone, the volume is too low or
// no usable listener can be had.
AudioSource* KiteTools::PlaySound(AudioClip* clip, float volume, float pitch)
{
    if (!Alive(clip) || !WouldPlay(volume))
        return nullptr;
    // The search over loaded objects is costly, so it runs only when the cached listener was
    // destroyed or switched off.
    if (!Alive(cachedListener) || !GetActive(cachedListener))
    {
        cachedListener = nullptr;
        auto listeners = Resources::FindObjectsOfTypeAll<AudioListener>();
        for (int32_t i = 0; i < listeners.Length() && cachedListener == nullptr; ++i)
            if (Alive(listeners[i]) && GetActive(listeners[i]))
                cachedListener = listeners[i];
        // No active listener exists, so one is added to the main camera or, failing that, to the
        // first camera in the list.
        if (cachedListener == nullptr)
        {
            Camera* camera = Camera::get_main();
            if (!Alive(camera))
            {
                auto cameras = Camera::get_allCameras();
                camera = cameras.Length() > 0 ? cameras[0] : nullptr;
            }
            if (Alive(camera))
                cachedListener = camera->get_gameObject()->AddComponent<AudioListener>();
        }
    }
    // A listener just added may sit on an inactive camera object, so it is tested again before
    // use.
    if (!Alive(cachedListener) || !cachedListener->get_enabled() ||
        !cachedListener->get_gameObject()->get_activeInHierarchy())
        return nullptr;
    GameObject* go = cachedListener->get_gameObject();
    AudioSource* source = go->GetComponent<AudioSource>();
    if (!Alive(source))
        source = go->AddComponent<AudioSource>();
    // Pitch belongs to the source, which successive sounds share, so it is set on each call and
    // not left from the last.
    source->set_pitch(pitch);
    source->PlayOneShot(clip, volume * get_soundVolume());
    return source;
}

// The new object takes its parent's layer and sits at the parent's origin. The local values are
// set after SetParent, because that call is told to keep the world placement and would otherwise
// alter them. Without a live parent the object stays a root.
GameObject* KiteTools::AddChild(GameObject* parent)
{
    GameObject* go = GameObject::New();
    if (Alive(parent))
    {
        Transform* t = go->get_transform();
        t->SetParent(parent->get_transform(), true);
        t->set_localPosition(Vector3{0, 0, 0});
        t->set_localRotation(Quaternion::get_identity());
        t->set_localScale(Vector3{1, 1, 1});
        go->set_layer(parent->get_layer());
    }
    return go;
}

GameObject* KiteTools::GetRoot(GameObject* go)
{
    Transform* t = go->get_transform();
    while (Alive(t->get_parent()))
        t = t->get_parent();
    return t->get_gameObject();
}

// The walk starts at child itself, so a transform counts as its own child.
bool KiteTools::IsChild(Transform* parent, Transform* child)
{
    if (!Alive(parent) || !Alive(child))
        return false;
    for (Transform* t = child; Alive(t); t = t->get_parent())
        if (t == parent)
            return true;
    return false;
}

// Recurses together with SetChildLayer, which handles the descendants but leaves the layer of the
// transform it is given alone.
void KiteTools::SetLayer(GameObject* go, int32_t layer)
{
    go->set_layer(layer);
    SetChildLayer(go->get_transform(), layer);
}

void KiteTools::SetChildLayer(Transform* t, int32_t layer)
{
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        SetLayer(t->GetChild(i)->get_gameObject(), layer);
}

void KiteTools::Destroy(ZazavEngine::Object* obj)
{
    if (!Alive(obj))
        return;
    if (Application::get_isPlaying())
    {
        // A game object leaves its parent at once, so hierarchy walks and child counts no longer
        // meet it even if the engine removes it later. Components have no parent to leave and skip
        // this step.
        if (script::ObjectIsInstance(obj, script::ClassOf<GameObject>()))
            static_cast<GameObject*>(obj)->get_transform()->SetParent(nullptr, true);
        ZazavEngine::Object::Destroy(obj);
    }
    else
        ZazavEngine::Object::DestroyImmediate(obj, false);
}

// Immediate only in the editor; in a player it falls back to the engine's ordinary Destroy, so
// callers there must not count on the object being gone on return.
void KiteTools::DestroyImmediate(ZazavEngine::Object* obj)
{
    if (!Alive(obj))
        return;
    if (Application::get_isEditor())
        ZazavEngine::Object::DestroyImmediate(obj, false);
    else
        ZazavEngine::Object::Destroy(obj);
}

bool KiteTools::GetActive(Behaviour* behaviour)
{
    return Alive(behaviour) && behaviour->get_enabled() && behaviour->get_gameObject()->get_activeInHierarchy();
}

bool KiteTools::GetActive(GameObject* go)
{
    return Alive(go) && go->get_activeInHierarchy();
}

void KiteTools::SetActive(GameObject* go, bool state)
{
    if (!Alive(go))
        return;
    if (state)
    {
        // The hierarchy is switched on first and its widgets are attached to their panels
        // afterwards. Switching off needs no such second step.
        Activate(go->get_transform());
        CallCreatePanel(go->get_transform());
    }
    else
        Deactivate(go->get_transform());
}

void KiteTools::Activate(Transform* t)
{
    t->get_gameObject()->SetActive(true);
    const int32_t n = t->get_childCount();
    // One child that is switched on means the children carry a deliberate mix of states, which is
    // then kept. Only when all are off are all switched on: states on, off, off stay as they are,
    // while off, off, off become on throughout.
    for (int32_t i = 0; i < n; ++i)
        if (t->GetChild(i)->get_gameObject()->get_activeSelf())
            return;
    for (int32_t i = 0; i < n; ++i)
        Activate(t->GetChild(i));
}

// Children keep their own flags, which is what lets a later Activate recognise and keep their
// states.
void KiteTools::Deactivate(Transform* t)
{
    t->get_gameObject()->SetActive(false);
}

// Leaves go itself unchanged and, unlike SetActive, does not attach widgets to panels.
void KiteTools::SetActiveChildren(GameObject* go, bool state)
{
    Transform* t = go->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        state ? Activate(t->GetChild(i)) : Deactivate(t->GetChild(i));
}

void KiteTools::SetActiveSelf(GameObject* go, bool state)
{
    go->SetActive(state);
}

Camera* KiteTools::FindCameraForLayer(int32_t layer)
{
    // Masking with 31 keeps the shift defined for negative or large layers. Layer 5 gives 32, and
    // layer 31 gives the sign bit, which is why the tests compare with != 0 and not > 0.
    const int32_t mask = static_cast<int32_t>(1u << (static_cast<uint32_t>(layer) & 31u));
    // The order is the priority: registered event cameras first, then the main camera, then
    // whichever other camera shows the layer.
    if (eventCameras != nullptr)
        for (Camera* camera : eventCameras())
            if (Alive(camera) && (camera->get_cullingMask() & mask) != 0)
                return camera;
    Camera* main = Camera::get_main();
    if (Alive(main) && (main->get_cullingMask() & mask) != 0)
        return main;
    auto cameras = Camera::get_allCameras();
    for (int32_t i = 0; i < cameras.Length(); ++i)
        if (Alive(cameras[i]) && (cameras[i]->get_cullingMask() & mask) != 0)
            return cameras[i];
    return nullptr;
}

namespace
{
script::ArrayOf<Vector3> ViewportPoints(Camera* camera, float depth, Transform* relativeTo, const float (&xy)[4][2])
{
    script::ArrayOf<Vector3> out = EdgePoints();
    for (int i = 0; i < 4; ++i)
    {
        Vector3 p = camera->ViewportToWorldPoint(Vector3{xy[i][0], xy[i][1], depth});
        // With a live relativeTo the points are in its local space, otherwise in world space.
        out[i] = Alive(relativeTo) ? relativeTo->InverseTransformPoint(p) : p;
    }
    return out;
}
float MidClipDepth(Camera* camera)
{
    // Halfway between the clip planes: near 1 and far 101 give a depth of 51.
    return KiteMath::Lerp(camera->get_nearClipPlane(), camera->get_farClipPlane(), 0.5f);
}
// The row order is the order of the results, so callers rely on it by index. Both tables begin on
// the side x = 0 and go round through y = 1, x = 1 and y = 0.
constexpr float kViewSides[4][2] = {{0, 0.5f}, {0.5f, 1}, {1, 0.5f}, {0.5f, 0}};
constexpr float kViewCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
} // namespace

script::ArrayOf<Vector3> KiteTools::GetSides(Camera* camera, Transform* relativeTo)
{
    return ViewportPoints(camera, MidClipDepth(camera), relativeTo, kViewSides);
}

script::ArrayOf<Vector3> KiteTools::GetSides(Camera* camera, float depth, Transform* relativeTo)
{
    return ViewportPoints(camera, depth, relativeTo, kViewSides);
}

script::ArrayOf<Vector3> KiteTools::GetWorldCorners(Camera* camera, Transform* relativeTo)
{
    return ViewportPoints(camera, MidClipDepth(camera), relativeTo, kViewCorners);
}

script::ArrayOf<Vector3> KiteTools::GetWorldCorners(Camera* camera, float depth, Transform* relativeTo)
{
    return ViewportPoints(camera, depth, relativeTo, kViewCorners);
}

Vector3 KiteTools::Round(Vector3 v)
{
    // In the default rounding mode halves go to the even neighbour: 0.5 becomes 0, while 1.5 and
    // 2.5 both become 2.
    return Vector3{std::nearbyint(v.x), std::nearbyint(v.y), std::nearbyint(v.z)};
}

// Multiplies the colour by its alpha, so (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5). It must be
// applied once only, since a second call would darken the colour again.
Color KiteTools::ApplyPMA(Color c)
{
    if (c.a == 1.0f)
        return c;
    return Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

int32_t KiteTools::RandomRange(int32_t min, int32_t max)
{
    if (min == max)
        return min;
    // The 1 is added to make max itself a possible result: 1 to 6 asks for the range 1 to 7. At
    // INT32_MAX the addition would overflow and is left out.
    return Random::Range(min, max == INT32_MAX ? max : max + 1);
}

namespace
{
// Copies the live components into a vector of its own, so callers can change them while looping.
template <class T> std::vector<T*> InHierarchy(GameObject* go, bool includeInactive)
{
    std::vector<T*> out;
    auto all = go->GetComponentsInChildren<T>(includeInactive);
    for (int32_t i = 0; i < all.Length(); ++i)
        if (Alive(all[i]))
            out.push_back(all[i]);
    return out;
}
// The engine's search also returns objects that are switched off, hence the second test.
template <class T> std::vector<T*> ActiveOfType()
{
    std::vector<T*> out;
    auto all = Resources::FindObjectsOfTypeAll<T>();
    for (int32_t i = 0; i < all.Length(); ++i)
        if (Alive(all[i]) && KiteTools::GetActive(all[i]))
            out.push_back(all[i]);
    return out;
}
} // namespace

int32_t KiteTools::CalculateNextDepth(GameObject* go)
{
    if (!Alive(go))
        return 0;
    int32_t next = 0;
    for (UIWidget* w : InHierarchy<UIWidget>(go, false))
        next = std::max(next, w->get_depth() == INT32_MAX ? INT32_MAX : w->get_depth() + 1);
    return next;
}

int32_t KiteTools::CalculateRaycastDepth(GameObject* go)
{
    if (!Alive(go))
        return 0;
    if (UIWidget* own = go->GetComponent<UIWidget>(); Alive(own))
        return own->hitDepth();
    const std::vector<UIWidget*> widgets = InHierarchy<UIWidget>(go, false);
    if (widgets.empty())
        return 0;
    // The lowest hit depth among enabled widgets. If there are widgets but all are disabled, this
    // start value is what the caller gets.
    int32_t depth = INT32_MAX;
    for (UIWidget* w : widgets)
        if (w->get_enabled())
            depth = std::min(depth, w->hitDepth());
    return depth;
}

// The result says what was moved and so what must be renumbered: 0 nothing, 1 panels, 2 widgets.
// If go carries a panel, the panels below it move and the widgets keep their depths. Inactive
// objects move too, which keeps the order within the group.
int32_t KiteTools::AdjustDepth(GameObject* go, int32_t amount)
{
    if (!Alive(go))
        return 0;
    if (Alive(go->GetComponent<UIPanel>()))
    {
        for (UIPanel* p : InHierarchy<UIPanel>(go, true))
            p->set_depth(UIPanel::QueueAdd(p->depth, amount));
        return 1;
    }
    for (UIWidget* w : InHierarchy<UIWidget>(go, true))
        w->set_depth(UIPanel::QueueAdd(w->get_depth(), amount));
    return 2;
}

void KiteTools::BringForward(GameObject* go)
{
    // The step of 1000 lifts the group over others whose depths are less than that apart, and
    // renumbering then removes the large gap so depths do not grow with repeated calls.
    const int32_t moved = AdjustDepth(go, 1000);
    if (moved == 1)
        NormalizePanelDepths();
    else if (moved == 2)
        NormalizeWidgetDepths();
}

void KiteTools::PushBack(GameObject* go)
{
    const int32_t moved = AdjustDepth(go, -1000);
    if (moved == 1)
        NormalizePanelDepths();
    else if (moved == 2)
        NormalizeWidgetDepths();
}

void KiteTools::NormalizeDepths()
{
    NormalizeWidgetDepths();
    NormalizePanelDepths();
}

// Renumbers active widgets only; inactive ones keep their old depth. The stable sort leaves
// widgets that compare equal in the order they were found.
void KiteTools::NormalizeWidgetDepths()
{
    std::vector<UIWidget*> widgets = ActiveOfType<UIWidget>();
    if (widgets.empty())
        return;
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](UIWidget* a, UIWidget* b) { return UIWidget::CompareForDrawing(a, b) < 0; });
    // The depths are collected before the first one is written, so the new numbers depend on the
    // old state alone.
    std::vector<int32_t> depths;
    for (UIWidget* w : widgets)
        depths.push_back(w->get_depth());
    const std::vector<int32_t> renumbered = RenumberDepths(depths);
    for (size_t i = 0; i < widgets.size(); ++i)
        widgets[i]->set_depth(renumbered[i]);
}

void KiteTools::NormalizePanelDepths()
{
    std::vector<UIPanel*> panels = ActiveOfType<UIPanel>();
    if (panels.empty())
        return;
    std::stable_sort(panels.begin(), panels.end(),
                     [](UIPanel* a, UIPanel* b) { return UIPanel::ComparePanels(a, b) < 0; });
    std::vector<int32_t> depths;
    for (UIPanel* p : panels)
        depths.push_back(p->depth);
    const std::vector<int32_t> renumbered = RenumberDepths(depths);
    for (size_t i = 0; i < panels.size(); ++i)
        panels[i]->set_depth(renumbered[i]);
}

void KiteTools::MarkParentAsChanged(GameObject* go)
{
    for (UIRect* r : InHierarchy<UIRect>(go, false))
        r->OnParentChanged();
}

// Visits the parent before its children and, unlike the lookups above, also goes through inactive
// ones.
void KiteTools::CallCreatePanel(Transform* t)
{
    if (UIWidget* w = t->get_gameObject()->GetComponent<UIWidget>(); Alive(w))
        w->AttachToPanel();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        CallCreatePanel(t->GetChild(i));
}

UIPanel* KiteTools::CreateUI(Transform*, bool, int32_t)
{
    // What the editor would build is left out: the player never builds it.
    return nullptr;
}

void KiteTools::Broadcast(script::String* message, script::Object* argument)
{
    auto all = Resources::FindObjectsOfTypeAll<GameObject>();
    // Liveness is tested just before each send, because an earlier receiver may have destroyed or
    // switched off a later object.
    for (int32_t i = 0; i < all.Length(); ++i)
        if (Alive(all[i]) && all[i]->get_activeInHierarchy())
            all[i]->SendMessage(message, argument, SendMessageOptions::DontRequireReceiver);
}

std::vector<int32_t> KiteTools::RenumberDepths(const std::vector<int32_t>& sorted)
{
    std::vector<int32_t> out;
    if (sorted.empty())
        return out;
    int32_t counter = 0, current = sorted[0];
    for (int32_t depth : sorted)
    {
        // Equal neighbours share a number and each change starts the next: -3, -3, 5, 9 become 0,
        // 0, 1, 2. Only neighbours are compared, so 1, 5, 1 would become 0, 1, 2.
        if (depth != current)
            current = depth, ++counter;
        out.push_back(counter);
    }
    return out;
}

bool KiteTools::IsSafeFileName(const std::string& fileName)
{
    // Accepts a plain name without directories. Two dots are refused anywhere, even in the middle
    // of a name, and an embedded zero character is refused because a C path would end there.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
        fileName.find("..") != std::string::npos || fileName.find('\0') != std::string::npos)
    {
        UIDebugOverlay::LogText("Refused file name: " + fileName);
        return false;
    }
    return true;
}

// Does no checking itself; Save and Load test the name first.
std::string KiteTools::PersistentPath(const std::string& fileName)
{
    return Utf8(Application::get_persistentDataPath()) + "/" + fileName;
}

// A null pointer means delete, and that reports true even if there was no file. An empty vector is
// different: it writes a file of length 0.
bool KiteTools::Save(const std::string& fileName, const std::vector<uint8_t>* bytes)
{
    if (!IsSafeFileName(fileName))
        return false;
    const std::string path = PersistentPath(fileName);
    if (bytes == nullptr)
    {
        std::remove(path.c_str());
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        UIDebugOverlay::LogText("Could not create " + path);
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    return static_cast<bool>(out);
}

bool KiteTools::Load(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    // Cleared before any test, so a failed load leaves an empty vector and not old data. A file
    // that exists but is empty also leaves it empty, yet returns true.
    bytes.clear();
    if (!IsSafeFileName(fileName))
        return false;
    std::ifstream in(PersistentPath(fileName), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Removes at most one prefix: UIPanel becomes Panel, while ZazavEngine.UIPanel becomes UIPanel and
// keeps its first two letters.
std::string KiteTools::TypeLabel(const std::string& name)
{
    static const std::string kShort = "UI";           // 2 characters
    static const std::string kLong = "ZazavEngine."; // 12 characters
    if (name.compare(0, kShort.size(), kShort) == 0)
        return name.substr(kShort.size());
    if (name.compare(0, kLong.size(), kLong) == 0)
        return name.substr(kLong.size());
    return name;
}

std::string KiteTools::GetTypeName(ZazavEngine::Object* obj)
{
    // A plain null test and not Alive, so a destroyed object whose wrapper still exists is named
    // by its type.
    if (obj == nullptr)
        return kNullText;
    char* text = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(obj)));
    std::string name = text != nullptr ? text : "";
    std::free(text);
    return TypeLabel(name);
}

void KiteTools::ResetForTests()
{
    // Clearing the flag makes the next read fetch the stored preference again; the preference
    // itself is not touched.
    volumeLoaded = false;
    soundVolume = 1.0f;
    cachedListener = nullptr;
    effectsVolume = nullptr;
}
script::String* KiteTools::EncodeColorObsolete(ZazavEngine::Color c)
{
    return script::StringNew(EncodeColor(c).c_str());
}

ZazavEngine::Color KiteTools::ParseColorObsolete(script::String* text, int32_t offset)
{
    // The view borrows the script string's characters without copying, so it is used only within
    // this call.
    const std::u16string_view view(script::StringChars(text), size_t(script::StringLength(text)));
    return ParseColor(view, offset);
}

script::String* KiteTools::StripSymbolsObsolete(script::String* text)
{
    // Null is passed through as null; otherwise the result is a new script string and the input
    // stays unchanged.
    if (text == nullptr)
        return nullptr;
    const std::u16string stripped =
        StripSymbols(std::u16string_view(script::StringChars(text), size_t(script::StringLength(text))));
    return script::StringNewUTF16(stripped.data(), int32_t(stripped.size()));
}
} // namespace zz::ui
