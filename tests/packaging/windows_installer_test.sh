#!/usr/bin/env bash
# The Windows installer under Wine, in the session of the fixture wine_session (its throw-away
# prefix, home, zh_CN locale and display). Builds the installer and the zip, installs silently
# (/S) for the prefix's user, checks the program, its icon and the Start-menu shortcut
# 更新运动步数, starts the installed program (a screenshot of its window in
# BUILD_DIR/screenshots/installed.png), uninstalls silently and checks that everything it
# installed is gone while the user's settings (Documents\Vormeth\user.ini) stay. The silent
# install is given /SERVICE= and /TRUST= for the session's "foreign" step service: the installed
# program submits there. The interactive install shows the page of the service's address
# (BUILD_DIR/screenshots/installer_service_page.png).
# Usage: tests/packaging/windows_installer_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(dirname "$0")
# shellcheck source=tests/support/win32/wine_test_env.sh
source "$here/../support/win32/wine_test_env.sh"
wine=/usr/lib/wine/wine64
fail() { echo "installer: $*" >&2; exit 1; }

cmake --build "$build" --target package
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
installer=$build/update-steps-$version-win64.exe
zip=$build/update-steps-$version-win64.zip
echo "$(basename "$installer"): $(stat -c %s "$installer") bytes;" \
  "$(basename "$zip"): $(stat -c %s "$zip") bytes"
python3 -m zipfile -l "$zip" | grep -q '/update-steps\.exe ' || fail "the zip holds no update-steps.exe"

unix_path() { $wine winepath -u "$1" 2>/dev/null; }
profile=$($wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
local_app_data=$($wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
programs=$(unix_path "$local_app_data\\Programs\\update-steps")
shortcut="$(unix_path "$profile\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs")/更新运动步数.lnk"
settings="$(unix_path "$profile\\Documents")/Vormeth/user.ini"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\update-steps'

# Settings of an earlier use, which the uninstaller must leave alone.
mkdir -p "$(dirname "$settings")"
printf '[用户信息]\r\n帐号=installer-test\r\n' | iconv -f UTF-8 -t GBK >"$settings"

: "${STEP_SERVICE_FOREIGN_PORT:?}" "${STEP_SERVICE_FOREIGN_CA:?}" "${STEP_SERVICE_GUI_DB:?}"
foreign=https://127.0.0.1:$STEP_SERVICE_FOREIGN_PORT
$wine "$installer" /S "/SERVICE=$foreign" "/TRUST=$STEP_SERVICE_FOREIGN_CA" ||
  fail "the silent install failed"
[ -f "$programs/update-steps.exe" ] || fail "no $programs/update-steps.exe"
[ -f "$programs/uninstall.exe" ] || fail "no uninstaller"
[ -f "$shortcut" ] || fail "no Start-menu shortcut $shortcut"
strings -a -el "$shortcut" | grep -q 'update-steps\.exe' ||
  strings -a "$shortcut" | grep -q 'update-steps\.exe' || fail "the shortcut does not start the program"
# The program carries its icon (an RT_GROUP_ICON resource), which the shortcut shows.
x86_64-w64-mingw32-objdump -x "$programs/update-steps.exe" | grep -q 'Entry: ID: 0x00000e' ||
  fail "the installed program has no icon"
$wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "no entry among the installed programs"

# The service of /SERVICE= and /TRUST= beside the program, for every user: the program uses it.
[ "$(iconv -f GBK -t UTF-8 "$programs/service.ini")" = \
  "$(printf '[步数服务]\r\n地址=%s\r\n证书=service.pem\r' "$foreign")" ] ||
  fail "service.ini beside the program is not the one of /SERVICE= and /TRUST="
cmp -s "$programs/service.pem" "$(unix_path "$STEP_SERVICE_FOREIGN_CA")" ||
  fail "service.pem is not the certificate of /TRUST="
printf '%s\n' "$STEP_SERVICE_TEST_PASSWORD" |
  $wine "$programs/update-steps.exe" --submit --account "$STEP_SERVICE_TEST_ACCOUNT" \
    --password-stdin --steps 24642 >/dev/null 2>&1 || fail "the installed program's --submit failed"
"$LINUX_BUILD_DIR/bin/step-service" steps "$STEP_SERVICE_TEST_ACCOUNT" \
  --db "$(dirname "$STEP_SERVICE_GUI_DB")/foreign.db" | grep -q $'\t24642\t' ||
  fail "the installed program did not submit to the service of /SERVICE="

# The installed program starts and shows its main window; Esc closes it, which ends it.
# shellcheck source=tools/lib/window_driving.sh
source "$here/../../tools/lib/window_driving.sh"
[ -n "${DISPLAY:-}" ] || fail "the installed program's window needs a display (Xvfb)"
$wine "$programs/update-steps.exe" &
program=$!
window=$(wait_for_window "$program" '更新运动步数' 60)
[ -n "$window" ] || { kill "$program"; fail "the installed program showed no window"; }
mkdir -p "$build/screenshots"
save_window_image "$window" "$build/screenshots/installed.png"
press_key_in "$window" 20 20 Escape
wait_process_end "$program" 10 || { kill "$program"; fail "the installed program did not end on Esc"; }
wait "$program" || true
# The program's start adds the range keys to user.ini; from here on nothing may change it.
settings_sum=$(md5sum <"$settings")

# The uninstaller runs from a copy of itself in the temporary folder, so the first process
# returns at once: wait until its work is done.
$wine "$programs/uninstall.exe" /S || fail "the silent uninstall failed"
for _ in $(seq 100); do
  [ ! -e "$programs" ] && [ ! -e "$shortcut" ] && break
  sleep 0.2
done
[ ! -e "$programs" ] || fail "the uninstaller left $programs: $(ls -A "$programs")"
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
! $wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left its registry entry"
[ "$(md5sum <"$settings")" = "$settings_sum" ] || fail "the uninstaller touched user.ini"

# The interactive install: the page of the service's address follows the folder's.
$wine "$installer" &
setup=$!
window=$(wait_for_window "$setup" '更新运动步数.*' 60)
[ -n "$window" ] || { kill "$setup"; fail "the installer showed no window"; }
press_key_in "$window" 20 20 Return
sleep 1
save_window_image "$window" "$build/screenshots/installer_service_page.png"
kill "$setup" 2>/dev/null || true
wait "$setup" 2>/dev/null || true
echo "Installer: installed with a service of its own, started, uninstalled; user.ini kept."
