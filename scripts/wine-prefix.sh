#!/usr/bin/env bash
# Makes a fresh Wine prefix for running the Windows program and its tests:
#   scripts/wine-prefix.sh FOLDER
# 64-bit, without mono and gecko (nothing here needs them), with the fonts the
# window needs (WenQuanYi Micro Hei for Chinese and Latin, Marlett for the
# caption buttons) and Wine drawing the title bar itself, since no window
# manager runs under Xvfb. The caller then keeps the Wine server resident
# (wineserver -p) so each test does not pay Wine's start.
set -euo pipefail
prefix="${1:?usage: wine-prefix.sh FOLDER}"
fail() { echo "wine-prefix: $*" >&2; exit 1; }
command -v wine >/dev/null || fail "wine is missing: install the Debian packages wine and wine64"

rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$(cd "$prefix" && pwd)" WINEARCH=win64 WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || fail "wineboot could not make the prefix $prefix"
wineserver -w

fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
marlett=$(ls /usr/share/wine/fonts/marlett.ttf 2>/dev/null || true)
[ -n "$marlett" ] || fail "Wine's Marlett font is missing: install the Debian package fonts-wine"
cp "$marlett" "$fonts/"
microhei=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[ -f "$microhei" ] || fail "the WenQuanYi Micro Hei font is missing: install the Debian package fonts-wqy-microhei"
cp "$microhei" "$fonts/"

wineserver -p 10 # resident while the settings below are written
reg() { wine reg add "$@" /f >/dev/null 2>&1 || fail "could not write the registry value $*"; }
reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'WenQuanYi Micro Hei (TrueType)' /t REG_SZ /d wqy-microhei.ttc
# Wine's user-interface fonts have no Chinese characters and fall back only
# to the fonts their links name: Windows links them to its Chinese fonts.
for font in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'Segoe UI' 'Microsoft Sans Serif'; do
  reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$font" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
done
wineserver -k
wineserver -w
