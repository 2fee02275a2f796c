// The symbol list and the symbol file format.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "sym.h"

namespace {

std::vector<std::pair<std::string, uint32_t>> records(const symbol_list& l) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const symbol* s = l.head(); s; s = s->next) out.emplace_back(s->name, s->addr);
    return out;
}

using recs = std::vector<std::pair<std::string, uint32_t>>;

TEST(SymbolList, NewRecordsGoBehindTheHeadAndTheNewestAnswers) {
    symbol_list l("ADDRESS_START", 0x80);
    l.sym_add("a", 1);
    l.sym_add("b", 2);
    l.sym_add("a", 3);
    EXPECT_EQ(records(l), (recs{{"ADDRESS_START", 0x80}, {"a", 3}, {"b", 2}, {"a", 1}}));
    EXPECT_EQ(l.sym_get("a")->addr, 3u);
    EXPECT_EQ(l.sym_get("b")->addr, 2u);
    EXPECT_EQ(l.sym_get("c"), nullptr);
    // The head answers first, so a label of the same name is never found.
    l.sym_add("ADDRESS_START", 9);
    EXPECT_EQ(l.sym_get("ADDRESS_START"), l.head());
    // A name longer than any stored one never matches.
    EXPECT_EQ(l.sym_get(std::string(64, 'a')), nullptr);
}

// A watched name given twice: the first record from the watched one on whose
// name came before, with the record it came after; records before the
// watched one do not count. Whether the watch begins before the records are
// added or after they were looked up (and so indexed), and whether lookups
// come between the additions, the answer is the same.
TEST(SymbolList, FirstRepeatFromAWatchedRecord) {
    const std::string qa = std::string(40, 'q') + "a", qb = std::string(40, 'q') + "b";
    const char* const names[] = {"x", "w", "x", qa.c_str(), "z", qb.c_str(), "w", "z", qa.c_str()};  // records 1..9
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        symbol_list l("ADDRESS_START", 0x80);
        if (variant != 2) l.watch_repeats(2);
        for (uint32_t i = 0; i < std::size(names); ++i) {
            l.sym_add(names[i], i + 1);
            if (variant == 1) {
                EXPECT_NE(l.sym_get(names[i / 2]), nullptr);  // indexes what was added
                EXPECT_EQ(l.first_repeat().later, i + 1 < 7 ? 0u : 7u);
            }
        }
        if (variant == 2) {
            EXPECT_EQ(l.sym_get("w")->addr, 7u);
            l.watch_repeats(2);
        }
        const symbol_list::name_repeat r = l.first_repeat();
        EXPECT_EQ(r.later, 7u);
        EXPECT_EQ(r.earlier, 2u);
        EXPECT_EQ(l.sym_get("w")->addr, 7u);  // lookups are as before
        EXPECT_EQ(l.sym_get("x")->addr, 3u);
        EXPECT_EQ(l.sym_get(qa)->addr, 9u);
        EXPECT_EQ(l.sym_get(qb)->addr, 6u);
    }
}

// Lookups between additions, names that agree in their first characters
// and differ later, every length up to the limit, and the newest record of
// a name answering for it: the name index agrees with a walk of the list.
TEST(SymbolList, NameIndexAgreesWithTheList) {
    symbol_list l("ADDRESS_START", 0x80);
    auto walk = [&](const std::string& name) -> const symbol* {
        for (const symbol* s = l.head(); s; s = s->next)
            if (s->name == name) return s;
        return nullptr;
    };
    std::vector<std::string> names;
    for (size_t n = 1; n <= SYM_NAME_MAX; ++n) {
        names.push_back(std::string(n, 'k'));
        names.push_back(std::string(n - 1, 'k') + "j");
    }
    for (int i = 0; i < 3000; ++i) names.push_back(std::string("L").append(std::to_string(i)));
    uint32_t addr = 0;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < names.size(); ++i) {
            if ((i + round) % 3 != 0) l.sym_add(names[i], addr += 4);
            if (i % 97 == 0) {  // a lookup now and then, between the additions
                const symbol* s = walk(names[i / 2]);
                EXPECT_EQ(l.sym_get(names[i / 2]), s) << names[i / 2];
            }
        }
        for (const std::string& name : names) {
            const symbol* s = walk(name);
            ASSERT_EQ(l.sym_get(name), s) << name;
            uint32_t a = 1;
            ASSERT_EQ(l.sym_addr(name, a), s != nullptr) << name;
            if (s) {
                EXPECT_EQ(a, s->addr) << name;
            }
            EXPECT_FALSE(l.sym_addr(name + "x", a)) << name;
        }
    }
    uint32_t a = 0;
    EXPECT_TRUE(l.sym_addr("ADDRESS_START", a));
    EXPECT_EQ(a, 0x80u);
    EXPECT_FALSE(l.sym_addr("", a));
    EXPECT_FALSE(l.sym_addr(std::string(SYM_NAME_MAX + 1, 'k'), a));
}

// Two names that the index files in one place under one tag, short enough
// to be told apart by the slot alone and long enough to need the record.
TEST(SymbolList, NamesOfOneTagAndPlaceAreToldApart) {
    for (const std::string prefix : {"n", "twelve_chars_and_more_"}) {
        std::unordered_map<uint64_t, std::string> seen;
        std::string first, second;
        for (int i = 0; first.empty(); ++i) {
            ASSERT_LT(i, 1 << 22);
            const std::string name = prefix + std::to_string(1000000 + i);
            const uint64_t h = symbol_list::name_hash(name);
            // The tag (24 bits of the hash) and the place in a table of 64
            // slots (the hash's high half scaled to the table: its top 6 bits).
            const uint64_t key = (h & 0xFFFFFF00u) | (h >> 58) << 32;
            auto [it, fresh] = seen.emplace(key, name);
            if (!fresh) {
                first = it->second;
                second = name;
            }
        }
        SCOPED_TRACE(first + " " + second);
        symbol_list l("ADDRESS_START", 0x80);
        l.sym_add(first, 4);
        uint32_t a = 0;
        EXPECT_EQ(l.sym_get(second), nullptr);
        EXPECT_FALSE(l.sym_addr(second, a));
        l.sym_add(second, 8);
        l.sym_add(first, 12);
        EXPECT_EQ(l.sym_get(first)->addr, 12u);
        EXPECT_EQ(l.sym_get(second)->addr, 8u);
        EXPECT_TRUE(l.sym_addr(second, a));
        EXPECT_EQ(a, 8u);
    }
}

TEST(SymbolFile, ReadsRecordsInReverseOrder) {
    symbol_list l("ADDRESS_START", 0x80);
    ASSERT_EQ(sym_fread(l, "foo = 0x00000080;\nbar = 0x100;\n"), 0);
    EXPECT_EQ(records(l), (recs{{"ADDRESS_START", 0x80}, {"bar", 0x100}, {"foo", 0x80}}));
}

TEST(SymbolFile, AddressForms) {
    struct row {
        const char* text;
        int result;
        uint32_t addr;
    };
    const row rows[] = {
        {"foo = 128;", 0, 128},
        {"foo = 0200;", 0, 128},
        {"foo\t=\t-1;", 0, 0xFFFFFFFF},
        {"foo = 0x80000000;", 0, 0x80000000},  // every address the writer writes reads back
        {"foo = 0xFFFFFFFF;", 0, 0xFFFFFFFF},
        {"foo = -2147483648;", 0, 0x80000000},
        {"foo = 0x100000000;", -1, 0},
        {"foo = -2147483649;", -1, 0},
        {"foo = bar;", -1, 0},
        {"foo bar", -1, 0},  // not a record
        {"foo =", -1, 0},
    };
    for (const row& r : rows) {
        symbol_list l("ADDRESS_START", 0x80);
        EXPECT_EQ(sym_fread(l, r.text), r.result) << r.text;
        if (r.result == 0) {
            ASSERT_NE(l.sym_get("foo"), nullptr) << r.text;
            EXPECT_EQ(l.sym_get("foo")->addr, r.addr) << r.text;
        }
    }
}

TEST(SymbolFile, EmptyFilesAndLongNames) {
    for (const char* text : {"", "\n\n  \n"}) {
        symbol_list l("ADDRESS_START", 0x80);
        EXPECT_EQ(sym_fread(l, text), 0);
        EXPECT_EQ(l.size(), 1u);
    }
    symbol_list l("ADDRESS_START", 0x80);
    EXPECT_EQ(sym_fread(l, std::string(63, 'n') + " = 1;"), 0);
    EXPECT_EQ(sym_fread(l, std::string(64, 'n') + " = 1;"), -1);
}

TEST(SymbolFile, WritesNamedRecordsAndReadsBack) {
    symbol_list l("ADDRESS_START", 0x80);
    l.sym_add("loop", 0x88);
    std::string out;
    append_symbol_file(l, out);
    EXPECT_EQ(out, "ADDRESS_START = 0x00000080;\nloop = 0x00000088;\n");

    symbol_list back("ADDRESS_START", 0);
    ASSERT_EQ(sym_fread(back, out), 0);
    EXPECT_EQ(records(back), (recs{{"ADDRESS_START", 0}, {"loop", 0x88}, {"ADDRESS_START", 0x80}}));

    symbol_list unnamed("", 0);  // an unnamed head is not written
    unnamed.sym_add("x", 0xFFFFFFFF);
    out.clear();
    append_symbol_file(unnamed, out);
    EXPECT_EQ(out, "x = 0xffffffff;\n");
}

}  // namespace
