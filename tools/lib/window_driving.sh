# Driving update-steps' windows with xdotool on an X display without a window manager (Xvfb),
# for the scripts that run the Linux and the Windows program alike (sourced, not run). Every wait
# has a time limit: a program that hangs fails the script instead of holding it up.
# shellcheck shell=bash

# shellcheck disable=SC2034  # the places are for the scripts that source this
# Places in MainWindow (x y of the top-left corner, in the window) and sizes of the controls
# driven here: the description's places less the picture box's 60 pixels.
account_box=(116 73) password_box=(116 113) steps_box=(116 154)  # 150 x 24 each
range_high_box=(174 200)                                          # 40 x 24
submit_button=(113 250)                                           # 96 x 40
help_button=(247 249)                                             # 50 x 50
# A place in HelpWindow on its usage text, which takes presses without dragging the window.
help_text=(60 100)

# Prints the id of the visible window of process PID named exactly TITLE once it shows, or
# nothing when none shows within SECONDS (default 10) or the program ends first. Qt and Wine both
# name the process in _NET_WM_PID, so another program's window of that name is never taken.
# Searched again and again rather than once with --sync: a search ends at once when another
# program's window goes while it looks at it.
wait_for_window() {
  local pid=$1 title=$2 seconds=${3:-10} found
  local end=$((SECONDS + seconds))
  while :; do
    found=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null |
      head -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return
    fi
    [ "$SECONDS" -lt "$end" ] || return 0
    kill -0 "$pid" 2>/dev/null || return 0  # the program ended: no window will come
    sleep 0.1
  done
}

# Whether WINDOW (an id) exists and is shown.
window_shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Waits up to SECONDS (default 5) for WINDOW to go.
wait_window_gone() {
  local window=$1 seconds=${2:-5}
  for _ in $(seq $((seconds * 20))); do
    window_shown "$window" || return 0
    sleep 0.05
  done
  return 1
}

# Prints a window's place and size on the screen as X,Y WxH.
window_place() {
  xdotool getwindowgeometry "$1" |
    sed -n -e 's/^ *Position: \([0-9-]*,[0-9-]*\).*/\1/p' -e 's/^ *Geometry: \(.*\)/\1/p' |
    paste -sd ' '
}

# Saves what the screen shows inside WINDOW's rectangle as an image file.
save_window_image() {
  local window=$1 file=$2 x y w h
  read -r x y w h < <(window_place "$window" | tr ',x' '  ')
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$file"
}

# Clicks the left button at X Y in WINDOW. Not mousemove --sync: it waits for the pointer to
# move, for ever when it is there already (a second click on the same button); the server takes
# the move and the click in order anyway.
click_in() { xdotool mousemove --window "$1" "$2" "$3" sleep 0.05 click 1; }

# Clicks the middle of the control of SIZE_X x SIZE_Y at X Y in WINDOW.
click_control() { click_in "$1" $(($2 + $4 / 2)) $(($3 + $5 / 2)); }

# Gives WINDOW the keyboard focus (clicking at X Y in it first, as there is no window manager to
# activate it) and presses KEY there.
press_key_in() {
  local window=$1 x=$2 y=$3 key=$4
  click_in "$window" "$x" "$y" && timeout 5 xdotool windowfocus --sync "$window" &&
    xdotool key --clearmodifiers "$key"
}

# Clicks into the box at X Y in WINDOW and replaces what it holds by TEXT (ASCII), slowly enough
# for every key to land. Shift+Home selects the whole line in every edit box (Windows' own take
# no Ctrl+A).
fill_box() {
  local window=$1 x=$2 y=$3 text=$4
  click_in "$window" $((x + 20)) $((y + 12)) &&
    sleep 0.1 &&
    xdotool key --clearmodifiers End shift+Home BackSpace &&
    xdotool type --delay 30 -- "$text"
}

# Types account, password and step count into MainWindow's boxes.
fill_main_window() {
  local window=$1 account=$2 password=$3 steps=$4
  fill_box "$window" "${account_box[@]}" "$account" &&
    fill_box "$window" "${password_box[@]}" "$password" &&
    fill_box "$window" "${steps_box[@]}" "$steps"
}

# Presses 更新步数 in MainWindow.
click_submit() { click_control "$1" "${submit_button[@]}" 96 40; }

# Presses the help button in MainWindow.
click_help() { click_control "$1" "${help_button[@]}" 50 50; }

# Waits up to SECONDS (default 10) for the process PID to end.
wait_process_end() {
  local pid=$1 seconds=${2:-10}
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
