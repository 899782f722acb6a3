/*
 * Exercises row tables together with the file source they read through. LoadTable passes a name
 * and a row reader to the installed source; the fake source feeds that reader one small binary row
 * and counts the reads, while the test table counts clears and after-load calls. The fixture swaps
 * the fake in before each test and restores the earlier source after resetting the tables. The
 * last test works without the fixture and drives TableFileSet directly with scrambled and plain
 * bytes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "game/data/RowTableBase.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game {
namespace {

// A fake source: every name but "missing" holds one Int32 row.
class FakeFiles final : public ITableFiles {
public:
    bool ReadTable(TextView name, const RowReader& reader) override {
        // Returns before the counter moves, so reads counts only requests that reached a row.
        if (name == u"missing" || !reader) return false;
        ++reads;
        // The four bytes are an Int32 with the low byte first, giving 42.
        MemoryStream s(std::vector<uint8_t>{42, 0, 0, 0});
        GameBinaryReader r(s, false);
        return reader(r);
    }
    int reads = 0;
};

class CountingTable final : public RowTableBase {
public:
    void ClearRows() override {
        rows.clear();
        ++clears;
    }
    void OnTableLoaded() override { ++afterLoads; }
    // The reader captures this table by pointer, so it must not be used after the table is
    // destroyed.
    RowReader Reader() {
        return [this](GameBinaryReader& r) {
            rows.push_back(r.ReadInt32());
            return true;
        };
    }
    std::vector<int32_t> rows;
    int clears = 0;
    int afterLoads = 0;
};

class RowTableBaseTest : public ::testing::Test {
protected:
    // Install returns the source it replaces, which TearDown needs to put back.
    void SetUp() override { previous_ = TableFiles::Install(&files_); }
    void TearDown() override {
        RowTableBase::ResetAll();
        TableFiles::Install(previous_);
    }
    FakeFiles files_;
    ITableFiles* previous_ = nullptr;
};

TEST_F(RowTableBaseTest, EachNameIsReadOnceUntilReset) {
    CountingTable t;
    t.LoadTable(u"units", t.Reader());
    t.LoadTable(u"units", t.Reader());
    EXPECT_EQ(files_.reads, 1);
    EXPECT_EQ(t.afterLoads, 1);
    EXPECT_EQ(t.rows, std::vector<int32_t>{42});
    // Reset drops the rows and also forgets the names read, which is why the same name is read a
    // second time.
    t.Reset();
    EXPECT_TRUE(t.rows.empty());
    t.LoadTable(u"units", t.Reader());
    EXPECT_EQ(files_.reads, 2);
    EXPECT_EQ(t.afterLoads, 2);
}

TEST_F(RowTableBaseTest, ResetAllEmptiesTablesAndRegistry) {
    CountingTable a, b, idle;
    a.LoadTable(u"a", a.Reader());
    b.LoadTable(u"b", b.Reader());
    b.LoadTable(u"b2", b.Reader());
    // A table enters the registry once, at its first load, however many names it loads. The idle
    // table never loaded, so ResetAll does not clear it.
    EXPECT_EQ(RowTableBase::Registry(), (std::vector<RowTableBase*>{&a, &b}));
    RowTableBase::ResetAll();
    EXPECT_TRUE(RowTableBase::Registry().empty());
    EXPECT_TRUE(a.rows.empty() && b.rows.empty() && b.LoadedNames().empty());
    EXPECT_EQ(idle.clears, 0);
    b.LoadTable(u"b", b.Reader());
    EXPECT_EQ(RowTableBase::Registry(), (std::vector<RowTableBase*>{&b}));
}

TEST_F(RowTableBaseTest, MissingNamesAreRecordedAndReaderErrorsPropagate) {
    CountingTable t;
    // A name without a table counts as handled: it is recorded, the after-load hook runs, and
    // asking again does nothing.
    t.LoadTable(u"missing", t.Reader());
    EXPECT_EQ(t.LoadedNames(), std::vector<Text>{u"missing"});
    EXPECT_EQ(t.afterLoads, 1);
    t.LoadTable(u"missing", t.Reader());
    EXPECT_EQ(t.afterLoads, 1);

    CountingTable bad;
    RowReader throwing = [](GameBinaryReader&) -> bool { throw std::runtime_error("bad row"); };
    // When the reader throws, neither the name nor the hook call is recorded.
    EXPECT_THROW(bad.LoadTable(u"units", throwing), std::runtime_error);
    EXPECT_TRUE(bad.LoadedNames().empty());
    EXPECT_EQ(bad.afterLoads, 0);
}

TEST(TableFileSet, UnscramblesWithTheTableKeyAndReadsRows) {
    const std::vector<uint8_t>& key = TableFiles::tableKey();
    ASSERT_FALSE(key.empty());
    // A four-byte 7, then a two-byte length of 3 and the three letters.
    std::vector<uint8_t> plain = {7, 0, 0, 0, 3, 0, 'a', 'b', 'c'};
    TableFileSet set;
    set.AddFile(u"t", ByteScrambler::Scramble(plain, key));
    int32_t n = 0;
    Text text;
    EXPECT_TRUE(set.ReadTable(u"t", [&](GameBinaryReader& r) {
        return GameBinaryReader::ReadInt32(&r, n) && GameBinaryReader::ReadString(&r, text);
    }));
    EXPECT_EQ(n, 7);
    EXPECT_EQ(text, u"abc");
    EXPECT_FALSE(set.ReadTable(u"other", [](GameBinaryReader&) { return true; }));
    EXPECT_FALSE(set.ReadTable(u"t", RowReader{}));
    // A truncated file is an error, not stale bytes.
    set.AddPlainFile(u"short", {1, 2});
    EXPECT_THROW(set.ReadTable(u"short", [](GameBinaryReader& r) { return r.ReadInt32() != 0; }), EndOfStreamError);
}

} // namespace
} // namespace zz::game
