#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# With the argument "fuzz": also clang and its libFuzzer, which the fuzzers of fuzz/ need.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  # The desktop host: Qt 6 Widgets and Print Support (the package brings the OpenGL headers
  # and the offscreen platform the desktop tests run on), and the free fonts that stand in
  # for the program's own with the same metrics.
  qt6-base-dev fonts-liberation fonts-dejavu-core
  # The faces a report text falls back on where Liberation Sans has no glyph, in every style:
  # other alphabets and symbols, Chinese, Japanese and Korean, emoji. The build reads their
  # widths (tools/font-metrics) and the desktop draws with them.
  fonts-dejavu-extra fonts-noto-cjk fonts-symbola
  # pdftoppm, to look at the pages the preview prints into PDF files as images.
  poppler-utils
  # Workbooks written as .xlsx files; unzip reads them back in the tests.
  libxlsxwriter-dev unzip
  # The exported workbooks read back by an independent reader (openpyxl, with the system's
  # python3) and opened by a real spreadsheet program (LibreOffice Calc, headless).
  python3-openpyxl libreoffice-calc-nogui
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "Please run as root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
