#!/usr/bin/env bash
# Builds the editor (Release) and starts it. Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" program
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENDREL_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)"
if [[ ! -x "$build/app/Pendrel" ]]; then
  echo "The editor program is not built yet: this build holds its libraries only."
  exit 0
fi
exec "$build/app/Pendrel" "$@"
