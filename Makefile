# The two set-up commands: `make run` and `make test`. Both install what is
# missing first, so a fresh Debian 12 machine needs nothing else.
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test test-fast test-sanitize bench fuzz format-check package clean

deps:
	@bash scripts/install_deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# The program and the tests; the benchmarks are left to `make bench`.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: the window opens without waiting for the tests.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target kantrel
	./$(BUILD)/app/kantrel

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The tests labelled fast: all but the picture, the real engine and the
# exhaustive time-tag walk.
test-fast: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L fast

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKANTREL_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: configure
	@bash scripts/install_deps.sh bench
	cmake --build $(BUILD) -j $(JOBS) --target bench
	bash bench/run_all.sh $(BUILD)

fuzz: deps
	@bash scripts/install_deps.sh fuzz
	bash scripts/fuzz.sh

package: build
	@bash scripts/install_deps.sh package
	cmake --build $(BUILD) --target package

# Fails when a tracked source file differs from what .clang-format makes of it.
format-check:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-fuzz
