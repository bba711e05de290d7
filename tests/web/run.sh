#!/usr/bin/env bash
# The browser tests of the web player (player.test.mjs beside this script), or exit status 77,
# which ctest reports as skipped, when what they need is missing: chromium, node, the node
# modules (npm ci in tests/web) or the built player (make web); with UMVIR_REQUIRE_WEB set,
# status 1 then.
# Arguments: the folder of the programs (umc, umi), the source folder, a scratch folder for the
# test's games, pages and screenshots.
set -euo pipefail
bin=$(realpath "$1") source=$(realpath "$2") work=$3
# With UMVIR_REQUIRE_WEB set (CI sets it), a missing piece is a failure instead.
skip() {
  if [ -n "${UMVIR_REQUIRE_WEB:-}" ]; then echo "missing: $1"; exit 1; fi
  echo "skipped: $1"
  exit 77
}
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || skip "no chromium"
command -v node >/dev/null 2>&1 || skip "no node"
[ -f "$source/tests/web/node_modules/puppeteer-core/package.json" ] || skip "no node modules (run npm ci in tests/web)"
for file in index.html player.css player.js umvir-core.js umvir-core.wasm; do
  [ -f "$source/build/web/$file" ] || skip "the web player is not built (make web builds it)"
done
mkdir -p "$work"
export UMVIR_BIN=$bin UMVIR_SOURCE=$source UMVIR_WORK=$(realpath "$work") CHROMIUM=$chromium
cd "$source/tests/web"
exec node --test player.test.mjs
