# Two commands do everything on a fresh Debian machine:
#   make demo   installs what is missing, builds and starts the demonstration (also: make run)
#   make test   installs what is missing, builds and runs every test (plain and sanitizer builds)
# Further targets: make build, make bench, make fuzz FUZZ_SECONDS=600.

# The Debian packages each target needs; the library itself needs only the first line.
LIBRARY_PACKAGES := cmake g++ make libpng-dev libjpeg62-turbo-dev zlib1g-dev
DEMO_PACKAGES := $(LIBRARY_PACKAGES) libsdl2-dev pkg-config libepoxy-dev libgl1-mesa-dri libegl1 \
                 libegl-mesa0
TEST_PACKAGES := $(DEMO_PACKAGES) libgtest-dev libgmock-dev pkg-config python3 imagemagick python3-pil
# The benchmark's peers (stb, libsquish, pixman) are bench-only: the library never links them.
BENCH_PACKAGES := $(DEMO_PACKAGES) libbenchmark-dev libstb-dev libsquish-dev libpixman-1-dev \
                  python3
FUZZ_PACKAGES := $(LIBRARY_PACKAGES) clang libclang-rt-14-dev

JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
FUZZ_SECONDS ?= 60

.PHONY: demo run test build bench fuzz clean

# install_missing(packages): installs those of the packages that are not installed yet.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null \
	    | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "installing:$$missing"; \
	    SUDO=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	    $$SUDO apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

# The plain build with what it finds: the demonstration, and the tests when GoogleTest is there.
build:
	$(call install_missing,$(DEMO_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The demonstration opens Images\Ship.bmp relative to the working directory: run it from here.
demo:
	$(call install_missing,$(DEMO_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_DEMO=ON \
	    -DTESSARY_TESTS=OFF -DTESSARY_EXAMPLES=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tessary_demo
	./$(BUILD)/tessary_demo

run: demo

# Tests, examples and the package checks are asked for by name, so that a missing dependency
# fails the configuration rather than leaving them out.
TEST_OPTIONS := -DTESSARY_DEMO=ON -DTESSARY_TESTS=ON -DTESSARY_EXAMPLES=ON -DTESSARY_CLI=ON
test:
	$(call install_missing,$(TEST_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TEST_OPTIONS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	# Again with every vector form masked off: the plain forms must give the same results.
	cd $(BUILD) && TESSARY_TEST_CPU_MASK=0 ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON $(TEST_OPTIONS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --output-on-failure -j $(JOBS)

bench:
	$(call install_missing,$(BENCH_PACKAGES))
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARY_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	# Three repetitions of every workload in random order, reported by their medians, so that a
	# workload and its baseline meet the same moments of a busy machine.
	./build-bench/bench/tessary_bench --benchmark_repetitions=3 \
	    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
	    --benchmark_out=build-bench/bench.json --benchmark_out_format=json
	python3 bench/report.py build-bench/bench.json
	# tessary beside nvcompress and ImageMagick on real photographs (bench-only packages).
	bash bench/peers.sh build-bench

# The fuzz targets reach the library and the software device only: no window part, no SDL2.
fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTESSARY_FUZZ=ON -DTESSARY_WINDOW=OFF -DTESSARY_DEMO=OFF -DTESSARY_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run-all build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz fuzz-out
