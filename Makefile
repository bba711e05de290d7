# Thin wrapper over CMake.
#   make        release build of the three programs into build/bin/ (nothing else)
#   make asan   the same with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/bin/
#   make test   builds the programs and the tests in both (and the benchmarks in the release
#               build, so that they keep building), and the web player when emcc is there,
#               and runs every test against each (the browser tests when chromium, node and
#               the node modules of tests/web are there too); then
#               builds the fuzzing harnesses (build-fuzz/, with clang's libFuzzer) and runs each
#               over its seeds and its regression inputs
#   make fuzz   builds the fuzzing harnesses and runs them all at once for FUZZ_TIME seconds
#               (default 180), with FUZZ_JOBS worker processes shared out among them (default:
#               the number of processors); findings land in build-fuzz/fuzz/findings/; then
#               prints the edges of the kit's code that each harness's corpus reaches
#   make bench  builds the release build and runs the side-by-side suite (umi and umc against
#               lua5.4 and luac5.4, and luajit -joff when installed; see docs/performance.md),
#               then the benchmark programs. BENCH_RUNS=n sets the suite's runs per figure
#               (default 7), BENCH_ONLY=a,b its sections or workloads, BENCH_CPU=n keeps
#               its commands on processor n. Run as root without lua5.4, it first tries to
#               install Debian's lua5.4 package.
#   make web    builds the player for a web page with emscripten (build-web/) and puts it in
#               build/web/: the core (umvir-core.js and .wasm) and the page (index.html,
#               player.js, player.css)
#   make play   builds the programs, compiles the example game and plays it at the console
#   make install   installs the programs, manual pages, library, examples and guides (and the
#               web player, when make web has built it) under
#               PREFIX (default /usr/local), below DESTDIR when it is set
#   make uninstall removes what the last make install installed (give it the same DESTDIR)

GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CXX ?= g++
ASAN_CXX := $(shell command -v clang++ >/dev/null 2>&1 && echo clang++ || echo $(CXX))
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all asan test bench play install install-built uninstall clean configure configure-asan \
	configure-fuzz fuzz-build fuzz web configure-web

PROGRAMS := umc umi umd

all: configure
	cmake --build build -j $(JOBS) --target $(PROGRAMS)

asan: configure-asan
	cmake --build build-asan -j $(JOBS) --target $(PROGRAMS)

configure:
	cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DUMVIR_WERROR=ON

configure-asan:
	cmake -S . -B build-asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=$(ASAN_CXX) \
	  -DUMVIR_SANITIZE=ON -DUMVIR_WERROR=ON -DUMVIR_BENCH=OFF

test: configure configure-asan configure-fuzz
	@if command -v emcc >/dev/null 2>&1; then $(MAKE) --no-print-directory web; fi
	cmake --build build -j $(JOBS)
	cmake --build build-asan -j $(JOBS)
	cmake --build build-fuzz -j $(JOBS)
	cd build && ctest --output-on-failure --no-tests=error -j $(JOBS)
	cd build-asan && ctest --output-on-failure --no-tests=error -j $(JOBS)
	cd build-fuzz && UMVIR_FUZZ_JOBS=$(JOBS) ctest --output-on-failure --no-tests=error -j $(JOBS)

# The fuzzing build: clang with libFuzzer, the sanitizers, and the programs (whose umc makes
# the game file seeds); no unit tests or benchmarks.
configure-fuzz:
	cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DUMVIR_FUZZ=ON -DUMVIR_WERROR=ON -DUMVIR_TESTS=OFF -DUMVIR_BENCH=OFF

fuzz-build: configure-fuzz
	cmake --build build-fuzz -j $(JOBS)

FUZZ_TIME ?= 180
FUZZ_JOBS ?= $(JOBS)

fuzz: fuzz-build
	bash tests/fuzz/run.sh fuzz build-fuzz . $(FUZZ_TIME) $(FUZZ_JOBS); status=$$?; \
	  bash tests/fuzz/run.sh coverage build-fuzz .; exit $$status

# The web build goes through emcmake; emscripten's own tools need the node modules that
# Debian's packages install.
WEB_ENV := NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}
WEB_PAGE := index.html player.js player.css

configure-web:
	$(WEB_ENV) emcmake cmake -S . -B build-web $(GENERATOR) -DUMVIR_WEB=ON -DUMVIR_TESTS=OFF -DUMVIR_BENCH=OFF \
	  -DCMAKE_BUILD_TYPE=Release -DUMVIR_WERROR=ON

web: configure-web
	$(WEB_ENV) cmake --build build-web -j $(JOBS) --target umvir-core
	mkdir -p build/web
	cp build-web/web/umvir-core.js build-web/web/umvir-core.wasm build/web/
	for f in $(WEB_PAGE); do if [ -f web/$$f ]; then cp web/$$f build/web/; fi; done

BENCH_RUNS ?= 7
BENCH_ONLY ?=
BENCH_CPU ?=

bench: configure
	@if [ "$$(id -u)" = 0 ] && ! command -v lua5.4 >/dev/null 2>&1; then \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -q lua5.4 </dev/null || echo "lua5.4 could not be installed"; fi
	cmake --build build -j $(JOBS)
	build/bench/umvir_suite --bin build/bin --workloads bench/workloads --example bench/workloads/startup.s \
	  --work build/bench/suite --runs $(BENCH_RUNS) \
	  $(if $(BENCH_ONLY),--only $(BENCH_ONLY)) $(if $(BENCH_CPU),--cpu $(BENCH_CPU))
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

play: all
	cp examples/lighthouse.s build/lighthouse.s
	cd build && bin/umc lighthouse && bin/umi lighthouse

PREFIX ?= /usr/local

install: all
	@$(MAKE) --no-print-directory install-built

# What make install does once the programs are built (the install test calls it on a build that
# is already there, so that it neither configures nor builds again while other tests run).
install-built:
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The kit's own folders (share/umvir and share/doc/umvir) go too once they are empty; folders
# that other software shares (bin, man1) stay.
uninstall:
	@if [ -f build/install_manifest.txt ]; then \
	  while IFS= read -r file || [ -n "$$file" ]; do \
	    rm -f -- "$(DESTDIR)$$file"; \
	    dir=$${file%/*}; \
	    case "$$dir" in */share/umvir/*) echo "$$dir"; echo "$${dir%/*}";; */share/doc/umvir) echo "$$dir";; esac; \
	  done < build/install_manifest.txt | sort -ru | while IFS= read -r dir; do rmdir -- "$(DESTDIR)$$dir" 2>/dev/null || true; done; fi

clean:
	rm -rf build build-asan build-fuzz build-web
