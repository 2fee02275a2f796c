// The state of one assembly as assembler_new creates it, before either pass.
#include <gtest/gtest.h>

#include <string>

#include "kovel.h"

namespace {

TEST(AssemblerState, NewStateBeforeThePasses) {
    std::string messages;
    const std::string long_name = std::string(255, 'd') + "/src.s";  // 262 characters
    auto a = kovel::assembler_new(long_name, "nop\n", 0x1000, messages);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->filename, long_name.substr(0, 260));
    EXPECT_EQ(a->pc_base, 0x1000u);
    EXPECT_EQ(a->pc_curr, 0u);  // each pass sets it
    EXPECT_EQ(a->line_number, 0);
    const symbol* head = a->symbols.head();
    EXPECT_EQ(head->name, "ADDRESS_START");
    EXPECT_EQ(head->addr, 0x1000u);
    EXPECT_EQ(head->type, sym_type::unknown);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(messages, "");
}

}  // namespace
