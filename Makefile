# tnvedit — thin wrapper over CMake.
#   make            build build/tnvedit
#   make run        build, then run the editor here (or in DIR=path)
#   make test       build with sanitizers, then run every test through CTest
#   make bench      whole-process figures in a pseudo-terminal (RUNS=15 runs each)
#   make fuzz       long fuzzing runs (libFuzzer, clang)
#   make install    PREFIX=/usr/local DESTDIR= (stripped)
#   make deb        build/deb/tnvedit_VERSION_ARCH.deb (debhelper)
#   make windows    build build/windows/tnvedit.exe (mingw-w64 cross build)
#   make dist       build/dist: the Linux tarball and the Windows zip
#   make web        build/web/tnvedit.html: the editor as one page (emscripten)

PREFIX ?= /usr/local
DIR ?= .
RUNS ?= 15
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
VERSION := $(shell grep -m1 -o 'tnvedit VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
# No "Entering directory" lines from the makes that CMake runs.
MAKEFLAGS += --no-print-directory
# A build piped into a log fails as the build does.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

RUN_PACKAGES  := cmake make g++ pkg-config libncurses-dev nlohmann-json3-dev libmd-dev libacl1-dev
# The test build also builds the fuzzers (clang) and the Debian package, and
# checks the package with lintian and the bash completion with bash-completion.
# The browser page: Debian's emscripten, the Terminus font's PCF (and
# pcf2bdf to read it) and chromium, driven by puppeteer-core from npm.
WEB_PACKAGES := cmake make python3 emscripten xfonts-terminus-dos xfonts-terminus pcf2bdf
TEST_PACKAGES := $(RUN_PACKAGES) libgtest-dev libvterm-dev acl locales ncurses-bin \
                 googletest g++-mingw-w64-x86-64 wine64 clang libclang-rt-dev \
                 debhelper lintian bash-completion $(WEB_PACKAGES) chromium nodejs \
                 dosfstools mtools fdisk
BENCH_PACKAGES := $(TEST_PACKAGES) dialog valgrind strace
FUZZ_PACKAGES := $(RUN_PACKAGES) libgtest-dev clang libclang-rt-dev
DEB_PACKAGES := $(RUN_PACKAGES) debhelper
# The Windows build: the cross compiler, and wine to run its tests.
WINDOWS_PACKAGES := cmake make nlohmann-json3-dev g++-mingw-w64-x86-64 wine64

.PHONY: all build run test bench fuzz install deb clean deps-run deps-test windows dist web \
        web-page web-unit-tests

all: build

deps-run:
	@tools/ensure-packages $(RUN_PACKAGES)

deps-test:
	@tools/ensure-packages $(TEST_PACKAGES)

build/CMakeCache.txt:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: build/CMakeCache.txt
	cmake --build build -j $(JOBS) --target tnvedit

run: deps-run
	@$(MAKE) build
	cd "$(DIR)" && "$(CURDIR)/build/tnvedit"

build/test/CMakeCache.txt:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DTNV_SANITIZE=ON -DTNV_TESTS=ON

# The test build is quiet: a compiler warning in it (the Windows build and the
# fuzzers' included) fails the tests. The page and the WebAssembly unit tests
# are built first, in build directories of their own.
test: deps-test build/test/CMakeCache.txt web-page web-unit-tests tests/web/node_modules
	cmake --build build/test -j $(JOBS) 2>&1 | tee build/test/build.log
	@if grep -q 'warning:' build/test/build.log; then \
	  echo "The build warned (see above, or build/test/build.log)." >&2; exit 1; fi
	cd build/test && ctest --output-on-failure -j $(JOBS)

bench:
	@tools/ensure-packages $(BENCH_PACKAGES)
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTNV_TESTS=ON -DTNV_WINDOWS_TESTS=OFF
	cmake --build build/bench -j $(JOBS) --target tnvedit tnvedit_bench
	build/bench/tests/tnvedit_bench build/bench/tnvedit $(RUNS)
	@$(MAKE) --no-print-directory web tests/web/node_modules
	node tests/web/bench.mjs "$(CURDIR)/build/web/tnvedit.html" $(RUNS)

fuzz:
	@tools/ensure-packages $(FUZZ_PACKAGES)
	CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTNV_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	tests/fuzz/run-all build/fuzz

# The program stripped, its man page, README and licence, and the completions
# for bash, zsh and fish, under PREFIX (within DESTDIR).
install: deps-run
	@$(MAKE) build
	DESTDIR=$(DESTDIR) cmake --install build --strip --prefix $(PREFIX)

# The Debian package, built by debhelper (debian/rules) in build/deb. Its
# version is debian/changelog's newest entry, which must be the program's.
deb:
	@tools/ensure-packages $(DEB_PACKAGES)
	@if [ "$$(dpkg-parsechangelog -S Version)" != "$(VERSION)" ]; then \
	  echo "debian/changelog does not begin with version $(VERSION) (CMakeLists.txt): add an entry" >&2; \
	  exit 1; fi
	DEB_RULES_REQUIRES_ROOT=no DEB_BUILD_OPTIONS="parallel=$(JOBS) terse" debian/rules binary
	@ls -l build/deb/*.deb

build/windows/CMakeCache.txt:
	cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release

windows:
	@tools/ensure-packages $(WINDOWS_PACKAGES)
	@$(MAKE) -s build/windows/CMakeCache.txt
	cmake --build build/windows -j $(JOBS) --target tnvedit

build/web/CMakeCache.txt:
	emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release

web:
	@tools/ensure-packages $(WEB_PACKAGES)
	@$(MAKE) -s web-page

web-page: build/web/CMakeCache.txt
	cmake --build build/web -j $(JOBS) --target page
	@ls -l build/web/tnvedit.html

# The unit tests that need no POSIX, as WebAssembly for node.
build/web-tests/CMakeCache.txt:
	emcmake cmake -S . -B build/web-tests -DCMAKE_BUILD_TYPE=Debug -DTNV_TESTS=ON

web-unit-tests: build/web-tests/CMakeCache.txt
	cmake --build build/web-tests -j $(JOBS) --target tnvedit_wasm_tests

# puppeteer-core for the page's tests, as pinned; it drives the system's
# chromium and downloads no browser of its own.
tests/web/node_modules: tests/web/package.json tests/web/package-lock.json
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
	@touch $@

# The release archives: tnvedit-VERSION-linux-x86_64.tar.gz (the program
# stripped, README, licence, man page, completions, and INSTALL: what it
# needs, measured from the program, and how to install it) and
# tnvedit-VERSION-windows-x86_64.zip (the program stripped, a short README
# for Windows, licence).
LINUX_DIST := build/dist/tnvedit-$(VERSION)-linux-x86_64
WINDOWS_DIST := build/dist/tnvedit-$(VERSION)-windows-x86_64
dist: windows
	@tools/ensure-packages $(RUN_PACKAGES)
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target tnvedit
	rm -rf build/dist && mkdir -p $(LINUX_DIST)/completions $(WINDOWS_DIST)
	strip -o $(LINUX_DIST)/tnvedit build/release/tnvedit
	cp README.md LICENSE doc/tnvedit.1 $(LINUX_DIST)/
	cp completions/* $(LINUX_DIST)/completions/
	glibc=$$(objdump -T $(LINUX_DIST)/tnvedit | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n1); \
	libraries=$$(objdump -p $(LINUX_DIST)/tnvedit | awk '$$1 == "NEEDED" && $$2 !~ /^(libc|libm|ld-linux)/ {print $$2}' | paste -sd' '); \
	sed -e "s/@VERSION@/$(VERSION)/" -e "s/@GLIBC@/$${glibc#GLIBC_}/" -e "s/@LIBRARIES@/$$libraries/" \
	  doc/INSTALL.linux > $(LINUX_DIST)/INSTALL
	x86_64-w64-mingw32-strip -o $(WINDOWS_DIST)/tnvedit.exe build/windows/tnvedit.exe
	sed -e "s/@VERSION@/$(VERSION)/" doc/README.windows > $(WINDOWS_DIST)/README.txt
	cp LICENSE $(WINDOWS_DIST)/
	cd build/dist && tar czf tnvedit-$(VERSION)-linux-x86_64.tar.gz tnvedit-$(VERSION)-linux-x86_64
	cd build/dist && cmake -E tar cf tnvedit-$(VERSION)-windows-x86_64.zip --format=zip \
	  tnvedit-$(VERSION)-windows-x86_64
	@grep -m1 'glibc' $(LINUX_DIST)/INSTALL
	@ls -l build/dist/*.tar.gz build/dist/*.zip

clean:
	rm -rf build debian/tnvedit debian/.debhelper debian/files debian/tnvedit.substvars debian/tnvedit.debhelper.log \
	  debian/debhelper-build-stamp
