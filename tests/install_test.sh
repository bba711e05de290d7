#!/usr/bin/env bash
# make install's layout, as a newcomer uses it: installs the build given under a scratch DESTDIR
# with PREFIX /usr, then compiles the starter game (which includes the library) with the
# installed umc from a folder of its own, runs its installed walkthrough test, writes its web page
# with the installed player (or, with none built, checks that umc --web says so), and checks the
# manual pages and --help.
# Arguments: the build folder, the source folder.
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
# cmake --install records what it installed in the build folder, where make uninstall reads it:
# the record of the user's own make install is put back afterwards.
manifest="$build/install_manifest.txt"
if [ -f "$manifest" ]; then cp "$manifest" "$scratch/manifest"; fi
finish() {
  if [ -f "$scratch/manifest" ]; then cp "$scratch/manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$scratch"
}
trap finish EXIT
# The release build installs through the Makefile's install rule (what make install does after
# building), with the Makefile's PREFIX and DESTDIR; another build (the sanitizer one) by
# cmake --install, since make install installs the release build.
release=0
[ "$(realpath "$build")" = "$(realpath "$source/build")" ] && release=1
if [ $release = 1 ]; then
  make -s -C "$source" install-built DESTDIR="$scratch/root" PREFIX=/usr >/dev/null
else
  DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
fi
root="$scratch/root/usr"
for f in bin/umc bin/umi bin/umd share/man/man1/umc.1 share/man/man1/umi.1 share/man/man1/umd.1 \
         share/umvir/lib/world.s share/umvir/lib/verbs.s share/umvir/examples/starter.s \
         share/umvir/examples/starter.check share/doc/umvir/library.md share/doc/umvir/testing.md; do
  [ -e "$root/$f" ] || { echo "missing after install: $f"; exit 1; }
done
mkdir "$scratch/game"
cp "$source/examples/starter.s" "$scratch/game/mine.s"
out=$(cd "$scratch/game" && "$root/bin/umc" mine)
[ "$out" = "UMVIR compiler version 1.0" ] || { echo "umc said: $out"; exit 1; }
[ -f "$scratch/game/mine" ] || { echo "no game file"; exit 1; }
# Outputs are captured whole before they are searched: grep -q stops reading at its first
# match, and under pipefail the writer's SIGPIPE would fail the test at random.
played=$(printf 'look\n' | "$root/bin/umi" "$scratch/game/mine")
grep -q "Cottage Garden" <<<"$played" || { echo "the game did not play"; exit 1; }
# The installed example's walkthrough test passes on the starter game compiled above.
checked=$(cd "$scratch/game" && "$root/bin/umi" --check "$root/share/umvir/examples/starter.check" mine)
[ "$checked" = "20 passed, 0 failed" ] || { echo "umi --check said: $checked"; exit 1; }
# The web player goes along when make web has built it (all of its files), and the installed
# umc --web writes a page with it; without it, umc --web says so and writes no page.
web_built=1
for f in index.html player.css player.js umvir-core.js umvir-core.wasm; do
  [ -f "$source/build/web/$f" ] || web_built=0
done
if [ $web_built = 1 ]; then
  for f in index.html player.css player.js umvir-core.js umvir-core.wasm; do
    cmp -s "$source/build/web/$f" "$root/share/umvir/web/$f" || { echo "not installed as built: share/umvir/web/$f"; exit 1; }
  done
  (cd "$scratch/game" && "$root/bin/umc" --web mine >/dev/null) || { echo "the installed umc --web failed"; exit 1; }
  grep -q '<script>window.UMVIR_EMBEDDED = {name: "mine", game: "' "$scratch/game/mine.html" ||
    { echo "mine.html holds no game"; exit 1; }
else
  web_said=$(cd "$scratch/game" && "$root/bin/umc" --web mine 2>&1 >/dev/null) && { echo "umc --web without a player succeeded"; exit 1; }
  [ "$web_said" = "Can't write mine.html: the web player is not built (make web builds it)" ] ||
    { echo "umc --web without a player said: $web_said"; exit 1; }
  [ ! -e "$scratch/game/mine.html" ] || { echo "umc --web without a player wrote a page"; exit 1; }
fi
help=$("$root/bin/umd" --help)
grep -q "^Usage: umd GAME" <<<"$help" || { echo "umd --help"; exit 1; }
# make uninstall reads the record of the release build (build/), so it is tried from that one.
if [ $release = 1 ]; then
  make -s -C "$source" uninstall DESTDIR="$scratch/root" PREFIX=/usr
  left=$(find "$scratch/root" -type f -o -type d -name umvir)
  [ -z "$left" ] || { echo "left after make uninstall: $left"; exit 1; }
fi
echo "installed and used"
