// Microbenchmarks (Google Benchmark) of the hot paths of both programs:
// line classification, operand scanning and evaluation, symbol lookup at
// 10^3, 10^5 and 10^6 symbols, decoding one word, label lookup, formatting
// one line, and the two cores on whole inputs at two sizes (the second four
// times the first, so linear cost shows as four times the time).
//
//   build/micro_bench [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dunvik.h"
#include "kovel.h"
#include "kovel_operands.h"
#include "kovel_parts.h"
#include "kovel_scanner.h"
#include "rsp_operands.h"
#include "sym.h"
#include "workload.h"

namespace {

// ---- the assembler --------------------------------------------------------------

// The instruction texts of a generated program, as the passes see them.
std::vector<std::string> program_texts(size_t lines) {
    const workload::program p = workload::scalar_program(lines, 5);
    std::vector<std::string> out;
    size_t i = 0;
    while (i < p.kovel.size()) {
        size_t e = p.kovel.find('\n', i);
        std::string line = p.kovel.substr(i, e - i);
        i = e + 1;
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#') continue;
        out.push_back(line.substr(b));
    }
    return out;
}

void BM_line_classification(benchmark::State& state) {
    const std::vector<std::string> texts = program_texts(4096);
    size_t i = 0, ops = 0;
    for (auto _ : state) {
        const kovel::instruction_text t = kovel::split_instruction(texts[i], texts[i]);
        ops += t.mnemonic.size() <= kovel::PACKED_MAX && kovel::find_mnemonic_packed(t.key, t.mnemonic.size());
        if (++i == texts.size()) i = 0;
    }
    benchmark::DoNotOptimize(ops);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_line_classification);

void BM_operand_scanning(benchmark::State& state) {
    const std::string text = "t0 ,$t1,\t$17";
    for (auto _ : state) {
        kovel::operand_scanner s(text, text);
        std::string_view a, b, c;
        bool ok = s.token(a) && s.comma() && s.token(b) && s.comma() && s.token(c);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_operand_scanning);

void BM_register_lookup(benchmark::State& state) {
    const std::string_view regs[] = {"t0", "$t1", "$17", "zero", "ra", "$fp", "k1", "$31"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kovel::get_reg(regs[i]));
        i = (i + 1) & 7;
    }
}
BENCHMARK(BM_register_lookup);

const rsp::operand_part& SIMM16 = rsp::kind_of(rsp::operand_names::simm16).part[0];
const rsp::operand_part& BRANCH = rsp::kind_of(rsp::operand_names::branch).part[0];

// An assembler state whose list holds `n` labels named like a program's.
struct state_with_symbols {
    std::string messages;
    kovel::assembler a{"bench.s", "", 0x80, messages};
    explicit state_with_symbols(size_t n) {
        for (size_t i = 0; i < n; ++i) a.symbols.sym_add("L" + std::to_string(i), uint32_t(0x80 + 32 * i));
        a.pc_curr = 0x80;
    }
};

void BM_immediate_number(benchmark::State& state) {
    state_with_symbols s(1000);
    const std::string_view tokens[] = {"0x7fff", "-12345", "0777", "42"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kovel::immediate_value(s.a, SIMM16, tokens[i]));
        i = (i + 1) & 3;
    }
}
BENCHMARK(BM_immediate_number);

void BM_immediate_lo_of_symbol(benchmark::State& state) {
    state_with_symbols s(1000);
    for (auto _ : state) benchmark::DoNotOptimize(kovel::immediate_value(s.a, SIMM16, "%lo(L500)"));
}
BENCHMARK(BM_immediate_lo_of_symbol);

void BM_branch_to_label(benchmark::State& state) {
    state_with_symbols s(1000);
    s.a.pc_curr = 0x80 + 32 * 500;
    for (auto _ : state) benchmark::DoNotOptimize(kovel::branch_value(s.a, BRANCH, "L503"));
}
BENCHMARK(BM_branch_to_label);

// Lookups of names spread over the whole list (so that large lists miss the
// caches as a real program's would), and of names that start like the
// symbols' but belong to none (each is probed).
void time_lookups(benchmark::State& state, bool present) {
    const size_t n = size_t(state.range(0));
    symbol_list list("ADDRESS_START", 0x80);
    for (size_t i = 0; i < n; ++i) list.sym_add("L" + std::to_string(i), uint32_t(4 * i));
    std::vector<std::string> names;
    workload::random_bits rng(9);
    for (size_t i = 0; i < 4096; ++i) names.push_back("L" + std::to_string(present ? rng.next() % n : n + i));
    benchmark::DoNotOptimize(list.sym_get(names[0]));  // the first lookup files the names
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.sym_get(names[i]));
        i = (i + 1) & 4095;
    }
}
void BM_symbol_lookup(benchmark::State& state) { time_lookups(state, true); }
BENCHMARK(BM_symbol_lookup)->Arg(1000)->Arg(100000)->Arg(1000000);
void BM_symbol_lookup_missing(benchmark::State& state) { time_lookups(state, false); }
BENCHMARK(BM_symbol_lookup_missing)->Arg(1000)->Arg(100000)->Arg(1000000);

// Adding n labels and filing them in the name index, per label.
void BM_symbol_add_and_index(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) names.push_back("L" + std::to_string(i));
    for (auto _ : state) {
        symbol_list list("ADDRESS_START", 0x80);
        for (size_t i = 0; i < n; ++i) list.sym_add(names[i], uint32_t(4 * i));
        benchmark::DoNotOptimize(list.sym_get(names[n / 2]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_symbol_add_and_index)->Arg(1000)->Arg(100000)->Arg(1000000);

void BM_assemble_program(benchmark::State& state) {
    const workload::program p = workload::scalar_program(size_t(state.range(0)), 1);
    std::vector<uint8_t> image;
    std::string messages;
    for (auto _ : state) {
        messages.clear();
        int64_t size = kovel::kovel_file(0x80, p.kovel, "bench.s", image, nullptr, nullptr, messages);
        if (size < 0) state.SkipWithError(messages.c_str());
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.lines));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.kovel.size()));
}
BENCHMARK(BM_assemble_program)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// ---- the disassembler ------------------------------------------------------------

void BM_decode_word(benchmark::State& state) {
    const std::vector<uint8_t> bytes = workload::scalar_image(4096 * 4);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&dunvik::find_row(rsp::U32(&bytes[4 * i])));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_decode_word);

void BM_format_line(benchmark::State& state) {
    const std::vector<uint8_t> bytes = workload::scalar_image(4096 * 4);
    dunvik::label_set labels(0x80, bytes.size());
    labels.rsp_get_labels(bytes.data());
    dunvik::line_buffer line;
    size_t i = 0;
    for (auto _ : state) {
        dunvik::dunvik_one(line, uint32_t(0x80 + 4 * i), rsp::U32(&bytes[4 * i]), &labels);
        benchmark::DoNotOptimize(line.text);
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_format_line);

// Lookups spread over an image of `range(0)` words with a label at every
// eighth word, and targets outside it.
void BM_label_lookup(benchmark::State& state) {
    const uint32_t words = uint32_t(state.range(0));
    dunvik::label_set labels(0x80, size_t(words) * 4);
    for (uint32_t w = 0; w < words; w += 8) labels.label_addb(0x80 + 4 * w);
    for (uint32_t k = 0; k < 1000; ++k) labels.label_addb(0x80 + 4 * words + 4 * k);
    std::vector<uint32_t> addrs;
    workload::random_bits rng(11);
    for (int i = 0; i < 4096; ++i) addrs.push_back(0x80 + 4 * uint32_t(rng.next() % (words + 1000)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(labels.at(addrs[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_label_lookup)->Arg(1024)->Arg(1 << 20)->Arg(1 << 22);

void BM_list_image(benchmark::State& state) {
    const std::vector<uint8_t> bytes = workload::scalar_image(size_t(state.range(0)));
    size_t out = 0;
    for (auto _ : state) {
        dunvik::listing_sink sink;
        dunvik::dunvik_buff(bytes.data(), 0x80, bytes.size(), sink);
        out = sink.text.size();
        benchmark::DoNotOptimize(sink.text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["listing_bytes"] = double(out);
}
BENCHMARK(BM_list_image)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
