# Front door over the CMake presets.
.PHONY: demo test build clean
PRESET ?= release

build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

demo: build
	./build/$(PRESET)/examples/zel_demo

clean:
	rm -rf build
