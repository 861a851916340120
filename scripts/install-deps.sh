#!/usr/bin/env bash
# Installs exactly the Debian packages the build, the tests, the benchmarks and the package need
# and that are not installed yet. Safe to run again and again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgmp-dev libssl-dev openssl
  # Argon2id for the passphrases of private key files, BLAKE2b for fingerprints
  libsodium-dev
  # the key strength estimate
  libzxcvbn-dev
  libwxgtk3.2-dev libx11-dev xvfb xauth
  # the message catalogs: xgettext, msgmerge and msgfmt
  gettext
  # the Debian package: CPack finds the programs with file(1) and their
  # libraries with dpkg-shlibdeps; the desktop entries are checked, the
  # package goes through lintian, and the installed file types are asked
  # for as a session without a desktop does (xdg-mime through File::MimeInfo)
  dpkg-dev file desktop-file-utils lintian shared-mime-info xdg-utils libfile-mimeinfo-perl
  # pictures of the window with title bars (scripts/screenshots.sh)
  openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
