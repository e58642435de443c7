#!/usr/bin/env bash
# The README's list of Debian packages is the list .ci/run installs.
# Usage: readme_prerequisites_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
ci_list="$(sed -n '/^packages=(/,/)/p' "$source_dir/.ci/run" | tr -d '()\\' | sed 's/packages=//' | tr -s ' \n' '\n' | sed '/^$/d' | sort)"
readme_list="$(sed -n '/^    apt-get install /,/^$/p' "$source_dir/README.md" | tr -d '\\' | sed 's/apt-get install//' | tr -s ' \n' '\n' | sed '/^$/d' | sort)"
if [[ -z "$ci_list" || "$ci_list" != "$readme_list" ]]; then
  echo "README.md's prerequisites and .ci/run's packages differ:"
  diff <(echo "$readme_list") <(echo "$ci_list") || true
  exit 1
fi
echo "the README lists the $(wc -l <<<"$ci_list") packages .ci/run installs"
