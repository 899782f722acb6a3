/*
 * Holds one description of each network message so that tests can walk any message without knowing
 * its type. A row of the catalogue makes a fresh message from its factory, WithType turns the base
 * reference back into the concrete class, and the Fields overload for that class hands each member
 * to a visitor in wire order. The visitor decides what happens to a member: one prints it, another
 * fills it with random values. The three parts must stay in step, so a new message type needs an
 * overload, a row and a case.
 */
#pragma once
#include "game/network/messages/NetMessages.h"

namespace zz::game {

// The fields of every message in wire order, for the model comparison.
// Each visitor has I(int32_t&), L(int64_t&), S(Text&), and templates for
// lists and records.

template <class V> void Fields(NamedValue& m, V& v) { v.S(m.name); v.I(m.value); }
// A fresh group takes 10 bytes: two ints of 4 and a 2-byte list count. This overload is reached
// through Record or List of a visitor, since a group travels only inside other messages here.
template <class V> void Fields(ValueGroup& m, V& v) { v.I(m.int1); v.I(m.int2); v.List(m.values); }
template <class V> void Fields(NamedValueList& m, V& v) { v.List(m.values); }
// An empty body is a full description: the message has no payload and its row says 0 bytes. With
// neither parameter used, maybe_unused keeps the compiler quiet, and the same attributes are
// repeated on the other messages so that the lines stay uniform.
template <class V> void Fields([[maybe_unused]] Message19789E04& m, [[maybe_unused]] V& v) {  }
// The order of the calls is what counts, not the member names: the long sits between the first and
// second int. The fixed size is 4 + 8 + 4 * 4 = 28 bytes.
template <class V> void Fields([[maybe_unused]] Message75534D7A& m, [[maybe_unused]] V& v) { v.I(m.int1); v.L(m.long1); v.I(m.int2); v.I(m.int3); v.I(m.int4); v.I(m.int5); }
// A text costs its 2-byte count even when empty, which gives the 2 in the catalogue; each
// character then adds one byte, so "ok" makes 4.
template <class V> void Fields([[maybe_unused]] Message4265B49B& m, [[maybe_unused]] V& v) { v.S(m.text1); }
template <class V> void Fields([[maybe_unused]] Message7F4ACD0D& m, [[maybe_unused]] V& v) { v.L(m.long1); v.I(m.int1); }
template <class V> void Fields([[maybe_unused]] Message46B6284C& m, [[maybe_unused]] V& v) { v.I(m.int1); }
template <class V> void Fields([[maybe_unused]] Message5F81B0CE& m, [[maybe_unused]] V& v) { v.I(m.int1); v.I(m.int2); }
template <class V> void Fields([[maybe_unused]] Message575C4397& m, [[maybe_unused]] V& v) { v.L(m.long1); v.L(m.long2); }
template <class V> void Fields([[maybe_unused]] Message353FC42E& m, [[maybe_unused]] V& v) { v.I(m.int1); v.I(m.int2); }
template <class V> void Fields([[maybe_unused]] Message7B32D124& m, [[maybe_unused]] V& v) { v.I(m.int1); v.I(m.int2); }
// IntList is a separate visitor call because its elements are plain ints with no Fields overload
// of their own. Empty, it still writes a 2-byte count: 8 + 8 + 2 = 18.
template <class V> void Fields([[maybe_unused]] Message3277897C& m, [[maybe_unused]] V& v) { v.L(m.long1); v.L(m.long2); v.IntList(m.ints); }
template <class V> void Fields([[maybe_unused]] Message2529367D& m, [[maybe_unused]] V& v) { v.L(m.long1); v.L(m.long2); v.I(m.int1); v.I(m.int2); v.I(m.int3); v.I(m.int4); }
// The int list sits in the middle, so its length moves everything after it. Empty, the message has
// 8 * 4 + 8 + 2 = 42 bytes and int3 starts at byte 10; with one element it has 46 and int3 starts
// at byte 14.
template <class V> void Fields([[maybe_unused]] Message55742C7F& m, [[maybe_unused]] V& v) { v.I(m.int1); v.I(m.int2); v.IntList(m.ints); v.I(m.int3); v.I(m.int4); v.L(m.long1); v.I(m.int5); v.I(m.int6); v.I(m.int7); v.I(m.int8); }
template <class V> void Fields([[maybe_unused]] Message553092AC& m, [[maybe_unused]] V& v) {  }
template <class V> void Fields([[maybe_unused]] Message25F873A2& m, [[maybe_unused]] V& v) { v.I(m.int1); v.I(m.int2); v.L(m.long1); }
template <class V> void Fields([[maybe_unused]] ClockSyncReply& m, [[maybe_unused]] V& v) { v.L(m.clientTime); v.L(m.serverTime); }
template <class V> void Fields([[maybe_unused]] Message64DE153A& m, [[maybe_unused]] V& v) { v.I(m.int1); v.L(m.clientTime); v.I(m.int2); v.I(m.int3); v.I(m.int4); }
template <class V> void Fields([[maybe_unused]] Message40BB9CCD& m, [[maybe_unused]] V& v) { v.L(m.long1); v.I(m.int1); v.I(m.int2); v.I(m.int3); v.I(m.int4); v.I(m.int5); }
template <class V> void Fields([[maybe_unused]] Message38419928& m, [[maybe_unused]] V& v) { v.S(m.text1); v.S(m.text2); v.I(m.int1); v.I(m.int2); v.I(m.int3); }
template <class V> void Fields([[maybe_unused]] Message46E724DD& m, [[maybe_unused]] V& v) { v.L(m.long1); }
// Record visits a nested record in place and adds no count, unlike List. The fresh size follows
// from the parts: 4 for the int, 2 * 10 for the groups and 7 * 6 for the named values, 66 in all.
template <class V> void Fields([[maybe_unused]] Message460C632C& m, [[maybe_unused]] V& v) { v.I(m.int1); v.Record(m.group1); v.Record(m.group2); v.Record(m.value1); v.Record(m.value2); v.Record(m.value3); v.Record(m.value4); v.Record(m.value5); v.Record(m.value6); v.Record(m.value7); }
template <class V> void Fields([[maybe_unused]] KeepAlive& m, [[maybe_unused]] V& v) { v.L(m.clientTime); v.IntList(m.ints); }
// The long lies between the two ints, so int2 starts at byte 12, not at byte 4.
template <class V> void Fields([[maybe_unused]] Message03146943& m, [[maybe_unused]] V& v) { v.I(m.int1); v.L(m.long1); v.I(m.int2); }
template <class V> void Fields([[maybe_unused]] Message24E769B2& m, [[maybe_unused]] V& v) { v.I(m.int1); v.I(m.int2); v.I(m.int3); }
// Each list carries its own count, one directly after the other when both are empty: 4 + 2 + 2 = 8
// bytes.
template <class V> void Fields([[maybe_unused]] Message3A0AAB67& m, [[maybe_unused]] V& v) { v.I(m.int1); v.List(m.groups); v.List(m.values); }
template <class V> void Fields([[maybe_unused]] ClockSyncRequest& m, [[maybe_unused]] V& v) { v.L(m.clientTime); }
// The elements hold lists themselves, so a visitor goes through List twice here. Only the outer
// count is present in a fresh message, hence 2 bytes.
template <class V> void Fields([[maybe_unused]] Message0AB9F84C& m, [[maybe_unused]] V& v) { v.List(m.lists); }
template <class V> void Fields([[maybe_unused]] Message67FE5DC2& m, [[maybe_unused]] V& v) { v.I(m.int1); }
template <class V> void Fields([[maybe_unused]] Message2244DF1F& m, [[maybe_unused]] V& v) { v.List(m.values); }

// emptySize is what both GetSize and the written bytes of a fresh instance must come to: 4 per
// int, 8 per long and 2 for the count of each text or list. direction is a plain C string, so
// compare its contents, not the pointer.
struct CatalogueRow { uint32_t typeId; CreateMessage create; const char* direction; int32_t emptySize; };
// The catalogue test expects 28 different ids and 11 rows marked "in", so adding or re-marking a
// row means changing those numbers too. Row order matters to the random mode of the model driver,
// which draws from one generator row after row: moving a row changes the output for a given seed.
const CatalogueRow kCatalogue[] = {
    {0x19789E04u, &Message19789E04::Create, "none", 0},
    {0x75534D7Au, &Message75534D7A::Create, "in", 28},
    {0x4265B49Bu, &Message4265B49B::Create, "in", 2},
    {0x7F4ACD0Du, &Message7F4ACD0D::Create, "in", 12},
    {0x46B6284Cu, &Message46B6284C::Create, "in", 4},
    {0x5F81B0CEu, &Message5F81B0CE::Create, "in", 8},
    {0x575C4397u, &Message575C4397::Create, "none", 16},
    {0x353FC42Eu, &Message353FC42E::Create, "none", 8},
    {0x7B32D124u, &Message7B32D124::Create, "in", 8},
    {0x3277897Cu, &Message3277897C::Create, "none", 18},
    {0x2529367Du, &Message2529367D::Create, "in", 32},
    {0x55742C7Fu, &Message55742C7F::Create, "in", 42},
    {0x553092ACu, &Message553092AC::Create, "in", 0},
    {0x25F873A2u, &Message25F873A2::Create, "in", 16},
    {0x3279A157u, &ClockSyncReply::Create, "in", 16},
    {0x64DE153Au, &Message64DE153A::Create, "out", 24},
    {0x40BB9CCDu, &Message40BB9CCD::Create, "none", 28},
    {0x38419928u, &Message38419928::Create, "out", 16},
    {0x46E724DDu, &Message46E724DD::Create, "none", 8},
    {0x460C632Cu, &Message460C632C::Create, "none", 66},
    {0x383E67CAu, &KeepAlive::Create, "out", 10},
    {0x03146943u, &Message03146943::Create, "out", 16},
    {0x24E769B2u, &Message24E769B2::Create, "out", 12},
    {0x3A0AAB67u, &Message3A0AAB67::Create, "out", 8},
    {0x383C3669u, &ClockSyncRequest::Create, "out", 8},
    {0x0AB9F84Cu, &Message0AB9F84C::Create, "out", 2},
    {0x67FE5DC2u, &Message67FE5DC2::Create, "out", 4},
    {0x2244DF1Fu, &Message2244DF1F::Create, "none", 2},
};

// Calls f(message) with the concrete type of a message made by Create.
template <class F> bool WithType(NetMessage& m, F&& f) {
    // The casts are unchecked, so they hold only while GetTypeId names the real class of the
    // object. Since f is compiled for every case, it has to accept all the message types, which is
    // why callers pass a generic lambda. Two classes with the same TypeId would not compile, as a
    // switch rejects equal case values.
    switch (m.GetTypeId()) {
    // The cast yields a reference to the same object, so what f changes is changed in the caller's
    // message; the random filler depends on this.
    case Message19789E04::TypeId: f(static_cast<Message19789E04&>(m)); return true;
    case Message75534D7A::TypeId: f(static_cast<Message75534D7A&>(m)); return true;
    case Message4265B49B::TypeId: f(static_cast<Message4265B49B&>(m)); return true;
    case Message7F4ACD0D::TypeId: f(static_cast<Message7F4ACD0D&>(m)); return true;
    case Message46B6284C::TypeId: f(static_cast<Message46B6284C&>(m)); return true;
    case Message5F81B0CE::TypeId: f(static_cast<Message5F81B0CE&>(m)); return true;
    case Message575C4397::TypeId: f(static_cast<Message575C4397&>(m)); return true;
    case Message353FC42E::TypeId: f(static_cast<Message353FC42E&>(m)); return true;
    case Message7B32D124::TypeId: f(static_cast<Message7B32D124&>(m)); return true;
    case Message3277897C::TypeId: f(static_cast<Message3277897C&>(m)); return true;
    case Message2529367D::TypeId: f(static_cast<Message2529367D&>(m)); return true;
    case Message55742C7F::TypeId: f(static_cast<Message55742C7F&>(m)); return true;
    case Message553092AC::TypeId: f(static_cast<Message553092AC&>(m)); return true;
    case Message25F873A2::TypeId: f(static_cast<Message25F873A2&>(m)); return true;
    case ClockSyncReply::TypeId: f(static_cast<ClockSyncReply&>(m)); return true;
    case Message64DE153A::TypeId: f(static_cast<Message64DE153A&>(m)); return true;
    case Message40BB9CCD::TypeId: f(static_cast<Message40BB9CCD&>(m)); return true;
    case Message38419928::TypeId: f(static_cast<Message38419928&>(m)); return true;
    case Message46E724DD::TypeId: f(static_cast<Message46E724DD&>(m)); return true;
    case Message460C632C::TypeId: f(static_cast<Message460C632C&>(m)); return true;
    case KeepAlive::TypeId: f(static_cast<KeepAlive&>(m)); return true;
    case Message03146943::TypeId: f(static_cast<Message03146943&>(m)); return true;
    case Message24E769B2::TypeId: f(static_cast<Message24E769B2&>(m)); return true;
    case Message3A0AAB67::TypeId: f(static_cast<Message3A0AAB67&>(m)); return true;
    case ClockSyncRequest::TypeId: f(static_cast<ClockSyncRequest&>(m)); return true;
    case Message0AB9F84C::TypeId: f(static_cast<Message0AB9F84C&>(m)); return true;
    case Message67FE5DC2::TypeId: f(static_cast<Message67FE5DC2&>(m)); return true;
    case Message2244DF1F::TypeId: f(static_cast<Message2244DF1F&>(m)); return true;
    }
    // An id without a case leaves f uncalled, and the false is the only sign of it. The catalogue
    // test asserts true for every row, which catches a row added without its case.
    return false;
}
} // namespace zz::game
