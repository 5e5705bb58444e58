# Everyday commands; see README.md.
#   make run     build and start menu on the bundled sample menu file
#   make test    install what the tests need (Debian packages) and run every test
#   make bench   measure menu against the launchers a user would pick instead
#   make fuzz    fuzz the menu file loader (FUZZ_SECONDS, default 600)
#   make load    10,000 cycles of menu and 1,000 runs of notice, with their figures

BUILD      ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_TYPE ?= RelWithDebInfo

packages = $(shell sed -e 's/\#.*//' $(1))
BUILD_PACKAGES = $(call packages,tools/packages-build.txt)
TEST_PACKAGES  = $(BUILD_PACKAGES) $(call packages,tools/packages-test.txt)

.PHONY: all build run test release test-unit test-asan test-dos deps deps-build install bench fuzz load clean

all: build

deps-build:
	@tools/install-deps.sh $(BUILD_PACKAGES)

deps:
	@tools/install-deps.sh $(TEST_PACKAGES)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CMAKE_TYPE)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The sample menu runs its commands through /bin/sh; the notice program is found on PATH.
run: deps-build build
	cd examples && PATH="$(CURDIR)/$(BUILD):$$PATH" "$(CURDIR)/$(BUILD)/menu" vt7100.dat

# Configured again: a build folder made by `make run` before the test packages were
# installed has left the tests out.
test: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CMAKE_TYPE)
	$(MAKE) build
	$(MAKE) release
	@if [ -f CMakePresets.json ]; then $(MAKE) test-dos; fi
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) test-asan

# The same tests once more with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMENU_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    ctest --output-on-failure -j $(JOBS) --timeout 600 -LE dos

# The .COM images for real DOS.
test-dos:
	cmake --preset dos
	cmake --build --preset dos

# The release programs: static, against musl where installed (cmake/musl.cmake).
release: deps
	RELEASE_BUILD=$(RELEASE_BUILD) bench/release.sh

# Figures of menu against the launchers a user would pick instead (installs them).
bench: deps
	bench/run.sh

# The long load runs: 10,000 menu cycles and 1,000 notice runs, with their figures.
load: deps
	$(MAKE) build
	tests/hostile/load.sh $(BUILD)

# The menu file loader under libFuzzer, for FUZZ_SECONDS (default 600).
fuzz: deps
	tests/fuzz/run.sh $(or $(FUZZ_SECONDS),600)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) build-dos build-bench build-fuzz
