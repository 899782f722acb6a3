/*
 * Guards both hashes against null: a null text throws NullReferenceError before it is
 * dereferenced, and other text goes on to the TextView overload.
 */
#include "game/flow/kernel/StableHash.h"

#include "game/network/encoding/KernelErrors.h"

namespace zz::game {

int32_t StableHash(NullableText text) {
    if (text == nullptr) throw NullReferenceError("StableHash of a null text");
    return StableHash(TextView(*text));
}

uint32_t MessageHash(NullableText name) {
    if (name == nullptr) throw NullReferenceError("MessageHash of a null name");
    return MessageHash(TextView(*name));
}

} // namespace zz::game
