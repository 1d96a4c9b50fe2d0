#!/bin/sh
# A mail gateway's check of one attachment, given on standard input with its file name: exits 0
# to pass it, 1 to hold the mail (macros), 2 to hold it for a person (a file that could not be
# scanned, such as an encrypted drawing, or a scan that ran out of time). A zip attachment is
# unpacked and each member scanned under the attachment's name and its own.
# Usage: mail-attachment.sh NAME < ATTACHMENT   (prints the JSON records of what it scanned)
name=${1:?usage: mail-attachment.sh NAME < ATTACHMENT}
limit=${VBASCAN_SECONDS:-60}
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

cat >"$work/attachment" || exit 2
status=0
timeout "$limit" vbascan --json --hash --no-summary --no-summary-record --label "$name" - \
  <"$work/attachment" || status=$?
case $name in
  *.zip | *.ZIP | *.docm | *.xlsm | *.pptm | *.dotm | *.xltm)
    # The members of a zip container are compressed, so the marker cannot be seen in the
    # attachment's bytes: each member is scanned as unpacked.
    unzip -Z1 "$work/attachment" >"$work/members" 2>/dev/null || status=$((status | 2))
    while IFS= read -r member; do
      case $member in */) continue ;; esac
      unzip -p "$work/attachment" "$member" |
        timeout "$limit" vbascan --json --hash --no-summary --no-summary-record \
          --label "$name/$member" - || status=$((status | $?))
    done <"$work/members"
    ;;
esac
# timeout's own status (124) says the scan was cut short: held as a file that was not scanned.
[ "$status" -ge 64 ] && exit 2
[ $((status & 2)) -ne 0 ] && exit 2
[ $((status & 1)) -ne 0 ] && exit 1
exit 0
