#!/bin/sh
# Sets up a wine prefix as the bench runs modules in it: booted with every
# stream closed (wine's services inherit open streams and would keep the
# caller waiting), ALSA as the sound driver, no device buses, no automatic debugger. Leaves
# the wine server to the caller.
# usage: wine-prefix.sh PREFIX HOME
set -u
export WINEPREFIX="$1" WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
home=$2
mkdir -p "$WINEPREFIX" "$home" || exit 1
HOME="$home" wineboot -i </dev/null >/dev/null 2>&1 || exit 1
# Wine tries PulseAudio before ALSA; pin ALSA, so that the HOME's
# .asoundrc decides what DirectSound finds.
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f </dev/null >/dev/null 2>&1 || exit 1
# No HID or USB bus: no module is given a device, and the HID bus alone
# kept a core 4 % busy in every sandbox, looking for devices there are none of.
for bus in winebus wineusb; do
  wine reg add 'HKCU\Software\Wine\DllOverrides' /v $bus.sys /d '' /f </dev/null >/dev/null 2>&1 || exit 1
done
# No automatic debugger: a crashed program ends, and nothing is left
# holding the caller's output.
wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f </dev/null >/dev/null 2>&1
exit 0
