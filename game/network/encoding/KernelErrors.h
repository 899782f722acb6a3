#pragma once
// Typed errors of the game's kernels. The managed binding maps each kind to
// the runtime's exception of the same meaning.
#include <stdexcept>
#include <string>

namespace zz::game {

enum class KernelErrorKind {
    NullReference = 1,
    IndexOutOfRange = 2,
    Format = 3,
    Overflow = 4,
    InvalidOperation = 5,
    KeyNotFound = 6,
    Argument = 7,
    EndOfStream = 8,
    ArgumentNull = 9,
    InvalidCast = 10,
    DuplicateKey = 11,
    NotSupported = 12,
    IO = 13,
};

class KernelError : public std::runtime_error {
public:
    KernelError(KernelErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    KernelErrorKind Kind() const noexcept { return kind_; }

private:
    KernelErrorKind kind_;
};

#define ZZ_KERNEL_ERROR(Name)                                                                   \
    class Name##Error : public KernelError {                                                    \
    public:                                                                                     \
        explicit Name##Error(const std::string& message) : KernelError(KernelErrorKind::Name, message) {} \
    };
ZZ_KERNEL_ERROR(NullReference)
ZZ_KERNEL_ERROR(IndexOutOfRange)
ZZ_KERNEL_ERROR(Format)
ZZ_KERNEL_ERROR(Overflow)
ZZ_KERNEL_ERROR(InvalidOperation)
ZZ_KERNEL_ERROR(KeyNotFound)
ZZ_KERNEL_ERROR(Argument)
// A read that got fewer bytes than the value needs: the frame or table is cut short.
ZZ_KERNEL_ERROR(EndOfStream)
ZZ_KERNEL_ERROR(ArgumentNull)
ZZ_KERNEL_ERROR(InvalidCast)
ZZ_KERNEL_ERROR(DuplicateKey)
ZZ_KERNEL_ERROR(NotSupported)
// A file that cannot be opened, read or written.
ZZ_KERNEL_ERROR(IO)
#undef ZZ_KERNEL_ERROR

} // namespace zz::game
