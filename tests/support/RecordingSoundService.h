#pragma once

#include "playback/SoundService.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin {

// Keeps every path it was asked to play, the bytes of every sound handed
// over as a reader, and counts the stops. `answer` is what each press
// returns: a failing service, when not None.
class RecordingSoundService final : public SoundService {
public:
    PlayProblem PlayFile(const std::string& path) override
    {
        played.push_back(path);
        return answer;
    }
    PlayProblem PlayBytes(std::unique_ptr<InputFile> sound) override
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sound->Length()));
        bytes.resize(sound->ReadAt(0, bytes.data(), bytes.size()));
        sounds.push_back(std::move(bytes));
        return answer;
    }
    void Stop() override { ++stops; }
    std::vector<std::string> played;
    std::vector<std::vector<std::uint8_t>> sounds;
    int stops = 0;
    PlayProblem answer = PlayProblem::None;
};

}  // namespace kelvorin
