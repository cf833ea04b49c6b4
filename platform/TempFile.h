#pragma once

#include <cstdio>
#include <string>

namespace kelvorin {

// A file for bytes the program holds for a while, opened for reading and
// writing in binary mode, unbuffered so that a full disk fails the write
// that meets it, and gone from the disk once closed (or once the program
// ends, however it ends, where the system allows). It is made in $TMPDIR,
// else /tmp; on Windows in the user's temporary folder. Nothing when no such
// file can be made, and then, when asked for, why not: the folder and the
// system's reason.
std::FILE* OpenTemporaryFile(std::string* whyNot = nullptr);

// Where such files are made; the path before the file's own name.
std::string TemporaryFolder();

// The temporary files being written under names of their own (a repaired
// copy, a picture, before each is moved to its final name), so that a
// signal that ends the program does not leave them behind. The list has a
// fixed size and is read by the signal handler: a file it has no room for
// is not removed, as before.
//
// Remembers a file just made; a number for ForgetTemporaryFile, or -1.
int RememberTemporaryFile(const std::string& path);
// Once the file is gone from that name (moved into place or removed).
void ForgetTemporaryFile(int number);

// From now on SIGTERM, SIGINT, SIGHUP, SIGPIPE and SIGXFSZ remove the
// remembered files and then end the program as the signal would have, so
// that its exit status is still the signal's; a signal the program was
// started ignoring stays ignored. On Windows, Ctrl+C, Ctrl+Break and closing
// the console remove them before the system ends the program.
void RemoveTemporaryFilesOnSignals();

}  // namespace kelvorin
