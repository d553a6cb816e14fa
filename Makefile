# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run window test build release deps bench fuzz format package clean web

deps:
	@scripts/install-deps

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: release
	./build/release/app/orbeline

# The program in its own window, from the checkout.
window: release
	./build/release/app/orbeline --fenetre

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)
	ln -sf build/dev/compile_commands.json compile_commands.json

# The web page, build/web/orbeline.html (Emscripten), and the browser
# tests' driver.
web: deps
	web/build

# A short fuzz pass first, so that CTest's summary closes the output.
test: build web
	scripts/fuzz --short
	ctest --preset dev

bench: deps
	scripts/bench

fuzz: deps
	scripts/fuzz

format:
	find console words flow exercises notebook platform terminal window web app tests bench -name '*.[ch]pp' | xargs clang-format -i

clean:
	rm -rf build compile_commands.json

# The Debian package, built from the release preset.
package: release web
	cd build/release && cpack -G DEB
