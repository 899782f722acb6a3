#pragma once
// Value cells: small objects holding one number (or, for IntArrayCell, one
// fixed-length array of int32), so that a field can be shared and updated in
// place. Add and Sub wrap at the cell's width; a disposed cell raises the
// null-reference error on every use but Dispose.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

template <class T>
class ValueCell {
public:
    ValueCell() { Set(T{}); }
    explicit ValueCell(T initial) { Set(initial); }

    T Get() const {
        CheckLive();
        return value_;
    }
    bool Set(T value) {
        CheckLive();
        value_ = value;
        return true;
    }
    // Releases the value; a second call does nothing.
    void Dispose() {
        disposed_ = true;
        value_ = T{};
    }
    bool IsDisposed() const { return disposed_; }

protected:
    void CheckLive() const;
    T value_{};
    bool disposed_ = false;
};

void ThrowDisposedCell();

template <class T>
void ValueCell<T>::CheckLive() const {
    if (disposed_) ThrowDisposedCell();
}

// Add and Sub in the cell's arithmetic: Wrap(value, delta) gives the result.
template <class T, class Delta, T (*Wrap)(T, Delta, bool)>
class ArithmeticCell : public ValueCell<T> {
public:
    using ValueCell<T>::ValueCell;
    bool Add(Delta delta) {
        this->CheckLive();
        this->value_ = Wrap(this->value_, delta, false);
        return true;
    }
    bool Sub(Delta delta) {
        this->CheckLive();
        this->value_ = Wrap(this->value_, delta, true);
        return true;
    }
};

namespace cellmath {
// Unsigned arithmetic of the width, then back: two's-complement wrap.
template <class T, class U, class Delta>
constexpr T Wrap(T value, Delta delta, bool subtract) {
    U a = static_cast<U>(value), b = static_cast<U>(delta);
    return static_cast<T>(static_cast<U>(subtract ? a - b : a + b));
}
// The 32-bit sum truncated to the cell's width.
template <class T>
constexpr T Narrow(T value, int32_t delta, bool subtract) {
    uint32_t a = static_cast<uint32_t>(static_cast<int32_t>(value)), b = static_cast<uint32_t>(delta);
    return static_cast<T>(subtract ? a - b : a + b);
}
template <class T>
constexpr T Real(T value, T delta, bool subtract) { return subtract ? value - delta : value + delta; }

constexpr int32_t Int(int32_t v, int32_t d, bool s) { return Wrap<int32_t, uint32_t>(v, d, s); }
constexpr uint32_t UInt(uint32_t v, uint32_t d, bool s) { return Wrap<uint32_t, uint32_t>(v, d, s); }
constexpr int64_t Long(int64_t v, int64_t d, bool s) { return Wrap<int64_t, uint64_t>(v, d, s); }
constexpr uint64_t ULong(uint64_t v, uint64_t d, bool s) { return Wrap<uint64_t, uint64_t>(v, d, s); }
constexpr uint8_t Byte(uint8_t v, int32_t d, bool s) { return Narrow<uint8_t>(v, d, s); }
constexpr int16_t Short(int16_t v, int32_t d, bool s) { return Narrow<int16_t>(v, d, s); }
constexpr uint16_t UShort(uint16_t v, int32_t d, bool s) { return Narrow<uint16_t>(v, d, s); }
constexpr float Float(float v, float d, bool s) { return Real(v, d, s); }
constexpr double Double(double v, double d, bool s) { return Real(v, d, s); }
} // namespace cellmath

class BoolCell final : public ValueCell<bool> {
public:
    using ValueCell<bool>::ValueCell;
};
class ByteCell final : public ArithmeticCell<uint8_t, int32_t, cellmath::Byte> {
public:
    using ArithmeticCell::ArithmeticCell;
};
class ShortCell final : public ArithmeticCell<int16_t, int32_t, cellmath::Short> {
public:
    using ArithmeticCell::ArithmeticCell;
};
class UShortCell final : public ArithmeticCell<uint16_t, int32_t, cellmath::UShort> {
public:
    using ArithmeticCell::ArithmeticCell;
};
class UIntCell final : public ArithmeticCell<uint32_t, uint32_t, cellmath::UInt> {
public:
    using ArithmeticCell::ArithmeticCell;
};
class LongCell final : public ArithmeticCell<int64_t, int64_t, cellmath::Long> {
public:
    using ArithmeticCell::ArithmeticCell;
};
class ULongCell final : public ArithmeticCell<uint64_t, uint64_t, cellmath::ULong> {
public:
    using ArithmeticCell::ArithmeticCell;
};
class FloatCell final : public ArithmeticCell<float, float, cellmath::Float> {
public:
    using ArithmeticCell::ArithmeticCell;
};
class DoubleCell final : public ArithmeticCell<double, double, cellmath::Double> {
public:
    using ArithmeticCell::ArithmeticCell;
};

// Write and Read copy the value as 4 little-endian bytes straight into or
// out of the memory stream's buffer at its position (the simulation's
// snapshots); the buffer is not grown.
class IntCell final : public ArithmeticCell<int32_t, int32_t, cellmath::Int> {
public:
    using ArithmeticCell::ArithmeticCell;
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};

class IntArrayCell final {
public:
    // A negative length raises the overflow error.
    explicit IntArrayCell(int32_t length, int32_t value = 0);
    int32_t Get(int32_t index) const;
    void Set(int32_t index, int32_t value);
    int32_t Length() const;
    void Dispose();
    bool IsDisposed() const { return disposed_; }
    // Length x 4 bytes, the length itself not written; a cell of length 0
    // raises the index error.
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);

private:
    size_t Checked(int32_t index) const;
    void CheckLive() const;
    std::vector<int32_t> values_;
    bool disposed_ = false;
};

} // namespace zz::game
