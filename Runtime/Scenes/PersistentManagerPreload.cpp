/*
 * Lets load operations reach the persistent manager through the IPreloadPersistence interface. The
 * adapter forwards each call, converting strings, containers and progress records between the two
 * sides and keeping no load state of its own. Installing puts a single adapter, owned by
 * g_Adapter, into the preload manager's persistence slot; uninstalling takes it out and deletes
 * it.
 */
#include "Runtime/Scenes/PersistentManagerPreload.h"

#include <set>
#include <string>

#include "Runtime/Scenes/PreloadPersistence.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// Copies the preload record's counters into the manager's record and back,
// so both see the same progress; the object callback becomes its only entry.
void ToManagerProgress(const PreloadProgress& in, LoadProgress& out)
{
    // The target is shared by pointer, but done is copied by value. This function only fills the
    // manager's record; LoadObjects and LoadFileCompletely write done back themselves after their
    // call, or the next load would start counting from the old value.
    out.progress = in.target;
    out.scale = in.scale;
    out.total = in.total;
    out.done = in.done;
    out.callbacks.clear();
    if (in.objectCallback != nullptr)
        out.callbacks.emplace_back(in.objectCallback, in.userData);
}

class PersistentManagerPreload final : public IPreloadPersistence
{
public:
    explicit PersistentManagerPreload(PersistentManager& manager) : m_Manager(manager) {}

    void Lock() override { m_Manager.Lock(); }
    void Unlock() override { m_Manager.Unlock(); }
    bool TryLockIntegration() override { return m_Manager.TryLockIntegration(); }
    void TakeReadObject(int32_t instanceID) override { m_Manager.TakeReadObject(instanceID); }

    int32_t InstanceIDForPathAndLocalID(const char* path, int64_t localID) override
    {
        return m_Manager.InstanceIDForPathAndLocalID(path, localID);
    }
    Object* ReadObject(int32_t instanceID) override { return m_Manager.ReadObjectUnintegrated(instanceID); }

    bool LocalIDsInFile(const char* path, dynamic_array<int64_t>& localIDs,
                        dynamic_array<const TypeRecord*>& types) override
    {
        std::string name(path);
        // One lock spans the opening and all type lookups, so the file cannot change hands in
        // between. Callers may already hold it, as LoadSceneOperation::Perform does.
        m_Manager.Lock();
        // Opens the file on demand; null when it cannot be opened.
        bool opened = m_Manager.SerializedFileForPath(name) != nullptr;
        if (opened)
        {
            // The caller's array may already have entries, and types are added only for the new
            // ones. With 2 ids present and 3 in the file, the loop covers indices 2 to 4. The
            // arrays match by index only if they started equally long.
            size_t first = localIDs.size();
            m_Manager.LocalIDsInFile(name, localIDs);
            for (size_t i = first; i < localIDs.size(); ++i)
                types.push_back(m_Manager.SerializedTypeForPathAndLocalID(name, localIDs[i]));
        }
        m_Manager.Unlock();
        return opened;
    }

    CoreString LoadErrorMessage(const char* path) override
    {
        std::string text = m_Manager.LoadErrorMessage(path);
        return CoreString(text.c_str());
    }

    void LoadObjects(const int32_t* ids, size_t count, PreloadProgress& progress) override
    {
        LoadProgress own;
        ToManagerProgress(progress, own);
        m_Manager.LoadObjects(ids, count, &own);
        progress.done = own.done;
    }

    bool LoadFileCompletely(const char* path, dynamic_array<int32_t>* outIDs, const int64_t* localIDs, int count,
                            bool preallocate, PreloadProgress& progress) override
    {
        LoadProgress own;
        ToManagerProgress(progress, own);
        // True means failure here, unlike LocalIDsInFile, where true means the file opened.
        bool failed = m_Manager.LoadFileCompletely(path, outIDs, localIDs, count, preallocate, &own);
        progress.done = own.done;
        return failed;
    }

    void CollectLoadingIDs(dynamic_array<int32_t>& out) override
    {
        // The set makes the appended ids unique and ascending; entries already in out are kept and
        // not compared.
        std::set<int32_t> ids;
        m_Manager.CollectLoadingIDs(ids);
        out.reserve(out.size() + ids.size());
        for (int32_t id : ids)
            out.push_back(id);
    }

    Object* LoadingObjectForID(int32_t instanceID) override { return m_Manager.LoadingObjectForID(instanceID); }
    void QueueLoadingObjects(const int32_t* ids, size_t count, AwakeQueue& queue) override
    {
        m_Manager.QueueLoadingObjects(ids, count, queue);
    }
    bool IsExternalStream(const char* path) override { return m_Manager.IsExternalStream(path); }
    void UnloadStream(const char* path) override { m_Manager.UnloadStream(path, false); }
    void UnloadUnusedStreams() override { m_Manager.UnloadUnusedStreams(); }

private:
    PersistentManager& m_Manager;
};

PersistentManagerPreload* g_Adapter = nullptr;
} // namespace

void InstallPersistentManagerPreload(PersistentManager* manager)
{
    if (manager == nullptr)
        manager = GetPersistentManager();
    // The old adapter goes first, so if no manager exists the slot is left empty instead of
    // pointing at an earlier manager.
    UninstallPersistentManagerPreload();
    if (manager == nullptr)
        return;
    g_Adapter = new PersistentManagerPreload(*manager);
    SetPreloadPersistence(g_Adapter);
}

void UninstallPersistentManagerPreload()
{
    if (g_Adapter == nullptr)
        return;
    // Clears the slot only while it still holds this adapter, so a persistence set by someone else
    // stays. This precedes the delete, which would otherwise leave the slot dangling.
    if (GetPreloadPersistence() == g_Adapter)
        SetPreloadPersistence(nullptr);
    delete g_Adapter;
    g_Adapter = nullptr;
}
