#pragma once

#include "FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvorin {

// The body of a data chunk where it lies in the file. Nothing is read until a
// sample is asked for, and then only a small block around it: the plot picks
// a few thousand samples, whatever the size of the file. No mapping: a file
// cut short by another program while mapped would raise SIGBUS.
class SampleFile {
public:
    // `file` is open; the body starts at `offset`, and `presentBytes` of it lay
    // inside the file when it was walked. `files` and `path` open the file
    // again when it is read after Close().
    SampleFile(std::shared_ptr<InputFile> file, std::int64_t offset, std::int64_t presentBytes, FileSystem* files,
               std::string path);

    std::int64_t PresentBytes() const { return present_; }

    // `size` bytes from `at` in the body. Bytes past the present ones, and
    // bytes the file no longer holds (it shrank since the walk), read as zero.
    void ReadBytes(std::int64_t at, std::uint8_t* out, std::size_t size);

    // Lets go of the file, so that nothing holds it while the user looks at
    // the window; a later read opens it again.
    void Close();

private:
    bool OpenAgain();
    void LoadBlock(std::int64_t start);

    std::shared_ptr<InputFile> file_;
    std::int64_t offset_;
    std::int64_t present_;
    FileSystem* files_;
    std::string path_;
    bool advised_ = false;
    std::vector<std::uint8_t> block_;
    std::int64_t blockStart_ = -1;  // file offset of block_[0]; -1 for none
    std::size_t blockSize_ = 0;
};

}  // namespace kelvorin
