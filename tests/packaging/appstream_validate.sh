#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Validates the metainfo (validate) or an installed tree (validate-tree)
# with appstreamcli's pedantic checks. No error and no warning may remain;
# of the informational and pedantic remarks only two are accepted:
# - unknown-tag developer: <developer id><name> replaced developer_name in
#   AppStream 1.0, and Debian 12's appstreamcli 0.16 does not know it yet;
# - cid-contains-uppercase-letter: the reverse-DNS application id keeps
#   the program's capitalised name, as desktops already know it by it.
# Usage: appstream_validate.sh validate|validate-tree PATH
set -euo pipefail
mode=${1:?usage: appstream_validate.sh validate|validate-tree PATH}
path=${2:?usage: appstream_validate.sh validate|validate-tree PATH}

status=0
output=$(appstreamcli "$mode" --pedantic --no-net "$path" 2>&1) || status=$?
echo "$output"
if ((status)); then
  echo "FAIL: appstreamcli $mode exited with $status"
  exit 1
fi
unexpected=$(grep -E '^[EWIP]: ' <<<"$output" |
  grep -vE '^I: [^ ]+ unknown-tag developer$' |
  grep -vE '^P: [^ ]+ cid-contains-uppercase-letter io\.github\.gestavo\.Gestavo$' || true)
if [ -n "$unexpected" ]; then
  echo "FAIL: appstreamcli $mode reports:"
  echo "$unexpected"
  exit 1
fi
