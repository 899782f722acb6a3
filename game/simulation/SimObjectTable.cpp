/*
 * Gives simulation objects small integer ids and keeps their states in a ring of per-tick
 * snapshots. Init opens registration, builds the root and runs the start hooks; after that, saves
 * write the objects in id order and loads put the states back or leave them as they were. An image
 * written right after a step can become that tick's snapshot without a second write. References,
 * names and outside objects are stored as 16-bit indexes into lists, which keep their meaning
 * until Teardown empties them. This state lives in one static table; the shared data objects at
 * the end have a list of their own with a separate reset.
 */
#include "game/simulation/SimObjectTable.h"

#include <algorithm>
#include <cstring>

#include "game/network/encoding/KernelLog.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/CrashReporting.h"

namespace zz::game
{
namespace
{

// The hook lists are indexed by the SimHookStage value, so a new stage needs this raised with it.
constexpr int32_t kStageCount = 4;
// Limit for the doubling of snapshot and backup streams: 32 MiB may still grow to 64 MiB, and the
// next doubling lets the stream's error through.
constexpr size_t kMaxSnapshotBytes = size_t(1) << 26;
const char* const kCountKey = "sim_object_count";

// Function and context together identify a hook; RemoveHook compares both.
struct HookEntry
{
    SimObjectTable::Hook hook;
    void* context;
};

// One ring slot: its stream and where each object's bytes start and end, so
// a load can skip the bytes of an object unregistered since the save.
struct SnapshotSlot
{
    MemoryStream stream{SimObjectTable::kSnapshotBytes};
    std::array<int32_t, SimObjectTable::capacity> starts{};
    std::array<int32_t, SimObjectTable::capacity> ends{};
    // Number of objects covered by the last complete write; entries of starts and ends beyond it
    // are stale or unset.
    int32_t written = 0;
};

// The root used when no factory is set. It occupies an id but adds no bytes to a snapshot.
class PlainRoot final : public ISimObject
{
public:
    PlainRoot() { id_ = SimObjectTable::Register(this); }
    ~PlainRoot() override { SimObjectTable::Unregister(this); }
    int16_t get_SimId() const override { return id_; }
    bool get_SkipSnapshot() const override { return true; }
    void WriteState(GameBinaryWriter&) override {}
    void ReadState(GameBinaryReader&) override {}
    // Forgetting the id makes the Unregister call in the destructor return early, after the table
    // has been emptied.
    void OnWorldTeardown() override { id_ = -1; }

private:
    int16_t id_ = -1;
};

// The state written after a step, standing for the state at `tick` while
// `valid` (see WriteStepImage). `home` is the slot holding its bytes: the
// table's image slot, or the ring slot a save took it into.
struct StepImage
{
    SnapshotSlot* home = nullptr;
    int32_t tick = -1;
    // Number of registered objects at the write; a different number now means the image no longer
    // matches the table.
    int16_t count = 0;
    bool valid = false;
    // Stays set once a mismatch was reported, so the checking mode logs only the first one.
    bool warned = false;
    SimObjectTable::ImageRelease release = nullptr;
};

// The state behind SimObjectTable. Objects are held by plain pointer and belong to others, apart
// from the root, which is owned here.
struct Table
{
    std::array<ISimObject*, SimObjectTable::capacity> objects{};
    // The next id to hand out, not the number of live objects: Unregister leaves a null hole and
    // does not lower it.
    int16_t count = 0;
    SimWorldState state = SimWorldState::Idle;
    std::vector<std::unique_ptr<SnapshotSlot>> snapshots =
        std::vector<std::unique_ptr<SnapshotSlot>>(SimObjectTable::ringSize);
    int32_t lastSlot = -1;
    // A name's position is its stored form, so entries are only appended until Teardown clears the
    // list.
    std::vector<Text> names;
    std::vector<const void*> internedObjects;
    std::array<std::vector<HookEntry>, kStageCount> hooks;
    HookEntry staticsStep{nullptr, nullptr};
    SimObjectTable::RootFactory rootFactory = nullptr;
    std::unique_ptr<ISimObject> root;
    // The next image's storage; a save swaps it with its ring slot.
    std::unique_ptr<SnapshotSlot> imageSlot;
    StepImage image;
};

// Built at the first call, so hooks added during static initialisation elsewhere already find a
// constructed table.
Table& T()
{
    static Table table;
    return table;
}

void Warn(const std::string& message)
{
    LogKernelWarning(WidenAscii(message));
}

// Before the slot holding the last image's bytes is overwritten or freed.
void ReleaseImage(const SnapshotSlot* slot)
{
    StepImage& image = T().image;
    // A null slot releases the image wherever it lives; otherwise only the slot that holds it
    // counts.
    if (image.home == nullptr || (slot != nullptr && slot != image.home))
        return;
    SnapshotSlot* home = image.home;
    // Cleared before the callback, so a nested release finds nothing left to do.
    image.home = nullptr;
    image.valid = false;
    if (image.release != nullptr)
        image.release(home->stream);
}

void RunHooks(SimHookStage stage)
{
    // A copy: a hook may add or remove hooks.
    std::vector<HookEntry> hooks = T().hooks[static_cast<int32_t>(stage)];
    // Because of the copy, a hook removed during this round still runs and one added waits for the
    // next round.
    for (const HookEntry& h : hooks)
        h.hook(h.context);
}

// Gives null, after a warning, for a negative tick or when the slots do not exist, as before the
// first Init or after Teardown.
SnapshotSlot* SlotForTick(int32_t tick, const char* what)
{
    if (tick < 0)
    {
        Warn(std::string("SimObjectTable: ") + what + " of negative tick " + std::to_string(tick) + " refused");
        return nullptr;
    }
    int32_t slot = SimObjectTable::SlotOf(tick);
    SnapshotSlot* s = T().snapshots[static_cast<size_t>(slot)].get();
    if (s == nullptr)
        Warn(std::string("SimObjectTable: ") + what + " of tick " + std::to_string(tick) + " without snapshot streams");
    return s;
}

// `quiet`: the image slot grows without a warning (a local battle saves no
// snapshot).
void WriteSlot(SnapshotSlot& slot, bool quiet = false)
{
    Table& t = T();
    // The image slot is left out because WriteStepImage has already let go of the previous image
    // there.
    if (&slot != t.imageSlot.get())
        ReleaseImage(&slot);
    // A stream that is too small throws part-way, and the next try starts again at byte 0. An
    // object's WriteState may therefore run several times for one save and must not change the
    // object.
    for (;;)
    {
        try
        {
            MemoryStream& stream = slot.stream;
            stream.SetPosition(0);
            GameBinaryWriter writer(stream);
            writer.WriteInt16(t.count);
            for (int32_t id = 0; id < t.count; ++id)
            {
                ISimObject* o = t.objects[static_cast<size_t>(id)];
                if (o == nullptr || o->get_SkipSnapshot())
                {
                    // -1 marks an object without bytes, which ReadSlot passes over; its end entry
                    // is not updated.
                    slot.starts[static_cast<size_t>(id)] = -1;
                    continue;
                }
                slot.starts[static_cast<size_t>(id)] = static_cast<int32_t>(stream.Position());
                o->WriteState(writer);
                slot.ends[static_cast<size_t>(id)] = static_cast<int32_t>(stream.Position());
            }
            // Set only after a full pass, together with offsets that belong to these bytes.
            slot.written = t.count;
            return;
        }
        catch (const IndexOutOfRangeError&)
        {
            size_t grown = slot.stream.Length() * 2;
            if (grown > kMaxSnapshotBytes)
                throw;
            if (!quiet)
                Warn("SimObjectTable: snapshot above " + std::to_string(slot.stream.Length()) +
                     " bytes, stream grown to " + std::to_string(grown));
            slot.stream.SetLength(grown);
        }
    }
}

// The step's image of `tick` into the ring's slot `index` (the two slots
// change places); false when there is none (the caller writes the state).
bool TakeStepImage(int32_t index, int32_t tick)
{
    Table& t = T();
    StepImage& image = t.image;
    // The image must be of this very tick, not dropped since, written with the same number of
    // objects and still in the image slot. Otherwise the caller writes the live state.
    if (!image.valid || image.tick != tick || image.count != t.count || image.home != t.imageSlot.get())
        return false;
    // An image is used once. Its home stays set, so overwriting or freeing that slot later still
    // tells the release callback.
    image.valid = false;
    std::unique_ptr<SnapshotSlot>& ring = t.snapshots[static_cast<size_t>(index)];
    // Checking mode: the live state is written into the ring as usual and only compared with the
    // image. A difference means something changed the state after the step without dropping the
    // image.
    if (SimObjectTable::checkStepImages)
    {
        WriteSlot(*ring);
        const MemoryStream& kept = image.home->stream;
        const MemoryStream& live = ring->stream;
        // After a write, the stream position is the number of bytes used.
        const size_t bytes = kept.Position(), written = live.Position();
        if (!image.warned && (written != bytes || std::memcmp(live.GetBuffer(), kept.GetBuffer(), bytes) != 0))
        {
            size_t at = 0;
            // Finds the first differing byte; if one is a prefix of the other, that is the shorter
            // length, such as 8 for equal streams of 8 and 10 bytes.
            while (at < bytes && at < written && live.GetBuffer()[at] == kept.GetBuffer()[at])
                ++at;
            image.warned = true;
            Warn("SimObjectTable: the step's image of tick " + std::to_string(tick) +
                 " differs from the state at its save (first at byte " + std::to_string(at) + ")");
        }
        return true;
    }
    // Only the pointers change places, so the bytes move together with their offsets and nothing
    // is copied.
    std::swap(ring, t.imageSlot);
    // The next image goes into the slot the ring gave back, last used 600
    // ticks ago: fetched for writing now, it is in the cache by the next
    // step's write instead of missing line by line inside it.
    const uint8_t* next = t.imageSlot->stream.GetBuffer();
    for (size_t at = 0, used = t.imageSlot->stream.Position(); at < used; at += 64)
        __builtin_prefetch(next + at, 1, 3);
    return true;
}

// Puts back the objects that are registered now and had bytes at the save. It changes them one
// after another and may throw midway, so it runs inside ReadAllOrNothing.
void ReadSlot(SnapshotSlot& slot)
{
    Table& t = T();
    MemoryStream& stream = slot.stream;
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    int32_t n = reader.ReadInt16();
    if (n < 0 || n > SimObjectTable::capacity)
        throw FormatError("SimObjectTable: snapshot count " + std::to_string(n) + " above the table's size");
    // SnapshotStream hands these streams out, so the count in the bytes may differ from the one at
    // the write; the offsets are filled only up to `written`.
    n = std::min(n, slot.written);
    for (int32_t id = 0; id < n; ++id)
    {
        int32_t start = slot.starts[static_cast<size_t>(id)];
        if (start < 0)
            continue;
        ISimObject* o = t.objects[static_cast<size_t>(id)];
        if (o != nullptr && !o->get_SkipSnapshot())
        {
            // Each object starts at its recorded offset, so a ReadState that consumes too few or
            // too many bytes does not shift the next object.
            stream.SetPosition(static_cast<size_t>(start));
            o->ReadState(reader);
        }
        stream.SetPosition(static_cast<size_t>(slot.ends[static_cast<size_t>(id)]));
    }
}

// The objects' states as ReadState reads them (count, then each state in id
// order), with no undo.
void ReadPlain(MemoryStream& stream)
{
    Table& t = T();
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    int32_t n = reader.ReadInt16();
    if (n < 0 || n > SimObjectTable::capacity)
        throw FormatError("SimObjectTable: snapshot count " + std::to_string(n) + " above the table's size");
    for (int32_t id = 0; id < n; ++id)
    {
        ISimObject* o = t.objects[static_cast<size_t>(id)];
        if (o != nullptr && !o->get_SkipSnapshot())
            o->ReadState(reader);
    }
}

// The live state taken before a read: a snapshot that fails part-way (a
// corrupt or foreign stream) is undone from it, so a refused load leaves
// every object as it was.
MemoryStream& Backup()
{
    static MemoryStream stream{SimObjectTable::kSnapshotBytes};
    return stream;
}

template <class Read> void ReadAllOrNothing(Read read)
{
    // The objects are about to change, so the step's image no longer stands for them, even if the
    // read fails and is undone.
    T().image.valid = false;
    MemoryStream& backup = Backup();
    for (;;)
    {
        try
        {
            // The backup is complete before `read` touches an object; a failure up to here leaves
            // the objects unread and needs no undo.
            SimObjectTable::WriteState(backup);
            break;
        }
        catch (const IndexOutOfRangeError&)
        {
            if (backup.Length() * 2 > kMaxSnapshotBytes)
                throw;
            backup.SetLength(backup.Length() * 2);
        }
    }
    try
    {
        read();
    }
    catch (...)
    {
        // A failing undo is only logged, so the caller still gets the error of the original read.
        try
        {
            ReadPlain(backup);
        }
        catch (const std::exception& e)
        {
            Warn(std::string("SimObjectTable: the state before a refused snapshot could not be put back: ") + e.what());
        }
        throw;
    }
}

} // namespace

// The order matters: services reset while Register still refuses objects, then the ids restart at
// 0, and only the root's creation and the StartServices hooks can register. From Started on, the
// set of ids can no longer grow.
void SimObjectTable::Init()
{
    Table& t = T();
    t.image.valid = false;
    t.state = SimWorldState::Initialising;
    RunHooks(SimHookStage::ResetServices);
    t.count = 0;
    t.state = SimWorldState::Registering;
    // Teardown frees the slots; those that still exist are kept with their old bytes.
    for (auto& s : t.snapshots)
        if (s == nullptr)
            s = std::make_unique<SnapshotSlot>();
    if (t.imageSlot == nullptr)
        t.imageSlot = std::make_unique<SnapshotSlot>();
    // Created before the StartServices hooks run, so the plain root gets id 0.
    t.root = t.rootFactory != nullptr ? t.rootFactory() : std::make_unique<PlainRoot>();
    RunHooks(SimHookStage::StartServices);
    t.state = SimWorldState::Started;
    RunHooks(SimHookStage::StartStatics);
    t.state = SimWorldState::Running;
}

// Acts only while running; in other states the caller has to use Teardown itself.
void SimObjectTable::Shutdown()
{
    if (T().state == SimWorldState::Running)
        Teardown();
}

void SimObjectTable::Teardown()
{
    Table& t = T();
    // The image's user is told while the stream still exists, since the slots are freed next.
    ReleaseImage(nullptr);
    t.image.valid = false;
    t.imageSlot.reset();
    for (auto& s : t.snapshots)
        s.reset();
    t.lastSlot = -1;
    // The streams are freed even when idle; the hooks and object callbacks below need a started
    // world.
    if (t.state == SimWorldState::Idle)
        return;
    t.state = SimWorldState::TearingDown;
    RunHooks(SimHookStage::StopServices);
    // Moved out first, so GetRoot gives null during the callbacks while the root itself lives
    // until the objects have been told.
    std::unique_ptr<ISimObject> root = std::move(t.root);
    for (ISimObject* o : t.objects)
        if (o != nullptr)
            o->OnWorldTeardown();
    // Objects forget their ids on teardown and cannot unregister later: a
    // slot left filled would point at a destroyed object.
    t.objects.fill(nullptr);
    root.reset();
    // Indexes stored before this point have no meaning in the next world.
    t.names.clear();
    t.internedObjects.clear();
    t.state = SimWorldState::Idle;
}

bool SimObjectTable::CanRegister()
{
    return T().state == SimWorldState::Prepared || T().state == SimWorldState::Registering;
}
bool SimObjectTable::IsRunning()
{
    return T().state == SimWorldState::Running;
}
void SimObjectTable::MarkPrepared()
{
    T().state = SimWorldState::Prepared;
}
// IsRunning is false from here, so TrySaveSnapshot saves nothing and Shutdown does nothing; ending
// the world then takes Teardown.
void SimObjectTable::MarkStopping()
{
    T().state = SimWorldState::Stopping;
}
SimWorldState SimObjectTable::GetState()
{
    return T().state;
}
int16_t SimObjectTable::GetCount()
{
    return T().count;
}

// Reports the count for crash logs and then runs the statics step, so the call does more than log.
void SimObjectTable::LogCount()
{
    CrashReporting::Get().SetCustomKey(kCountKey, std::to_string(T().count));
    HookEntry step = T().staticsStep;
    if (step.hook != nullptr)
        step.hook(step.context);
}

// A null hook is ignored. A pair added twice runs twice, and RemoveHook takes out one entry per
// call.
void SimObjectTable::AddHook(SimHookStage stage, Hook hook, void* context)
{
    if (hook != nullptr)
        T().hooks[static_cast<int32_t>(stage)].push_back({hook, context});
}

void SimObjectTable::RemoveHook(SimHookStage stage, Hook hook, void* context)
{
    auto& list = T().hooks[static_cast<int32_t>(stage)];
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const HookEntry& e) { return e.hook == hook && e.context == context; });
    if (it != list.end())
        list.erase(it);
}

void SimObjectTable::SetStaticsStep(Hook hook, void* context)
{
    T().staticsStep = {hook, context};
}
void SimObjectTable::SetRootFactory(RootFactory factory)
{
    T().rootFactory = factory;
}
ISimObject* SimObjectTable::GetRoot()
{
    return T().root.get();
}

// Hands out ids in call order, starting at 0 after Init. Outside the Registering state, for null
// or when full, it gives -1, which Get turns into null.
int16_t SimObjectTable::Register(ISimObject* object)
{
    Table& t = T();
    if (t.state != SimWorldState::Registering || object == nullptr)
        return -1;
    // An image written before would lack this object.
    t.image.valid = false;
    if (t.count >= capacity)
    {
        // Storing it would write past the table.
        CrashReporting::Get().LogNonFatal("SimObjectTable is full (capacity " + std::to_string(capacity) +
                                              "): registration refused",
                                          "SimObjectTable::Register");
        return -1;
    }
    int16_t id = t.count++;
    t.objects[static_cast<size_t>(id)] = object;
    // The last free id was just given out: this registration succeeds, the next is refused.
    if (t.count == capacity)
        CrashReporting::Get().LogNonFatal("SimObjectTable is full (capacity " + std::to_string(capacity) + ")",
                                          "SimObjectTable::Register");
    return id;
}

// Clears the slot but keeps the id unused, so other ids stay valid in snapshots. When called from
// a destructor, get_SimId resolves to the class whose destructor is running, so that class must
// still hold the id.
void SimObjectTable::Unregister(ISimObject* object)
{
    if (object == nullptr)
        return;
    int32_t id = object->get_SimId();
    if (id < 0 || id >= capacity)
        return;
    Table& t = T();
    // An object with an outdated id must not clear the slot of the one that has it now.
    if (t.objects[static_cast<size_t>(id)] == object)
    {
        t.objects[static_cast<size_t>(id)] = nullptr;
        t.image.valid = false;
    }
}

ISimObject* SimObjectTable::Get(int32_t id)
{
    if (id < 0 || id >= capacity)
        return nullptr;
    return T().objects[static_cast<size_t>(id)];
}

void SimObjectTable::WriteRef(GameBinaryWriter& writer, const ISimObject* object)
{
    // Null is stored as -1, which ReadRef turns back into null.
    writer.WriteInt16(object != nullptr ? object->get_SimId() : int16_t(-1));
}

ISimObject* SimObjectTable::ReadRef(GameBinaryReader& reader)
{
    return Get(reader.ReadInt16());
}

// Gives equal texts the same index by linear search: "a", "b", "a" yield 0, 1, 0. Null gives -1
// and adds nothing.
int16_t SimObjectTable::InternName(NullableText name)
{
    if (name == nullptr)
        return -1;
    auto& names = T().names;
    auto it = std::find(names.begin(), names.end(), *name);
    if (it != names.end())
        return static_cast<int16_t>(it - names.begin());
    names.push_back(*name);
    return static_cast<int16_t>(names.size() - 1);
}

void SimObjectTable::WriteName(GameBinaryWriter& writer, NullableText name)
{
    writer.WriteInt16(InternName(name));
}

NullableText SimObjectTable::ReadName(GameBinaryReader& reader)
{
    int32_t index = reader.ReadInt16();
    auto& names = T().names;
    if (index < 0 || index >= static_cast<int32_t>(names.size()))
        return nullptr;
    // Points into the list, so interning a new name may move it; use it before then.
    return &names[static_cast<size_t>(index)];
}

int32_t SimObjectTable::NameCount()
{
    return static_cast<int32_t>(T().names.size());
}

// Compares addresses, not contents. The pointer is neither owned nor followed here, so its object
// has to outlive the use of the index.
int16_t SimObjectTable::InternObject(const void* object)
{
    if (object == nullptr)
        return -1;
    auto& list = T().internedObjects;
    auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end())
        return static_cast<int16_t>(it - list.begin());
    list.push_back(object);
    return static_cast<int16_t>(list.size() - 1);
}

void SimObjectTable::WriteObjectIndex(GameBinaryWriter& writer, const void* object)
{
    writer.WriteInt16(InternObject(object));
}

const void* SimObjectTable::GetInternedObject(int32_t index)
{
    auto& list = T().internedObjects;
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

const void* SimObjectTable::ReadObjectIndex(GameBinaryReader& reader)
{
    return GetInternedObject(reader.ReadInt16());
}
int32_t SimObjectTable::InternedObjectCount()
{
    return static_cast<int32_t>(T().internedObjects.size());
}

// Ticks one ring length apart share a slot: with a ring of 600, ticks 3 and 603 both use slot 3,
// and the later save overwrites the earlier.
int32_t SimObjectTable::SlotOf(int32_t tick)
{
    return ringSize == 0 ? tick : tick % ringSize;
}

bool SimObjectTable::SaveSnapshot(int32_t tick)
{
    SnapshotSlot* slot = SlotForTick(tick, "save");
    if (slot == nullptr)
        return false;
    // After a successful take, `slot` may be the image slot instead of the ring's, so it is not
    // used again below.
    if (!TakeStepImage(SlotOf(tick), tick))
        WriteSlot(*slot);
    T().lastSlot = SlotOf(tick);
    return true;
}

bool SimObjectTable::TrySaveSnapshot(int32_t tick)
{
    // The running test comes first, so a call outside a battle gives false without a warning.
    return IsRunning() && SaveSnapshot(tick);
}

// The slot does not record its tick, so the caller must ask only for ticks saved within the last
// ring length. A failed read gives false, with the objects restored from the backup.
bool SimObjectTable::LoadSnapshot(int32_t tick)
{
    SnapshotSlot* slot = SlotForTick(tick, "load");
    if (slot == nullptr)
        return false;
    try
    {
        ReadAllOrNothing([slot] { ReadSlot(*slot); });
    }
    catch (const std::exception& e)
    {
        Warn("SimObjectTable: the snapshot of tick " + std::to_string(tick) + " was refused (" + e.what() +
             "); the state is kept");
        return false;
    }
    return true;
}

// Takes a ring index, not a tick. A save may swap the slot behind it, so fetch the stream again
// after each save.
MemoryStream* SimObjectTable::SnapshotStream(int32_t slot)
{
    if (slot < 0 || slot >= ringSize)
        return nullptr;
    SnapshotSlot* s = T().snapshots[static_cast<size_t>(slot)].get();
    return s != nullptr ? &s->stream : nullptr;
}

int32_t SimObjectTable::GetLastSlot()
{
    return T().lastSlot;
}

// Does not grow the stream: one that is too small throws IndexOutOfRangeError, which
// ReadAllOrNothing answers by doubling its backup.
void SimObjectTable::WriteState(MemoryStream& stream)
{
    WriteState(stream, nullptr, nullptr);
}

namespace
{
// Every object's state in id order.
void WriteStateInto(MemoryStream& stream, int32_t* starts, int32_t* ends)
{
    Table& t = T();
    stream.SetPosition(0);
    GameBinaryWriter writer(stream);
    writer.WriteInt16(t.count);
    for (int32_t id = 0; id < t.count; ++id)
    {
        ISimObject* o = t.objects[static_cast<size_t>(id)];
        const bool writes = o != nullptr && !o->get_SkipSnapshot();
        if (starts != nullptr)
            starts[id] = writes ? static_cast<int32_t>(stream.Position()) : -1;
        if (writes)
            o->WriteState(writer);
        if (ends != nullptr)
            ends[id] = writes ? static_cast<int32_t>(stream.Position()) : -1;
    }
    if (starts != nullptr)
        for (int32_t id = t.count; id < SimObjectTable::capacity; ++id)
            starts[id] = ends[id] = -1;
}
} // namespace

void SimObjectTable::WriteState(MemoryStream& stream, int32_t* starts, int32_t* ends)
{
    WriteStateInto(stream, starts, ends);
}

// Call it when the step is done. The image serves a save of that tick until it is taken, dropped,
// or made invalid by a registration change or a load.
const MemoryStream& SimObjectTable::WriteStepImage(int32_t tick)
{
    Table& t = T();
    StepImage& image = t.image;
    // Cleared before writing, so a write that throws leaves no image that looks usable.
    image.valid = false;
    if (t.imageSlot == nullptr)
        t.imageSlot = std::make_unique<SnapshotSlot>();
    // The last image's user is the one writing the next: no release.
    image.home = nullptr;
    WriteSlot(*t.imageSlot, true);
    image.home = t.imageSlot.get();
    image.tick = tick;
    image.count = t.count;
    // A negative tick still yields the bytes for the caller, but they cannot become a snapshot.
    image.valid = tick >= 0;
    return image.home->stream;
}

void SimObjectTable::SetStepImageRelease(ImageRelease release)
{
    T().image.release = release;
}

// To be called when object state changes after the step's image; otherwise the next save would
// store the older bytes. The bytes themselves stay readable.
void SimObjectTable::DropStepImage()
{
    T().image.valid = false;
}

bool SimObjectTable::HasStepImage(int32_t tick)
{
    const StepImage& image = T().image;
    // The same conditions as in TakeStepImage; change both together.
    return image.valid && image.tick == tick && image.count == T().count && image.home == T().imageSlot.get();
}

// Unlike LoadSnapshot, this passes the error on to the caller after the undo.
void SimObjectTable::ReadState(MemoryStream& stream)
{
    ReadAllOrNothing([&stream] { ReadPlain(stream); });
}

std::string ISimObject::DescribeStateObject() const
{
    return "object " + std::to_string(get_SimId());
}

std::string ISimObject::DescribeStateField(int32_t) const
{
    return {};
}

// --- SharedDataTable

namespace
{
// Separate from the table above, so Teardown leaves it alone. `count` and `items` grow together,
// and the pointers are not owned.
struct SharedData
{
    int16_t count = 0;
    std::vector<SharedDataObject*> items;
};
SharedData& S()
{
    static SharedData data;
    return data;
}
} // namespace

// Runs before the derived constructor, so Add may only store the pointer and not call into the
// object.
SharedDataObject::SharedDataObject() : sharedId(SharedDataTable::Add(this)) {}

int16_t SharedDataTable::Add(SharedDataObject* object)
{
    SharedData& s = S();
    int16_t id = s.count++;
    s.items.push_back(object);
    return id;
}

SharedDataObject* SharedDataTable::Get(int32_t id)
{
    // -1 is the stored form of null and stays silent; other ids out of range are reported before
    // null is returned.
    if (id == -1)
        return nullptr;
    SharedData& s = S();
    if (id < 0 || id >= static_cast<int32_t>(s.items.size()))
    {
        std::string message = "SharedDataTable: no item with id " + std::to_string(id);
        CrashReporting::Get().LogNonFatal(message, "SharedDataTable::Get");
        Warn("IndexOutOfRangeException: " + message);
        return nullptr;
    }
    return s.items[static_cast<size_t>(id)];
}

void SharedDataTable::WriteRef(GameBinaryWriter& writer, const SharedDataObject* object)
{
    writer.WriteInt16(object != nullptr ? object->sharedId : int16_t(-1));
}

SharedDataObject* SharedDataTable::ReadRef(GameBinaryReader& reader)
{
    return Get(reader.ReadInt16());
}

// Existing objects keep their sharedId while new ones start at 0 again, so ids from before a reset
// must no longer be used.
void SharedDataTable::Reset()
{
    S().count = 0;
    S().items.clear();
}

int32_t SharedDataTable::get_Count()
{
    return S().count;
}

void SharedDataTable::Dump(std::string& text, int32_t depth)
{
    text += StringUtil::Indent(depth);
    text += "SharedDataTable count: ";
    text += std::to_string(S().count);
    text += "\n";
}

} // namespace zz::game
