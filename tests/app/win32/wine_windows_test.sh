#!/usr/bin/env bash
# The Windows program's windows under Wine (tools/test_windows.sh's display and prefix): the
# checks of window_checks.sh for the Linux program, which makes the reference images, and for
# the Windows one, each starting without settings; then the two programs' images compared.
# Fonts differ: Wine draws the same WenQuanYi Micro Hei face with GDI's own hinting and
# smoothing, a pixel or two lower, and edit boxes and push buttons are drawn in each system's own
# style. So the rectangles of the labels, edit boxes and buttons are masked, and all else
# (background, edge line, picture buttons) must match pixel for pixel; a label's text counts as
# shown when it lights at least half as many pixels as on Linux.
# The message box is the system's own on each side: its face colour (Qt's 239 grey, Wine's 245),
# the button's size, frame and focus mark and the box's margins differ. What both draw alike is
# the button's label, 确定 in the same face and size, in the middle of its button: the labels'
# dark pixels, each cut to its own bounding box, may differ in a quarter of the Linux label's at
# most (an icon on the button, OK or another text differ in far more), and the label's centre
# lies where its button's does, within a pixel.
# Images: SHOT_DIR/linux, SHOT_DIR/wine (main_window.png, message_box.png, help_window.png) and
# the differences as SHOT_DIR/{main,help}_window_difference.png and
# SHOT_DIR/message_box_label_difference.png.
# Usage: wine_windows_test.sh UPDATE_STEPS_EXE SHOT_DIR
set -uo pipefail
exe=$1 shots=$2
here=$(dirname "$0")
# shellcheck source=tests/support/win32/wine_test_env.sh
source "$here/../../support/win32/wine_test_env.sh"

# Rectangles in the windows (x y w h): labels, then edit boxes and buttons. The title label of
# MainWindow stops short of the minimise button, which lies under it and is compared.
main_labels=("4 8 216 32" "12 65 96 32" "12 105 96 32" "12 146 96 32" "36 192 72 32"
  "157 202 16 24")
main_controls=("116 73 150 24" "116 113 150 24" "116 154 150 24" "116 200 40 24" "174 200 40 24"
  "222 193 40 34" "113 250 96 40")
help_labels=("7 8 272 32" "32 72 256 168")

home=$(mktemp -d "${TMPDIR:-/tmp}/wine_windows.XXXXXX")
trap 'rm -rf "$home"' EXIT
env -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$home" \
  "$source_dir/tests/app/window_checks.sh" "$shots/linux" "$LINUX_BUILD_DIR/bin/update-steps" ||
  { echo "FAILED: the Linux program's windows"; exit 1; }
documents=$(wine_documents) || exit 1
rm -rf "$documents/Vormeth"
"$source_dir/tests/app/window_checks.sh" "$shots/wine" "${wine_run[@]}" "$exe" ||
  { echo "FAILED: the Windows program's windows under Wine"; exit 1; }

failures=0
# Pixels outside the masked rectangles that differ at all; the differences are saved.
compare_skins() {  # WINDOW RECTANGLE...
  local window=$1 draw=() r x y w h differing
  shift
  for r in "$@"; do
    read -r x y w h <<<"$r"
    draw+=(-draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))")
  done
  convert "$shots/linux/$window.png" -fill magenta "${draw[@]}" "$home/linux.png"
  convert "$shots/wine/$window.png" -fill magenta "${draw[@]}" "$home/wine.png"
  differing=$(compare -metric AE "$home/linux.png" "$home/wine.png" \
    "$shots/${window}_difference.png" 2>&1)
  if [ "$differing" = 0 ]; then
    echo "ok: $window's skin matches the Linux program's"
  else
    echo "FAILED: $window: $differing pixels of the skin differ ($shots/${window}_difference.png)"
    failures=$((failures + 1))
  fi
}
# Bright pixels (text on the dark skin) inside a rectangle.
lit_pixels() {  # IMAGE "X Y W H"
  local x y w h
  read -r x y w h <<<"$2"
  convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -colorspace gray -threshold 50% \
    -format '%[fx:round(mean*w*h)]' info:
}
compare_label_texts() {  # WINDOW RECTANGLE...
  local window=$1 r linux wine
  shift
  for r in "$@"; do
    linux=$(lit_pixels "$shots/linux/$window.png" "$r")
    wine=$(lit_pixels "$shots/wine/$window.png" "$r")
    if [ "$linux" -gt 0 ] && [ $((2 * wine)) -ge "$linux" ]; then
      echo "ok: $window's label at ${r// /,} shows its text ($wine bright pixels, Linux $linux)"
    else
      echo "FAILED: $window's label at ${r// /,}: $wine bright pixels, Linux $linux"
      failures=$((failures + 1))
    fi
  done
}
# The button in the box's lower three fifths (below the text) and its label (the dark pixels
# inside the button's frame and focus mark), each as W H X Y in the box; the label is cut out as
# LABEL_IMAGE.
button_and_label() {  # BOX_IMAGE LABEL_IMAGE
  local w h top bw bh bx by lw lh lx ly
  read -r w h < <(identify -format '%w %h' "$1")
  top=$((h * 2 / 5))
  read -r bw bh bx by < <(convert "$1" -crop "${w}x$((h - top))+0+$top" +repage -fuzz 3% \
    -format '%@' info: | tr 'x+' '  ')
  by=$((by + top))
  local inner=(-crop "$((bw - 10))x$((bh - 10))+$((bx + 5))+$((by + 5))" +repage -colorspace gray
    -threshold 75%)
  read -r lw lh lx ly < <(convert "$1" "${inner[@]}" -format '%@' info: | tr 'x+' '  ')
  convert "$1" "${inner[@]}" -trim +repage "$2"
  echo "$bw $bh $bx $by $lw $lh $((lx + bx + 5)) $((ly + by + 5))"
}
compare_button_rows() {
  local side bw bh bx by lw lh lx ly across down linux_dark differing
  for side in linux wine; do
    read -r bw bh bx by lw lh lx ly < <(button_and_label "$shots/$side/message_box.png" \
      "$home/$side-label.png")
    # Twice the offset of the label's centre from the button's.
    across=$((2 * lx + lw - 2 * bx - bw)) down=$((2 * ly + lh - 2 * by - bh))
    echo "$side: the box's button ${bw}x$bh at $bx,$by, its label ${lw}x$lh at $lx,$ly"
    if [ "${across#-}" -le 2 ] && [ "${down#-}" -le 2 ]; then
      echo "ok: $side: the label lies in the middle of its button"
    else
      echo "FAILED: $side: the label lies off the middle of its button ($across/2, $down/2)"
      failures=$((failures + 1))
    fi
    convert "$home/$side-label.png" -gravity center -background white -extent 60x30 \
      "$home/$side-label-padded.png"
  done
  linux_dark=$(convert "$home/linux-label.png" -negate -format '%[fx:round(mean*w*h)]' info:)
  differing=$(compare -metric AE "$home/linux-label-padded.png" "$home/wine-label-padded.png" \
    "$shots/message_box_label_difference.png" 2>&1)
  if [ "$linux_dark" -gt 0 ] && [ $((4 * differing)) -le "$linux_dark" ]; then
    echo "ok: the box's button label matches the Linux one's" \
      "($differing of $linux_dark pixels differ)"
  else
    echo "FAILED: the box's button label: $differing pixels differ, Linux has $linux_dark" \
      "($shots/message_box_label_difference.png)"
    failures=$((failures + 1))
  fi
}
compare_skins main_window "${main_labels[@]}" "${main_controls[@]}"
compare_label_texts main_window "${main_labels[@]}"
compare_skins help_window "${help_labels[@]}"
compare_label_texts help_window "${help_labels[@]}"
compare_button_rows
[ "$failures" -eq 0 ]
