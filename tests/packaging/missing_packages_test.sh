#!/usr/bin/env bash
# CMake's message when a library of the service is missing: it names the Debian package that
# is missing, and neither a CMake variable nor a package that is there.
# Usage: missing_packages_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$(cmake -S "$source_dir" -B "$work" -DATSMS_BUILD_TESTS=OFF -DATSMS_INSTALL=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_tomlplusplus=ON 2>&1)
line=$(grep 'atsmsd is not built' <<<"$out")
if [ "$line" != "-- atsmsd is not built: it needs the Debian packages libtomlplusplus-dev" ]; then
    echo "FAIL: the message is \"$line\""
    exit 1
fi
