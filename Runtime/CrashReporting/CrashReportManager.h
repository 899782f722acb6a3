#pragma once

// CrashReportManager (global game manager, slot 23, persistent type id 304):
// owns the crash reporter while crash reporting is on and follows the
// player session: a session start makes the reporter (when the project has
// a cloud id and its settings enable it), a pause flushes it, a session end
// destroys it.

#include "Runtime/CrashReporting/CrashReporter.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class CrashReportManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(CrashReportManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit CrashReportManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CrashReportManager() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
    }

    void OnSessionState(int32_t state);
    CrashReporter* GetReporter() const { return m_Reporter; }
    void DestroyReporter();

private:
    static void SessionCallback(int32_t state, uint64_t sessionId, uint64_t elapsedMs);

    CrashReporter* m_Reporter = nullptr;
};

// Null unless slot 23 holds the manager.
CrashReportManager* GetCrashReportManagerIfExists();
