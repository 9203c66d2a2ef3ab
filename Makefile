# The project's whole set-up: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test asan check-asan fuzz e2e run bench clean format

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer with
# leak detection, in its own build folder (build-asan).
check-asan: deps
	@JOBS=$(JOBS) scripts/run-asan-tests $(CURDIR)/build-asan

asan: check-asan

# The fuzz targets under libFuzzer (clang), FUZZ_SECONDS per target; see
# scripts/run-fuzz.
fuzz:
	@scripts/install-deps --fuzz
	@JOBS=$(JOBS) scripts/run-fuzz $(CURDIR)/build-fuzz

# The end-to-end walk on a real X server (Xvfb); its screenshots stay in
# $(BUILD)/e2e.
e2e: build
	@cd $(BUILD) && ctest -L e2e --output-on-failure

run: build
	@scripts/run $(BUILD)

bench: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@scripts/run-bench $(BUILD)

clean:
	rm -rf $(BUILD)

format:
	@find framework data study sync view onlineupdate updater app tools tests bench \
	    -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs -r clang-format -i
