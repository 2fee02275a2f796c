// The listing of an assembly: every line of the source with its line
// number, the address it stands at and what it wrote, then the symbols and
// the constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovel {

struct assembler;

// Appends the listing of the assembly that `a` has just made into `image`
// (both passes run, with the extents of its texts kept) to `out`.
void append_listing(const assembler& a, const std::vector<uint8_t>& image, std::string& out);

}  // namespace kovel
