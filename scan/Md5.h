#pragma once

#include "Md5Digest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace kelvorin {

// MD5 through the system's library: nettle on Linux, BCrypt on Windows.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void Update(const std::uint8_t* bytes, std::size_t size);
    // Nothing when the system's MD5 cannot be had (its library missing):
    // no digest is better than a wrong one.
    std::optional<Md5Digest> Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelvorin
