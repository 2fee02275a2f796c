#include "sym.h"

#include <cstdio>
#include <unordered_set>

#include "number.h"

symbol_list::symbol_list(std::string_view head_name, uint32_t head_addr, indexes kept) : kept_(kept) {
    records_.emplace_back();
    head_ = &records_.back();
    head_->name.assign(head_name);
    head_->addr = head_addr;
}

symbol* symbol_list::sym_add(std::string_view name, uint32_t addr, sym_type type) {
    symbol& s = records_.emplace_back();
    s.name.assign(name);
    s.addr = addr;
    s.type = type;
    s.next = head_->next;
    head_->next = &s;
    // The record's own string is the key: its characters stay where they are
    // because the deque never moves a record.
    if (kept_ & by_name) by_name_[std::string_view(s.name)] = &s;
    if (kept_ & by_address) by_addr_[addr] = &s;
    return &s;
}

const symbol* symbol_list::sym_get(const std::string_view* name, uint32_t addr) const {
    auto matches = [&](const symbol* s) {
        return (!name || s->name == *name) && (addr == ADDR_INVALID || s->addr == addr);
    };
    if (matches(head_)) return head_;
    if (name && name->size() > SYM_NAME_MAX) return nullptr;
    const symbol* found = nullptr;
    if ((name && !(kept_ & by_name)) || (!name && !(kept_ & by_address))) {
        for (const symbol* s = head_->next; s; s = s->next)
            if (matches(s)) return s;
        return nullptr;
    }
    if (name) {
        auto it = by_name_.find(*name);
        if (it == by_name_.end()) return nullptr;
        found = it->second;
    } else if (addr != ADDR_INVALID) {
        auto it = by_addr_.find(addr);
        if (it == by_addr_.end()) return nullptr;
        found = it->second;
    }
    if (!found || matches(found)) return found;
    // Both criteria and the newest record of that name sits elsewhere: walk
    // on from it, the records behind it are older.
    for (const symbol* s = found->next; s; s = s->next)
        if (matches(s)) return s;
    return nullptr;
}

const symbol* symbol_list::find_after_head(uint32_t addr) const {
    if (!(kept_ & by_address)) {
        for (const symbol* s = head_->next; s; s = s->next)
            if (s->addr == addr) return s;
        return nullptr;
    }
    auto it = by_addr_.find(addr);
    return it == by_addr_.end() ? nullptr : it->second;
}

int sym_fread(symbol_list& list, std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    auto pass_space = [&] {
        while (i < n && is_c_space(text[i])) ++i;
    };
    auto word = [&] {
        size_t b = i;
        while (i < n && !is_c_space(text[i])) ++i;
        return text.substr(b, i - b);
    };
    for (;;) {
        pass_space();
        if (i >= n) return 0;  // nothing but white space remains
        std::string_view name = word();
        pass_space();
        if (i >= n || text[i] != '=') return -1;  // not a record
        ++i;
        pass_space();
        if (i >= n) return -1;
        std::string_view field = word();
        if (name.size() > SYM_NAME_MAX) return -1;
        number_read num = read_number(field, 0);
        // Every address the writer can write reads back: -2^31 .. 2^32-1, modulo 2^32.
        if (!num.digits || num.value < INT32_MIN || num.value > int64_t(UINT32_MAX)) return -1;
        list.sym_add(name, uint32_t(num.value));
    }
}

void sym_fprint_tree(const symbol_list& list, std::string& out) {
    char buf[32];
    // A name that stands in the list more than once is written once, with
    // the record that a lookup finds: the first from the head on.
    std::unordered_set<std::string_view> written;
    for (const symbol* s = list.head(); s; s = s->next) {
        if (s->name.empty() || !written.insert(s->name).second) continue;
        out += s->name;
        int len = std::snprintf(buf, sizeof buf, " = 0x%08x;\n", unsigned(s->addr));
        out.append(buf, size_t(len));
    }
}
