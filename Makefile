# The two commands a new user needs: `make demo` and `make test`. Both first
# run tools/install-deps (the demo only for the programs' build packages),
# which installs what is missing when run as root and otherwise prints the one
# apt-get line for it.
# Everything else here is what those two and CI are built from.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# make install PREFIX=/usr (or CMAKE_INSTALL_PREFIX=...); DESTDIR=... as usual.
PREFIX     ?= $(CMAKE_INSTALL_PREFIX)

.PHONY: all deps configure build demo test test-sanitize fuzz bench install deb format clean

all: build

deps:
	tools/install-deps

# Configuring again is quick and finds packages installed since the last time.
configure:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the three programs the demo runs, and only the packages they need.
demo:
	tools/install-deps --build
	$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target bbstsc2 tsc-sample-log tsc-show
	tools/demo.sh $(BUILD)

test: deps
	$(MAKE) --no-print-directory build
	tools/run-tests $(BUILD) $(JOBS)

test-sanitize:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DTSC_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 tools/run-tests $(ASAN_BUILD) $(JOBS)

fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTSC_FUZZ=ON -DTSC_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tools/run_fuzzers.sh $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

bench:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSC_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	bench/run.sh $(BUILD)
	bench/viewer_bytes.sh $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# The Debian package, from a build of the programs only: installed under /usr,
# bbstsc2 linked like the rest, man pages compressed, and Debian's own
# optimisation and hardening flags alone (build type None, as Debian builds).
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb:
	cmake -S . -B $(DEB_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=None -DTSC_TESTS=OFF \
		-DTSC_STATIC_GENERATOR=OFF -DTSC_MAN_GZIP=ON -DTSC_DEBIAN_DOCS=ON -DCMAKE_INSTALL_PREFIX=/usr \
		-DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/package/*.deb

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
