# The two commands of the README, and the builds behind them. Each build is a preset of
# CMakePresets.json (configure, build and test presets of one name), in its own folder.
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 10

# Configures and builds preset $(1).
preset_build = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS)
# ... and runs its tests.
preset_test = $(call preset_build,$(1)) && ctest --preset $(1) -j $(JOBS)

.PHONY: all setup build test demo test-release test-clang test-sanitize test-tsan fuzz bench \
	package clean windows test-windows windows-picture windows-package

all: build

setup:
	@scripts/setup.sh

# The development build, in build/ (warnings are errors, benchmarks built).
build: setup
	$(call preset_build,dev)

test: build test-windows
	ctest --preset dev -j $(JOBS)

demo: build
	scripts/demo.sh build/bin

# GCC Release, as packaged.
test-release: setup
	$(call preset_test,release)

# clang Release with its tests, and clang Debug built.
test-clang: setup
	$(call preset_test,clang-release)
	$(call preset_build,clang-debug)

test-sanitize: setup
	$(call preset_test,asan)

# The tests that run threads (label concurrency: threads sharing a record, message queues,
# vibrato-host's pipeline and batches) under ThreadSanitizer: any data race fails them.
test-tsan: setup
	$(call preset_test,tsan)

# The libFuzzer targets (clang), each run FUZZ_SECONDS on its seed corpus.
fuzz: setup
	$(call preset_build,fuzz)
	scripts/fuzz.sh build-fuzz/bin $(FUZZ_SECONDS)

bench: build
	scripts/setup.sh --bench
	bench/run.sh build/bin
	# The LV2 plug-in against the plug-in's own entry points.
	bench/lv2.sh build/bin build/lib

# The Debian package of the Release build, in build-release/.
package: setup
	$(call preset_build,release)
	cpack --preset deb

clean:
	rm -rf build build-* demo-out

# ---- Windows: Plugin.dll and languages/German.dll cross-built with mingw-w64 (32-bit) in
# build-win32/, and their tests under Wine in a fresh prefix inside that folder.
windows: setup
	$(call preset_build,windows)

test-windows: windows
	ctest --preset windows -j $(JOBS)

# The distribution in build-win32/package/: the zip (stripped Plugin.dll, languages/German.dll,
# LICENSE.txt, README.txt), the zip of Plugin.dll's debug information, and the NSIS installer.
windows-package: windows
	cmake --build --preset windows --target windows_package

# Pictures of the settings window (English and German) as Wine draws it, under Xvfb, into docs/.
windows-picture: windows
	tests/windows/settings_picture.sh build-win32/bin docs
