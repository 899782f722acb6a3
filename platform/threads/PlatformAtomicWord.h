#pragma once

// One atomic word (an integer or a pointer) on the compiler's builtins, for
// widely included headers: <atomic> brings C++20's wait and notify, and with
// them <mutex>, <system_error> and <string>, a quarter of a second of parsing
// in every unit. Orders are the builtins' (__ATOMIC_RELAXED ...
// __ATOMIC_SEQ_CST); the operations are those of std::atomic and compile to
// the same instructions, and ThreadSanitizer sees them alike.

template <class T>
class AtomicWord
{
public:
    constexpr AtomicWord() : m_Value() {}
    constexpr explicit AtomicWord(T value) : m_Value(value) {}
    AtomicWord(const AtomicWord&) = delete;
    AtomicWord& operator=(const AtomicWord&) = delete;

    T load(int order = __ATOMIC_SEQ_CST) const { return __atomic_load_n(&m_Value, order); }
    void store(T value, int order = __ATOMIC_SEQ_CST) { __atomic_store_n(&m_Value, value, order); }
    T exchange(T value, int order = __ATOMIC_SEQ_CST) { return __atomic_exchange_n(&m_Value, value, order); }
    // Integers only.
    T fetch_add(T value, int order = __ATOMIC_SEQ_CST) { return __atomic_fetch_add(&m_Value, value, order); }
    T fetch_sub(T value, int order = __ATOMIC_SEQ_CST) { return __atomic_fetch_sub(&m_Value, value, order); }

private:
    T m_Value;
};
