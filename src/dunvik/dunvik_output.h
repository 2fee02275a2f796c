// What a listing covers and where it goes: the slice limit, the listing
// modes and the sink that takes the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace dunvik {

// Without -O a run lists at most this many bytes.
inline constexpr size_t SLICE_LIMIT = 4096;

// What a listing is for: reading, or feeding back to the assembler (every
// line then assembles, at the listed addresses, to exactly the listed bytes).
enum class listing_mode : uint8_t { standard, reassemble };

// Where the listing goes: appended to `text`; when `tty` is set (a terminal),
// every line is written to it and flushed at once, and `text` is emptied.
// Otherwise, when `spill` is set, what `text` held and then the whole
// listing are handed to it in pieces of about SPILL_BYTES as the listing
// grows (the last one shorter), so that a long listing is never held whole;
// `text` is left empty.
struct listing_sink {
    std::string text;
    FILE* tty = nullptr;
    std::function<void(std::string_view)> spill;
};
inline constexpr size_t SPILL_BYTES = size_t(1) << 18;

}  // namespace dunvik
