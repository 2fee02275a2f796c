// libFuzzer target: any text as a symbol file read with -X, together with a
// source, assembled in-process with a symbol file written as with -S. The
// bytes up to the first NUL are the symbol file, the rest is the source.
// Properties: the assembler returns for every input; a written symbol file
// names each symbol once, and reading it back gives every name the address
// it was written with.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kovel.h"
#include "sym.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string symbols_in(all.substr(0, nul));
    const std::string_view source = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);

    std::vector<uint8_t> image;
    std::string messages, symbols_out;
    int64_t n = kovel::kovel_file(0x80, source, "fuzz.s", image, &symbols_in, &symbols_out, messages, {.image_max = 1u << 20});
    if (n < 0) {
        if (!symbols_out.empty()) __builtin_trap();  // nothing is written by a failed run
        return 0;
    }
    if (size_t(n) != image.size()) __builtin_trap();

    // Each line "name = 0x%08x;": every name once.
    std::unordered_map<std::string_view, uint32_t> written;
    std::string_view rest = symbols_out;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos) __builtin_trap();
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const size_t eq = line.rfind(" = 0x");
        if (eq == std::string_view::npos || line.size() != eq + 5 + 8 + 1) __builtin_trap();
        const uint32_t addr = uint32_t(std::stoul(std::string(line.substr(eq + 5, 8)), nullptr, 16));
        if (!written.emplace(line.substr(0, eq), addr).second) __builtin_trap();
    }
    // Read back, every name has the address it was written with. (A label
    // with white space in it is written as it is, and cannot be read back
    // as the same name.)
    for (const auto& entry : written)
        for (char c : entry.first)
            if (std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos) return 0;
    symbol_list back("ADDRESS_START", 0x80);
    if (sym_fread(back, symbols_out) == 0)
        for (const auto& [name, addr] : written) {
            const symbol* s = back.sym_get(name);
            if (name != "ADDRESS_START" && (!s || s->addr != addr)) __builtin_trap();
        }
    return 0;
}
