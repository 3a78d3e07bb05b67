# The two set-up commands of the README, and the installation.
BUILD ?= build
ASAN_BUILD ?= build/asan
PREFIX ?=
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all deps build test test-asan demo install clean fuzz

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Builds build/, build/asan and build/fuzzers side by side and runs their tests
# and fuzzers at once (scripts/run-tests.sh).
test: deps
	@JOBS=$(JOBS) scripts/run-tests.sh $(BUILD) $(ASAN_BUILD)

fuzz: deps
	@scripts/run-fuzz.sh $(FUZZ_SECONDS)

# FRESH=1 starts the demo over; otherwise replies of an earlier one stay.
demo: build
	@scripts/demo.sh $(BUILD) $(if $(FRESH),--fresh)

install: build
	@test -n "$(PREFIX)" || { echo "make install PREFIX=DIR"; exit 2; }
	@scripts/install.sh $(BUILD) "$(PREFIX)"

clean:
	rm -rf $(BUILD)
