# Two entry points: `make test` builds everything and runs every test; `make run` builds only the
# server and starts it. Both install missing packages first (`make run` only what the server
# needs). `make install` puts the server in $(PREFIX)/bin.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# ON turns warnings into errors; .ci/run sets it.
WERROR ?= OFF
# ON compiles sources in batches, a clean build in about a third of the time; OFF recompiles
# less after an edit. A build folder that make creates compiles in batches; one that exists keeps
# its setting unless UNITY is given.
# Ninja when it is installed; a build folder keeps the generator it was first configured with.
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja)
GENERATOR_FLAG = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,$(GENERATOR))
# Where `make install` puts bin/velmora-mcp; the default needs no root.
PREFIX ?= $(HOME)/.local
UNITY_SETTING = $(if $(filter command line environment,$(origin UNITY)),$(UNITY),$\
  $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,ON))
UNITY_FLAG = $(if $(UNITY_SETTING),-DVELMORA_UNITY=$(UNITY_SETTING))

.PHONY: deps deps-server configure build server test run install sanitize clean

deps:
	@bash scripts/install-deps.sh

deps-server:
	@bash scripts/install-deps.sh --server

configure: deps
	cmake -S . -B $(BUILD_DIR) $(GENERATOR_FLAG) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMORA_WERROR=$(WERROR) \
	  $(UNITY_FLAG) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
sanitize:
	$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS="-DVELMORA_SANITIZE=ON"

# The server and what it links, nothing else: no test or benchmark is compiled.
server: deps-server
	cmake -S . -B $(BUILD_DIR) $(GENERATOR_FLAG) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMORA_WERROR=$(WERROR) \
	  $(UNITY_FLAG) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) --target velmora-mcp -j $(JOBS)

# The build's own output goes to standard error, so standard output carries only responses.
# ARGS is read by the shell: quote as on a command line (ARGS="--save-dir '/a b'").
run:
	@$(MAKE) --no-print-directory server >&2
	@exec $(BUILD_DIR)/native/mcp/velmora-mcp $(ARGS)

install: server
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	@case ":$$PATH:" in *":$(PREFIX)/bin:"*) ;; \
	  *) echo "note: $(PREFIX)/bin is not on PATH; add it or start the full path" >&2 ;; esac

clean:
	rm -rf build build-asan
