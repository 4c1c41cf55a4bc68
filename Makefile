# brivan: `make` builds and installs into dist/, `make test` runs every test,
# `make demo` runs brivan on the bundled example design.
JOBS      := $(shell nproc)
BUILD     := build
TESTBUILD := build-test
DIST      := $(CURDIR)/dist

FUZZBUILD := build-fuzz
SECONDS   := 300

.PHONY: all install test soak demo setup bench fuzz fuzz-e2e clean

all: install

# Cheap when everything is in place; always run, because the 32-bit
# emulation registration does not survive a reboot.
setup:
	@sh scripts/setup.sh

install: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIVAN_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(DIST)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

# The tests run against a sanitizer build (address + undefined) of the library
# and the tools, staged as an installation tree inside the test build.
test: setup
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIVAN_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

# Generated designs (tests/gen): N designs from seed SEED through brivan in
# every style, each output judged against the float program; failures are
# sorted into classes, the failing designs kept in fuzz-out/SEED/ with their
# logs. AVOID=shape,... leaves shapes out (tests/gen/gen.py --shapes).
N         ?= 200
SEED      ?= 1
FUZZ_JOBS ?= 3
AVOID     ?=
fuzz-e2e: setup
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIVAN_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	python3 tests/gen/fuzz.py --stage $(TESTBUILD)/stage --seed $(SEED) --n $(N) --jobs $(FUZZ_JOBS) \
	  --avoid "$(AVOID)" --out fuzz-out/$(SEED)

# The long runs, too long for `make test`: the wide differential sweep (every
# design under every option that changes the DSP arithmetic), then N
# generated designs from a new first seed each time unless SEED is given
# (only the table of classes is printed).
SOAK_SEED := $(if $(filter command line environment,$(origin SEED)),$(SEED),$(shell date +%s))
soak: setup
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIVAN_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	sh scripts/soak.sh $(TESTBUILD) $(JOBS)
	python3 tests/gen/fuzz.py --stage $(TESTBUILD)/stage --seed $(SOAK_SEED) --n $(N) --jobs $(FUZZ_JOBS) \
	  --avoid "$(AVOID)" --out fuzz-out/soak-$(SOAK_SEED) --quiet

demo: install
	sh examples/run-demo.sh "$(DIST)"

# The scale benchmark runs the staged tools of the Release build, so everything
# is built first.
bench: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIVAN_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD) -j 1 --target bench

# The table readers under libFuzzer (clang), each for SECONDS seconds with its
# seed corpus and the dictionary of edge numbers; fails on a crash, a hang of
# 10 s or memory above 2 GB. Not part of `make test`.
fuzz:
	@EXTRA_PACKAGES=clang-14 sh scripts/setup.sh
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBRIVAN_FUZZ=ON -DBRIVAN_TESTS=OFF
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_targets
	sh scripts/fuzz.sh $(FUZZBUILD)/fuzz tests/fuzz $(SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(FUZZBUILD) dist
