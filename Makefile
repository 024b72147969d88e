# The two commands of the README, and the builds behind them.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)

.PHONY: all setup build test demo test-sanitize bench clean

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: setup
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DVIBRATO_SANITIZE=ON -DVIBRATO_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

demo: build
	scripts/demo.sh $(BUILD)/bin

bench: build
	scripts/setup.sh --bench
	bench/run.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) demo-out
