#!/usr/bin/env bash
# Makes the release a user downloads: dist/linkhora-<version>.zip with
# linkhora.exe (the shipped 32-bit program, built as scripts/build.sh win32
# builds it), LEIAME.txt and SHA256SUMS.txt, and beside it
# dist/linkhora-<version>.zip.sha256 for the download itself.
#
#   scripts/release.sh
#
# Only from a tree without uncommitted changes: what is built is the commit,
# exported to build/release/src. The same commit gives the same bytes on
# every run: the program carries no build paths and no link time (see
# CMakeLists.txt), and the zip's entries are sorted, dated with the commit's
# time (SOURCE_DATE_EPOCH) and stored with fixed attributes.
set -euo pipefail
source "$(dirname "$0")/lib/env.sh"

"$ROOT/scripts/setup.sh" release

cd "$ROOT"
changes=$(git status --porcelain)
if [ -n "$changes" ]; then
  echo "release: the tree has uncommitted changes; commit or stash them first:" >&2
  echo "$changes" >&2
  exit 1
fi
# Without a CR: a VERSION saved on Windows names the same version (CMake
# reads it so too).
version=$(head -1 VERSION | tr -d '\r')
commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
echo "release: $version from $commit ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"

work="$BUILD/release"
rm -rf "$work"
mkdir -p "$work/src" "$work/zip"
git archive "$commit" | tar -x -C "$work/src"
# The export's own build script: the same flags as the tests' win32 build.
LINKHORA_BUILD="$work" "$work/src/scripts/build.sh" win32 >"$work/build.log" 2>&1 || {
  tail -n 30 "$work/build.log" >&2
  echo "release: the build failed (all of it in $work/build.log)" >&2
  exit 1
}
exe="$work/win32/linkhora.exe"

# The program must say the version it is released as, and nothing more.
reader="$work/src/tests/tools/version-resource.py"
for field in FILEVERSION PRODUCTVERSION FileVersion ProductVersion ManifestVersion; do
  found=$(python3 "$reader" "$exe" "$field") || found="(none)"
  if [ "$found" != "$version" ]; then
    echo "release: the program's $field is \"$found\", not VERSION's \"$version\"" >&2
    exit 1
  fi
done

# The user's text quotes this program's texts, and names this version.
python3 "$work/src/tests/tools/check-leiame.py" "$work/src/LEIAME.txt" "$work/src/VERSION" "$exe" || {
  echo "release: LEIAME.txt does not match the program" >&2
  exit 1
}

cp "$exe" "$work/zip/linkhora.exe"
cp "$work/src/LEIAME.txt" "$work/zip/LEIAME.txt"
# CR LF, so that Notepad shows one file a line; sha256sum -c reads it too.
(cd "$work/zip" && sha256sum LEIAME.txt linkhora.exe | sed 's/$/\r/' >SHA256SUMS.txt)

mkdir -p "$ROOT/dist"
zip="$ROOT/dist/linkhora-$version.zip"
python3 - "$work/zip" "$zip" <<'EOF'
import os, sys, time, zipfile

folder, out = sys.argv[1], sys.argv[2]
# The commit's time as the DOS time stamp of every entry, read in UTC so
# the zip does not depend on the machine's time zone.
stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
with zipfile.ZipFile(out + ".part", "w") as z:
    for name in sorted(os.listdir(folder)):
        info = zipfile.ZipInfo(name, stamp)
        info.create_system = 0  # MS-DOS: no Unix owner or mode in the entry
        info.external_attr = 0x20  # the archive bit, as Windows writes it
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(folder, name), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
os.replace(out + ".part", out)
EOF
(cd "$ROOT/dist" && sha256sum "linkhora-$version.zip" >"linkhora-$version.zip.sha256")

# The zip as a user gets it: its sums check.
check="$work/check"
rm -rf "$check"
mkdir -p "$check"
python3 -m zipfile -e "$zip" "$check"
(cd "$check" && sha256sum -c --quiet SHA256SUMS.txt) || {
  echo "release: SHA256SUMS.txt does not check in $zip" >&2
  exit 1
}
echo "release: $zip"
cat "$ROOT/dist/linkhora-$version.zip.sha256"
