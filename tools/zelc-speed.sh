#!/usr/bin/env bash
# Times zelc on a generated schema of N messages (default 500), each with
# a mix of forms, a few shared aggregates and enums:
#   tools/zelc-speed.sh [ZELC] [N]
set -euo pipefail
zelc=${1:-build/release/compiler/zelc}
n=${2:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    echo "service speed = 0x500 { version 1.0; }"
    echo "enum state : u16 { IDLE, BUSY, GONE = 0x8000 }"
    echo "struct item { u32 id; string<16> label; state st check check_state; u16 values[..8]; }"
    echo "struct group { item lead; item rest[..4]; u64 stamp; }"
    for ((i = 0; i < n; i++)); do
        kind=(request response indication)
        echo "${kind[i % 3]} m$i = $((i / 3)) {"
        [ $((i % 3)) = 1 ] && echo "    result resp;"
        echo "    1: u32 a check check_a;"
        echo "    3: string<64> name;"
        echo "    4: group g;"
        echo "    5: u8 blob[..200] count rest;"
        echo "    0x10: optional item items[..6];"
        echo "    0x11: optional wstring<20> title;"
        echo "    0x12: optional state st;"
        echo "}"
    done
} >"$work/speed.zel"
start=$(date +%s%N)
"$zelc" -o "$work" "$work/speed.zel"
end=$(date +%s%N)
echo "zelc: $n messages, $(wc -l <"$work/speed.zel") schema lines -> $(cat "$work"/speed.zel.[ch] | wc -l) C lines in $(((end - start) / 1000000)) ms"
