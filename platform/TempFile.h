#pragma once

#include <cstdio>

namespace kelvorin {

// A file for bytes the program holds for a while, opened for reading and
// writing in binary mode and gone from the disk once closed (or once the
// program ends, however it ends, where the system allows). Nothing when no
// such file can be made.
std::FILE* OpenTemporaryFile();

}  // namespace kelvorin
