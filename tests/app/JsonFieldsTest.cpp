// Every key the JSON writer writes is a row of the JSON field table, in the
// table's order, so that the manual page made from it tells every key.
#include "present/JsonFields.h"
#include "WaveBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

namespace fs = std::filesystem;

// Where each key of `object` stands in the table; -1 for one not there.
std::vector<int> TablePlaces(const nlohmann::ordered_json& object)
{
    std::vector<int> places;
    const auto fields = JsonFieldDocs();
    for (const auto& item : object.items()) {
        int place = -1;
        for (std::size_t row = 0; row < fields.size(); ++row)
            if (fields[row].key == item.key())
                place = static_cast<int>(row);
        places.push_back(place);
    }
    return places;
}

void ExpectKeysInTableOrder(const std::string& line)
{
    const auto object = nlohmann::ordered_json::parse(line);
    const std::vector<int> places = TablePlaces(object);
    int last = -1;
    std::size_t at = 0;
    for (const auto& item : object.items()) {
        EXPECT_GE(places[at], 0) << item.key() << " is not in the table (present/JsonFields.cpp)";
        EXPECT_GT(places[at], last) << item.key() << " is written out of the table's order";
        last = std::max(last, places[at]);
        ++at;
    }
}

TEST(JsonFieldsTest, TheCorpusKeysAreTheTablesInItsOrder)
{
    std::ifstream in(KELVORIN_SOURCE_DIR "/tests/corpus/expected-report.jsonl");
    ASSERT_TRUE(in);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        ExpectKeysInTableOrder(line);
    EXPECT_GT(lines, 10);
}

// The keys that only a scan and a repair add.
TEST(JsonFieldsTest, ScanAndRepairKeysAreTheTablesInItsOrder)
{
    const fs::path dir = fs::temp_directory_path() / ("kelvorin-json-fields-" + std::to_string(::getpid()));
    fs::create_directories(dir / "out");
    // Cut short: the repair has something to do.
    const WaveBuilder::Bytes cut = WaveBuilder().Header(PcmFormat{}).Chunk("data", 400, WaveBuilder::Bytes(200, 1)).RiffSize(-1).Build();
    std::ofstream(dir / "cut.wav", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()),
                                                            static_cast<std::streamsize>(cut.size()));
    const std::string command = std::string(KELVORIN_REPORT) + " --json --scan --repair-dir '" + (dir / "out").string() +
                                "' '" + (dir / "cut.wav").string() + "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    fs::remove_all(dir);
    ASSERT_NE(output.find("\"scan\""), std::string::npos) << output;
    ASSERT_NE(output.find("\"repair\""), std::string::npos) << output;
    ExpectKeysInTableOrder(output.substr(0, output.find('\n')));
}

}  // namespace
}  // namespace kelvorin
