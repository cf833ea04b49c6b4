#pragma once

#include "playback/SoundService.h"

#include <string>
#include <vector>

namespace kelvorin {

// Keeps every path it was asked to play.
class RecordingSoundService final : public SoundService {
public:
    void PlayFile(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

}  // namespace kelvorin
