# Two entry points: `make test` builds everything and runs every test; `make run` builds and
# starts the server. Both install missing packages first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# ON turns warnings into errors; .ci/run sets it.
WERROR ?= OFF
# ON compiles sources in batches, a clean build in about a third of the time; .ci/run sets it.
UNITY ?= OFF
# Ninja when it is installed; a build folder keeps the generator it was first configured with.
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja)
GENERATOR_FLAG = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,$(GENERATOR))

.PHONY: deps configure build test run sanitize clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) $(GENERATOR_FLAG) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMORA_WERROR=$(WERROR) \
	  -DVELMORA_UNITY=$(UNITY) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
sanitize:
	$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS="-DVELMORA_SANITIZE=ON"

# The build's own output goes to standard error, so standard output carries only responses.
run:
	@$(MAKE) --no-print-directory build >&2
	@exec $(BUILD_DIR)/native/mcp/velmora-mcp $(ARGS)

clean:
	rm -rf build build-asan
