#!/bin/sh
# Makes a fresh Debian machine ready to build and test brivan: installs the
# missing packages and makes 32-bit (-m32) programs build and run. Idempotent:
# what is already there is left alone.
set -e

PACKAGES="cmake ninja-build g++ g++-multilib libgtest-dev libgmock-dev libbenchmark-dev \
llvm-14-dev libclang-14-dev libclang-cpp14-dev python3 libgmp-dev valgrind mandoc"
# A target that needs more (the fuzz build needs clang) names it in EXTRA_PACKAGES.
PACKAGES="$PACKAGES ${EXTRA_PACKAGES:-}"

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; elif command -v sudo >/dev/null 2>&1; then sudo "$@"; else
        echo "setup: '$*' needs root and sudo is not available" >&2; return 1; fi
}

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    as_root apt-get update -q || true
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
fi

# C-Vise shrinks failing generated designs (tests/gen/reduce.py); nothing
# else needs it, so a machine without the package still builds and tests.
OPTIONAL="cvise"
for p in $OPTIONAL; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && continue
    echo "setup: installing $p"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$p" ||
        echo "setup: $p could not be installed; only tests/gen/reduce.py needs it" >&2
done

# The generated programs are 32-bit. Probe that one builds and runs.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main(void){return sizeof(long)==4?0:1;}\n' > "$probe_dir/p.c"
if ! gcc -m32 "$probe_dir/p.c" -o "$probe_dir/p"; then
    echo "setup: gcc -m32 cannot build a 32-bit program (is g++-multilib installed?)" >&2
    exit 1
fi
if "$probe_dir/p" 2>/dev/null; then
    exit 0
fi

# The kernel refuses 32-bit executables (its 32-bit emulation is off): run
# them through qemu user-mode emulation registered with binfmt_misc.
echo "setup: this kernel cannot run 32-bit programs; registering qemu-i386 user-mode emulation"
dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q "install ok installed" ||
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q qemu-user-static
BINFMT=/proc/sys/fs/binfmt_misc
if [ ! -e "$BINFMT/register" ]; then
    as_root mount -t binfmt_misc binfmt_misc "$BINFMT"
fi
if [ ! -e "$BINFMT/qemu-i386" ]; then
    qemu=$(command -v qemu-i386-static || echo /usr/bin/qemu-i386-static)
    # 32-bit little-endian x86 ELF executables (e_machine 3); F keeps the
    # interpreter open so it works inside other mount namespaces too.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    as_root sh -c "echo ':qemu-i386:M::$magic:$mask:$qemu:F' > $BINFMT/register"
fi
if ! "$probe_dir/p"; then
    echo "setup: 32-bit programs still cannot run on this machine; brivan needs them to profile and simulate" >&2
    exit 1
fi
echo "setup: 32-bit programs run through qemu-i386"
