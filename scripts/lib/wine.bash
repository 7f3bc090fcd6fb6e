# Sourced: a wine prefix of our own in a temporary folder, started before any test so that wine's
# first start-up counts against none, with "ＭＳ Ｐゴシック" resolving to IPA P Gothic as the
# Windows font mapper would resolve it to MS P Gothic. stop_wine ends and removes that prefix and
# nothing else: a WINEPREFIX the caller had exported is never touched.

kolvarin_wine_prefix=

start_wine() {
  kolvarin_wine_prefix=$(mktemp -d)
  export WINEPREFIX="$kolvarin_wine_prefix" WINEDEBUG=-all
  wineboot --init >/dev/null 2>&1
  local fonts="$kolvarin_wine_prefix/fonts.reg"
  { printf '\xff\xfe'
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"ＭＳ Ｐゴシック"="IPAPGothic"\r\n' |
      iconv -f UTF-8 -t UTF-16LE
  } >"$fonts"
  wine regedit /S "$(winepath -w "$fonts")" >/dev/null 2>&1
  wineserver -w
}

stop_wine() {
  [ -n "$kolvarin_wine_prefix" ] || return 0
  WINEPREFIX="$kolvarin_wine_prefix" wineserver -k 2>/dev/null || true
  rm -rf "$kolvarin_wine_prefix"
  kolvarin_wine_prefix=
}
