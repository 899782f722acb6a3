#pragma once
// The test kinds by key (the 21 first ones and the reset action), each key one prototype, built on first use in
// a fixed order. Registering the kinds also hands their prototypes to the
// action scripts' test registry (the loader makes tests there) and installs
// the skill-button decisions and the condition kind.
#include <memory>
#include <utility>
#include <vector>

#include "game/data/actions/AbilityTests.h"

namespace zz::game
{

class AbilityBranchingTestRegistry
{
public:
    using Entries = std::vector<std::pair<Text, std::unique_ptr<AbilityBranchingTest>>>;
    // Built on first use; the keys in registration order.
    static const Entries& Get();
    static void Build();
    // Null for an unknown name.
    static std::unique_ptr<AbilityBranchingTest> Create(TextView name);

private:
    static void Register(Entries& entries, std::unique_ptr<AbilityBranchingTest> prototype);
    // A key registered twice is a fault.
    static void RegisterAs(Entries& entries, TextView key, std::unique_ptr<AbilityBranchingTest> prototype);
};

// At image registration: the registry, the condition kind, the skill-button
// decisions and the loader's prototypes.
void RegisterAbilityTestKinds();

} // namespace zz::game
