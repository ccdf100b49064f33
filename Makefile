# Front door over the CMake presets and the CI scripts.
#   make test            every configuration CI runs (tools/ci/all.sh)
#   make test-<name>     one of them: release debug asan tsan i386 arm arm-clang install
#   make demo            the release build's demo
# JOBS=<n> limits the build and test parallelism (default: all cores).
PRESET ?= release
CONFIGS := release debug asan tsan i386 arm arm-clang
export JOBS

.PHONY: demo test build clean test-install $(addprefix test-,$(CONFIGS))

build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) $(if $(JOBS),-j $(JOBS))

test:
	bash tools/ci/all.sh

$(addprefix test-,$(CONFIGS)): test-%:
	bash tools/ci/preset.sh $*

test-install:
	bash tools/ci/install-check.sh

demo: build
	./build/$(PRESET)/examples/zel_demo

clean:
	rm -rf build
