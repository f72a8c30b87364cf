# The two commands of the README: `make run` and `make test`.
BUILD     ?= build
BUILDTYPE ?= RelWithDebInfo
DATA      ?= data
JOBS      ?= $(shell nproc)
# Compiler warnings stop the build.
WERROR    ?= ON

.PHONY: run test deps build

run: build
	mkdir -p $(DATA)
	cd $(DATA) && ../$(BUILD)/crewledger

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILDTYPE) -DCREWLEDGER_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)
