#pragma once

// GfxDeviceWorker: the replaying side of the threaded device. With a render
// thread it reads the client's main ring until the quit command; without one
// it only replays display lists on the calling thread. Besides commands it
// serves GPU-program requests posted from other threads, CPU fences, present
// notifications and a statistics snapshot for the main thread.
//
// Threads: Run, RunCommand and every handler run on the render thread (or
// on the caller of CallDisplayList); the client waits on the semaphores and
// reads passed fences and the statistics copy (under the mutex).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

class AtomicQueue;
class GfxDevice;
class GfxThreadableDevice;
class StreamBuffer;
class Thread;
class ThreadedDisplayList;
struct GpuProgramRequest;

class GfxDeviceWorker : public GfxDeviceWorkerLink
{
public:
    GfxDeviceWorker(int maxDepth, StreamBuffer* mainStream);
    ~GfxDeviceWorker() override;
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(int lastCommand, int command, StreamBuffer& stream);
    // No processor preference.
    virtual int GetThreadAffinity() const { return -1; }
    int GetThreadProcessor() const override { return GetThreadAffinity(); }
    int GetThreadPriority() const override { return 2; }
    void Run();

    // ---- creation link ----
    void SetRealDevice(GfxDevice* device) override;
    void RunMainLoop() override;
    void SetRenderThread(Thread* thread) override { m_Thread = thread; }

    // Reads and runs one command.
    void RunCommand(StreamBuffer& stream);
    void CallDisplayList(ThreadedDisplayList* list);
    // True when it created at least one program.
    bool ServeGpuProgramRequests();
    const void* ReadBufferData(StreamBuffer& stream, uint32_t size, bool byAddress);

    // ---- what the client uses ----
    void PostGpuProgramRequest(GpuProgramRequest* request);
    Semaphore& GetPresentSemaphore() { return m_PresentSemaphore; }
    Semaphore& GetFenceSemaphore() { return m_FenceSemaphore; }
    Semaphore& GetCallAndWaitSemaphore() { return m_CallAndWaitSemaphore; }
    Mutex& GetStatsMutex() { return m_StatsMutex; }
    const GfxDeviceStats& GetStatsCopy() const { return m_StatsCopy; }
    uint32_t GetPassedFences() const { return __atomic_load_n(&m_PassedFences, __ATOMIC_ACQUIRE); }
    int32_t GetPresentedFrame() const { return __atomic_load_n(&m_PresentedFrame, __ATOMIC_ACQUIRE); }
    int GetLastCommand() const { return m_LastCommand; }
    int GetDepth() const { return m_Depth; }
    bool OwnsDevice() const { return __atomic_load_n(&m_OwnsDevice, __ATOMIC_ACQUIRE) != 0; }
    bool HasThread() const { return m_Thread != nullptr; }
    GfxDevice* GetRealDevice() const { return m_Real; }
    StreamBuffer* GetMainStream() const { return m_MainStream; }
    // Tests: start the fence counter elsewhere (it wraps).
    void SetPassedFences(uint32_t value) { __atomic_store_n(&m_PassedFences, value, __ATOMIC_RELEASE); }

    // What happens after an unknown id: the stream cannot be read on, so
    // the default reports and aborts. Tests replace it.
    typedef void (*BrokenStreamHandler)(GfxDeviceWorker& worker);
    static void SetBrokenStreamHandler(BrokenStreamHandler handler);
    // Stops the loop after the current command.
    void RequestQuit() { m_Quit = true; }

private:
    static bool ReaderIdle(void* worker);
    void PushDisplayList(ThreadedDisplayList* list);
    void PopDisplayList();
    void ReadDisplayListCall(StreamBuffer& stream);
    void RunStateCommand(int id, StreamBuffer& stream);
    GfxThreadableDevice* Threadable() const { return m_RealThreadable; }

    dynamic_array<uint8_t> m_Scratch{kMemDynamicArray};
    RealChunkTable m_Chunks;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_CallAndWaitSemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsCopy;
    int32_t m_LastCommand = 0;
    GfxDevice* m_Real = nullptr;
    GfxThreadableDevice* m_RealThreadable = nullptr;
    Thread* m_Thread = nullptr;
    StreamBuffer* m_CurrentStream;
    StreamBuffer* m_MainStream;
    StreamBuffer** m_ReplayViews = nullptr;
    ThreadedDisplayList** m_ReplayLists = nullptr;
    int32_t m_Depth = 0;
    int32_t m_MaxDepth;
    uint32_t m_PassedFences = 0;
    int32_t m_PresentedFrame = 0;
    uint8_t m_OwnsDevice = 1;
    bool m_Quit = false;
    AtomicQueue* m_Requests = nullptr;
    // Requests posted but not yet served (lets the loop skip the queue).
    int32_t m_PendingRequests = 0;
};
