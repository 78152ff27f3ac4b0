# Two commands do everything on a fresh Debian machine:
#   make demo   installs what is missing, builds and starts the demonstration (also: make run)
#   make test   installs what is missing, builds and runs every test (plain and sanitizer builds)
# Further targets: make build, make bench, make fuzz FUZZ_SECONDS=600.

PACKAGES := cmake g++ make pkg-config libsdl2-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev \
            libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
# Peers the benchmarks measure against; only make bench installs them.
BENCH_PACKAGES := libstb-dev libpixman-1-dev
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
FUZZ_SECONDS ?= 60

.PHONY: demo run test build deps bench fuzz clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null \
	    | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "installing:$$missing"; \
	    SUDO=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	    $$SUDO apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The demonstration opens Images\Ship.bmp relative to the working directory: run it from here.
demo: build
	./$(BUILD)/tessary_demo

run: demo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --output-on-failure -j $(JOBS)

bench: deps
	@for p in $(BENCH_PACKAGES); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | \
	    grep -q 'install ok installed' || \
	    { SUDO=$$([ "$$(id -u)" = 0 ] || echo sudo); $$SUDO apt-get install -y -qq $$p; }; done
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARY_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	# Three repetitions of every workload in random order, reported by their medians, so that a
	# workload and its baseline meet the same moments of a busy machine.
	./build-bench/bench/tessary_bench --benchmark_repetitions=3 \
	    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
	    --benchmark_out=build-bench/bench.json --benchmark_out_format=json
	python3 bench/report.py build-bench/bench.json

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run-all build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz fuzz-out
