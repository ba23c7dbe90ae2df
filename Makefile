# Tessaly: `make run` builds and starts the program, `make test` builds and runs every test.
BUILD     ?= build
SANBUILD  ?= build-sanitize
JOBS      ?= $(shell nproc)
CMAKE_OPTS ?=
FUZZBUILD ?= build-fuzz
FUZZ_TIME ?= 60
FUZZ_JOBS ?= 4
FUZZ_ONLY ?=
# The public suites: $(TESSALY_CORPUS) when set, else the folder beside the repository.
TESSALY_CORPUS ?= $(CURDIR)/../shared/corpus
CORPUS    ?= $(TESSALY_CORPUS)
export TESSALY_CORPUS

.PHONY: all setup build test run install package sanitize bench fuzz clean format format-check

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: format-check build
	python3 scripts/check_layers.py
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

# The editor, its object library, icon and desktop entry under PREFIX (CMake's install rules);
# `make package` makes the .deb with CPack.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

sanitize: setup
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=ON -DTESSALY_BENCH=OFF $(CMAKE_OPTS)
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang, ASan, UBSan), each run FUZZ_TIME seconds on seeds from the corpus and
# tests/data; findings land in $(FUZZBUILD)/findings/<target>/, grown corpora in corpus/<target>/.
fuzz:
	@bash scripts/setup.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSALY_FUZZ=ON -DTESSALY_BENCH=OFF $(CMAKE_OPTS)
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_all
	@FUZZBUILD=$(FUZZBUILD) FUZZ_TIME=$(FUZZ_TIME) FUZZ_JOBS=$(FUZZ_JOBS) CORPUS=$(CORPUS) \
	  FUZZ_ONLY=$(FUZZ_ONLY) \
	  bash scripts/run_fuzz.sh

bench: build
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done

FORMAT_FILES = $(shell git ls-files '*.h' '*.cpp')

format:
	clang-format -i $(FORMAT_FILES)

# Fails when a file differs from what clang-format (the repository's .clang-format) makes of it.
format-check:
	clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD)
