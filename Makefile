# Two commands set everything up on a fresh Debian machine:
#   make demo   install what is missing, build, run the demo content
#   make test   install what is missing, build, run all tests
BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKEARGS ?=
# Build only these targets (e.g. ardel_threads_tests); empty builds everything.
TARGETS   ?=
ARDEL     := $(BUILD)/bin/ardel

.PHONY: all deps configure build demo test bench clean fuzz

all: build

deps:
	@scripts/install-deps

# Configures once; CMAKEARGS given again re-run CMake so that they apply to
# an existing build folder too.
configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(strip $(CMAKEARGS))" ]; then \
	  echo "cmake -S . -B $(BUILD) -G Ninja $(CMAKEARGS)"; \
	  cmake -S . -B $(BUILD) -G Ninja $(CMAKEARGS); \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS) $(if $(strip $(TARGETS)),--target $(TARGETS))

demo: build
	scripts/run-demo $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	scripts/run-bench $(BUILD)

# libFuzzer targets (clang) in build-fuzz, each run FUZZ_SECONDS (default 60).
fuzz: deps
	fuzz/run-fuzz

clean:
	rm -rf $(BUILD)
