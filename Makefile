# The two commands of the README:
#   make demo   builds the programs and assembles and lists the bundled example
#   make test   builds everything and runs every test, then again under the sanitizers,
#               then every fuzz target for FUZZ_TEST_SECONDS
# And by hand:
#   make fuzz FUZZ_SECONDS=3600   every fuzz target that long, in parallel over the cores
JOBS ?= $(shell nproc)
FUZZ_TEST_SECONDS ?= 25
FUZZ_SECONDS ?= 600

.PHONY: all demo test bench fuzz deps deps-tests build build-asan build-fuzz clean roundtrip-all

all: build

deps:
	@tools/install-deps.sh

deps-tests:
	@tools/install-deps.sh --tests

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKOVEL_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

# The libFuzzer targets, with clang (installed by deps-tests).
build-fuzz: deps-tests
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DKOVEL_FUZZ=ON -DKOVEL_TESTS=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS)

# The demo shows its commands, the image and the listing; the build before it
# stays quiet unless it fails, when its log is shown.
demo: deps
	@mkdir -p build
	@{ cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build -j $(JOBS); } \
		>build/demo-build.log 2>&1 || { cat build/demo-build.log; echo "build failed" >&2; exit 1; }
	./build/kovel -o build/demo.bin examples/demo.s </dev/null
	@echo "== image (build/demo.bin) =="
	@od -A x -t x1 -v build/demo.bin
	@echo "== listing =="
	./build/dunvik build/demo.bin </dev/null

test: deps-tests
	$(MAKE) build build-asan build-fuzz
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)
	tools/fuzz.sh check $(FUZZ_TEST_SECONDS)

fuzz: build-fuzz
	tools/fuzz.sh run $(FUZZ_SECONDS)

# Every one of the 2^32 words, at the start addresses 0x80 and 0x04001000:
# its line in a listing that reassembles gives the word back.
roundtrip-all: build
	./build/reassemble_check --all

# Both programs against GNU binutils on the same work (a few minutes; the
# figures are printed, nothing is asserted). BENCH_ROUNDS sets the rounds.
BENCH_ROUNDS ?= 7
bench: deps-tests build
	./build/bench_compare --kovel build/kovel --dunvik build/dunvik --work build/bench --rounds $(BENCH_ROUNDS)

clean:
	rm -rf build build-asan build-fuzz
