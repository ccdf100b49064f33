# Front door over the CMake presets and the CI scripts.
#   make test            every configuration CI runs (tools/ci/all.sh)
#   make test-<name>     one of them: release debug asan tsan i386 arm arm-clang install memcheck
#   make demo            the release build's demo
#   make deps            install the Debian packages that are missing (all of them)
# JOBS=<n> limits the build and test parallelism (default: all cores).
# Each target first installs whatever Debian packages it needs and are
# missing (tools/install-deps.sh: nothing when all are there, else apt-get as
# root or through sudo); NO_DEPS=1 skips that.
PRESET ?= release
CONFIGS := release debug asan tsan i386 arm arm-clang
export JOBS

.PHONY: demo test build clean deps deps-host test-install test-memcheck $(addprefix test-,$(CONFIGS))

deps:
	$(if $(NO_DEPS),,bash tools/install-deps.sh)

deps-host:
	$(if $(NO_DEPS),,bash tools/install-deps.sh host)

# The gcc presets need only the host packages; the others, all of them.
build: $(if $(filter release debug,$(PRESET)),deps-host,deps)
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) $(if $(JOBS),-j $(JOBS))

test: deps
	bash tools/ci/all.sh

$(addprefix test-,$(CONFIGS)): test-%: deps
	bash tools/ci/preset.sh $*

test-memcheck: deps
	bash tools/ci/memcheck.sh

test-install: deps
	bash tools/ci/install-check.sh

demo: build
	./build/$(PRESET)/examples/zel_demo

clean:
	rm -rf build
