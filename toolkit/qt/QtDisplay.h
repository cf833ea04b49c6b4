#pragma once

namespace kelvorin {

// Whether the Qt platform the program would start on has a display to open
// a window on. Asked before the QApplication is made: without a display, Qt
// ends the process with an abort and a message about reinstalling.
bool CanOpenDisplay();

}  // namespace kelvorin
