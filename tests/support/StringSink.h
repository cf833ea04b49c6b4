#pragma once

#include "platform/ByteSink.h"

#include <string>
#include <string_view>

namespace kelvorin {

// A byte sink that keeps everything written to it, and never fails.
class StringSink final : public ByteSink {
public:
    bool Write(std::string_view bytes) override
    {
        text.append(bytes);
        return true;
    }
    std::string Error() const override { return {}; }
    std::string text;
};

}  // namespace kelvorin
