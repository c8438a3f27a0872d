#!/usr/bin/env bash
# Draws the README's pictures of the game again (docs/pictures/*.png) with the
# game's own code in the headless host: builds readme_pictures in the release
# build tree and runs it. The test docs.pictures_up_to_date fails until the
# pictures are drawn again after a change that shows in them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
need_build_dir release
install_packages "${RUN_PACKAGES[@]}"
configure release
build_quietly --preset release -j "$(nproc)" --target readme_pictures game_files
build/release/obj/docs/readme_pictures build/release/game docs/pictures
echo "Drawn: docs/pictures/title.png menu.png race.png times.png"
