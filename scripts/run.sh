#!/usr/bin/env bash
# Set-up of what the Linux program needs (no test tools, no Windows tool chain), build of the
# program alone (not the tests or benchmarks), then start build/kestrin (or the one in
# $KESTRIN_BUILD) with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
scripts/setup.sh
scripts/build.sh kestrin kestrin_window
exec "$kestrin_build/kestrin" "$@"
