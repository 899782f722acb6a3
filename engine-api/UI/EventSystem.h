#pragma once

// ZazavEngine.EventSystems.EventSystem: ticks the input modules of its
// object each frame, runs the chosen one, owns the selection and merges
// every raycaster's hits front to back. Only the current system works.

#include <cstdint>

#include "engine-api/UI/BaseInputModule.h"
#include "engine-api/UI/EventData.h"
#include "engine-api/UI/RaycastResult.h"
#include "engine-api/UI/UIBehaviour.h"
#include "platform/scriptruntime/ScriptList.h"

namespace ZazavEngine
{
class GameObject;
}

namespace ZazavEngine::EventSystems
{
class PointerEventData;

class EventSystem : public UIBehaviour
{
public:
    static inline EventSystem* s_Current = nullptr; // a static of the class: rooted

    GameObject* m_FirstSelected = nullptr;
    bool m_SendNavigationEvents = true;
    int32_t m_DragThreshold = 5;
    script::List<BaseInputModule*>* m_SystemInputModules = nullptr;
    BaseInputModule* m_CurrentInputModule = nullptr;
    GameObject* m_CurrentSelected = nullptr;
    bool m_Paused = false;
    bool m_SelectionGuard = false;
    BaseEventData* m_DummyData = nullptr;

    static EventSystem* get_current() { return s_Current; }
    static void set_current(EventSystem* value) { s_Current = value; }
    bool get_sendNavigationEvents() const { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool v) { m_SendNavigationEvents = v; }
    int32_t get_pixelDragThreshold() const { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t v) { m_DragThreshold = v; }
    BaseInputModule* get_currentInputModule() const { return m_CurrentInputModule; }
    GameObject* get_firstSelectedGameObject() const { return m_FirstSelected; }
    void set_firstSelectedGameObject(GameObject* g) { m_FirstSelected = g; }
    GameObject* get_currentSelectedGameObject() const { return m_CurrentSelected; }
    GameObject* get_lastSelectedGameObject() const { return nullptr; } // obsolete
    bool get_isSelecting() const { return m_SelectionGuard; }

    void UpdateModules();
    void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer);
    void SetSelectedGameObject(GameObject* selected) { SetSelectedGameObject(selected, BaseEventDataCache()); }
    void RaycastAll(PointerEventData* eventData, script::List<RaycastResult>* raycastResults);
    bool IsPointerOverGameObject(int32_t pointerId);
    bool IsPointerOverGameObject() { return IsPointerOverGameObject(-1); }
    // Negative when lhs goes first. A NaN depth or distance compares equal,
    // so the next key decides.
    static int32_t RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);

    void OnEnable() override;
    void OnDisable() override;
    virtual void Update();
    virtual void OnApplicationFocus(bool hasFocus);
    script::String* ToString() override;

private:
    BaseEventData* BaseEventDataCache();
    void TickModules();
    void ChangeEventModule(BaseInputModule* module);
};

// Also the input module base, which names the system.
void RegisterEventSystem(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
