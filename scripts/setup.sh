#!/usr/bin/env bash
# Installs the Debian packages the project builds with, when any is missing (dpkg-dev for the
# Debian package's dependencies, desktop-file-utils and shared-mime-info for the install test's
# checks of the desktop entry and the level file's type). Idempotent and quiet when everything
# is present.
set -euo pipefail

packages=(
    cmake g++ make ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libtbb-dev nlohmann-json3-dev libcli11-dev libstb-dev libembree-dev
    g++-multilib clang libclang-rt-14-dev
    qt6-base-dev libqt6opengl6-dev libxcb1-dev xvfb xauth libgl1-mesa-dri fonts-dejavu-core
    libtinygltf-dev
    dpkg-dev desktop-file-utils shared-mime-info
)
# Node runs the glTF validator in the tests. A Node taken from elsewhere may bring its own npm, so
# Debian's packages are added only when the commands are missing.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi

# The 32-bit build's libraries, from Debian's i386 architecture (the header-only libraries serve
# both builds).
as_root() { if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi; }
packages+=(libtbb-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libtinygltf-dev:i386)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: adding the i386 architecture for the 32-bit build"
    as_root dpkg --add-architecture i386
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

# 32-bit programs (the 32-bit build and its tests) run natively where the kernel allows it. Some
# virtual machines run 64-bit code only; there the user-mode emulator runs them, registered with
# the kernel for i386 executables so that every way of starting one works.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    if ! dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q 'install ok installed'; then
        echo "setup: this machine runs no 32-bit programs; installing the i386 emulator"
        DEBIAN_FRONTEND=noninteractive as_root apt-get update -qq
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
            qemu-user-static >/dev/null
    fi
    binfmt=/proc/sys/fs/binfmt_misc
    if [ ! -e "$binfmt/register" ]; then
        as_root mount -t binfmt_misc binfmt_misc "$binfmt"
    fi
    if [ ! -e "$binfmt/qemu-i386" ]; then
        # ELF, 32-bit, little-endian, version 1, any OS ABI; an executable or a shared object
        # (position-independent executables); machine 3 (i386).
        magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
        mask='\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\xfe\xff\xff\xff'
        echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" |
            as_root tee "$binfmt/register" >/dev/null
    fi
    if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
        echo "setup: 32-bit programs still do not run here (no i386 emulation)" >&2
        exit 1
    fi
fi

# The glTF validator, at the version pinned in its package files, into a folder git ignores. A
# failed install stops the set-up: the export tests need it and must not pass without it.
validator=$(cd "$(dirname "$0")/.." && pwd)/applib/export/validator
version_of() { node -p "require('$1').${2}" 2>/dev/null || true; }
pinned=$(version_of "$validator/package.json" "dependencies['gltf-validator']")
installed=$(version_of "$validator/node_modules/gltf-validator/package.json" version)
if [ "$installed" != "$pinned" ]; then
    echo "setup: installing the glTF validator $pinned (npm)"
    npm ci --prefix "$validator" --no-audit --no-fund --loglevel=error
fi
