# Sourced: a wine prefix of our own in a temporary folder, started before any test so that wine's
# first start-up counts against none, with "ＭＳ Ｐゴシック" resolving to IPA P Gothic as the
# Windows font mapper would resolve it to MS P Gothic. stop_wine removes it.

start_wine() {
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX WINEDEBUG=-all
  wineboot --init >/dev/null 2>&1
  local fonts="$WINEPREFIX/fonts.reg"
  { printf '\xff\xfe'
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"ＭＳ Ｐゴシック"="IPAPGothic"\r\n' |
      iconv -f UTF-8 -t UTF-16LE
  } >"$fonts"
  wine regedit /S "$(winepath -w "$fonts")" >/dev/null 2>&1
  wineserver -w
}

stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}
