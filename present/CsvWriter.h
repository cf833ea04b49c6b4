#pragma once

#include "FileRecord.h"
#include "platform/ByteWriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// The run as a table for a spreadsheet: one row per file, with fixed
// columns (kCsvColumns), after RFC 4180 (CR LF line ends, a field with a
// comma, a quote or a line end in quotes, its quotes doubled), in UTF-8 with
// a byte-order mark, which a spreadsheet needs to read Japanese paths as
// they are. Lists within a field are parted by "; ".
class CsvWriter {
public:
    explicit CsvWriter(ByteWriter& out) : out_(out) {}

    // The mark and the header row: once, before the first row.
    void WriteHeader();
    void WriteRow(const FileRecord& record);

private:
    ByteWriter& out_;
};

// The header row's names, in order.
const std::vector<std::string_view>& CsvColumns();

// A field as RFC 4180 writes it: in quotes only when it must be.
std::string CsvField(std::string_view text);

}  // namespace kelvorin
