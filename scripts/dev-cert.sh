#!/usr/bin/env bash
# Makes the self-signed loopback certificate that the Hub's secure listener for the PowerPoint
# add-in serves in development: localhost.crt and localhost.key (mode 0600) for "localhost" and
# 127.0.0.1, in the app data folder's "pptx-bridge" (or the folder given as the only argument).
#   scripts/dev-cert.sh [folder]
set -euo pipefail

if [[ $# -ge 1 ]]; then
  dir="$1"
else
  data="${XDG_DATA_HOME:-}"
  [[ "$data" == /* ]] || data="$HOME/.local/share"
  dir="$data/com.pelnor.app/pptx-bridge"
fi
mkdir -p "$dir"

key="$dir/localhost.key"
crt="$dir/localhost.crt"
tmp_key="$(mktemp "$dir/.localhost.key.XXXXXX")"
trap 'rm -f "$tmp_key"' EXIT
chmod 600 "$tmp_key"
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 825 \
  -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -keyout "$tmp_key" -out "$crt.tmp" 2>/dev/null
mv "$tmp_key" "$key"
mv "$crt.tmp" "$crt"
trap - EXIT
echo "$crt"
