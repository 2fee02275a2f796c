// The symbol list and the symbol file format.
#include <gtest/gtest.h>

#include <string>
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
}

TEST(SymbolList, LookupCriteria) {
    symbol_list l("ADDRESS_START", 0x80);
    l.sym_add("a", 0x80);
    l.sym_add("b", 0x84);
    l.sym_add("a", 0x88);
    EXPECT_EQ(l.sym_get(nullptr, ADDR_INVALID), l.head());
    EXPECT_EQ(l.sym_get(nullptr, 0x80), l.head());  // by address: the head included
    EXPECT_EQ(l.sym_get(nullptr, 0x84)->name, "b");
    std::string_view a = "a";
    EXPECT_EQ(l.sym_get(&a, 0x80)->addr, 0x80u);  // the older "a" at that address
    EXPECT_EQ(l.sym_get(&a, 0x84), nullptr);
    EXPECT_EQ(l.find_after_head(0x80)->name, "a");
    EXPECT_EQ(l.find_after_head(0x90), nullptr);
    // A name longer than any stored one never matches.
    EXPECT_EQ(l.sym_get(std::string(64, 'a')), nullptr);
}

TEST(SymbolList, EveryIndexChoiceAnswersAlike) {
    for (auto kept : {symbol_list::by_both, symbol_list::by_name, symbol_list::by_address}) {
        symbol_list l("", 0, kept);
        l.sym_add("a", 4);
        l.sym_add("b", 8);
        l.sym_add("a", 12);
        l.sym_add("c", 8);
        EXPECT_EQ(l.sym_get("a")->addr, 12u);
        EXPECT_EQ(l.sym_get("b")->addr, 8u);
        EXPECT_EQ(l.sym_get("d"), nullptr);
        std::string_view a = "a";
        EXPECT_EQ(l.sym_get(&a, 4)->addr, 4u);
        EXPECT_EQ(l.sym_get(nullptr, 8)->name, "c");
        EXPECT_EQ(l.find_after_head(8)->name, "c");
        EXPECT_EQ(l.find_after_head(0), nullptr);
        EXPECT_EQ(l.sym_get(nullptr, 0), l.head());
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
    sym_fprint_tree(l, out);
    EXPECT_EQ(out, "ADDRESS_START = 0x00000080;\nloop = 0x00000088;\n");

    symbol_list back("ADDRESS_START", 0);
    ASSERT_EQ(sym_fread(back, out), 0);
    EXPECT_EQ(records(back), (recs{{"ADDRESS_START", 0}, {"loop", 0x88}, {"ADDRESS_START", 0x80}}));

    symbol_list unnamed("", 0);  // an unnamed head is not written
    unnamed.sym_add("x", 0xFFFFFFFF);
    out.clear();
    sym_fprint_tree(unnamed, out);
    EXPECT_EQ(out, "x = 0xffffffff;\n");
}

}  // namespace
