/*
 * Forwards wide strings to the binary reader and writer, turning a KernelError raised while
 * writing into false.
 */
#include "game/flow/kernel/WideString.h"

namespace zz::game {

bool WideString::Read(GameBinaryReader& reader, Text& value) { return reader.ReadWideString(value); }

bool WideString::Write(GameBinaryWriter& writer, TextView value) {
    try {
        return writer.WriteWideString(value);
    } catch (const KernelError&) {
        return false;
    }
}

} // namespace zz::game
