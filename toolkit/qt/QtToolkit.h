#pragma once

#include "toolkit/WindowToolkit.h"

namespace kelvorin {

// The window toolkit on Qt Widgets. A QApplication must exist first.
class QtToolkit final : public WindowToolkit {
public:
    std::unique_ptr<Window> CreateWindow(const WindowSettings& settings) override;
    int RunEventLoop() override;
};

}  // namespace kelvorin
