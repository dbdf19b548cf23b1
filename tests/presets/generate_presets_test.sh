#!/usr/bin/env bash
# scripts/generate-presets on a copy of the preset data and tables: a change on either side
# makes --check fail and name the generated file, regenerating brings them back in step, and a
# fault in the data is reported with its file and line.
# Usage: generate_presets_test.sh PYTHON SOURCE_DIR
set -uo pipefail
python=$1
source_dir=$2
generator=$source_dir/scripts/generate-presets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fresh_copy() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/src" "$work/tree/data"
    cp -r "$source_dir/src/presets" "$work/tree/src/"
    cp -r "$source_dir/data/presets" "$work/tree/data/"
}

# edit FILE SED_EXPRESSION: changes the copy and makes sure the change took.
edit() {
    cp "$work/tree/$1" "$work/before"
    sed -i "$2" "$work/tree/$1"
    if cmp -s "$work/before" "$work/tree/$1"; then
        echo "FAIL: '$2' changed nothing in $1"
        failures=$((failures + 1))
    fi
}

# expect NAME STATUS TEXT [ARGS]: runs the generator on the copy.
expect() {
    local name=$1 status=$2 text=$3
    shift 3
    local output got
    output=$("$python" "$generator" --root "$work/tree" "$@" 2>&1)
    got=$?
    if [ "$got" != "$status" ] || [[ "$output" != *"$text"* ]]; then
        echo "FAIL: $name: status $got (expected $status), output:"
        echo "$output"
        echo "(expected to contain: $text)"
        failures=$((failures + 1))
    fi
}

fresh_copy
expect "the committed tables" 0 "" --check

# A change in the data: the check names the file it would change; writing brings it in step.
# file | sed expression | generated file
while IFS='|' read -r file expression generated; do
    fresh_copy
    edit "$file" "$expression"
    expect "$file changed" 1 "$generated is out of step" --check
    expect "$file regenerated" 0 "wrote $generated"
    expect "$file in step again" 0 "" --check
done <<'EOF'
data/presets/defaults.tsv|s/^100\t\(.*\)\t816000\t/100\t\1\t816001\t/|src/presets/defaults_table.cpp
data/presets/option_lists.tsv|s/^V1\t3\t816 kbps$/V1\t3\t820 kbps/|src/presets/option_tables.cpp
data/presets/option_assignments.tsv|s/^101\tR1\t0\t/101\tR1\t2\t/|src/presets/option_tables.cpp
data/presets/catalogue.tsv|s/^100\t\([^\t]*\)\tAVI /100\t\1\tAVI1 /|src/presets/catalogue.cpp
EOF

# A hand edit of a generated table.
fresh_copy
edit src/presets/option_tables.cpp 's/{100,  {{{R1, 0}/{100,  {{{R1, 1}/'
expect "hand-edited table" 1 "src/presets/option_tables.cpp is out of step" --check

# Faults in the data: file and line, and nothing written.
# file | sed expression | expected message
while IFS='|' read -r file expression message; do
    fresh_copy
    edit "$file" "$expression"
    expect "$message" 2 "$message"
    if ! diff -r -q "$source_dir/src/presets" "$work/tree/src/presets" >/dev/null; then
        echo "FAIL: $message: a table was written from faulty data"
        failures=$((failures + 1))
    fi
done <<'EOF'
data/presets/option_assignments.tsv|s/^102\tR1\t0\t/102\tR1\t28\t/|option_assignments.tsv:4: resolution_preselected 28 is outside 0 to 27
data/presets/option_assignments.tsv|s/^103\tR1\t/103\tR99\t/|option_assignments.tsv:5: resolution_list 'R99' is not one of the R lists
data/presets/defaults.tsv|/^104\t/d|defaults.tsv:6: code 105: expected 104
data/presets/defaults.tsv|s/^105\t\(.*\)\tFalse\t/105\t\1\tno\t/|defaults.tsv:7: Video_DisableVideo is 'no'
data/presets/option_lists.tsv|s/^R2\t3\t/R2\t4\t/|option_lists.tsv:33: R2 position 4: expected 3
data/presets/catalogue.tsv|s/^101\t/102\t/|catalogue.tsv:3: code 102: expected 101
EOF

if [ "$failures" != 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all cases passed"
