#!/usr/bin/env bash
# Sets up and builds, creates the demo installation when it is missing, and starts
# zux on it in this terminal. The installation lives under $ZUX_ROOT (default
# ~/.local/share/zux); zux runs in its folder "praca", where it keeps its own
# small files (the last login, the last data set). Arguments go to zux.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zux zux-demo zux-menu
export ZUX_ROOT="${ZUX_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/zux}"
mkdir -p "$ZUX_ROOT/praca"
if ! find "$ZUX_ROOT" -maxdepth 3 -iname uzytk.dbf 2>/dev/null | grep -q .; then
  build/tools/zux-demo
fi
bin="$PWD/build/src/zux"
cd "$ZUX_ROOT/praca"
exec "$bin" "$@"
