# tnvedit — thin wrapper over CMake.
#   make            build build/tnvedit
#   make run        build, then run the editor here (or in DIR=path)
#   make test       build with sanitizers, then run every test through CTest
#   make bench      whole-process figures in a pseudo-terminal (RUNS=15 runs each)
#   make fuzz       long fuzzing runs (libFuzzer, clang)
#   make install    PREFIX=/usr/local DESTDIR=
#   make windows    build build/windows/tnvedit.exe (mingw-w64 cross build)
#   make dist       build/dist: the Linux tarball and the Windows zip

PREFIX ?= /usr/local
DIR ?= .
RUNS ?= 15
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
VERSION := $(shell grep -m1 -o 'tnvedit VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)

RUN_PACKAGES  := cmake make g++ pkg-config libncurses-dev nlohmann-json3-dev libssl-dev libacl1-dev
TEST_PACKAGES := $(RUN_PACKAGES) libgtest-dev libvterm-dev acl locales ncurses-bin \
                 googletest g++-mingw-w64-x86-64 wine64
BENCH_PACKAGES := $(TEST_PACKAGES) dialog
FUZZ_PACKAGES := $(RUN_PACKAGES) libgtest-dev clang libclang-rt-dev
# The Windows build: the cross compiler, and wine to run its tests.
WINDOWS_PACKAGES := cmake make nlohmann-json3-dev g++-mingw-w64-x86-64 wine64

.PHONY: all build run test bench fuzz install clean deps-run deps-test windows dist

all: build

deps-run:
	@tools/ensure-packages $(RUN_PACKAGES)

deps-test:
	@tools/ensure-packages $(TEST_PACKAGES)

build/CMakeCache.txt:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: build/CMakeCache.txt
	cmake --build build -j $(JOBS) --target tnvedit

run: deps-run
	@$(MAKE) --no-print-directory build
	cd "$(DIR)" && "$(CURDIR)/build/tnvedit"

build/test/CMakeCache.txt:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DTNV_SANITIZE=ON -DTNV_TESTS=ON

test: deps-test build/test/CMakeCache.txt
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

bench:
	@tools/ensure-packages $(BENCH_PACKAGES)
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTNV_TESTS=ON -DTNV_WINDOWS_TESTS=OFF
	cmake --build build/bench -j $(JOBS) --target tnvedit tnvedit_bench
	build/bench/tests/tnvedit_bench build/bench/tnvedit $(RUNS)

fuzz:
	@tools/ensure-packages $(FUZZ_PACKAGES)
	CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTNV_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	tests/fuzz/run-all build/fuzz

install: deps-run
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build -j $(JOBS) --target tnvedit
	DESTDIR=$(DESTDIR) cmake --install build

build/windows/CMakeCache.txt:
	cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release

windows:
	@tools/ensure-packages $(WINDOWS_PACKAGES)
	@$(MAKE) --no-print-directory build/windows/CMakeCache.txt
	cmake --build build/windows -j $(JOBS) --target tnvedit

# The release archives: tnvedit-VERSION-linux-x86_64.tar.gz (the program,
# README, licence, man page) and tnvedit-VERSION-windows-x86_64.zip (the
# program, README, licence).
dist: windows
	@tools/ensure-packages $(RUN_PACKAGES)
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target tnvedit
	rm -rf build/dist && mkdir -p build/dist/tnvedit-$(VERSION)-linux-x86_64 \
	  build/dist/tnvedit-$(VERSION)-windows-x86_64
	cp build/release/tnvedit README.md LICENSE doc/tnvedit.1 build/dist/tnvedit-$(VERSION)-linux-x86_64/
	cp build/windows/tnvedit.exe README.md LICENSE build/dist/tnvedit-$(VERSION)-windows-x86_64/
	cd build/dist && tar czf tnvedit-$(VERSION)-linux-x86_64.tar.gz tnvedit-$(VERSION)-linux-x86_64
	cd build/dist && cmake -E tar cf tnvedit-$(VERSION)-windows-x86_64.zip --format=zip \
	  tnvedit-$(VERSION)-windows-x86_64
	@ls -l build/dist/*.tar.gz build/dist/*.zip

clean:
	rm -rf build
