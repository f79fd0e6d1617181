#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that the build, the tests and the program need,
# and only those that are missing. Safe to run again.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make git pkg-config ccache mold
  # fuzzing (clang with libFuzzer and the sanitizer runtimes; clang 19 has std::expected)
  clang-19 libclang-rt-19-dev
  # the naming rule (make lint)
  clang-tidy-19
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  nlohmann-json3-dev libpng-dev libssl-dev zlib1g-dev libgmp-dev
  # outside tools that make real test inputs
  imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
