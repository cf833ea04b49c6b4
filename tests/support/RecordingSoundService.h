#pragma once

#include "playback/SoundService.h"

#include <string>
#include <vector>

namespace kelvorin {

// Keeps every path it was asked to play, and counts the stops.
class RecordingSoundService final : public SoundService {
public:
    void PlayFile(const std::string& path) override { played.push_back(path); }
    void Stop() override { ++stops; }
    std::vector<std::string> played;
    int stops = 0;
};

}  // namespace kelvorin
