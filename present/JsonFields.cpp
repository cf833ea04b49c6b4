/*
 * Documents every top-level key of a file's JSON object, in a constexpr table in which each row
 * pairs a key with the troff text the manual shows for it. The table lives in static storage and
 * is handed out only as a read-only span, so a reader cannot change it and the rows stay in the
 * order they are written.
 */
#include "JsonFields.h"

namespace kelvorin {

namespace {

// Every key of the object a file gets with --json, in the order written,
// and what the manual says of it (troff). JSON FIELDS in the manual page is
// made from these rows, and a test holds the writer to them.
constexpr JsonFieldDoc kJsonFields[] = {
    {"path",
     R"man(The path as given, with JSON's escapes for control characters. A path that
is not UTF-8 cannot stand in JSON text: it is shown as the report shows it
(each run of bytes that is not UTF-8 as U+FFFD).)man"},
    {"path_hex",
     R"man(null, or, for a path that is not UTF-8, its bytes as lower-case hexadecimal
digits, so that a script can always get back to the file.)man"},
    {"ok",
     R"man(true when the inspection ran to its end, as for exit status 0; under
.B \-\-strict
or
.BR \-\-policy ,
false also for a file that does not pass, as the exit status counts it.)man"},
    {"rejected",
     R"man(null, or why the inspection stopped:
.B \(dqempty-path\(dq
(the empty path),
.B \(dqunreadable\(dq
(no readable regular file by that name),
.B \(dqtoo-small\(dq
(fewer than 44 bytes),
.B \(dqno-riff\(dq
(the file does not start with "RIFF"),
.B \(dqno-wave-fmt\(dq
("WAVEfmt " does not follow).)man"},
    {"reason",
     R"man(null for a file inspected to its end; else why not: for an unreadable file
the system's message, as on standard error; else a short phrase, such as
\(dq43 bytes: too short\(dq, \(dqno RIFF header\(dq, \(dqno WAVE header\(dq or
\(dqno format chunk\(dq.)man"},
    {"verdict",
     R"man(.B \(dqwhole\(dq
(read to its end without damage),
.B \(dqdamaged\(dq
(read to its end, with damage) or
.B \(dqrejected\(dq.)man"},
    {"pass",
     R"man(true when nothing that
.B \-\-strict
or the policy counts was found: no rejection, no format warning, no damage
(but the kinds a policy allows), no warning of the scan (but those a policy
rule takes over) and no broken rule. Given whether or not
.B \-\-strict
or
.B \-\-policy
was asked for; only they make it count in the exit status.)man"},
    {"problems",
     R"man(Every finding that makes
.B pass
false, each an object with its
.B kind
.RB ( \(dqrejected\(dq ", " \(dqformat\(dq ", " \(dqdamage\(dq ", " \(dqscan\(dq
with its
.BR name ,
the name the warnings and the damage use), or
.B \(dqpolicy\(dq
with the
.B rule
broken (\(dqformat.sample_rates\(dq), what was
.B found
and what the policy
.B wanted
(both text: \(dq44100\(dq and \(dq96000\(dq, \(dq\-20.31\(dq and \(dq\-23\(+-1\(dq,
\(dqmissing\(dq and \(dqbext\(dq; \(dqunmeasured\(dq for a figure the scan could not give).)man"},
    {"size",
     R"man(The file's size in bytes, from the directory for a file we may not read
(no permission, or locked by another program); null only when not even
that can be told (no such file, a folder).)man"},
    {"modified",
     R"man(The file's last-modified time in the local time zone, ISO 8601 with its
offset from UTC, as in
.BR \(dq2024-03-01T08:30:59+09:00\(dq ;
null with
.BR size .)man"},
    {"modified_ticks",
     R"man(The same time as finely as the system keeps it, in nanoseconds since
1970 (on Windows in steps of 100); null with
.BR size .
.B \-\-resume
compares it and
.BR size .)man"},
    {"container",
     R"man(The file's first tag:
.BR RIFF ", " RF64 " or " BW64 ;
null when it is none of them or was not read.)man"},
    {"format",
     R"man(The format record, or null when it was not read: an object of
.B tag
(the format tag, the signed number in the file: 1 is PCM, \-2 the extensible
format),
.B tag_hex
(the same as four hexadecimal digits, such as
.BR \(dq0xFFFE\(dq ),
.B name
(what the samples are, from the tag or the extensible format's sub-format:
.BR pcm ", " ms-adpcm ", " float ", " alaw ", " mulaw ", " ima-adpcm ", " gsm ,
.BR mpeg ", " mp3 ", " aac ", " ac3 " or " flac ;
null for a tag not among them),
.BR channels ,
.BR sample_rate " (Hz),"
.BR bytes_per_second ,
.BR block_align " (bytes)"
and
.BR bits_per_sample ,
each the signed number in the file; then, for the extensible format (tag
0xFFFE with a cbSize of at least 22),
.B sub_format
(the sub-format's tag number, or null for a sub-format of another kind),
.B valid_bits
and
.BR channel_mask ,
each null for any other format.)man"},
    {"encoding",
     R"man(What the samples are, from the tag or the sub-format:
.BR pcm ", " float ", " alaw ", " mulaw ", " ima-adpcm ", " ms-adpcm ", " gsm ", " mp3
or
.BR other ;
null when the format was not read. Every encoding but pcm, float, alaw and
mulaw is compressed: it gets no format warning, and a fact chunk before the
data times it.)man"},
    {"warnings",
     R"man(A list, in this order, of the format record's contradictions:
.B \(dqbytes-per-second\(dq
when the bytes per second differ from channels \(mu rate \(mu bits / 8,
.B \(dqblock-align\(dq
when the block size differs from channels \(mu bits / 8;
.B \(dqno-stream-rate\(dq
when compressed data declares no bytes per second or block size (ffmpeg's
MP3 in WAVE), which players that stream by them divide by (Play refuses
such a file);
.B \(dqnegative-field\(dq
when the channel count (0x8000 or more) or the rate (0x80000000 or more)
reads as negative, and the time is unknown (the report's warning line
says so);
.B \(dqfact-samples\(dq
and
.B \(dqds64-samples\(dq
when the fact or ds64 sample count is more than the data holds, or leaves
more than one block of it unused (the time then comes from the data's whole
blocks); then the damage found, in the order found:
.B \(dqtruncated\(dq
(a chunk's body runs past the end of the file),
.B \(dqtrailing-bytes\(dq
(bytes after the RIFF body),
.B \(dqriff-size\(dq
(a RIFF size that fits neither the file nor its chunks),
.B \(dqno-data\(dq
(a format chunk but no data chunk),
.B \(dqunfinished\(dq
(a data size of 0, or 0xFFFFFFFF outside RF64, or a placeholder in the last
4 KiB below 2^31 or 2^32 that runs past the end of the file, such as sox's
0x7FFFF000 when it writes to a pipe, with samples after it),
.B \(dqsizes-wrapped\(dq
(a RIFF file past 4 GiB whose 32-bit sizes went round),
.B \(dqchunks-after-riff\(dq
(whole chunks after the end the RIFF size gives),
.B \(dqmissing-pad\(dq
(an odd-sized body without its pad byte before the next chunk),
.B \(dqcut-header\(dq
(the last chunk header cut by the end of the file),
.B \(dqpartial-frame\(dq
(a data size that is not a whole number of frames),
.B \(dqstale-data-size\(dq
(sound after a data size a writer stopped updating),
.B \(dqtwo-data-chunks\(dq
(more than one data chunk; the last is described).
Each has its report line, listed under
.BR DAMAGE .
With
.BR \-\-scan ,
the scan's warnings follow
.RB ( \(dqmd5-mismatch\(dq ", " \(dqclipping\(dq ", " \(dqdropouts\(dq ", " \(dqbext-loudness\(dq ),
as the
.B scan
member lists them.)man"},
    {"damage",
     R"man(A list of the findings in the order found, at most 100 of a kind: objects
of
.B kind
(its name, as in
.BR warnings )
and its figures:
.B truncated
.RB { chunk ", " offset ", " declared_size ", " present_bytes },
.B trailing-bytes
.RB { bytes },
.B riff-size
.RB { riff_size ", " file_size },
.B no-data
{} and
.B unfinished
.RB { bytes ", " playing_time },
.B sizes-wrapped
.RB { riff_size ", " data_size ", " playing_time },
.B chunks-after-riff
.RB { riff_size ", " bytes },
.B missing-pad
.RB { chunk ", " offset },
.B cut-header
.RB { offset ", " present_bytes },
.B partial-frame
.RB { bytes }
and
.B stale-data-size
.RB { chunk ", " offset ", " declared_size ", " bytes ", " playing_time ", " doubtful }
and
.B two-data-chunks
.RB { offset ", " first_offset }.)man"},
    {"damage_left_out",
     R"man(The findings of a kind past the first 100, counted: an object of kind
names and counts, {} when none were left out (a file with a million
chunks without their pad bytes). The report says the same in one line,
.RI \(dqほかに同じ破損が " N" か所あります( KIND )。\(dq)man"},
    {"chunks",
     R"man(Every chunk the walk listed, in file order: objects of
.B id
(as the report shows it),
.B id_hex
(its four bytes in file order, as eight lower-case hexadecimal digits;
\(dq64617461\(dq is "data"),
.B offset
(of the id, in bytes from the start of the file) and
.B size
(as declared, unsigned; for an RF64 file's data chunk, the 64-bit size of
its ds64 chunk).
A chunk whose body says something (see
.BR "CHUNK DETAILS" )
also has
.BR details :
an object of its fields under the names below. Text is a string (UTF-8,
see
.BR "CHUNK DETAILS" ),
a number a JSON number, and a list an array of objects; a list cut at 1,000
entries has beside it
.IB NAME LeftOut\fR,
the count of the entries left out. A body too short for its fields (or for
the count of entries it declares) gives what fits, and
.B damage
says what is missing: "short body: PRESENT of NEEDED bytes".)man"},
    {"data_length",
     R"man(The number of samples the strip is drawn over, from the last data chunk:
bytes for 8-bit data, 16-bit values (half the bytes) for any other width;
for an unfinished recording, of the bytes present; 0 without a data chunk.)man"},
    {"data_bytes",
     R"man(The declared size of the last data chunk in bytes (64-bit), or null.)man"},
    {"frames",
     R"man(The number of sample frames: for compressed data the fact chunk's count,
or where there is none or it cannot be right, the whole blocks times the
samples per block (IMA and MS ADPCM, GSM 6.10; null for other compressed
data without fact); else
.B data_bytes
over the block size (null when that is 0 or less).)man"},
    {"playing_time",
     R"man(The last data chunk's playing time in seconds, as a number (not rounded as
the report rounds it); null when it is unknown (0 channels, a rate of 0, a
channel count or rate that reads as negative) or there is no data chunk.
Sizes up to 2^64\-1 give their time.)man"},
    {"playable_frames",
     R"man(The frames a reader can decode from the bytes the file holds: whole frames
(or whole blocks) present, never a placeholder's count; equal to
.B frames
for a whole file, compressed (MP3, FLAC in WAVE) included.)man"},
    {"playable_time",
     R"man(Their time in seconds:
.B playable_frames
over the sample rate (null when the rate is 0 or less); equal to
.B playing_time
for a whole file.)man"},
    {"report",
     R"man(The report lines exactly as printed, as a list of strings.)man"},
    {"repair",
     R"man(With
.B \-\-repair
or
.BR \-\-repair\-dir ,
the repair's outcome (see
.BR REPAIR ).)man"},
    {"repairs",
     R"man(With
.B \-\-repair
or
.BR \-\-repair\-dir ,
each change the repair made, after
.B repair
(see
.BR REPAIR ).)man"},
    {"scan",
     R"man(With
.BR \-\-scan ,
what the scan found (see
.BR "SOUND SCAN" ).)man"},
    {"version",
     R"man(The version of the kelvorin\-report that wrote the line, as
.B \-\-version
prints it.)man"},
};

}  // namespace

// The span covers the whole array, with its length taken from the array's type, so adding a row
// needs no change here. It refers to static constexpr storage, so a caller may keep it for the
// life of the program.
std::span<const JsonFieldDoc> JsonFieldDocs() { return kJsonFields; }

}  // namespace kelvorin
