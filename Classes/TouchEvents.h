#pragma once

// The game view's touches reach the engine: the view becomes the one whose
// multiple-touch flag the engine reports, and the host's scripted touches
// ("touch" events of a scenario) arrive at the view's touch handlers as
// the system's touch objects.

#include <memory>

class ZazavView;

void ConnectViewToTouchInput(const std::shared_ptr<ZazavView>& view);
