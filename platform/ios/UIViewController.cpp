/*
 * Sends rotation calls through a table of class names and untyped function pointers, so a handler
 * installed at run time takes effect on the next call. HostRotateInterface drives a turn: it calls
 * the controller's entry points, each looks up its handler by class name, and the plain handlers
 * at the root end in the base methods. Handlers belong to names, not objects, so a change reaches
 * every controller of that class. HostResetMethodTable puts the table and this file's globals back
 * to their starting values together.
 */
#include "platform/ios/UIViewController.h"

#include <map>

#include "platform/ios/HostApplication.h"
#include "platform/ios/HostScreens.h"

const char* const kSelWillRotate = "willRotateToInterfaceOrientation:duration:";
const char* const kSelDidRotate = "didRotateFromInterfaceOrientation:";
const char* const kSelWillTransition = "viewWillTransitionToSize:withTransitionCoordinator:";

namespace
{
// Holds only the methods the class itself defines; inherited ones are found by following `parent`,
// and an empty parent ends the chain.
struct HostClass
{
    std::string parent;
    std::map<std::string, HostMethod> methods;
};

// The signature must match WillRotateIMP exactly: the table stores a void*, so the compiler cannot
// catch a mismatch. It calls the base method because the public entry point would look up the
// table again and recurse.
void PlainWillRotate(UIViewController& self, int orientation, double duration)
{
    self.baseWillRotate(orientation, duration);
}
void PlainDidRotate(UIViewController& self, int from)
{
    self.baseDidRotate(from);
}
void PlainWillTransition(UIViewController& self, CGSize size, UIViewControllerTransitionCoordinator* c)
{
    self.baseWillTransition(size, c);
}

std::map<std::string, HostClass> MakeTable()
{
    std::map<std::string, HostClass> table;
    HostClass& root = table["UIViewController"];
    // Dispatch uses only the pointer; the type string is stored and plays no part in the call.
    root.methods[kSelWillRotate] = HostMethod{reinterpret_cast<void*>(&PlainWillRotate), "v16@0:4q8d12",
                                              "UIViewController"};
    root.methods[kSelDidRotate] = HostMethod{reinterpret_cast<void*>(&PlainDidRotate), "v12@0:4q8",
                                             "UIViewController"};
    root.methods[kSelWillTransition] = HostMethod{reinterpret_cast<void*>(&PlainWillTransition),
                                                  "v24@0:4{CGSize=dd}8@20", "UIViewController"};
    return table;
}

std::map<std::string, HostClass>& Table()
{
    // Built on first use, so registration works even from another file's static initialiser.
    static std::map<std::string, HostClass> table = MakeTable();
    return table;
}

int g_MethodChanges = 0;
int g_AttemptRotations = 0;
bool g_AnimationsEnabled = true;
int g_TransactionDepth = 0, g_TransactionCommits = 0;
int g_StatusBarOrientation = 1;

// The method the object's class answers, from its C++ class name.
void* Lookup(const UIViewController& self, const char* selector)
{
    // An unregistered class, or a chain that breaks off, gives null and falls back to the root.
    // The root has all three rotation selectors from MakeTable, and no function here removes a
    // method, so `m` is set by the return.
    const HostMethod* m = HostGetInstanceMethod(self.ClassName(), selector);
    if (m == nullptr)
        m = HostGetInstanceMethod("UIViewController", selector);
    return m->imp;
}

// Position of each orientation on a quarter-turn circle: 1, 3, 2, 4.
int QuarterTurns(int orientation)
{
    switch (orientation)
    {
    case 3: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return 0;
    }
}
} // namespace

void UIViewControllerTransitionCoordinator::animateAlongsideTransition(std::function<void()> animation,
                                                                       std::function<void()> completion)
{
    ++alongsideCount;
    // The animation runs inside this call; only the completion waits for Finish.
    if (animation)
        animation();
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void UIViewControllerTransitionCoordinator::Finish()
{
    // The swap empties the member first, so a completion that registers another one does not
    // change the list being walked. The newcomer waits for another Finish.
    std::vector<std::function<void()>> completions;
    completions.swap(m_Completions);
    for (auto& completion : completions)
        completion();
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             std::function<void()> completion)
{
    // State is updated before the completion runs, so the callback already sees the new
    // controller.
    m_Presented = controller;
    ++presentCount;
    lastAnimated = animated;
    if (completion)
        completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    m_Presented.reset();
    ++dismissCount;
    lastAnimated = animated;
    if (completion)
        completion();
}

void UIViewController::willRotateToInterfaceOrientation(int orientation, double duration)
{
    reinterpret_cast<WillRotateIMP>(Lookup(*this, kSelWillRotate))(*this, orientation, duration);
}

void UIViewController::didRotateFromInterfaceOrientation(int fromOrientation)
{
    reinterpret_cast<DidRotateIMP>(Lookup(*this, kSelDidRotate))(*this, fromOrientation);
}

void UIViewController::viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    reinterpret_cast<WillTransitionIMP>(Lookup(*this, kSelWillTransition))(*this, size, coordinator);
}

void UIViewController::attemptRotationToDeviceOrientation()
{
    ++g_AttemptRotations;
}

int UIViewController::AttemptRotationCount()
{
    return g_AttemptRotations;
}

void HostRegisterClass(const std::string& name, const std::string& parent)
{
    // Registering a known class again changes its parent and keeps its methods. The parent need
    // not exist yet, but a lookup that reaches a missing one ends with null.
    Table()[name].parent = parent;
}

const HostMethod* HostGetInstanceMethod(const std::string& cls, const std::string& selector)
{
    std::map<std::string, HostClass>& table = Table();
    // With class A under UIViewController and only the did-rotate handler added to A, a
    // will-rotate lookup misses in A and finds the root's. The result points into the table: later
    // additions leave it valid, HostResetMethodTable destroys it.
    std::string name = cls;
    // The chain is short; a cycle cannot be registered through a parent
    // that is not there yet, but stay bounded anyway.
    for (int depth = 0; depth < 64 && !name.empty(); depth++)
    {
        auto it = table.find(name);
        if (it == table.end())
            return nullptr;
        auto m = it->second.methods.find(selector);
        if (m != it->second.methods.end())
            return &m->second;
        name = it->second.parent;
    }
    return nullptr;
}

bool HostAddMethod(const std::string& cls, const std::string& selector, void* imp, const std::string& types)
{
    auto it = Table().find(cls);
    // An inherited method does not block the add, which is how a class overrides its parent. False
    // also covers an unregistered class.
    if (it == Table().end() || it->second.methods.count(selector) != 0)
        return false;
    it->second.methods[selector] = HostMethod{imp, types, cls};
    ++g_MethodChanges;
    return true;
}

void HostReplaceMethod(const std::string& cls, const std::string& selector, void* imp)
{
    auto it = Table().find(cls);
    if (it == Table().end())
        return;
    auto m = it->second.methods.find(selector);
    // An inherited method is not replaced; the class needs its own entry first. Setting the same
    // pointer again is not counted, so a repeated install leaves HostMethodChanges as it was.
    if (m == it->second.methods.end() || m->second.imp == imp)
        return;
    m->second.imp = imp;
    ++g_MethodChanges;
}

int HostMethodChanges()
{
    return g_MethodChanges;
}

void HostResetMethodTable()
{
    Table() = MakeTable();
    g_MethodChanges = 0;
    g_AttemptRotations = 0;
    g_AnimationsEnabled = true;
    g_TransactionDepth = g_TransactionCommits = 0;
    g_StatusBarOrientation = 1;
}

void UIViewSetAnimationsEnabled(bool enabled)
{
    g_AnimationsEnabled = enabled;
}

bool UIViewAreAnimationsEnabled()
{
    return g_AnimationsEnabled;
}

void CATransactionBegin()
{
    ++g_TransactionDepth;
}

void CATransactionCommit()
{
    // An unmatched commit still counts but cannot take the depth below 0: begin, commit, commit
    // gives depth 0 and 2 commits.
    if (g_TransactionDepth > 0)
        --g_TransactionDepth;
    ++g_TransactionCommits;
}

int CATransactionDepth()
{
    return g_TransactionDepth;
}

int CATransactionCommits()
{
    return g_TransactionCommits;
}

void UIApplicationSetStatusBarOrientation(int orientation)
{
    g_StatusBarOrientation = orientation;
}

int UIApplicationStatusBarOrientation()
{
    return g_StatusBarOrientation;
}

void HostRotateInterface(UIViewController& controller, int orientation, CGSize newSize, bool ios80OrLater)
{
    // The range test comes first so that the shift stays within the mask. With the default mask 26
    // (bits 1, 3 and 4), orientation 2 tests bit value 4, gets 0 and returns before any handler
    // runs.
    if (orientation < 1 || orientation > 4 || (controller.supportedInterfaceOrientations() & (1u << orientation)) == 0)
        return;
    const int from = controller.interfaceOrientation;
    if (ios80OrLater)
    {
        // Adding 4 keeps the remainder from going negative. From 1 to 3 is (1 - 0 + 4) % 4 = 1, a
        // turn of pi/2; from 3 back to 1 is (0 - 1 + 4) % 4 = 3, which maps to -pi/2.
        int turns = (QuarterTurns(orientation) - QuarterTurns(from) + 4) % 4;
        static const double kAngles[] = {0.0, M_PI / 2, M_PI, -M_PI / 2};
        UIViewControllerTransitionCoordinator coordinator;
        coordinator.targetTransform = CGAffineTransformMakeRotation(kAngles[turns]);
        // The handler runs while the controller still has its old orientation and frame;
        // completions run in Finish, after both have changed. The coordinator lives on this stack
        // frame, so a handler must not keep its address.
        controller.viewWillTransitionToSize(newSize, &coordinator);
        controller.interfaceOrientation = orientation;
        if (controller.view)
            controller.view->frameSize = newSize;
        coordinator.Finish();
    }
    else
    {
        // Same order as above: "will" sees the old state, "did" the new one, with the old
        // orientation passed from `from` because the field is already overwritten.
        controller.willRotateToInterfaceOrientation(orientation, 0.3);
        controller.interfaceOrientation = orientation;
        if (controller.view)
            controller.view->frameSize = newSize;
        controller.didRotateFromInterfaceOrientation(from);
    }
}
