# Thin wrapper over CMake.
#   make        release build of the programs into build/bin/
#   make asan   the same with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/bin/
#   make test   builds both and runs every test against each
#   make bench  runs the benchmarks of the release build
#   make play   builds the programs, compiles the example game and plays it at the console

GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CXX ?= g++
ASAN_CXX := $(shell command -v clang++ >/dev/null 2>&1 && echo clang++ || echo $(CXX))
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all asan test bench play clean

all:
	cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DUMVIR_WERROR=ON
	cmake --build build -j $(JOBS)

asan:
	cmake -S . -B build-asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=$(ASAN_CXX) \
	  -DUMVIR_SANITIZE=ON -DUMVIR_WERROR=ON -DUMVIR_BENCH=OFF
	cmake --build build-asan -j $(JOBS)

test: all asan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: all
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

play: all
	cp examples/lighthouse.s build/lighthouse.s
	cd build && bin/umc lighthouse && bin/umi lighthouse

clean:
	rm -rf build build-asan
