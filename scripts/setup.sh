#!/usr/bin/env bash
# Installs the Debian packages the project builds with, when any is missing. Idempotent and
# quiet when everything is present.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libtbb-dev nlohmann-json3-dev libcli11-dev libstb-dev libembree-dev
    g++-multilib clang libclang-rt-14-dev
    qt6-base-dev libqt6opengl6-dev xvfb xauth libgl1-mesa-dri fonts-dejavu-core
    libtinygltf-dev
)
# Node runs the glTF validator in the tests. A Node taken from elsewhere may bring its own npm, so
# Debian's packages are added only when the commands are missing.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The glTF validator, at the version pinned in its package files, into a folder git ignores. A
# failed install stops the set-up: the export tests need it and must not pass without it.
validator=$(cd "$(dirname "$0")/.." && pwd)/tools/export/validator
version_of() { node -p "require('$1').${2}" 2>/dev/null || true; }
pinned=$(version_of "$validator/package.json" "dependencies['gltf-validator']")
installed=$(version_of "$validator/node_modules/gltf-validator/package.json" version)
if [ "$installed" != "$pinned" ]; then
    echo "setup: installing the glTF validator $pinned (npm)"
    npm ci --prefix "$validator" --no-audit --no-fund --loglevel=error
fi
