#!/usr/bin/env bash
# Builds the Debian packages (cpack -G DEB) in a build folder of their own, with the prefix
# /usr and without the tests, and checks what they hold without installing them: the
# library's SONAME and shlibs, the -dev package's files and dependency, the programs with
# their man pages, completion and service files; the programs of the extracted package
# print the project's version, and the example builds against the extracted -dev package.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-deb}
generator=()
if [ ! -f "$BUILD/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S . -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DATSMS_BUILD_TESTS=OFF -DATSMS_WERROR=ON "$@" >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)"
rm -f "$BUILD"/*.deb
(cd "$BUILD" && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
major=${version%%.*}
arch=$(dpkg --print-architecture)
multiarch=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$BUILD/CMakeCache.txt")
lib_deb=$BUILD/libatsms${major}_${version}_${arch}.deb
dev_deb=$BUILD/libatsms-dev_${version}_${arch}.deb
tools_deb=$BUILD/atsms_${version}_${arch}.deb
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for deb in "$lib_deb" "$dev_deb" "$tools_deb"; do
  [ -f "$deb" ] || { echo "FAIL: $deb was not made" >&2; ls "$BUILD"/*.deb >&2; exit 1; }
  echo "== $deb"
  dpkg-deb -I "$deb" | sed -n '/^ Package:/,$p'
  dpkg-deb -c "$deb" | awk '{print "   " $6 ($7 ? " " $7 " " $8 : "")}'
  dpkg-deb -x "$deb" "$tmp/root"
done
root=$tmp/root
field() { dpkg-deb -f "$1" "$2"; }
contains() {
  local deb=$1 path
  shift
  for path in "$@"; do
    dpkg-deb -c "$deb" | awk '{print $6}' | grep -qx "./$path" || fail "$(basename "$deb") lacks /$path"
  done
}

# The shared library: its SONAME, the package named after it, shlibs for dependents.
[ "$(field "$lib_deb" Package)" = "libatsms$major" ] || fail "library package name"
contains "$lib_deb" "usr/$multiarch/libatsms.so.$major" "usr/$multiarch/libatsms.so.$version"
soname=$(readelf -d "$root/usr/$multiarch/libatsms.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libatsms.so.$major" ] || fail "SONAME is \"$soname\""
dpkg-deb --ctrl-tarfile "$lib_deb" | tar -xO ./shlibs | grep -q "^libatsms $major libatsms$major " ||
  fail "no shlibs entry for libatsms $major"

# The -dev package.
contains "$dev_deb" usr/include/atsms/GSMModem.h usr/include/atsms/Version.h \
  "usr/$multiarch/libatsms.so" "usr/$multiarch/pkgconfig/atsms.pc" \
  "usr/$multiarch/cmake/atsms/atsmsConfig.cmake" "usr/$multiarch/cmake/atsms/atsmsTargets.cmake"
field "$dev_deb" Depends | grep -qF "libatsms$major (= $version)" || fail "-dev does not depend on the library"
grep -q '^prefix=${pcfiledir}/' "$root/usr/$multiarch/pkgconfig/atsms.pc" || fail "atsms.pc names its prefix"

# The programs.
programs=(atsms atsms-sim)
[ -x "$BUILD/atsmsd/atsmsd" ] && programs+=(atsmsd)
for program in "${programs[@]}"; do
  contains "$tools_deb" "usr/bin/$program" "usr/share/man/man1/$program.1.gz"
  out=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version says \"$out\", not \"$program $version\""
done
contains "$tools_deb" usr/share/bash-completion/completions/atsms
if [ -x "$BUILD/atsmsd/atsmsd" ]; then
  contains "$tools_deb" usr/lib/systemd/system/atsmsd.service usr/lib/sysusers.d/atsmsd.conf
  unit=$root/usr/lib/systemd/system/atsmsd.service
  for line in "ExecStart=/usr/bin/atsmsd --config /etc/atsmsd/atsmsd.toml" "User=atsmsd" \
    "SupplementaryGroups=dialout" "StateDirectory=atsmsd" "Restart=on-failure" "NoNewPrivileges=yes"; do
    grep -qxF "$line" "$unit" || fail "the unit lacks $line"
  done
  dpkg-deb --ctrl-tarfile "$tools_deb" | tar -t | grep -qx ./postinst || fail "no postinst for the user"
  # systemd's own check, with the program where the extracted package has it.
  if command -v systemd-analyze >/dev/null; then
    mkdir "$tmp/unit"
    sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$tmp/unit/atsmsd.service"
    systemd-analyze verify --man=no "$tmp/unit/atsmsd.service" ||
      fail "systemd-analyze verify refuses the unit"
  fi
fi

# An application builds and runs against the extracted packages, found by their own paths.
cmake -S tests/consumer -B "$tmp/consumer" "${generator[@]}" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
LD_LIBRARY_PATH="$root/usr/$multiarch" "$tmp/consumer/minimal" >/dev/null || fail "the example does not run"

if command -v lintian >/dev/null; then
  lintian --no-tag-display-limit "$lib_deb" "$dev_deb" "$tools_deb" || true
fi
if [ "$failures" != 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "packages: all checks pass"
