# Everyday commands; see README.md. Every build is a preset of CMakePresets.json, so
# `cmake --preset NAME` and these targets make the same build in the same folder.
#   make run      build and start menu on the bundled sample menu file
#   make test     install what the tests need (Debian packages) and run every test:
#                 build/, the release, ctest, then build-asan/ and build-clang/
#   make release  the small static programs (preset release, build-release/)
#   make install  the release programs, man pages and sample (PREFIX, DESTDIR)
#   make deb      the Debian source package and the package built from it, into build-deb/
#   make dist     the Debian packages, the static Linux archive and the DOS zip into dist/
#   make bench    measure menu against the launchers a user would pick instead
#   make fuzz     fuzz the menu file loader and the terminfo reader (FUZZ_SECONDS, default 600)
#   make test-windows  MENU.EXE and NOTICE.EXE (preset windows) and their tests under wine
#   make load     10,000 cycles of menu and 1,000 runs of notice, with their figures

# The folders of the presets dev, asan, release and dos (clang: build-clang).
BUILD         = build
ASAN_BUILD    = build-asan
RELEASE_BUILD = build-release
DOS_BUILD     = build-dos
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX       ?= /usr/local
export JOBS
# A failing test shows what it printed, in the log of whoever runs make test (CI too).
export CTEST_OUTPUT_ON_FAILURE = 1

# Each target installs what it needs and nothing more (tools/packages-*.txt); only the
# targets that run tests install the test packages.
packages = $(shell sed -e 's/\#.*//' $(foreach list,$(1),tools/packages-$(list).txt))
BUILD_PACKAGES   = $(call packages,build)
RELEASE_PACKAGES = $(call packages,build release)
DIST_PACKAGES    = $(call packages,build release dist)
BENCH_PACKAGES   = $(call packages,build release bench)
FUZZ_PACKAGES    = $(call packages,build fuzz)
TEST_PACKAGES    = $(call packages,build release dist bench fuzz test)

.PHONY: all build run test release test-asan test-clang test-dos windows test-windows deps \
        deps-build deps-release deps-dist deps-bench deps-fuzz install deb dist bench fuzz \
        load clean

all: build

deps-build:
	@tools/install-deps.sh $(BUILD_PACKAGES)
deps-release:
	@tools/install-deps.sh $(RELEASE_PACKAGES)
deps-dist:
	@tools/install-deps.sh $(DIST_PACKAGES)
deps-bench:
	@tools/install-deps.sh $(BENCH_PACKAGES)
deps-fuzz:
	@tools/install-deps.sh $(FUZZ_PACKAGES)
deps:
	@tools/install-deps.sh $(TEST_PACKAGES)

$(BUILD)/CMakeCache.txt:
	cmake --preset dev

build: $(BUILD)/CMakeCache.txt
	cmake --build --preset dev -j $(JOBS)

# The sample menu runs its commands through /bin/sh; the notice program is found on PATH.
run: deps-build build
	cd examples && PATH="$(CURDIR)/$(BUILD):$$PATH" "$(CURDIR)/$(BUILD)/menu" vt7100.dat

# Configured again: a build folder made by `make run` before the test packages were
# installed has left the tests out. The package tests (label package) build the
# packages from the tree themselves, the DOS tests their images (in build/dos), the
# Windows tests theirs (in build/win). Warnings are errors in the presets asan and
# clang, folders of their own, so that build/ keeps the everyday settings.
test: deps
	cmake --preset dev
	$(MAKE) build
	$(MAKE) release
	ctest --preset dev -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) test-clang

# The same tests once more with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The programs and the tests built with clang, the compiler of the BSDs and macOS.
test-clang:
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

# The .COM images for real DOS.
test-dos:
	cmake --preset dos
	cmake --build --preset dos -j $(JOBS)

# MENU.EXE and NOTICE.EXE for the Windows console (build-windows); their tests under
# wine, with images of their own in build/win, are in the main build's ctest, label
# "windows", and test-windows runs them alone.
windows:
	cmake --preset windows
	cmake --build --preset windows

test-windows: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS) -L windows

# The release programs: static, against musl where installed (cmake/musl.cmake),
# configured afresh with the released hardening and checked (tools/release.sh).
release: deps-release
	tools/release.sh

# The release build, as `cmake --install build-release` installs it, with the login
# shell's menu file under PREFIX (/etc for the prefix /usr), built into menu; its folder
# is made, empty, for the administrator to fill. A PREFIX that makes the file's name
# longer than menu can open (79 characters) stops the configure, before anything is
# installed.
LOGIN_DIR = $(if $(filter /usr,$(PREFIX)),/etc,$(PREFIX)/etc)/vt7100
install: deps-release
	tools/release.sh -DCMAKE_INSTALL_PREFIX="$(PREFIX)" \
	    -DMENU_LOGIN_MENU_FILE="$(LOGIN_DIR)/vt7100.dat"
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)"
	mkdir -p "$(DESTDIR)$(LOGIN_DIR)"

# The Debian source package (the orig tarball made from the tree, debian/ beside it) and
# the package built from it unpacked, as a build from the .dsc makes it; offline.
deb: deps-dist
	tools/dist/deb.sh build-deb

# Every package into dist/, each printed with its size and SHA-256.
dist: deps-dist
	tools/dist/dist.sh dist

# Figures of menu against the launchers a user would pick instead (installs them).
bench: deps-bench
	bench/run.sh

# The long load runs: 10,000 menu cycles and 1,000 notice runs, with their figures.
load: deps
	$(MAKE) build
	tests/hostile/load.sh $(BUILD)

# The menu file loader under libFuzzer, for FUZZ_SECONDS (default 600).
fuzz: deps-fuzz
	tests/fuzz/run.sh $(or $(FUZZ_SECONDS),600)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-clang $(RELEASE_BUILD) $(DOS_BUILD) build-windows build-bench build-fuzz \
	    build-deb build-dist dist
