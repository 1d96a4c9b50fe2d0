#!/usr/bin/env bash
# Fails when a leg of scripts/test.sh needs a program or a file that the install step of that leg
# does not list, so that a run that passes on a machine which has everything also passes on a
# fresh Debian 12. The programs are those that the scripts (scripts/, cmake/, packaging/, bench/,
# tests/, .ci/) call or look for (`command -v`, `type -P`) and those that the CMake files look for
# (find_program, the toolchain's compilers); the files are the fonts and sources named below. Each
# is found on this machine and `dpkg -S` names its package, which must be one the leg's list
# (scripts/install-deps.sh --list and the leg's option) brings, itself or as what one of them
# depends on, or one that every Debian has: the Essential and the required packages, what
# debootstrap's minimal variant installs.
#
#   scripts/check-deps.sh [--install-deps SCRIPT]
#
# --install-deps reads the lists from another copy of install-deps.sh (its test does).
set -euo pipefail
cd "$(dirname "$0")/.."

install_deps=scripts/install-deps.sh
while (($# > 0)); do
  case $1 in
    --install-deps) install_deps=$2; shift 2 ;;
    *) echo "check-deps: unknown argument $1" >&2; exit 2 ;;
  esac
done

# The legs, each with the option of install-deps.sh that its script passes. A file of the build
# serves every leg that configures it; one leg's list holds the base list too.
declare -A leg_option=([base]="" [style]=--style [bench]=--bench [windows]=--windows)

# The legs that run the programs of a file. install-deps.sh runs before any list is installed.
LegsOf() {
  case $1 in
    scripts/install-deps.sh | scripts/check-deps.sh) ;;
    scripts/check-style.sh) echo style ;;
    bench/*) echo bench ;;
    # the Windows leg's own scripts; the Windows build, which check-style.sh configures as well
    scripts/windows.sh | scripts/windows-screenshot.sh | cmake/wine-run.sh | */win32/* | \
      packaging/check-zip.sh | packaging/check-installer.sh) echo windows ;;
    scripts/make-icon.sh | cmake/x86_64-w64-mingw32.cmake | cmake/WindowsBuild.cmake | \
      */Windows*.cmake) echo style windows ;;
    *) echo base ;;
  esac
}

# Files, not programs, that a leg needs: the fonts the window is designed and tested with, and
# the GoogleTest sources the Windows build compiles.
files=(
  "base /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "base /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
  "base /usr/share/wine/fonts/ms_sans_serif.ttf"
  "base /usr/share/qt6/translations/qtbase_cs.qm"
  "windows /usr/share/wine/fonts/marlett.ttf"
  "windows /usr/src/googletest/googletest/CMakeLists.txt"
)

# The words in command position of a shell script: at a line's start and after | || && ; ( $( {
# ! and the keywords that start a command, with the programs that wrappers such as env, timeout,
# xargs and xvfb-run start. Quoted text, here-documents and arithmetic are no commands. Names that
# a script defines as functions, shell words and words that name no program are left out later.
CommandWords() {
  # Quoted text out, but for the commands of a $( ) inside double quotes; comments and
  # here-documents out; then arithmetic.
  awk '
    heredoc != "" { if ($0 == heredoc) heredoc = ""; next }
    {
      line = $0; out = ""
      if (state == "" && match(line, /(^|[^<])<<-?[ ]*'"'"'?[A-Za-z_]+'"'"'?/)) {
        heredoc = substr(line, RSTART, RLENGTH); gsub(/[^A-Za-z_]/, "", heredoc)
      }
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (state == "squote") { if (c == "\047") state = ""; continue }
        if (state == "dsubq") { if (c == "\\") i++; else if (c == "\"") state = "dsub"; continue }
        if (state == "dquote") {
          if (c == "\\") { i++; continue }
          if (c == "\"") { state = ""; continue }
          if (c == "$" && substr(line, i + 1, 1) == "(") { state = "dsub"; out = out " $("; i++ }
          continue
        }
        if (c == "\\") { i++; continue }
        if (c == "\047") { state = "squote"; out = out " \"\" "; continue }
        # A quoted array before a command is its prefix (taskset, sudo): the command follows.
        if (c == "\"" && match(substr(line, i), /^"\$\{[A-Za-z_]+\[@\]\}"/)) {
          i += RLENGTH - 1; out = out " "; continue
        }
        if (c == "\"") {
          state = state == "dsub" ? "dsubq" : "dquote"; out = out " \"\" "; continue
        }
        if (state == "dsub" && c == ")") { state = "dquote"; out = out " ;"; continue }
        if (c == "#" && (i == 1 || substr(line, i - 1, 1) ~ /[ \t]/)) break
        out = out c
      }
      print out
    }' "$1" |
    sed -E 's/\(\(.*\)\)//g; s/\$\{[^}]*\}//g; s/[A-Za-z_][A-Za-z_0-9]*\+?=\([^)]*\)//g' |
    sed -E 's/\$\(/\n/g; s/(\|\||&&|[|;({`!])/\n/g' |
    awk '
      BEGIN {
        split("if then else elif do while until exec time command sudo nice setsid", k, " ")
        for (i in k) skip[k[i]] = 1
        split("env timeout xargs xvfb-run taskset flock Capture StartApp", w, " ")
        for (i in w) wrap[w[i]] = 1
      }
      {
        wrapped = 0
        for (i = 1; i <= NF; i++) {
          word = $i
          if (word ~ /^[A-Za-z_][A-Za-z_0-9]*=/) continue         # an assignment before a command
          if (word in skip) continue
          if (wrapped && word == "-u") { i++; continue }                # env -u NAME
          if (wrapped && (word ~ /^-/ || word ~ /^[0-9.]+[smh]?$/)) continue  # its options
          if (word ~ /^(\/usr)?\/s?bin\/[A-Za-z0-9_.+-]+$/ || word ~ /^[A-Za-z][A-Za-z0-9_.+-]*$/) {
            print word
          }
          if (word in wrap) { wrapped = 1; continue }
          break
        }
      }'
  # Programs a script looks for, by name or as the variable of a loop over their names.
  { grep -oE '(command -v|type -P) +"?[A-Za-z0-9_./+-]+' "$1" || true; } | awk '{print $NF}' |
    tr -d '"'
  local variable
  for variable in $(grep -oE '(command -v|type -P) +"?\$\{?[A-Za-z_]+' "$1" |
    sed -E 's/.*\$\{?//'); do
    sed -nE "s/^ *for $variable in ([^;]*);.*/\1/p" "$1" | tr ' ' '\n'
  done
}

# The programs a CMake file looks for or compiles with; with a second argument, only those it
# cannot be configured without (a leg that only configures the build needs no more).
CMakePrograms() {
  local filter=(cat)
  [[ -z ${2:-} ]] || filter=(grep REQUIRED)
  { grep -E 'find_program\(' "$1" || true; } | { "${filter[@]}" || true; } |
    sed -nE 's/.*find_program\( *[A-Za-z_0-9]+ +([A-Za-z0-9_.+-]+).*/\1/p'
  if grep -q 'CMAKE_CXX_COMPILER \${MINGW_TRIPLET}' "$1"; then
    local triplet
    triplet=$(sed -n 's/^set(MINGW_TRIPLET \(.*\))$/\1/p' "$1")
    sed -n "s/^set(CMAKE_[A-Z]*_COMPILER \${MINGW_TRIPLET}\(.*\))$/$triplet\1/p" "$1"
  fi
}

# The installed packages and what each depends on ("a|b" for alternatives), and which packages
# provide each virtual one.
declare -A depends provides base_packages
fields='${db:Status-Abbrev}\t${Package}\t${Essential}\t${Priority}\t${Depends}, ${Pre-Depends}'
while IFS=$'\t' read -r package essential priority deps provided; do
  depends[$package]=$(sed -E 's/\([^)]*\)//g; s/:[a-z0-9]+//g; s/ //g; s/,/ /g' <<<"$deps")
  for virtual in $(sed -E 's/\([^)]*\)//g; s/,/ /g' <<<"$provided"); do
    provides[$virtual]=${provides[$virtual]:+${provides[$virtual]}|}$package
  done
  if [[ $essential == yes || $priority == required ]]; then
    base_packages[$package]=1
  fi
done < <(dpkg-query -W -f="$fields"'\t${Provides}\n' |
  awk -F'\t' '$1 ~ /^ii/ {print $2 "\t" $3 "\t" $4 "\t" $5 "\t" $6}')

# Prints the packages that the given ones bring when installed: they and their dependencies. Of
# alternatives ("a | b"), apt is content with one that is installed with them, else it takes the
# first: so does this, among those installed here.
Closure() {
  local -A seen=() seeds=()
  local queue=("$@") package group next choice
  for package in "$@"; do
    seeds[$package]=1
  done
  while ((${#queue[@]} > 0)); do
    package=${queue[-1]}
    unset 'queue[-1]'
    [[ -n ${seen[$package]:-} ]] && continue
    seen[$package]=1
    for group in ${depends[$package]:-} ${provides[$package]:-}; do
      choice=
      for next in ${group//|/ }; do
        if [[ -n ${seeds[$next]:-} || -n ${base_packages[$next]:-} ]]; then
          choice=$next
          break
        fi
      done
      if [[ -z $choice ]]; then
        for next in ${group//|/ }; do
          if [[ -n ${depends[$next]+x} || -n ${provides[$next]:-} ]]; then
            choice=$next
            break
          fi
        done
      fi
      [[ -z $choice || -n ${seen[$choice]:-} ]] || queue+=("$choice")
    done
  done
  printf '%s\n' "${!seen[@]}"
}

declare -A allowed
mapfile -t base_closure < <(Closure "${!base_packages[@]}")
for leg in "${!leg_option[@]}"; do
  # shellcheck disable=SC2086
  mapfile -t listed < <(bash "$install_deps" --list ${leg_option[$leg]})
  allowed[$leg]=" $(Closure "${listed[@]}" | tr '\n' ' ') ${base_closure[*]} "
done

# What each leg needs: "leg<TAB>path<TAB>who needs it", one a line.
needs=()
Need() { needs+=("$1"$'\t'"$2"$'\t'"$3"); }
status=0

mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
mapfile -t cmake_files < <(git ls-files 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
# The functions the scripts define, also those that other scripts source.
functions=" $(sed -nE 's/^ *([A-Za-z_][A-Za-z_0-9]*) *\(\) *\{.*/\1/p' "${scripts[@]}" |
  tr '\n' ' ') "
for file in "${scripts[@]}" "${cmake_files[@]}"; do
  legs=$(LegsOf "$file")
  [[ -n $legs ]] || continue
  if [[ $file == *.sh || $file == .ci/run ]]; then
    words=$(CommandWords "$file")
  elif [[ $legs == style* ]]; then
    # check-style.sh only configures the Windows build; the Windows leg builds and tests it.
    for word in $(CMakePrograms "$file" required); do
      path=$(PATH=/usr/sbin:/usr/bin:/sbin:/bin type -P "$word" 2>/dev/null || echo "$word")
      Need style "$path" "$file"
    done
    legs=${legs#style}
    words=$(CMakePrograms "$file")
  else
    words=$(CMakePrograms "$file")
  fi
  for word in $(sort -u <<<"$words"); do
    [[ $functions == *" $word "* ]] && continue
    if [[ $word != /* ]]; then
      kind=$(type -t "$word" 2>/dev/null || true)
      [[ $kind == builtin || $kind == keyword ]] && continue
      # Found where Debian's packages put programs, not where a local installation may.
      path=$(PATH=/usr/sbin:/usr/bin:/sbin:/bin type -P "$word" 2>/dev/null || true)
      # A word that names no program here is text or a variable that the scan took for a
      # command; a program that a leg calls and nothing installs fails that leg itself.
      [[ -n $path ]] || continue
    else
      path=$word
    fi
    for leg in $legs; do
      Need "$leg" "$path" "$file"
    done
  done
done
for entry in "${files[@]}"; do
  Need "${entry%% *}" "${entry#* }" "the ${entry%% *} leg"
done

# The package of each path, from one call of dpkg -S. dpkg knows a file under the name it was
# installed by: with /bin merged into /usr/bin, either; behind a symbolic link (alternatives),
# its target.
declare -A package_of
mapfile -t paths < <(printf '%s\n' "${needs[@]}" | cut -f2 | sort -u)
candidates=()
for path in "${paths[@]}"; do
  candidates+=("$path" "${path#/usr}" "/usr$path")
  real=$(realpath -e "$path" 2>/dev/null) && candidates+=("$real" "${real#/usr}" "/usr$real")
done
while IFS= read -r line; do
  [[ $line == "diversion by"* ]] && continue
  package_of[${line#*: }]=$(sed 's/:.*//; s/, .*//' <<<"$line")
done < <(dpkg -S "${candidates[@]}" 2>/dev/null || true)
PackageOf() {
  local path=$1 real candidate
  real=$(realpath -e "$path" 2>/dev/null) || real=$path
  for candidate in "$path" "${path#/usr}" "/usr$path" "$real" "${real#/usr}" "/usr$real"; do
    if [[ -n ${package_of[$candidate]:-} ]]; then
      echo "${package_of[$candidate]}"
      return
    fi
  done
}

checked=0
for need in "${needs[@]}"; do
  IFS=$'\t' read -r leg path where <<<"$need"
  checked=$((checked + 1))
  package=$(PackageOf "$path")
  if [[ -z $package ]]; then
    echo "check-deps: $where needs $path, which no package of this system holds" >&2
    status=1
  elif [[ ${allowed[$leg]} != *" $package "* ]]; then
    echo "check-deps: $where needs $path from $package, which the $leg leg's list" \
      "($install_deps ${leg_option[$leg]}) does not bring" >&2
    status=1
  fi
done

if ((status == 0)); then
  echo "check-deps: the $checked programs and files each leg needs come from its list" >&2
fi
exit $status
