# The two set-up commands of the README: `make run` and `make test`.
.PHONY: run test build check bench fuzz fuzz-run format lint clean deps

deps:
	@tools/install-deps.sh

build: deps
	@cmake --preset release >build.log 2>&1 || (cat build.log; rm -f build.log; false); rm -f build.log
	@cmake --build --preset release

run: build
	@build/release/vellmark -headless examples/skirmish.json

check: deps
	@cmake --preset check >build.log 2>&1 || (cat build.log; rm -f build.log; false); rm -f build.log
	@cmake --build --preset check

test: check
	@ctest --preset check

bench: build
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The fuzz targets and their seed corpora (build/fuzz/seeds, from the test builders).
fuzz: deps
	@cmake --preset fuzz >build.log 2>&1 || (cat build.log; rm -f build.log; false); rm -f build.log
	@cmake --build --preset fuzz
	@rm -rf build/fuzz/seeds && build/fuzz/seedwriter build/fuzz/seeds >/dev/null

# Every fuzz target for SECONDS seconds from its seeds, two at a time; one line per target.
SECONDS ?= 60
fuzz-run: fuzz
	@fuzz/run.sh $(SECONDS)

lint: deps
	@tools/lint.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
