# Two commands set everything up on a fresh Debian machine:
#   make demo   install what is missing, build, run the demo content
#   make test   install what is missing, build, run all tests
BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKEARGS ?=
ARDEL     := $(BUILD)/bin/ardel

.PHONY: all deps configure build demo test bench clean fuzz

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKEARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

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
