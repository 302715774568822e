#!/usr/bin/env bash
# Installs the Debian packages the build and tests need. Idempotent and quiet;
# runs apt-get update only when something is missing.
# --fuzz also installs clang 19 and its runtimes for the `fuzz` preset (not needed by CI).
# --office-suite also installs a headless office suite, which the `office-suite` tests use to open
# the decks the Hub writes (they skip without it).
set -euo pipefail

with_fuzz=0
with_office_suite=0
for arg in "$@"; do
  case "$arg" in
    --fuzz) with_fuzz=1 ;;
    --office-suite) with_office_suite=1 ;;
    *) echo "setup: unknown option $arg (known: --fuzz, --office-suite)" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake ninja-build ccache pkg-config
  lld  # links the test and benchmark binaries several times faster than the default linker
  libboost1.81-dev libssl-dev libicu-dev libfmt-dev nlohmann-json3-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev
  libzip-dev
  libdeflate-dev  # inflates package entries of known size in one call, about twice as fast as streaming zlib
  libbrotli-dev
  libpng-dev
  libjpeg62-turbo-dev libgif-dev libwebp-dev libtiff-dev
  libharfbuzz-dev libfreetype-dev fonts-dejavu-extra
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 fonts-dejavu-core fonts-inter fonts-noto-core
  # metric clones a missing family resolves to: URW's (Palatino, Bookman, Century Schoolbook, Century Gothic,
  # Zapf Chancery) and Liberation's narrow sans (Arial Narrow)
  fonts-urw-base35 fonts-liberation
  python3  # scripts/test_whole.sh lists the test binaries with it, the bench scripts run on it
  python3-fonttools
  unicode-data
  libcairo2-dev
  # the static archives pelnor-render links (the -dev packages above bring them; named for clarity)
  libpixman-1-dev libzstd-dev liblzma-dev libjbig-dev liblerc-dev
  openssl
  libpugixml-dev  # the XML benchmark's reference parser only; never linked into the product
  unzip  # zipinfo and unzip -t read back the presentation packages the Hub writes (tests only)
  libtomlplusplus-dev  # TOML: reading and checking AI assistants' TOML configuration files
  libre2-dev  # regular expressions in linear time: the developer tools' search_files
  python3-json5 python3-tomlkit  # tests only: reference readers for the assistants' JSON5 and TOML files
  librsvg2-bin  # tests only: rsvg-convert reads back the SVG pictures of charts
)
# The real MCP client test needs a node of 18 or newer; without one, Debian's.
if ! command -v node >/dev/null 2>&1 || (($(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0) < 18)); then
  packages+=(nodejs npm)
fi
# The fuzz preset's compiler: clang++-19 with libFuzzer and the sanitizer runtimes.
if ((with_fuzz)); then
  packages+=(clang-19 libclang-rt-19-dev)
fi
if ((with_office_suite)); then
  packages+=(libreoffice-impress)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The real MCP client for the adapter's end-to-end test (test only), pinned by its lock file.
mcp_client="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/mcp_client"
if command -v npm >/dev/null 2>&1 && [[ -f "$mcp_client/package-lock.json" ]] &&
  ! [[ "$mcp_client/node_modules/.package-lock.json" -nt "$mcp_client/package-lock.json" ]]; then
  (cd "$mcp_client" && npm ci --silent --no-audit --no-fund)
fi
