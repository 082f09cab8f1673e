#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent and non-interactive; safe to run on every build.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libboost-dev libproc2-dev libsystemd-dev
  clang libclang-rt-14-dev
  snmp iproute2 iputils-ping procps python3
  systemd util-linux
  python3-pysnmp4
  # The Windows build and its run under Wine; Wine's bcrypt takes its ciphers
  # from GnuTLS, which Wine's packages only recommend.
  g++-mingw-w64-x86-64-posix wine wine64 libgnutls30
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
