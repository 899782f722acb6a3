#pragma once
// The account model as the session manager reads it. The group models'
// player feed model is the real one; the client installs it, and until then
// (tests, tools without the group models) the session's own record answers.
#include <cstdint>
#include <string>

#include "game/data/JsonValue.h"

namespace zz::game
{
class IAccountModel
{
public:
    virtual ~IAccountModel() = default;
    virtual const std::string& get_Id() const = 0;
    virtual int32_t get_State() const = 0;
    virtual const std::string& get_Text() const = 0;
    virtual int32_t get_Number() const = 0;
    // The model's second integer.
    virtual int32_t get_Value() const = 0;
    virtual void Parse(const JsonObject* dictionary) = 0;
    // A linked account: an id and state 2.
    bool IsLinked() const { return !get_Id().empty() && get_State() == 2; }
};
} // namespace zz::game
