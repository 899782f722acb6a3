#pragma once
// What the action scripts need of the ability test kinds: a test block is
// made by type name from a registry of prototypes, reads its fields from a
// keyed archive, and carries an enabled flag and a second flag (both true
// when built). The kinds themselves belong to the combat code and register
// their prototypes here; an unknown type name makes nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{

class KeyValueArchive;

class AbilityBranchingTest
{
public:
    virtual ~AbilityBranchingTest() = default;

    // The registry's key, e.g. "RangeTest".
    virtual Text GetTypeName() const = 0;
    // A fresh copy of this prototype.
    virtual std::unique_ptr<AbilityBranchingTest> Clone() const = 0;
    // Two-way keyed serialisation of the kind's fields.
    virtual void Serialize(KeyValueArchive& archive) { (void)archive; }
    // The value the test reports to its action, when it reports one.
    virtual bool TryGetValue(int32_t& value) const
    {
        (void)value;
        return false;
    }
    // The clip a test of the clip kind names; null for other kinds.
    virtual const Text* GetClipName() const { return nullptr; }
    // The name text of a test whose exact kind is NamedTest (the kind that
    // carries a name text); null for every other kind.
    virtual const Text* GetNamedTestName() const { return nullptr; }

    bool Enabled = true;
    bool SecondFlag = true;
};

class AbilityTestRegistry
{
public:
    // Under the prototype's type name; a name already present keeps its
    // first prototype.
    static void Register(std::unique_ptr<AbilityBranchingTest> prototype);
    // A fresh copy of the prototype of that name, or null.
    static std::shared_ptr<AbilityBranchingTest> Create(TextView typeName);
    static void Unregister(TextView typeName);
    static void Clear();
};

} // namespace zz::game
