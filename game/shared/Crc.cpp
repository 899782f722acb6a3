/*
 * Computes reflected 16-bit and 32-bit cyclic redundancy checks by table lookup instead of
 * shifting bit by bit. A constructor fetches the table for its polynomial from a process-wide
 * cache, HashCore folds blocks into the register, and Final reads the result without changing it.
 * A message can therefore be split into blocks anywhere, as long as Initialize comes before its
 * first block. The static Compute forms run on one default instance per class and reset its
 * register first.
 */
#include "game/shared/Crc.h"

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
constexpr size_t kStreamBlock = 4096;

// Tables are never freed: instances keep raw pointers into them. A 32-bit
// polynomial gets seven more tables after the byte table, for the step of
// eight bytes at a time (the same register as eight byte steps).
template <class W> class TableCache
{
public:
    const W* Get(W polynomial)
    {
        // Held through the build as well as the lookup, so two threads asking for a new polynomial
        // cannot both build its table.
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Tables.find(polynomial);
        if (it != m_Tables.end())
            return it->second->data();
        constexpr size_t kTables = sizeof(W) == 4 ? 8 : 1;
        auto table = std::make_unique<std::array<W, 256 * kTables>>();
        // Each entry is the register after shifting one byte through eight steps from zero. For i
        // = 128 the first seven steps see zero bits and leave r at 0, and the last one sets it to
        // the polynomial itself.
        for (uint32_t i = 0; i < 256; ++i)
        {
            W r = 0;
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
            {
                r = ((c ^ r) & 1u) != 0 ? static_cast<W>((r >> 1) ^ polynomial) : static_cast<W>(r >> 1);
                c >>= 1;
            }
            (*table)[i] = r;
        }
        // Entry i of table k is entry i of table k - 1 advanced by one more zero byte, so table k
        // gives a byte's effect after k further bytes. With a single table the loop does not run.
        for (size_t k = 1; k < kTables; ++k)
            for (size_t i = 0; i < 256; ++i)
            {
                W previous = (*table)[(k - 1) * 256 + i];
                (*table)[k * 256 + i] = static_cast<W>((previous >> 8) ^ (*table)[previous & 0xFFu]);
            }
        m_Built.fetch_add(1, std::memory_order_relaxed);
        // Taken before the move empties the pointer; the array itself stays at the same heap
        // address.
        const W* data = table->data();
        m_Tables.emplace(polynomial, std::move(table));
        return data;
    }
    int32_t Built() const { return m_Built.load(std::memory_order_relaxed); }

private:
    std::mutex m_Mutex;
    std::map<W, std::unique_ptr<std::array<W, 256 * (sizeof(W) == 4 ? 8 : 1)>>> m_Tables;
    std::atomic<int32_t> m_Built{0};
};

TableCache<uint16_t>& Cache16()
{
    // Allocated and never deleted, so the tables outlive static objects that still hash during
    // shutdown.
    static TableCache<uint16_t>* cache = new TableCache<uint16_t>();
    return *cache;
}
TableCache<uint32_t>& Cache32()
{
    static TableCache<uint32_t>* cache = new TableCache<uint32_t>();
    return *cache;
}

void CheckRange(std::span<const uint8_t> bytes, int32_t offset, int32_t count)
{
    // The signs are tested first because a negative value would wrap in the cast, and the sum is
    // made in size_t so that two large int32_t values cannot overflow. An empty range at the very
    // end passes.
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > bytes.size())
        script::RaiseIndexOutOfRange();
}

template <class Crc> Crc& DefaultInstance()
{
    static Crc* instance = new Crc();
    return *instance;
}

template <class Crc> auto ComputeText(std::u16string_view text)
{
    std::vector<uint8_t> ascii(text.size());
    // One byte per UTF-16 unit, so a surrogate pair becomes two question marks.
    for (size_t i = 0; i < text.size(); ++i)
        ascii[i] = text[i] > 127 ? uint8_t('?') : static_cast<uint8_t>(text[i]);
    return Crc::Compute(std::span<const uint8_t>(ascii));
}

template <class Crc> auto HashWholeStream(std::istream& stream)
{
    Crc& crc = DefaultInstance<Crc>();
    crc.Initialize();
    uint8_t buffer[kStreamBlock];
    for (;;)
    {
        stream.read(reinterpret_cast<char*>(buffer), kStreamBlock);
        // The last block is usually short and puts the stream in a failed state, yet gcount still
        // reports its bytes. A stream of 5000 bytes gives 4096, then 904, then 0, which ends the
        // loop.
        std::streamsize n = stream.gcount();
        if (n <= 0)
            break;
        crc.HashCore(std::span<const uint8_t>(buffer, static_cast<size_t>(n)), 0, static_cast<int32_t>(n));
    }
    return crc.Final();
}
} // namespace

Crc16::Crc16(uint16_t polynomial) : m_Table(Cache16().Get(polynomial))
{
    Initialize();
}

void Crc16::HashCore(std::span<const uint8_t> bytes, int32_t offset, int32_t count)
{
    // Checked before the register is touched, so a rejected range leaves the running checksum as
    // it was.
    CheckRange(bytes, offset, count);
    uint16_t r = m_Register;
    for (int32_t i = offset; i < offset + count; ++i)
        r = static_cast<uint16_t>((r >> 8) ^ m_Table[(r & 0xFFu) ^ bytes[static_cast<size_t>(i)]]);
    m_Register = r;
}

uint16_t Crc16::HashFinal(std::span<const uint8_t> bytes, int32_t offset, int32_t count)
{
    HashCore(bytes, offset, count);
    return Final();
}

uint16_t Crc16::Compute(std::u16string_view text)
{
    return ComputeText<Crc16>(text);
}
uint16_t Crc16::Compute(std::span<const uint8_t> bytes)
{
    return Compute(bytes, 0, static_cast<int32_t>(bytes.size()));
}
uint16_t Crc16::Compute(std::span<const uint8_t> bytes, int32_t offset, int32_t count)
{
    Crc16& crc = DefaultInstance<Crc16>();
    crc.Initialize();
    return crc.HashFinal(bytes, offset, count);
}
uint16_t Crc16::Compute(std::istream& stream)
{
    return HashWholeStream<Crc16>(stream);
}
int32_t Crc16::TablesBuilt()
{
    return Cache16().Built();
}

Crc32::Crc32(uint32_t polynomial) : m_Table(Cache32().Get(polynomial))
{
    Initialize();
}

void Crc32::HashCore(std::span<const uint8_t> bytes, int32_t offset, int32_t count)
{
    CheckRange(bytes, offset, count);
    uint32_t r = m_Register;
    const uint8_t* p = bytes.data() + offset;
    const uint32_t* t = m_Table;
    size_t n = static_cast<size_t>(count);
    for (; n >= 8; n -= 8, p += 8)
    {
        uint32_t one, two;
        std::memcpy(&one, p, 4); // little-endian hosts, as every target of the game
        std::memcpy(&two, p + 4, 4);
        // Only the first four bytes meet the old register, since its 32 bits are used up by then.
        one ^= r;
        // The first byte has seven more behind it in this step and so uses table 7; the eighth has
        // none and uses table 0.
        r = t[7 * 256 + (one & 0xFFu)] ^ t[6 * 256 + ((one >> 8) & 0xFFu)] ^ t[5 * 256 + ((one >> 16) & 0xFFu)] ^
            t[4 * 256 + (one >> 24)] ^ t[3 * 256 + (two & 0xFFu)] ^ t[2 * 256 + ((two >> 8) & 0xFFu)] ^
            t[1 * 256 + ((two >> 16) & 0xFFu)] ^ t[two >> 24];
    }
    // Handles the 0 to 7 bytes left over; a count of 13 takes one step of eight and five of these.
    for (; n > 0; --n, ++p)
        r = (r >> 8) ^ t[(r & 0xFFu) ^ *p];
    m_Register = r;
}

uint32_t Crc32::HashFinal(std::span<const uint8_t> bytes, int32_t offset, int32_t count)
{
    HashCore(bytes, offset, count);
    return Final();
}

uint32_t Crc32::Compute(std::u16string_view text)
{
    return ComputeText<Crc32>(text);
}
uint32_t Crc32::Compute(std::span<const uint8_t> bytes)
{
    return Compute(bytes, 0, static_cast<int32_t>(bytes.size()));
}
uint32_t Crc32::Compute(std::span<const uint8_t> bytes, int32_t offset, int32_t count)
{
    Crc32& crc = DefaultInstance<Crc32>();
    crc.Initialize();
    return crc.HashFinal(bytes, offset, count);
}
uint32_t Crc32::Compute(std::istream& stream)
{
    return HashWholeStream<Crc32>(stream);
}
int32_t Crc32::TablesBuilt()
{
    return Cache32().Built();
}
} // namespace zz::game
