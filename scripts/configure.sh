# Sourced by the build scripts. configure_preset PRESET DIR [ARGUMENT...]
# configures DIR from the configure preset PRESET of CMakePresets.json, with
# any further cmake arguments; run from the top of the source tree.
#
# The presets name Ninja, and cmake refuses a preset's generator on a folder
# made with another one: a folder that exists keeps the generator it was made
# with, and CMAKE_GENERATOR, when set, chooses for a new folder (a preset's
# generator otherwise wins over it).
configure_preset() {
  local preset=$1 dir=$2 generator=()
  shift 2
  local made_with
  made_with=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt" 2>/dev/null) || true
  if [ -n "$made_with" ]; then
    generator=(-G "$made_with")
  elif [ -n "${CMAKE_GENERATOR:-}" ]; then
    generator=(-G "$CMAKE_GENERATOR")
  fi
  cmake --preset "$preset" -B "$dir" "${generator[@]}" "$@" >/dev/null
}
