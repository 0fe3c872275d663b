#!/usr/bin/env bash
# An installed tree, moved elsewhere after the installation, still serves: the pkg-config
# file and the CMake package name no path of the prefix they were installed under, the
# library has its SONAME, the man pages are gzipped, the completion and (with atsmsd) the
# service files are in their places, and the unit names the program under that prefix.
# Usage: install_tree_test.sh BUILD_DIR LIBDIR SOVERSION
set -uo pipefail
build=$1
libdir=$2
soversion=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$tmp/installed" >"$tmp/install.log" || {
    cat "$tmp/install.log"
    exit 1
}
# The unit is the one file that names the prefix: it is written for the installation.
unit=$tmp/installed/lib/systemd/system/atsmsd.service
if [[ -f $unit ]]; then
    grep -qx "ExecStart=$tmp/installed/bin/atsmsd --config $tmp/installed/etc/atsmsd/atsmsd.toml" "$unit" ||
        fail "the unit does not name the installed program: $(grep ExecStart "$unit")"
    # A configuration error (exit 2) is not mended by restarting forever.
    grep -qx "RestartPreventExitStatus=2" "$unit" || fail "the unit restarts after exit 2"
    # The sandbox, as systemd rates it (0 to 10, lower is tighter), where systemd can rate it.
    if command -v systemd-analyze >/dev/null; then
        rating=$(systemd-analyze security --offline=true --no-pager "$unit" 2>/dev/null |
            sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
        if [[ -n $rating ]] && awk -v r="$rating" 'BEGIN { exit !(r > 4.0) }'; then
            fail "the unit's exposure is $rating, more than 4.0"
        fi
    fi
fi
mv "$tmp/installed" "$tmp/moved"
prefix=$tmp/moved

if grep -rl "$tmp/installed" "$prefix/$libdir/pkgconfig" "$prefix/$libdir/cmake" 2>/dev/null; then
    fail "package files name the prefix they were installed under"
fi
if command -v pkg-config >/dev/null; then
    cflags=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags atsms)
    libs=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --libs atsms)
    # pkg-config may keep "/../" in the paths: the folder counts, not its spelling.
    inc=${cflags%% *}
    inc=${inc#-I}
    lib=${libs%% *}
    lib=${lib#-L}
    [[ $(cd "$inc" 2>/dev/null && pwd -P) == $(cd "$prefix/include" && pwd -P) ]] ||
        fail "pkg-config --cflags of the moved tree: $cflags"
    [[ $(cd "$lib" 2>/dev/null && pwd -P) == $(cd "$prefix/$libdir" && pwd -P) ]] ||
        fail "pkg-config --libs of the moved tree: $libs"
    [[ -f $inc/atsms/GSMModem.h && -f $inc/atsms/Version.h ]] || fail "headers missing under $inc"
fi

soname=$(readelf -d "$prefix/$libdir/libatsms.so" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == "libatsms.so.$soversion" ]] || fail "SONAME is \"$soname\", not libatsms.so.$soversion"
[[ -e $prefix/$libdir/libatsms.so.$soversion ]] || fail "libatsms.so.$soversion is missing"

for program in atsms atsms-sim atsmsd; do
    [[ -x $prefix/bin/$program ]] || continue
    page=$prefix/share/man/man1/$program.1.gz
    gzip -t "$page" 2>/dev/null || fail "$program has no gzipped man page at $page"
done
if [[ -x $prefix/bin/atsms ]]; then
    [[ -f $prefix/share/bash-completion/completions/atsms ]] || fail "no bash completion"
    version=$("$prefix/bin/atsms" --version)
    [[ $version =~ ^atsms\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "atsms --version: $version"
fi
if [[ -x $prefix/bin/atsmsd ]]; then
    [[ -f $prefix/lib/systemd/system/atsmsd.service ]] || fail "atsmsd has no systemd unit"
    [[ -f $prefix/lib/sysusers.d/atsmsd.conf ]] || fail "atsmsd has no sysusers.d entry"
fi

if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "installed tree: all checks pass"
