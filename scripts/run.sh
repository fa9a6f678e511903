#!/usr/bin/env bash
# Set-up, build, then start build/kestrin with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/kestrin "$@"
