#!/usr/bin/env bash
# The service's reference against its code: every table and key that the configuration reader
# takes (atsmsd/Config.cpp) and every route of the HTTP server (atsmsd/*.cpp) is in the man
# page atsmsd(1) and in the README.
# Usage: service_reference_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
readme=$source_dir/README.md
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
if ! command -v groff >/dev/null; then
    echo "groff is not installed (Debian groff-base): the man page is not checked"
    exit 0
fi
# The page as text in long lines, so that a key or route stays in one piece.
page=$(groff -man -rHY=0 -rLL=400n -Tascii -P-cbou "$source_dir/docs/man/atsmsd.1" 2>/dev/null)
config=$(tr '\n' ' ' <"$source_dir/atsmsd/Config.cpp")

# The tables: the names the reader allows at the top ("name != ..."), [[modem]] and [[route]]
# as arrays of tables.
tables=$(grep -o 'name != "[a-z]*"' <<<"$config" | sed 's/.*"\(.*\)"/\1/' | sort -u)
[ -n "$tables" ] || fail "no table names found in Config.cpp"
for table in $tables; do
    case $table in
        modem | route) heading="[[$table]]" ;;
        *) heading="[$table]" ;;
    esac
    grep -qF -- "$heading" <<<"$page" || fail "the man page has no $heading"
    grep -qF -- "$heading" "$readme" || fail "the README has no $heading"
done

# Each table once in the page, so that two descriptions cannot disagree.
duplicates=$(grep '^\.SS' "$source_dir/docs/man/atsmsd.1" | sort | uniq -d)
[ -z "$duplicates" ] || fail "the man page describes a table twice: $duplicates"

# The keys: every name a table reader reads or knows.
keys=$(grep -o 'reader\.\(String\|Bool\|Integer\|Duration\|Known\)("[a-z_]*"' <<<"$config" |
    sed 's/.*"\(.*\)"/\1/' | sort -u)
[ -n "$keys" ] || fail "no keys found in Config.cpp"
for key in $keys; do
    grep -qE -- "(^|[^a-z_])$key([^a-z_]|$)" <<<"$page" || fail "the man page does not describe the key $key"
    grep -qE -- "(^|# |with )$key = |\`$key\`" "$readme" || fail "the README does not describe the key $key"
done

# The routes: METHOD and path of each registration, a captured part as a placeholder.
routes=$(cat "$source_dir"/atsmsd/*.cpp | tr '\n' ' ' |
    grep -o 'server\.\(Get\|Post\|Delete\)( *R\?"[^"]*"' |
    sed 's/server\.\([A-Za-z]*\)( *R\?"(\{0,1\}\([^"]*\)"/\1 \2/; s/)$//' | sort -u)
[ -n "$routes" ] || fail "no routes found in atsmsd/"
while read -r method path; do
    method=$(tr '[:lower:]' '[:upper:]' <<<"$method")
    # The console's files: "/" and names with a dot.
    [[ $path == "/|"* ]] && path=/
    pattern=$(sed 's/(\[^\/\]+)/[A-Za-z{}]+/g' <<<"$path")
    grep -qE -- "$method $pattern( |$|/[^a-z])" <<<"$page" || fail "the man page does not list $method $path"
    grep -qE -- "\`$method $pattern\`|\`$method $pattern and " "$readme" || fail "the README does not list $method $path"
done <<<"$routes"

if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "service reference: all checks pass"
