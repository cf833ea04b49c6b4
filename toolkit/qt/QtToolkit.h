#pragma once

#include "toolkit/WindowToolkit.h"

class QCoreApplication;

namespace kelvorin {

// Qt's own texts (the file dialogs' buttons and labels, the message boxes')
// in Japanese, whatever the locale, as the rest of the window is. Without
// the translations installed the dialogs stay as Qt writes them.
void LoadJapaneseTranslations(QCoreApplication& application);

// The window toolkit on Qt Widgets. A QApplication must exist first.
class QtToolkit final : public WindowToolkit {
public:
    std::unique_ptr<Window> CreateWindow(const WindowSettings& settings) override;
    int RunEventLoop() override;
};

}  // namespace kelvorin
