#!/usr/bin/env bash
# The steps of `tools/dev.sh fresh-check`, run as root inside the throwaway
# Debian 12 root where the repository is cloned to /root/s3dtool: `run` with
# no display must fail saying so without installing the test packages, then
# `test`, then `run` under xvfb-run until its window shows the picture.
set -euo pipefail
cd /root/s3dtool
echo "fresh-check: packages marked as installed by hand: $(apt-mark showmanual | tr '\n' ' ')"
echo "fresh-check: tools/dev.sh run, no display"
if bash tools/dev.sh run >/root/run-no-display.log 2>&1; then
  tail -n 20 /root/run-no-display.log; echo "fresh-check: run without a display did not fail" >&2; exit 1
fi
grep "no display" /root/run-no-display.log || { tail -n 40 /root/run-no-display.log; exit 1; }
if dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "fresh-check: run installed the test packages" >&2; exit 1
fi
echo "fresh-check: tools/dev.sh test"
bash tools/dev.sh test
echo "fresh-check: tools/dev.sh run under xvfb-run"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  bash tools/dev.sh run >/root/run.log 2>&1 & app=$!
  # The window is titled after the picture once that is loaded; then it
  # must show more than black.
  if ! windows=$(timeout 600 xdotool search --sync --onlyvisible --name "^S3D - "); then
    tail -n 40 /root/run.log; exit 1
  fi
  xwininfo -id "$(echo "$windows" | head -n 1)" | grep -E "xwininfo:|Width:|Height:"
  for try in $(seq 30); do
    import -window root /root/fresh-window.png
    [ "$(convert /root/fresh-window.png -format "%[max]" info:)" != 0 ] && break
    [ "$try" = 30 ] && { echo "fresh-check: the window stayed black" >&2; exit 1; }
    sleep 2
  done
  kill "$app"; wait "$app" || true'
