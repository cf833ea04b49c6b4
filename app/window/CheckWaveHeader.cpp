#include "CheckWaveHeader.h"

#include "inspect/ReportFormatter.h"

namespace kelvorin {

namespace {

class ListLines final : public LineSink {
public:
    explicit ListLines(ListControl& list) : list_(list) {}
    void AppendLine(std::string_view line) override { list_.AppendItem(line); }

private:
    ListControl& list_;
};

}  // namespace

void CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list, FileSystem& files)
{
    ListLines lines(list);
    ReportFormatter report(lines);
    state = StateOf(WalkWaveFile(argumentString, files, report));
}

}  // namespace kelvorin
