# SPDX-License-Identifier: ISC
# The two commands of the README, and the builds behind them. Each build is a preset of
# CMakePresets.json (configure, build and test presets of one name), in its own folder. Each goal
# installs only the Debian packages it needs (scripts/setup.sh), and builds as the owner of the
# tree, also under sudo (scripts/as-owner.sh).
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 10

# The compiler cache, where it is installed; read by CMake when it configures a build folder.
ifneq ($(shell command -v ccache 2> /dev/null),)
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
export CCACHE_BASEDIR ?= $(CURDIR)
endif

AS_OWNER = scripts/as-owner.sh
# Configures and builds preset $(1).
preset_build = $(AS_OWNER) cmake --preset $(1) && $(AS_OWNER) cmake --build --preset $(1) -j $(JOBS)
# ... and runs its tests.
preset_test = $(call preset_build,$(1)) && $(AS_OWNER) ctest --preset $(1) -j $(JOBS)

.PHONY: all setup build test demo test-release test-clang test-sanitize test-tsan fuzz bench \
	package clean windows windows64 test-windows windows-picture windows-package formats-pictures

all: build

# What every build and test below needs; `make demo` asks for less.
setup:
	@scripts/setup.sh test

# A Release build without tests in build-demo/, and the built-in example through it.
demo:
	@scripts/setup.sh demo
	$(call preset_build,demo)
	$(AS_OWNER) scripts/demo.sh build-demo/bin

# The development build, in build/ (warnings are errors, benchmarks built).
build: setup
	$(call preset_build,dev)

test: build test-windows
	$(AS_OWNER) ctest --preset dev -j $(JOBS)

# GCC Release, as packaged.
test-release: setup
	$(call preset_test,release)

# clang Release with its tests.
test-clang: setup
	$(call preset_test,clang-release)

test-sanitize: setup
	$(call preset_test,asan)

# The tests that run threads (label concurrency: threads sharing a record, message queues,
# vibrato-host's pipeline and batches) under ThreadSanitizer: any data race fails them.
test-tsan: setup
	$(call preset_test,tsan)

# The libFuzzer targets (clang), each run FUZZ_SECONDS on its seed corpus.
fuzz: setup
	$(call preset_build,fuzz)
	$(AS_OWNER) scripts/fuzz.sh build-fuzz/bin $(FUZZ_SECONDS)

bench:
	@scripts/setup.sh bench
	$(call preset_build,dev)
	$(AS_OWNER) bench/run.sh build/bin
	# The LV2 plug-in against the plug-in's own entry points.
	$(AS_OWNER) bench/lv2.sh build/bin build/lib
	# The click measure of a control's move, beside Calf, gx and TAP.
	$(AS_OWNER) bench/clicks.sh build/bin build/lib

# The Debian package of the Release build, in build-release/.
package: setup
	$(call preset_build,release)
	$(AS_OWNER) cpack --preset deb

clean:
	rm -rf build build-* demo-out

# ---- Windows: Plugin.dll, languages/German.dll and the VST3 and CLAP plug-ins cross-built with
# mingw-w64 (32-bit) in build-win32/; the VST3 and CLAP plug-ins alone (64-bit) in build-win64/;
# and their tests under Wine in a fresh prefix inside each folder.
windows:
	@scripts/setup.sh windows
	$(call preset_build,windows)

windows64:
	@scripts/setup.sh windows
	$(call preset_build,windows64)

test-windows: windows windows64
	$(AS_OWNER) ctest --preset windows -j $(JOBS)
	$(AS_OWNER) ctest --preset windows64 -j $(JOBS)

# The distributions in build-win32/package/ and build-win64/package/ (docs/windows.md): each a
# zip of the stripped DLLs with LICENSE.txt and README.txt, a zip of their debug information, and
# an NSIS installer; the 32-bit one of Plugin.dll, German.dll and the 32-bit VST3 and CLAP
# plug-ins, the 64-bit one of the 64-bit VST3 and CLAP plug-ins.
windows-package: windows windows64
	$(AS_OWNER) cmake --build --preset windows --target windows_package
	$(AS_OWNER) cmake --build --preset windows64 --target windows_package

# Pictures of the settings window (English, English after two slider moves, German) as Wine
# draws it, under Xvfb, into docs/.
windows-picture: windows
	$(AS_OWNER) tests/windows/settings_picture.sh build-win32/bin docs

# The settings window of the VST3 and CLAP plug-ins and the JACK program, under Xvfb, into docs/.
formats-pictures: build
	$(AS_OWNER) formats/dpf/pictures.sh build/bin docs
