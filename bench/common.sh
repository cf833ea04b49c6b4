# Sourced by the bench scripts: what several of them measure with.

# median: the middle one of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# make_small_files BUILD_DIR FOLDER COUNT: FOLDER/1.wav to FOLDER/COUNT.wav,
# 20 ms of a 16-bit stereo tone (3572 bytes each), written with the shell's
# own printf so that making 10,000 files starts no process each. Files that
# are there already are kept.
make_small_files() {
  local build=$1 folder=$2 count=$3 bytes i
  mkdir -p "$folder"
  [ ! -s "$folder/$count.wav" ] || return 0
  "$build/tools/make-demo-wave" "$folder/template.wav.tmp" 16 2 0.02 440 >/dev/null
  bytes=$(od -An -v -tx1 "$folder/template.wav.tmp" | tr -d ' \n' | sed 's/\(..\)/\\x\1/g')
  rm -f "$folder/template.wav.tmp"
  for i in $(seq 1 "$count"); do printf "$bytes" >"$folder/$i.wav"; done
}
