#!/bin/sh
# Writes small seed corpora for the harnesses into <dir>/jpeg_picture, <dir>/report_text and
# <dir>/path_rules. Needs ImageMagick's convert and libjpeg-turbo's cjpeg (Debian:
# imagemagick, libjpeg-turbo-progs).
set -eu
out=${1:?usage: seed-corpus.sh <dir>}
mkdir -p "$out/jpeg_picture" "$out/report_text" "$out/path_rules"

jpegs="$out/jpeg_picture"
source="$out/seed.ppm"
convert -size 24x16 gradient:red-blue "$source"
cjpeg -quality 75 "$source" >"$jpegs/baseline.jpg"
cjpeg -progressive "$source" >"$jpegs/progressive.jpg"
cjpeg -arithmetic "$source" >"$jpegs/arithmetic.jpg"
cjpeg -grayscale "$source" >"$jpegs/grey.jpg"
cjpeg -sample 1x1 -restart 1 "$source" >"$jpegs/restart.jpg"
cjpeg -optimize -smooth 10 "$source" >"$jpegs/optimized.jpg"
convert "$source" -colorspace CMYK "$jpegs/cmyk.jpg"
head -c 300 "$jpegs/baseline.jpg" >"$jpegs/truncated.jpg"
rm -f "$source"
# The harness takes its first byte as the choice of scale: 0 the program's own, then 1, 2, 4, 8.
scale=0
for seed in "$jpegs"/*.jpg; do
    { printf "\\$(printf '%03o' "$scale")"; cat "$seed"; } >"${seed%.jpg}.in"
    rm "$seed"
    scale=$(((scale + 1) % 5))
done

reports="$out/report_text"
printf 'File name    : /p/a.jpg\nFile size    : 1234 bytes\n' >"$reports/lf"
printf 'Camera make  : X\r\nDate\r\rEnd\n\r' >"$reports/crlf"
printf 'Comment      : caf\303\251 \377\376 \360\237\223\267 \355\240\200\n' >"$reports/utf8"
printf 'before\000after\r\n' >"$reports/nul"

paths="$out/path_rules"
printf '/home/me/photos/a.jpg' >"$paths/absolute"
printf '//b.JPEG\000//B.jpeg' >"$paths/root"
printf 'dir.jpg/file\000x.' >"$paths/dotted-folder"
printf '\303\211t\303\251.Jpg\000\303\251T\303\211.jPG' >"$paths/accents"
printf 'a\377b/.jpg\000a\377B/.JPG' >"$paths/stray-bytes"
