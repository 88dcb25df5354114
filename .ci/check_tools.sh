#!/usr/bin/env bash
# What the batch check needs on a fresh machine: the JSON library it is
# built with, GMP for the exact reference of its tests, and the tools its
# tests read the footprints and render the overview with.
set -euo pipefail

missing=()
for package in nlohmann-json3-dev libgmp-dev zlib1g-dev gdal-bin chromium; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
