#!/usr/bin/env bash
# Installs the Debian packages of the named lists in scripts/deps/ (program, tests, bench) that are
# missing; does nothing when all are there. Usage: scripts/install-deps.sh program [tests] [bench]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -gt 0 ]] || set -- program
wanted=()
for list in "$@"; do
  file="$here/deps/$list.txt"
  [[ -f $file ]] || { echo "no package list $file" >&2; exit 2; }
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -E '^\s*(#|$)' "$file")
done
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
# Debian's proftpd service would listen on port 21 on every interface; the tests start their own
# server on loopback, so the packaged one is stopped and kept from starting.
if [[ " ${missing[*]} " == *" proftpd-core "* ]]; then
  $sudo systemctl disable --now proftpd.service 2>/dev/null || true
  $sudo service proftpd stop 2>/dev/null || true
  [[ -x /usr/sbin/update-rc.d ]] && $sudo update-rc.d proftpd disable 2>/dev/null || true
fi
