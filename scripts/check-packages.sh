#!/usr/bin/env bash
# Builds the Debian packages (cpack -G DEB) in a build folder of their own, with the prefix
# /usr and without the tests, and checks what they hold: the library's SONAME and shlibs, the
# -dev package's files and dependency, the programs with their man pages, completions and
# service files, the Python package; the programs of the extracted packages print the
# project's version, the example builds against the extracted -dev package, and lintian
# (Debian's, installed here when missing and root) reports no error and no warning.
# With CI=true (as root) the packages are then installed with apt, used (the tool against
# the simulator, the Python package, the man pages) and purged, their user and group with
# them.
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
service_deb=$BUILD/atsmsd_${version}_${arch}.deb
python_deb=$BUILD/python3-atsms_${version}_all.deb
debs=("$lib_deb" "$dev_deb" "$tools_deb" "$python_deb")
[ -x "$BUILD/atsmsd/atsmsd" ] && debs+=("$service_deb")
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for deb in "${debs[@]}"; do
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

# The programs: the tool and the simulator without the service's libraries, the service in
# a package of its own.
package_of() { if [ "$1" = atsmsd ]; then echo "$service_deb"; else echo "$tools_deb"; fi; }
programs=(atsms atsms-sim)
[ -x "$BUILD/atsmsd/atsmsd" ] && programs+=(atsmsd)
for program in "${programs[@]}"; do
  contains "$(package_of "$program")" "usr/bin/$program" "usr/share/man/man1/$program.1.gz"
  out=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version says \"$out\", not \"$program $version\""
done
contains "$tools_deb" usr/share/bash-completion/completions/atsms usr/share/zsh/vendor-completions/_atsms \
  usr/share/fish/vendor_completions.d/atsms.fish
for library in libpq libsqlite3 libcpp-httplib libtomlplusplus libmosquitto; do
  field "$tools_deb" Depends | grep -q "$library" && fail "atsms depends on $library"
done
for deb in "${debs[@]}"; do
  package=$(field "$deb" Package)
  contains "$deb" "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"
done
dpkg-deb --ctrl-tarfile "$lib_deb" | tar -xO ./triggers | grep -qx "activate-noawait ldconfig" ||
  fail "$(basename "$lib_deb") has no ldconfig trigger"
if [ -x "$BUILD/atsmsd/atsmsd" ]; then
  contains "$service_deb" usr/lib/systemd/system/atsmsd.service usr/lib/sysusers.d/atsmsd.conf
  unit=$root/usr/lib/systemd/system/atsmsd.service
  for line in "ExecStart=/usr/bin/atsmsd --config /etc/atsmsd/atsmsd.toml" "User=atsmsd" \
    "SupplementaryGroups=dialout" "StateDirectory=atsmsd" "Restart=on-failure" "NoNewPrivileges=yes"; do
    grep -qxF "$line" "$unit" || fail "the unit lacks $line"
  done
  dpkg-deb --ctrl-tarfile "$service_deb" | tar -t | grep -qx ./postinst || fail "no postinst for the user"
  # systemd's own check, with the program where the extracted package has it.
  if command -v systemd-analyze >/dev/null; then
    mkdir "$tmp/unit"
    sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$tmp/unit/atsmsd.service"
    systemd-analyze verify --man=no "$tmp/unit/atsmsd.service" ||
      fail "systemd-analyze verify refuses the unit"
  fi
fi
python=$(dpkg-deb -c "$python_deb" | awk '{print $6}' | grep -c '^\./usr/lib/python3/dist-packages/atsms/.*\.py$')
[ "$python" -ge 2 ] || fail "$(basename "$python_deb") holds no Python package"
field "$python_deb" Depends | grep -qF "libatsms$major" || fail "python3-atsms does not depend on the library"

# An application builds and runs against the extracted packages, found by their own paths.
cmake -S tests/consumer -B "$tmp/consumer" "${generator[@]}" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
LD_LIBRARY_PATH="$root/usr/$multiarch" "$tmp/consumer/minimal" >/dev/null || fail "the example does not run"

# Debian's own check of the packages: no error and no warning.
if ! command -v lintian >/dev/null && [ "$(id -u)" = 0 ]; then
  apt-get install -y -q --no-install-recommends lintian >/dev/null
fi
if command -v lintian >/dev/null; then
  status=0
  lintian --fail-on error,warning --tag-display-limit 0 "${debs[@]}" >"$tmp/lintian" 2>&1 || status=$?
  grep -v '^running with root privileges' "$tmp/lintian" || true
  [ "$status" = 0 ] || fail "lintian reports errors or warnings"
else
  fail "lintian is not installed (apt-get install lintian)"
fi
if [ "$failures" != 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi

# Installed, used and purged: on CI's machine only, which nobody else uses.
if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
  installed=()
  for deb in "${debs[@]}"; do installed+=("$(field "$deb" Package)"); done
  purge() { apt-get purge -y -q "${installed[@]}" >/dev/null; }
  trap 'purge; rm -rf "$tmp"' EXIT
  apt-get install -y -q --no-install-recommends man-db >/dev/null
  apt-get install -y -q --no-install-recommends "${debs[@]/#/./}" >/dev/null
  [ "$(atsms --version)" = "atsms $version" ] || fail "the installed atsms says \"$(atsms --version)\""
  atsms-sim >"$tmp/sim.out" 2>"$tmp/sim.err" &
  sim=$!
  port=
  for _ in $(seq 100); do
    port=$(head -n 1 "$tmp/sim.out")
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    fail "the installed atsms-sim printed no terminal"
  else
    atsms --port "$port" send +491710000001 "from the package" >"$tmp/send.out" ||
      fail "the installed atsms does not send to the installed atsms-sim"
  fi
  kill "$sim" 2>/dev/null
  wait "$sim" 2>/dev/null || true
  (cd / && /usr/bin/python3 -c 'import atsms, sys; sys.exit(0 if atsms.__file__.startswith("/usr/lib/python3/dist-packages/") else 1)') ||
    fail "python3 does not import the installed atsms"
  man -w atsms atsmsd >/dev/null || fail "man -w does not find atsms and atsmsd"
  if [ -x "$BUILD/atsmsd/atsmsd" ]; then
    getent passwd atsmsd >/dev/null || fail "the package made no user atsmsd"
  fi
  purge
  trap 'rm -rf "$tmp"' EXIT
  for package in "${installed[@]}"; do
    dpkg-query -W -f '${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed &&
      fail "$package stays installed after the purge"
  done
  getent passwd atsmsd >/dev/null && fail "the user atsmsd stays after the purge"
  getent group atsmsd >/dev/null && fail "the group atsmsd stays after the purge"
  if [ "$failures" != 0 ]; then
    echo "$failures failures" >&2
    exit 1
  fi
  echo "packages: installed, used and purged"
fi
echo "packages: all checks pass"
