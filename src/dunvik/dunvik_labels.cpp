// Label discovery: the start address, branch targets and jump targets of an
// image, each recorded once, the first kind recorded for an address winning.
#include <cstdio>

#include "dunvik.h"

namespace dunvik {

using namespace rsp;

label_set::label_set(uint32_t pc, size_t size)
    : list_("", 0, symbol_list::by_address),
      pc_(pc),
      span_(uint32_t(size - size % 4)),
      wrap_(size <= SLICE_LIMIT),
      tail_(size % 4 != 0) {}

const symbol* label_set::listed_at(uint32_t addr) const {
    const uint32_t off = addr - pc_;
    if ((off < span_ && off % 4 == 0) || (tail_ && off == span_)) return at(addr);
    return nullptr;
}

void label_set::add(uint32_t addr, sym_type type, const char* format) {
    if (list_.find_after_head(addr)) return;
    char name[16];
    std::snprintf(name, sizeof name, format, addr);
    list_.sym_add(name, addr, type);
}

void label_set::label_addb(uint32_t addr) { add(addr, sym_type::branch, "l_0x%08X"); }

void label_set::label_addj(uint32_t addr) { add(addr, sym_type::func, "func_0x%08X"); }

uint32_t label_set::jump_lands(uint32_t target) const {
    if (!wrap_) return target;
    // The image spans at most IMEM_SPAN bytes, so at most one of its words
    // lies at the target modulo IMEM_SPAN (the target itself, if it is one).
    const uint32_t d = (target - pc_) & (IMEM_SPAN - 1);
    if (d % 4 == 0 && d < span_) return pc_ + d;
    return target;
}

void label_set::rsp_get_labels(const uint8_t* buff) {
    label_addj(pc_);
    for (uint32_t off = 0; off < span_; off += 4) {
        const uint32_t addr = pc_ + off;
        const uint32_t w = U32(buff + off);
        switch (find_row(w).kind) {
            case form::rs_branch:
            case form::main_rs_rt_branch:
                label_addb(BRANCH_TARGET(addr, w));
                break;
            case form::main_jump:
                label_addj(jump_lands(JUMP_TARGET(w)));
                break;
            default:
                break;
        }
    }
}

}  // namespace dunvik
