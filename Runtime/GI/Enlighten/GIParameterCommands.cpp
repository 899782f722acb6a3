/*
 * Wraps each parameter change in a command made of the target's id, the new value and a pointer to
 * the setter, and hands it to the update manager to apply. The public functions differ only in
 * target class, value type and setter.
 */
#include "Runtime/GI/Enlighten/GIParameterCommands.h"

namespace
{
// Callers spell out both template arguments, and the setter must take the value by const
// reference, so a setter that does not fit its value fails to compile.
template <class Target, class Value>
void HandOver(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& id, const Value& value,
              void (Target::*setter)(const Value&))
{
    Enlighten::SetParameterCommand<Target, Value> command(id, value, setter);
    // The threaded manager copies the command into its queue; the other
    // runs it before returning.
    manager.EnqueueCommand(command);
}
} // namespace

void IssueSystemEnvironmentCommand(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& systemId,
                                   const Geo::GeoGuid& environmentId)
{
    HandOver<Enlighten::BaseSystem, Geo::GeoGuid>(manager, systemId, environmentId,
                                                  &Enlighten::BaseSystem::SetEnvironmentId);
}

void IssueSystemAlbedoDataCommand(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& systemId,
                                  const Enlighten::SystemAlbedoData& albedo)
{
    HandOver<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(manager, systemId, albedo,
                                                                 &Enlighten::BaseSystem::SetAlbedoData);
}

// The value type is the same as for systems, but the target class differs, so the id here must
// name a probe set.
void IssueProbeSetEnvironmentCommand(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& probeSetId,
                                     const Geo::GeoGuid& environmentId)
{
    HandOver<Enlighten::BaseProbeSet, Geo::GeoGuid>(manager, probeSetId, environmentId,
                                                    &Enlighten::BaseProbeSet::SetEnvironmentId);
}
