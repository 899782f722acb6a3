#pragma once

// A stand-in for the script runtime behind the playables: classes with a
// parent, a generic-instance mark and named methods; objects that record
// every callback they receive.

#include <set>
#include <string>
#include <vector>

#include "Runtime/Director/Playable.h"

struct FakeScriptClass
{
    std::string name;
    FakeScriptClass* parent = nullptr;
    std::set<std::string> methods;
    bool generic = false;
    bool valueType = false;
};

struct FakeScriptObject
{
    FakeScriptClass* klass = nullptr;
    std::vector<std::string> calls;
    PlayableHandle handle = {nullptr, 0};
    bool constructed = false;
};

struct FakeScriptWorld
{
    FakeScriptClass object{"Object"};
    FakeScriptClass playable{"Playable", &object};
    std::vector<FakeScriptObject*> objects;
    int pins = 0;
    int lookups = 0;

    FakeScriptWorld();
    ~FakeScriptWorld();
    FakeScriptObject* Make(FakeScriptClass& klass);
};
