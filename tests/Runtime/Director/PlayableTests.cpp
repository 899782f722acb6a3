/*
 * Exercises the playable graph: connections and their pooled records, weights, handles, deferred
 * destruction, traversal, script callbacks and heap use. Nodes from Node() are destroyed in
 * TearDown, while the others must be destroyed by the test or handed to m_Nodes. DestroyPlayable
 * only requests the end of a node; draining the queue carries it out and returns the count. Tests
 * with script nodes create a FakeScriptWorld first, because its constructor installs the bridge
 * those nodes call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "Runtime/Director/Playable.h"
#include "Runtime/Memory/MemoryManager.h"
#include "tests/Runtime/Director/FakeScriptBridge.h"
#include "tests/support/LogCapture.h"

namespace
{
class PlayableTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Destroying a node takes its inputs along, so a child in this list can be requested
        // twice. That works because the queue is not freed until the loop has ended.
        for (Playable* node : m_Nodes)
            Playable::DestroyPlayable(node);
        FreePlayableDestroyQueue();
        // Freed after the nodes, since destroying a node still clears the target in its handle
        // record.
        FreePlayableHandleRecords();
        // Last, because live nodes hold connection records taken from this pool.
        GetPlayableConnectionPool().Shutdown();
    }

    // Kept until the end of the test, then destroyed.
    Playable* Node()
    {
        m_Nodes.push_back(NewWithLabel<Playable>(kMemDirector, int32_t(kPlayableKindGenericMixer)));
        return m_Nodes.back();
    }
    // Destroyed by the test itself.
    static Playable* LooseNode() { return NewWithLabel<Playable>(kMemDirector, int32_t(kPlayableKindGenericMixer)); }

    // A node listed here must not also be drained by the test, or TearDown would touch it after
    // its end.
    std::vector<Playable*> m_Nodes;
};

// The one output slot exists before anything is connected, so an output count of 1 does not mean
// that the node has a consumer; the slot's null does.
TEST_F(PlayableTest, NewNodeHasOneEmptyOutputAndPlays)
{
    Playable* node = Node();
    EXPECT_EQ(node->GetInputCount(), 0);
    ASSERT_EQ(node->GetOutputCount(), 1);
    EXPECT_EQ(node->GetOutput(0), nullptr);
    EXPECT_EQ(node->GetPlayState(), 1);
    EXPECT_EQ(node->GetDuration(), 0.0);
    EXPECT_EQ(node->GetTime(), 0.0);
    EXPECT_TRUE(node->CanRunInJob());
    EXPECT_EQ(node->GetConnections().level, 0);
}

// Three inputs fit a level 0 record. The fourth takes a level 1 record with room for at least 8,
// and what the old record held must arrive there.
TEST_F(PlayableTest, AppendingTheFourthInputMovesToTheNextLevelKeepingInputsAndWeights)
{
    Playable* node = Node();
    Playable* inputs[4] = {Node(), Node(), Node(), Node()};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(node->SetInput(inputs[i], -1));
    // Differs from the default weight of 1.0, so a weight lost or reset in the move would show.
    node->SetInputWeight(1, 0.25f);
    ASSERT_EQ(node->GetConnections().level, 0);
    // A baseline, so that the check counts just the record taken by this move.
    const int32_t levelOneInUse = GetPlayableConnectionPool().GetInUse(1);

    ASSERT_TRUE(node->SetInput(inputs[3], -1));
    EXPECT_EQ(node->GetConnections().level, 1);
    EXPECT_GE(node->GetConnections().inputs.capacity(), 8u);
    EXPECT_EQ(GetPlayableConnectionPool().GetInUse(1), levelOneInUse + 1);
    ASSERT_EQ(node->GetInputCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(node->GetInput(i), inputs[i]);
    EXPECT_EQ(node->GetInputWeight(0), 1.0f);
    EXPECT_EQ(node->GetInputWeight(1), 0.25f);
    EXPECT_EQ(node->GetInputWeight(3), 1.0f);
    ASSERT_EQ(node->GetOutputCount(), 1);
}

// Null inputs take up ports too, so 70 of them fill the lists without 70 nodes. The level stays at
// 4 while the capacity reaches at least 128, which shows the list growing inside its record
// instead of moving to another level.
TEST_F(PlayableTest, TopLevelGrowsInPlace)
{
    Playable* node = Node();
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(node->SetInput(nullptr, -1));
    EXPECT_EQ(node->GetConnections().level, 4);
    EXPECT_EQ(node->GetInputCount(), 70);
    EXPECT_GE(node->GetConnections().inputs.capacity(), 128u);
}

TEST_F(PlayableTest, SetInputBeyondTheEndFailsSilently)
{
    Playable* node = Node();
    LogCapture log;
    // With no inputs, port 0 is already past the end; -1 is the value that appends. The refusal
    // logs nothing, unlike the failed calls to SetOutput and Disconnect.
    EXPECT_FALSE(node->SetInput(Node(), 0));
    EXPECT_FALSE(node->SetInput(Node(), -2));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(node->GetInputCount(), 0);
}

// An output feeds one consumer, which keeps the graph a tree. A refused connection must change
// neither side, so the first link stays and the second target gains no port.
TEST_F(PlayableTest, OccupiedOutputRefusesAndKeepsTheOldLink)
{
    Playable* source = Node();
    Playable* first = Node();
    Playable* second = Node();
    ASSERT_TRUE(Playable::Connect(source, first, 0, -1));
    LogCapture log;
    EXPECT_FALSE(Playable::Connect(source, second, 0, -1));
    EXPECT_EQ(log.Count("Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                        "Disconnect it first"),
              1u);
    EXPECT_EQ(source->GetOutput(0), first);
    EXPECT_EQ(second->GetInputCount(), 0);

    // The source has the single port 0, so port 1 does not exist, and this fails with a different
    // message from an occupied port.
    EXPECT_FALSE(source->SetOutput(second, 1));
    EXPECT_EQ(log.Count("attempting to explicitely set an output connection to a non-existing port"), 1u);
}

TEST_F(PlayableTest, FailedInputConnectionEmptiesTheSourceOutputAgain)
{
    Playable* source = Node();
    Playable* target = Node();
    // The target has no port 3. If the source's output kept the target after this failure, the
    // source would count as connected and refuse later attempts.
    EXPECT_FALSE(Playable::Connect(source, target, 0, 3));
    EXPECT_EQ(source->GetOutput(0), nullptr);
    EXPECT_EQ(target->GetInputCount(), 0);
    // Ports below -1 never address the lists.
    EXPECT_FALSE(Playable::Connect(source, target, -2, -1));
    EXPECT_FALSE(Playable::Connect(source, target, 0, -5));
    EXPECT_EQ(source->GetOutput(0), nullptr);

    // A null source is allowed and adds an empty port, while a null target is refused.
    EXPECT_TRUE(Playable::Connect(nullptr, target, 0, -1));
    ASSERT_EQ(target->GetInputCount(), 1);
    EXPECT_EQ(target->GetInput(0), nullptr);
    EXPECT_FALSE(Playable::Connect(source, nullptr, 0, -1));
}

// Seen as unsigned, -1 becomes 4294967295, so one comparison with the input count rejects it
// together with 2 and 5. The message still prints the signed value.
TEST_F(PlayableTest, DisconnectChecksTheIndexAsUnsigned)
{
    Playable* node = Node();
    Playable* a = Node();
    Playable* b = Node();
    ASSERT_TRUE(Playable::Connect(a, node, 0, -1));
    ASSERT_TRUE(Playable::Connect(b, node, 0, -1));
    // With two inputs, 2 is the first index past the end.
    for (int index : {5, 2, -1})
    {
        LogCapture log;
        Playable::Disconnect(node, index);
        EXPECT_EQ(log.Count("Attempt to disconnect invalid input (" + std::to_string(index) + ")"), 1u) << index;
    }
    EXPECT_EQ(node->GetInput(0), a);
    EXPECT_EQ(node->GetInput(1), b);

    // Disconnecting empties the slot but keeps the port and its weight. The count stays 2, so the
    // indices of other inputs do not shift.
    node->SetInputWeight(1, 0.5f);
    Playable::Disconnect(node, 1);
    EXPECT_EQ(node->GetInputCount(), 2);
    EXPECT_EQ(node->GetInput(1), nullptr);
    EXPECT_EQ(node->GetInputWeight(1), 0.5f);
    EXPECT_EQ(b->GetOutput(0), nullptr);
    // The freed output takes a new connection.
    EXPECT_TRUE(Playable::Connect(b, node, 0, 1));
}

TEST_F(PlayableTest, InputWeights)
{
    Playable* node = Node();
    Playable::Connect(Node(), node, 0, -1);
    Playable::Connect(Node(), node, 0, -1);
    // Negative weights are ignored, so the default 1.0 remains.
    node->SetInputWeight(0, -0.5f);
    EXPECT_EQ(node->GetInputWeight(0), 1.0f);
    node->SetInputWeight(2, 0.5f);
    node->SetInputWeight(-1, 0.5f);
    // NaN is stored, not refused: a test for below zero is false for it. It also never equals
    // itself, which is why the check uses isnan.
    node->SetInputWeight(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(node->GetInputWeight(1)));
    // Reading a missing port gives -1.0, which cannot be mistaken for a stored weight because
    // negative ones are refused.
    EXPECT_EQ(node->GetInputWeight(7), -1.0f);
    EXPECT_EQ(node->GetInputWeight(-1), -1.0f);
}

TEST_F(PlayableTest, DestroyingARootTakesItsSubtreeOnceAndInvalidatesTheirHandles)
{
    Playable* root = LooseNode();
    Playable* child = LooseNode();
    Playable* grandchild = LooseNode();
    Playable* outsider = Node();
    ASSERT_TRUE(Playable::Connect(child, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(grandchild, child, 0, -1));
    // Handles are copied out before the destruction, since the nodes cannot be asked for them once
    // the queue is drained.
    const PlayableHandle childHandle = child->GetHandle();
    const PlayableHandle rootHandle = root->GetHandle();
    const PlayableHandle outsiderHandle = outsider->GetHandle();

    Playable::DestroyPlayable(root);
    // The second request must not queue the subtree again; the drain below counts 3 nodes, not
    // more.
    Playable::DestroyPlayable(root);
    // The node is still readable between the request and the drain, although its handle is already
    // invalid.
    EXPECT_TRUE(root->GetInternalFlags() & kPlayableDestroyRequested);
    EXPECT_EQ(root->GetInput(0), nullptr);
    EXPECT_FALSE(IsValid(childHandle));
    EXPECT_FALSE(IsValid(rootHandle));
    EXPECT_TRUE(IsValid(outsiderHandle));
    EXPECT_STREQ(CheckPlayable(childHandle).message, "This playable is invalid. It may have been deleted.");

    EXPECT_EQ(DrainPendingPlayableDestroys(), 3);
    EXPECT_EQ(DrainPendingPlayableDestroys(), 0);
    // The record outlives the node, names it no more and is reused under a
    // version no old value carries.
    EXPECT_EQ(childHandle.handle->target, nullptr);
    EXPECT_FALSE(IsValid(childHandle));
}

// The mark makes the child go with its link. Without it, Disconnect just frees the child's output
// for another connection. The drain returns 1 because the parent stays.
TEST_F(PlayableTest, DisconnectDestroysAChildMarkedForIt)
{
    Playable* node = Node();
    Playable* child = LooseNode();
    child->SetDestroyOnDisconnect(true);
    ASSERT_TRUE(Playable::Connect(child, node, 0, -1));
    Playable::Disconnect(node, 0);
    EXPECT_EQ(DrainPendingPlayableDestroys(), 1);
    EXPECT_EQ(node->GetInput(0), nullptr);
}

TEST_F(PlayableTest, HandleRecordsKeepTheirVersionAndTarget)
{
    Playable* node = Node();
    const PlayableHandle first = node->GetHandle();
    const PlayableHandle second = node->GetHandle();
    EXPECT_EQ(first.handle, second.handle);
    EXPECT_EQ(first.version, second.version);
    EXPECT_EQ(first.handle->target, node);
    EXPECT_TRUE(IsValid(first));
    EXPECT_FALSE(IsValid(NullPlayableHandle()));
    // The null handle has version 10, not 0, which lets the checks tell a null playable from a
    // zeroed value that was never created.
    EXPECT_EQ(NullPlayableHandle().version, 10);
}

// One handle value and the result expected from each check. The value starts as the live handle or
// the null one, then gets its version shifted or zeroed. A null message means that no text is
// compared.
struct CheckCase
{
    const char* name;
    bool record;
    int32_t versionDelta; // added to the record's version
    bool zeroVersion;
    PlayableCheckException check;
    const char* checkMessage;
    PlayableCheckException argument; // null not allowed
    const char* argumentMessage;
};

// Version 0 is tested first and wins even when the record is live. Next comes a missing record,
// and last a version that differs from the record's. The argument check keeps this order but
// reports other exceptions: a null value gives ArgumentNull instead of NullReference, while a
// stale one gives InvalidOperation in both.
TEST_F(PlayableTest, ValidityChecksRunInOrder)
{
    const char* const create = "This playable is invalid. To create a valid playable, please use the Create method for "
                               "your playable type";
    const char* const null = "This playable is null. Call IsValid() on playables to verify that they are valid before "
                             "calling methods on them.";
    const char* const deleted = "This playable is invalid. It may have been deleted.";
    const char* const argCreate = "The playable passed as an argument is invalid. To create a valid playable, please "
                                  "use the appropriate Create method";
    const char* const argDeleted = "The playable passed as an argument is invalid. It may have been deleted.";
    const char* const argNull = "The playable passed as an argument is null. Call IsValid() on playables to verify "
                                "that they are valid before you use them.";
    const CheckCase cases[] = {
        {"default value", false, 0, true, kPlayableCheckInvalidOperation, create, kPlayableCheckArgument, argCreate},
        {"zero version with a record", true, 0, true, kPlayableCheckInvalidOperation, create, kPlayableCheckArgument,
         argCreate},
        {"null value", false, 0, false, kPlayableCheckNullReference, null, kPlayableCheckArgumentNull, argNull},
        {"stale", true, -1, false, kPlayableCheckInvalidOperation, deleted, kPlayableCheckInvalidOperation, argDeleted},
        {"live", true, 0, false, kPlayableCheckPassed, nullptr, kPlayableCheckPassed, nullptr},
    };
    Playable* node = Node();
    const PlayableHandle live = node->GetHandle();
    for (const CheckCase& c : cases)
    {
        PlayableHandle value = c.record ? live : NullPlayableHandle();
        // A delta of -1 yields the version before the record's current one, as a handle kept from
        // an earlier use would carry.
        value.version += c.versionDelta;
        // Applied after the delta, so zero holds whatever the record's version is.
        if (c.zeroVersion)
            value.version = 0;
        const PlayableCheckResult check = CheckPlayable(value);
        EXPECT_EQ(check.exception, c.check) << c.name;
        if (c.checkMessage != nullptr)
        {
            EXPECT_STREQ(check.message, c.checkMessage) << c.name;
        }
        const PlayableCheckResult argument = CheckPlayableArgument(value, false);
        EXPECT_EQ(argument.exception, c.argument) << c.name;
        if (c.argumentMessage != nullptr)
        {
            EXPECT_STREQ(argument.message, c.argumentMessage) << c.name;
        }
    }
    // The same null value failed above with ArgumentNull; the flag alone makes it pass.
    EXPECT_EQ(CheckPlayableArgument(NullPlayableHandle(), true).exception, kPlayableCheckPassed);
}

// ---- walk ----

struct VisitLog
{
    std::vector<Playable*> visited;
};

// The log travels as the first of the three user pointers that Walk hands on, so a walk with this
// callback must pass a VisitLog there.
void RecordVisit(const FrameInfo&, Playable* node, Playable*, void* a, void*, void*)
{
    static_cast<VisitLog*>(a)->visited.push_back(node);
}

// Builds a new visitor for each call, so the hash starts afresh and two results can be compared.
// The last visitor field decides whether playing inputs of zero weight are walked as well.
uint64_t WalkHash(Playable* root, bool visitPlaying, VisitLog* log = nullptr)
{
    VisitLog scratch;
    PlayableVisitor visitor = {&RecordVisit, 0, 0, uint8_t(visitPlaying ? 1 : 0)};
    FrameInfo info;
    PlayableTraversal::Walk(visitor, info, root, nullptr, log != nullptr ? log : &scratch, nullptr, nullptr, 1.0f);
    return visitor.topologyHash;
}

// The root has one input at 0.5 and one at 0, and the latter has a node below it. Both passes call
// back for the root and the weighted input alone; they differ in what reaches the hash.
TEST_F(PlayableTest, WalkVisitsWeightedInputsAndHashesPlayingOnes)
{
    Playable* root = Node();
    Playable* half = Node();
    Playable* paused = Node();
    Playable* below = Node();
    Playable::Connect(half, root, 0, -1);
    Playable::Connect(paused, root, 0, -1);
    Playable::Connect(below, paused, 0, -1);
    root->SetInputWeight(0, 0.5f);
    root->SetInputWeight(1, 0.0f);

    // Process pass: zero weight ends the walk there.
    paused->SetPlayState(0);
    VisitLog process;
    WalkHash(root, false, &process);
    EXPECT_EQ(process.visited, (std::vector<Playable*>{root, half}));

    // Prepare pass: a playing zero-weight input is walked and hashed, but its
    // callback does not run.
    paused->SetPlayState(1);
    VisitLog prepare;
    const uint64_t withSubtree = WalkHash(root, true, &prepare);
    EXPECT_EQ(prepare.visited, (std::vector<Playable*>{root, half}));
    // Takes away a node that never got a callback. The visit list could not show this, but the
    // hash must change, because the zero-weight input is playing again and its subtree is hashed.
    Playable::Disconnect(paused, 0);
    EXPECT_NE(WalkHash(root, true), withSubtree);
}

TEST_F(PlayableTest, TopologyHashDependsOnInputOrder)
{
    Playable* a = Node();
    Playable* b = Node();
    Playable* rootAB = Node();
    Playable::Connect(a, rootAB, 0, -1);
    Playable::Connect(b, rootAB, 0, -1);
    const uint64_t ab = WalkHash(rootAB, true);
    // A repeated walk of an unchanged graph must give the same hash, or the inequality below would
    // prove nothing.
    EXPECT_EQ(WalkHash(rootAB, true), ab);

    // Disconnecting leaves two empty ports and frees both outputs. The nodes then go back to ports
    // 0 and 1 in swapped order, so the root, the nodes and the count are as before and the order
    // alone differs.
    Playable::Disconnect(rootAB, 0);
    Playable::Disconnect(rootAB, 1);
    ASSERT_TRUE(Playable::Connect(b, rootAB, 0, 0));
    ASSERT_TRUE(Playable::Connect(a, rootAB, 0, 1));
    EXPECT_NE(WalkHash(rootAB, true), ab);
}

TEST_F(PlayableTest, WalkNotesNodesThatCannotRunInJobs)
{
    // Must come before the script node, whose construction already uses the bridge.
    FakeScriptWorld scripts;
    FakeScriptClass scriptClass{"MyPlayable", &scripts.playable, {"PrepareFrame"}};
    Playable* root = Node();
    Playable* script = NewWithLabel<Playable>(kMemDirector, static_cast<PlayableScriptClass>(&scriptClass), 3);
    m_Nodes.push_back(script);
    PlayableVisitor visitor = {&PlayablePrepareVisit, 0, 0, 1};
    FrameInfo info;
    PlayableTraversal::Walk(visitor, info, root, nullptr, nullptr, nullptr, nullptr, 1.0f);
    // The mixer alone gives 1, so the 0 after the second walk with the same visitor comes from the
    // connected script node.
    EXPECT_EQ(visitor.allJobSafe, 1);
    Playable::Connect(script, root, 0, -1);
    PlayableTraversal::Walk(visitor, info, root, nullptr, nullptr, nullptr, nullptr, 1.0f);
    EXPECT_EQ(visitor.allJobSafe, 0);
}

// ---- script nodes ----

TEST_F(PlayableTest, ScriptNodeWithoutOnSetTimeStopsTimeButPassesPlayState)
{
    FakeScriptWorld scripts;
    FakeScriptClass stateOnly{"StateOnly", &scripts.playable, {"OnSetPlayState", "OnDestroy"}};
    Playable* script = NewWithLabel<Playable>(kMemDirector, static_cast<PlayableScriptClass>(&stateOnly), 3);
    // Stores the time it is given. It starts at -1.0, a value the test never sends, so an
    // unchanged field proves that no call came through.
    struct TimedNode : Playable
    {
        TimedNode() : Playable(3) {}
        void SetTime(double t) override { time = t; }
        double time = -1.0;
    };
    TimedNode* input = NewWithLabel<TimedNode>(kMemDirector);
    ASSERT_TRUE(Playable::Connect(input, script, 0, -1));
    // Row numbers start at 1 for a class with known callbacks; a class without them gets -1.
    ASSERT_GE(script->GetScriptCallbacks(), 1);
    EXPECT_FALSE(script->CanRunInJob());

    // The class declares no OnSetTime, so the time stops at the script node and the input keeps
    // -1.0. The play state, in contrast, goes both to the callback and on to the input.
    script->SetTime(2.5);
    EXPECT_EQ(input->time, -1.0);
    script->SetPlayState(0);
    EXPECT_EQ(input->GetPlayState(), 0);
    // The fake world owns this object, so its call list can still be read after the node is gone.
    auto* object = static_cast<FakeScriptObject*>(script->GetManagedObject());
    EXPECT_EQ(object->calls, (std::vector<std::string>{"OnSetPlayState(0)"}));

    // The node holds one pin on its object, and destroying the node must give it back.
    EXPECT_EQ(scripts.pins, 1);
    Playable::DestroyPlayable(script);
    // The script node and its input go together, which is why neither is listed in m_Nodes.
    EXPECT_EQ(DrainPendingPlayableDestroys(), 2);
    EXPECT_EQ(object->calls.back(), "OnDestroy()");
    EXPECT_EQ(scripts.pins, 0);
}

// The generic instance declares nothing and shares the row of its parent Derived. There
// PrepareFrame comes from Derived itself and ProcessFrame from Base, one step further up.
TEST_F(PlayableTest, MethodLookupSearchesTheGenericChainOnceAndCachesMisses)
{
    FakeScriptWorld scripts;
    FakeScriptClass base{"Base", &scripts.playable, {"ProcessFrame"}};
    FakeScriptClass derived{"Derived", &base, {"PrepareFrame"}};
    FakeScriptClass generic{"Generic`1", &derived, {}, true};
    FakeScriptClass plain{"Plain", &scripts.object, {"Update"}};

    const int16_t row = LookupPlayableScriptMethods(&generic);
    ASSERT_GE(row, 1);
    EXPECT_EQ(LookupPlayableScriptMethods(&derived), row);
    ASSERT_NE(GetPlayableScriptMethodRow(row), nullptr);
    const PlayableScriptMethodRow& methods = *GetPlayableScriptMethodRow(row);
    EXPECT_NE(methods.slots[kPlayablePrepareFrame].method, nullptr);
    EXPECT_NE(methods.slots[kPlayableProcessFrame].method, nullptr);
    // A row can be partly filled, so a slot must be checked for null before it is invoked.
    EXPECT_EQ(methods.slots[kPlayableOnSetTime].method, nullptr);

    // Update is not one of the callback slots and the parent is Object, so nothing is found. The
    // unchanged lookup count then shows that the second call is answered from the cache.
    EXPECT_EQ(LookupPlayableScriptMethods(&plain), -1);
    const int lookups = scripts.lookups;
    EXPECT_EQ(LookupPlayableScriptMethods(&plain), -1);
    EXPECT_EQ(scripts.lookups, lookups);
}

TEST_F(PlayableTest, CastToHandsTheHandleToTheNewObject)
{
    FakeScriptWorld scripts;
    FakeScriptClass custom{"Custom", &scripts.playable, {"PrepareFrame"}};
    FakeScriptClass valueType{"Playable", &scripts.object};
    valueType.valueType = true;
    Playable* native = Node();
    // A native node has no script class of its own, so a cast to a custom class gives null, while
    // the base playable class below is accepted.
    EXPECT_EQ(Playable::CastTo(native, &custom), nullptr);

    scripts.playable.valueType = true;
    auto* cast = static_cast<FakeScriptObject*>(Playable::CastTo(native, &scripts.playable));
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->handle.handle, native->GetHandle().handle);
    EXPECT_EQ(cast->handle.version, native->GetHandle().version);
    EXPECT_TRUE(cast->constructed);
    // The object made by the cast belongs to the caller; the native node does not take it as its
    // own.
    EXPECT_EQ(native->GetManagedObject(), nullptr);

    Playable* script = NewWithLabel<Playable>(kMemDirector, static_cast<PlayableScriptClass>(&custom), 3);
    m_Nodes.push_back(script);
    auto* classCast = static_cast<FakeScriptObject*>(Playable::CastTo(script, &custom));
    ASSERT_NE(classCast, nullptr);
    // For a class type the handle arrives through SetHandle, which is the one call recorded on the
    // new object.
    EXPECT_EQ(classCast->calls, (std::vector<std::string>{"SetHandle"}));
    EXPECT_EQ(classCast->handle.handle, script->GetHandle().handle);
    // Casting a script node to its own class still makes a new object instead of returning the one
    // the node already has.
    EXPECT_NE(script->GetManagedObject(), classCast);
}

TEST_F(PlayableTest, PoolReplenishesOnlyAfterAMiss)
{
    PlayableConnectionPool& pool = GetPlayableConnectionPool();
    // Clears the growth mark that earlier takes may have left, so the mark checked below comes
    // from this test.
    pool.Replenish();
    EXPECT_FALSE(pool.HasGrown());
    const int32_t created = pool.GetCreated(2);
    PlayableConnections* record = pool.Take(2);
    // A miss is certain only if no level 2 record was ever created. Otherwise a returned one may
    // serve the request, and the pool need not grow.
    if (created == 0)
    {
        EXPECT_TRUE(pool.HasGrown());
        EXPECT_EQ(pool.GetCreated(2), 1);
    }
    pool.Return(record);
    PlayableConnections* again = pool.Take(2);
    // The record just returned is handed out again, with its lists emptied.
    EXPECT_EQ(again, record);
    EXPECT_TRUE(again->inputs.empty());
    pool.Return(again);
    pool.Replenish();
    EXPECT_FALSE(pool.HasGrown());
}
} // namespace

namespace
{
// Global because the observer is a plain function without a context pointer. Relaxed order is
// enough, as the count guards no other data.
std::atomic<int> g_HeapAllocations{0};
void CountAllocation(MemLabelIdentifier, size_t)
{
    g_HeapAllocations.fetch_add(1, std::memory_order_relaxed);
}

TEST_F(PlayableTest, WalksAndConnectionsWithinCapacityAllocateNothing)
{
    std::vector<Playable*> nodes;
    for (int i = 0; i < 21; ++i)
        nodes.push_back(Node());
    // Node i goes under node (i - 1) / 2: 1 and 2 under 0, 3 and 4 under 1, up to 19 and 20 under
    // 9. No node has more than two inputs, so the smallest record suffices for each.
    for (int i = 1; i < 21; ++i)
        ASSERT_TRUE(Playable::Connect(nodes[size_t(i)], nodes[size_t((i - 1) / 2)], 0, -1));
    // Frees port 1 of the root, where node 2 was. The connection made under observation can then
    // fill an existing slot instead of appending.
    Playable::Disconnect(nodes[0], 1);

    // The observer sees the manager's allocators once they are set up.
    static const bool active = [] {
        GetMemoryManager().ThreadInitialize(64 * 1024);
        return true;
    }();
    (void)active;
    // Reset after all the setup, so that the count covers just the walks and the reconnection.
    g_HeapAllocations = 0;
    MemoryManager::SetHeapAllocationObserver(&CountAllocation);
    FrameInfo info;
    PlayableVisitor prepare = {&PlayablePrepareVisit, 1, 0, 1};
    PlayableTraversal::Walk(prepare, info, nodes[0], nullptr, nullptr, nullptr, nullptr, 1.0f);
    PlayableVisitor process = {&PlayableProcessVisit, 1, 0, 0};
    PlayableTraversal::Walk(process, info, nodes[0], nullptr, nullptr, nullptr, nullptr, 1.0f);
    Playable::Connect(nodes[2], nodes[0], 0, 1);
    Playable::Disconnect(nodes[0], 1);
    EXPECT_EQ(g_HeapAllocations.load(), 0);
    // The observer does see a connection that needs a bigger record.
    for (int i = 0; i < 40; ++i)
        Playable::Connect(nullptr, nodes[1], 0, -1);
    // Removed before the test ends, or later tests would go on calling it.
    MemoryManager::SetHeapAllocationObserver(nullptr);
    // Forty more inputs on a node that had two outgrow its record. A count above 0 shows that the
    // observer works, so the 0 before it means something.
    EXPECT_GT(g_HeapAllocations.load(), 0);
}
} // namespace
