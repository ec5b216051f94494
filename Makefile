# make       installs what is missing, builds the modules and the bench,
#            and leaves them in dist/ with a preview picture per gauge.
# make test  builds and runs the whole test suite: the native parent's
#            own tests, then everything else under wine.
# make test-clang  the tests that load modules, on the modules built with
#            clang and lld.
# make bench the speed and size figures of docs/performance.md, in under
#            5 minutes; make soak, the live page left open for 10.
# JOBS=N     compiles and tests at most N at once (default: the machine's
#            processors, or CMAKE_BUILD_PARALLEL_LEVEL when set); the
#            heaviest compiles are held further to what free memory allows
#            (cmake/job-pools.cmake).
BUILD := build
DIST := dist
GAUGES := $(sort $(notdir $(patsubst %/preview.scn,%,$(wildcard gauges/*/preview.scn))))
SESSION := sh cmake/wine-session.sh $(BUILD)
JOBS ?= $(or $(CMAKE_BUILD_PARALLEL_LEVEL),$(shell nproc))
BENCH := $(BUILD)/native/bench/gaugebench
# The bench's parent for this machine, beside a Windows tree $(1), whose
# child it starts under wine.
define native_parent
	@[ -f $(1)/native/build.ninja ] || cmake -S . -B $(1)/native -G Ninja \
	  -DGAUGEBENCH_WINDOWS_BUILD="$$(cd "$(1)" && pwd)" >/dev/null
	@cmake --build $(1)/native -j $(JOBS)
endef

.PHONY: all deps configure build dist test test-clang fuzz bench soak art clean

all: dist

deps:
	@sh tools/install-deps.sh

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake

build: configure
	@cmake --build $(BUILD) -j $(JOBS)
	$(call native_parent,$(BUILD))

dist: build
	@rm -rf $(DIST) && mkdir -p $(DIST)/preview
	@cp $(BUILD)/modules/*.gau $(BUILD)/bench/gaugebench.exe $(BUILD)/bench/gaugebench-child.exe \
	  $(BUILD)/bench/GaugeSound.dll $(DIST)/
	@$(SESSION) sh -c 'for g in $(GAUGES); do \
	  $(BENCH) sheet $(BUILD)/modules/$$g.gau gauges/$$g/preview.scn -o $(DIST)/preview/$$g.png || exit 1; \
	done'
	@echo "Built into $(DIST)/:"
	@cd $(DIST) && ls -l *.gau *.exe *.dll preview/*.png | awk '{printf "  %-28s %8d bytes\n", $$NF, $$5}'

test: build
	@$(SESSION) sh -c 'ctest --test-dir $(BUILD)/native --output-on-failure -j$(JOBS) && \
	  ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)'

# The modules built with clang and lld instead (CLANG_BUILD), and every
# test that loads or reads modules (ctest's label "modules") run on them:
# the programs are the main build's, from a tree of tests alone
# (CLANG_SUITE), so nothing else is built or run a second time.
CLANG_BUILD := build-clang
CLANG_SUITE := build-clang-suite
test-clang: build
	@[ -f $(CLANG_BUILD)/build.ninja ] || cmake -S . -B $(CLANG_BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/clang-i686.cmake >/dev/null
	@cmake --build $(CLANG_BUILD) -j $(JOBS)
	@cmake -S . -B $(CLANG_SUITE) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	  -DGAUGE_MODULES_BUILD="$$(cd "$(CLANG_BUILD)" && pwd)" -DGAUGE_TEST_PROGRAMS="$$(cd "$(BUILD)" && pwd)" >/dev/null
	@$(SESSION) sh cmake/wine-session.sh $(CLANG_SUITE) \
	  ctest --test-dir $(CLANG_SUITE) -L modules --output-on-failure -j$(JOBS)

# The WAV chunk walk and the module file reader under libFuzzer and
# AddressSanitizer, for FUZZ_SECONDS each.
FUZZ_SECONDS ?= 60
fuzz: deps
	@mkdir -p $(BUILD)
	@echo "Fuzzing the WAV chunk walk for $(FUZZ_SECONDS) s (log: $(BUILD)/fuzz.log)"
	@sh sound/fuzz/run.sh $(FUZZ_SECONDS) $(BUILD)/fuzz >$(BUILD)/fuzz.log 2>&1 \
	  || { tail -40 $(BUILD)/fuzz.log; echo "fuzz: failed; the input that did it is in $(BUILD)/fuzz"; exit 1; }
	@grep -E '^Done [0-9]+ runs' $(BUILD)/fuzz.log || tail -3 $(BUILD)/fuzz.log
	@echo "Fuzzing the module file reader for $(FUZZ_SECONDS) s (log: $(BUILD)/fuzz-module.log)"
	@sh modfile/fuzz/run.sh $(FUZZ_SECONDS) $(BUILD)/fuzz-module >$(BUILD)/fuzz-module.log 2>&1 \
	  || { tail -40 $(BUILD)/fuzz-module.log; echo "fuzz: failed; the input that did it is in $(BUILD)/fuzz-module"; exit 1; }
	@grep -E '^Done [0-9]+ runs' $(BUILD)/fuzz-module.log || tail -3 $(BUILD)/fuzz-module.log

# Speed and size figures, each against its baseline, measured side by side,
# in under 5 minutes (the soak of the page is make soak).
bench: build
	@$(SESSION) sh perf/run.sh $(BUILD)

# The live page left open: the server's idle CPU, then the memory of the
# server and of each module's child over SOAK_SECONDS of the running
# clock (ten minutes), as a section of make bench's report.
SOAK_SECONDS ?= 600
soak: build
	@$(SESSION) sh perf/soak.sh $(BUILD) $(SOAK_SECONDS)

# Regenerates the committed artwork and click sound.
art:
	@bash tools/build-art.sh

clean:
	rm -rf $(BUILD) $(DIST) $(CLANG_BUILD) $(CLANG_SUITE)
