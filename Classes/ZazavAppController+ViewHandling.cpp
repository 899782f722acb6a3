// The view side of the delegate. Views, view controllers and the launch
// screen are not built yet; these are the seams the life cycle calls, with
// showGameUI already doing what the life cycle relies on.

#include "Classes/ZazavAppController.h"

void ZazavAppController::createZazavView() {}

void ZazavAppController::createUI() {}

bool ZazavAppController::createSnapshotView()
{
    // No snapshot before system 8.0.
    return ios80OrLater;
}

void ZazavAppController::showGameUI()
{
    playerReady = true;
    // One frame rendered but not presented, then a repaint.
    suppressPresent = true;
    RunShellFrame();
    suppressPresent = false;
    repaint();
}
