#!/usr/bin/env bash
# Builds the project and runs the demo: writes an example project, bakes it and renders it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
if [ -x build/bin/veltrane ]; then
    exec build/bin/veltrane demo "$@"
fi
echo "The veltrane command is not built yet. Built so far:"
find build -maxdepth 3 -type f -perm -u+x -name '*tests' | sed 's/^/  /'
