// The C++ side of the message model comparison (message_model.py):
//   read            "TYPEID HEX" lines in; "TYPEID HEX DUMP" out, HEX being
//                   what our writers give back for what our readers read
//   random S N      N random instances of every type: "TYPEID HEX DUMP"
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "game/network/encoding/GameBinary.h"
#include "tests/game/network/messages/MessageFields.h"

using namespace zz::game;

namespace {

// Visitor that flattens a message into tokens parted by single spaces. Lists put their count in
// front, so the end of each one stays clear without brackets: a KeepAlive with time 9 and ints 1
// and 2 gives "9 n2 1 2".
struct Dumper {
    std::string out;
    void Token(const std::string& t) {
        // No token is ever empty, so an empty string means that this is the first one and needs no
        // space.
        if (!out.empty()) out += ' ';
        out += t;
    }
    // Built by appending: GCC 12 warns falsely about "n" + std::string.
    void Count(size_t n) {
        std::string t = "n";
        t += std::to_string(n);
        Token(t);
    }
    void I(int32_t& v) { Token(std::to_string(v)); }
    void L(int64_t& v) { Token(std::to_string(v)); }
    void S(Text& v) {
        // The leading letter keeps an empty text visible as "s"; without it the token would vanish
        // and the dump would lose a field.
        std::string t = "s";
        char hex[3];
        for (char16_t c : v) {
            // Only the low byte is shown, matching the one byte per character on the wire: "ok"
            // becomes "s6f6b".
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(c & 0xFF));
            t += hex;
        }
        Token(t);
    }
    void IntList(std::vector<int32_t>& l) {
        Count(l.size());
        for (int32_t& v : l) I(v);
    }
    // No count is added, as the wire has none for a single nested record.
    template <class R> void Record(R& r) { Fields(r, *this); }
    template <class L> void List(L& l) {
        Count(l.size());
        for (auto& e : l) Fields(e, *this);
    }
};

// Visitor that fills a fresh message with random values. All draws come from the shared generator,
// so their order is part of the result: an extra draw anywhere changes everything after it for the
// same seed.
struct Randomizer {
    std::mt19937_64& rng;
    int depth = 0;
    // At the top level one list in seven may reach 300 elements, the others stop at 6. Nested
    // lists stop at 4, or a long list of lists would grow out of hand.
    size_t Count(bool nested) {
        if (nested) return rng() % 5;
        return rng() % 7 == 0 ? rng() % 301 : rng() % 7;
    }
    void I(int32_t& v) {
        // Every third value or so comes from the edges, which plain random draws would hardly ever
        // hit.
        static const int32_t edges[] = {0, -1, 1, INT32_MIN, INT32_MAX};
        v = rng() % 3 == 0 ? edges[rng() % 5] : static_cast<int32_t>(rng());
    }
    void L(int64_t& v) {
        // 4294967298 is 2^32 + 2, so its halves are 1 and 2: swapped halves or a cut to 32 bits
        // would show.
        static const int64_t edges[] = {0, -1, 4294967298LL, INT64_MIN, INT64_MAX};
        v = rng() % 3 == 0 ? edges[rng() % 5] : static_cast<int64_t>(rng());
    }
    void S(Text& v) {
        v.assign(rng() % 4 == 0 ? rng() % 301 : rng() % 6, u'\0');
        // Characters stay below 256, since one byte on the wire could not bring back a larger one.
        for (auto& c : v) c = static_cast<char16_t>(rng() % 256);
    }
    void IntList(std::vector<int32_t>& l) {
        l.resize(Count(depth > 0));
        for (auto& v : l) I(v);
    }
    template <class R> void Record(R& r) {
        ++depth;
        Fields(r, *this);
        --depth;
    }
    template <class L> void List(L& l) {
        // The count is drawn before depth goes up, so the list is sized by its own level and only
        // the lists inside its elements count as nested.
        size_t n = Count(depth > 0);
        ++depth;
        for (size_t i = 0; i < n; ++i) {
            // A new element each round, because the nested List appends to whatever its target
            // already holds.
            typename L::value_type e;
            Fields(e, *this);
            l.push_back(std::move(e));
        }
        --depth;
    }
};

// The pointer leads into the static table, so it stays valid and must not be freed; null means an
// unknown id.
const CatalogueRow* Find(uint32_t typeId) {
    for (const auto& row : kCatalogue)
        if (row.typeId == typeId) return &row;
    return nullptr;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    // A dash keeps the column filled, so a line with an empty payload still splits at its spaces;
    // Read accepts the same dash.
    if (bytes.empty()) return "-";
    std::string s;
    char h[3];
    for (uint8_t b : bytes) {
        std::snprintf(h, sizeof h, "%02x", b);
        s += h;
    }
    return s;
}

std::string Dump(NetMessage& m) {
    Dumper d;
    WithType(m, [&](auto& concrete) { Fields(concrete, d); });
    return d.out;
}

// Written through both back ends; they must agree and match GetSize.
std::vector<uint8_t> WriteBoth(const NetMessage& m) {
    // The first stream grows as it is written, the second gets its size from GetSize up front. The
    // two results are compared before the length is, so a failure tells whether the back ends
    // differ or both disagree with GetSize.
    MemoryStream viaStream;
    GameBinaryWriter sw(viaStream, false);
    if (!m.Write(sw)) throw std::runtime_error("write answered false");
    MemoryStream viaMemory(static_cast<size_t>(m.GetSize()));
    GameBinaryWriter mw(viaMemory, true);
    if (!m.Write(mw)) throw std::runtime_error("write answered false");
    if (viaStream.Bytes() != viaMemory.Bytes()) throw std::runtime_error("the back ends disagree");
    if (static_cast<int32_t>(viaStream.Length()) != m.GetSize()) throw std::runtime_error("GetSize disagrees with the bytes");
    return viaStream.Bytes();
}

int Read() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string id, hex;
        in >> id >> hex;
        uint32_t typeId = static_cast<uint32_t>(std::stoul(id, nullptr, 16));
        std::vector<uint8_t> bytes;
        if (hex != "-")
            for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        const CatalogueRow* row = Find(typeId);
        // An unknown id gets an answer line of its own and the loop goes on, so one such line does
        // not end the run.
        if (!row) {
            std::cout << id << " unknown\n";
            continue;
        }
        try {
            // Two instances read the same bytes, one through each back end, so neither sees what
            // the other has filled in.
            auto viaStream = row->create();
            auto viaMemory = row->create();
            MemoryStream s1(bytes), s2(bytes);
            GameBinaryReader r1(s1, false), r2(s2, true);
            if (!viaStream->Read(r1) || !viaMemory->Read(r2)) throw std::runtime_error("read answered false");
            // A reader that forgot a trailing field would still answer true; only the unread bytes
            // give it away.
            if (s1.Position() != bytes.size() || s2.Position() != bytes.size()) throw std::runtime_error("bytes left over");
            std::string dump = Dump(*viaStream);
            if (dump != Dump(*viaMemory)) throw std::runtime_error("the back ends read different fields");
            std::cout << id << ' ' << Hex(WriteBoth(*viaStream)) << ' ' << dump << '\n';
        } catch (const std::exception& e) {
            std::cout << id << " error " << e.what() << '\n';
        }
    }
    return 0;
}

// The generator's sequence is fixed by the C++ standard and values are taken with plain
// remainders, not with library distributions, whose results may differ between implementations.
// One generator serves all rounds, so each round gives new instances.
int Random(uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    Randomizer r{rng};
    for (int i = 0; i < count; ++i)
        for (const auto& row : kCatalogue) {
            auto m = row.create();
            WithType(*m, [&](auto& concrete) { Fields(concrete, r); });
            std::cout << std::hex;
            char id[12];
            // Padded to eight digits, so 0x03146943 prints as 03146943 with its leading zero.
            std::snprintf(id, sizeof id, "%08X", row.typeId);
            std::cout << std::dec << id << ' ' << Hex(WriteBoth(*m)) << ' ' << Dump(*m) << '\n';
        }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "read") return Read();
    // The seed is read as an unsigned 64-bit number, the full range the generator takes. Any other
    // mode or number of arguments falls through to the usage line and exit code 2.
    if (mode == "random" && argc == 4) return Random(std::strtoull(argv[2], nullptr, 10), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: %s read | random SEED COUNT\n", argv[0]);
    return 2;
}
