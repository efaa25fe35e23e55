# Sourced by the translator's window scripts: prepare_advanced_home FOLDER makes FOLDER/home a
# data folder whose introduction was completed on an earlier launch, and FOLDER/config.json a
# remote configuration that chooses the advanced workflow on this machine.
prepare_advanced_home() {
  mkdir -p "$1/home"
  cat >"$1/home/preferences.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>onboarding_presented</key>
	<true/>
</dict>
</plist>
PLIST
  printf '{"EnforceBasicTranslation": false, "SupportedAdvancedTranslationDevices": "%s", "StableTranslationIOSVersions": "%s"}\n' \
    "$(uname -m)" "$(. /etc/os-release 2>/dev/null; echo "${VERSION_ID%%.*}")" >"$1/config.json"
}
