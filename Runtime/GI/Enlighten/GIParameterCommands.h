#pragma once

// Parameters of systems and probe sets inside the kit are set through
// commands the update manager runs in order with its other work: queued to
// its worker when that runs threaded, run at once otherwise. A command for
// an id the manager no longer knows does nothing.

#include "platform/gi/UpdateManager.h"

void IssueSystemEnvironmentCommand(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& systemId,
                                   const Geo::GeoGuid& environmentId);
void IssueSystemAlbedoDataCommand(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& systemId,
                                  const Enlighten::SystemAlbedoData& albedo);
void IssueProbeSetEnvironmentCommand(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& probeSetId,
                                     const Geo::GeoGuid& environmentId);
