#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_ttf, FreeType, Bullet, SQLite) from
# Debian's source packages with emscripten, into a cache outside the checkout:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/patrol-web/<lib>-<version>/{include,lib}
# keyed by the source package's version, so a second run builds nothing. The machine's apt
# configuration is left alone: the source lists are a private list in the cache folder, made
# from the machine's own mirrors. Prints the prefix every library was installed into (one
# folder holding them all, made of links) on its last line.
# Usage: bash scripts/web/libs.sh [-jN]
set -euo pipefail
jobs="${1:--j$(nproc)}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/patrol-web"
mkdir -p "$cache"
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial"

# deb-src lines for the machine's own mirrors and suites (main only): both list formats.
sources_list="$apt_dir/sources.list"
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+\([^[:space:]]\+\).*/deb-src \2 \3 main/p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS=""; FS="\n" }
      { uris=""; suites=""; types="";
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = substr($i, 7);
          if ($i ~ /^URIs:/) uris = substr($i, 6);
          if ($i ~ /^Suites:/) suites = substr($i, 8);
        }
        if (types !~ /deb/) next;
        n = split(uris, u, " "); m = split(suites, s, " ");
        for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) print "deb-src " u[a] " " s[b] " main" }' "$f"
  done
} | sort -u > "$sources_list.new"
if ! cmp -s "$sources_list.new" "$sources_list"; then mv "$sources_list.new" "$sources_list"; rm -f "$apt_dir/updated"; else rm -f "$sources_list.new"; fi
APT=(apt-get -o "Dir::Etc::SourceList=$sources_list" -o Dir::Etc::SourceParts=/dev/null
     -o "Dir::State::Lists=$apt_dir/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
APT_CACHE=(apt-cache -o "Dir::Etc::SourceList=$sources_list" -o Dir::Etc::SourceParts=/dev/null
     -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::srcpkgcache=$apt_dir/srcpkgcache.bin" -o "Dir::Cache::pkgcache=")

# The newest version of a source package in the private lists (refreshed once a day).
if [ ! -f "$apt_dir/updated" ] || [ -n "$(find "$apt_dir/updated" -mmin +1440)" ]; then
  "${APT[@]}" -qq update
  touch "$apt_dir/updated"
fi
src_version() {
  "${APT_CACHE[@]}" showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

fetch_source() {  # package version destination
  local work="$cache/src/$1-$2"
  if [ ! -f "$work/.unpacked" ]; then
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && "${APT[@]}" -qq source --download-only "$1=$2" >/dev/null && dpkg-source -q --no-check -x ./*.dsc tree >/dev/null)
    touch "$work/.unpacked"
  fi
  echo "$work/tree"
}

prefix="$cache/prefix"
mkdir -p "$prefix/include" "$prefix/lib"
link_into_prefix() {  # installed folder
  cp -rsf "$1/include/." "$prefix/include/"
  cp -rsf "$1/lib/." "$prefix/lib/"
}

build_sdl2() {
  local v; v="$(src_version libsdl2)"; local out="$cache/sdl2-$v"
  if [ ! -f "$out/.done" ]; then
    local src; src="$(fetch_source libsdl2 "$v")"
    rm -rf "$out" "$cache/build/sdl2"
    emcmake cmake -S "$src" -B "$cache/build/sdl2" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
      -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >/dev/null
    cmake --build "$cache/build/sdl2" "$jobs" >/dev/null
    cmake --install "$cache/build/sdl2" >/dev/null
    touch "$out/.done"
  fi
  link_into_prefix "$out"
}

build_freetype() {
  local v; v="$(src_version freetype)"; local out="$cache/freetype-$v"
  if [ ! -f "$out/.done" ]; then
    local src; src="$(fetch_source freetype "$v")"
    rm -rf "$out" "$cache/build/freetype"
    emcmake cmake -S "$src" -B "$cache/build/freetype" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
      -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
    cmake --build "$cache/build/freetype" "$jobs" >/dev/null
    cmake --install "$cache/build/freetype" >/dev/null
    touch "$out/.done"
  fi
  link_into_prefix "$out"
}

build_sdl2_ttf() {  # after SDL2 and FreeType
  local v; v="$(src_version libsdl2-ttf)"; local out="$cache/sdl2-ttf-$v"
  if [ ! -f "$out/.done" ]; then
    local src; src="$(fetch_source libsdl2-ttf "$v")"
    rm -rf "$out" "$cache/build/sdl2-ttf"
    emcmake cmake -S "$src" -B "$cache/build/sdl2-ttf" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
      -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
    cmake --build "$cache/build/sdl2-ttf" "$jobs" >/dev/null
    cmake --install "$cache/build/sdl2-ttf" >/dev/null
    touch "$out/.done"
  fi
  link_into_prefix "$out"
}

build_bullet() {  # the three libraries the game links; its install step wants every target
  local v; v="$(src_version bullet)"; local out="$cache/bullet-$v"
  if [ ! -f "$out/.done" ]; then
    local src; src="$(fetch_source bullet "$v")"
    rm -rf "$out" "$cache/build/bullet"
    emcmake cmake -S "$src" -B "$cache/build/bullet" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
      -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=OFF \
      -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >/dev/null
    cmake --build "$cache/build/bullet" "$jobs" --target BulletDynamics BulletCollision LinearMath >/dev/null
    mkdir -p "$out/lib" "$out/include/bullet"
    find "$cache/build/bullet/src" -name 'lib*.a' \( -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' -o -name 'libLinearMath.a' \) -exec cp {} "$out/lib/" \;
    (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$out/include/bullet/" \;)
    touch "$out/.done"
  fi
  link_into_prefix "$out"
}

build_sqlite() {  # the amalgamation is made on the host, then compiled with emcc
  local v; v="$(src_version sqlite3)"; local out="$cache/sqlite-$v"
  if [ ! -f "$out/.done" ]; then
    local src; src="$(fetch_source sqlite3 "$v")"
    rm -rf "$out" "$cache/build/sqlite" && mkdir -p "$cache/build/sqlite" "$out/lib" "$out/include"
    (cd "$cache/build/sqlite" && "$src/configure" >/dev/null && make "$jobs" sqlite3.c >/dev/null)
    emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$cache/build/sqlite/sqlite3.c" -o "$cache/build/sqlite/sqlite3.o"
    emar rcs "$out/lib/libsqlite3.a" "$cache/build/sqlite/sqlite3.o"
    cp "$cache/build/sqlite/sqlite3.h" "$cache/build/sqlite/sqlite3ext.h" "$out/include/"
    touch "$out/.done"
  fi
  link_into_prefix "$out"
}

# The header-only libraries: the system's own headers, in a folder of their own (the rest of the
# system's include folder is for the host's compiler, not emscripten's).
headers="$prefix/include/web-headers"
mkdir -p "$headers"
for h in glm nlohmann CLI; do ln -sfn "/usr/include/$h" "$headers/$h"; done

build_sdl2
build_freetype
build_sdl2_ttf
build_bullet
build_sqlite
echo "$prefix"
