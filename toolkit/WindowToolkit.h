#pragma once

#include "BackgroundWork.h"
#include "ListControl.h"
#include "Twips.h"
#include "plot/Colour.h"
#include "plot/PictureControl.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// Names identify controls to the platform (object names, control ids).
struct WindowSettings {
    std::string name;
    std::string caption;
    TwipsRect clientArea;  // placed on the screen where the window manager allows
};

// A key that runs a command as well as its menu item does. A key with Ctrl
// works anywhere in the window; Space only while the list has the focus,
// since on the button it presses the button.
enum class CommandKey { None, Space, CtrlO };

// A command of the list's context menu beyond copying. Whether it is
// offered is asked each time the menu opens (or its key is pressed), so that
// it follows what the list shows at that moment.
// The menu shows the key at the right of the caption, and the access key
// (a letter, underlined in the caption) as "(&K)" after it, before a
// closing "…".
struct ListCommand {
    std::string caption;
    std::function<bool()> isOffered;
    std::function<void()> run;
    CommandKey key = CommandKey::None;
    char accessKey = 0;  // none when 0
};

// The list takes extended selection (Shift and Ctrl with clicks and arrows,
// Ctrl+A). Ctrl+C and its context menu copy the selected lines joined with
// line breaks, or every line when none is selected. The menu then offers,
// below a separator, those of `commands` whose isOffered holds, in order.
// A line can be opened: a double-click, or Enter, on a line for which
// canOpenLine holds runs openLine with it; Enter on any other line presses
// the default button as it does elsewhere in the window. Lines are counted
// from 0. Lines too wide for the list scroll sideways, and show whole in a
// tooltip.
struct ListSettings {
    std::string name;
    TwipsRect rect;
    std::string copyCaption;  // the context menu's two fixed commands
    std::string selectAllCaption;
    std::vector<ListCommand> commands;
    std::function<bool(std::size_t line)> canOpenLine;
    std::function<void(std::size_t line)> openLine;
};

// A small window over the main one that shows lines of text, read-only and
// copyable as the report list is (Ctrl+A, Ctrl+C, its context menu). Escape
// closes it. It goes with the window that made it.
struct TextWindowSettings {
    std::string caption;
    std::vector<std::string> lines;
};

// A choice of a file dialog's types: its name and its patterns, separated
// by ';' ("*.wav;*.rf64"), matched without regard to case; "*" is every
// file. The dialog shows the patterns after the name.
struct FileFilter {
    std::string name;
    std::string patterns;
};

// What a message box tells: news (the information icon) or a failure (the
// warning icon).
enum class MessageKind { Information, Warning };

struct ButtonSettings {
    std::string name;
    TwipsRect rect;
    std::string caption;
    bool isDefault = false;  // Enter anywhere in the window presses it
};

struct PictureSettings {
    std::string name;
    TwipsRect rect;
    Colour background = kBlack;
    bool sunkenBorder = true;  // the border takes room from the drawable area
};

// One top-level window of fixed size with minimize and close but no maximize.
// Control rectangles are relative to the client area. Controls take the
// keyboard focus in the order they are added; the first has it on showing,
// and every control shows when it has the focus. Escape and Ctrl+W close
// the window, as Escape closes a dialog.
class Window {
public:
    virtual ~Window() = default;

    virtual ListControl& AddList(const ListSettings& settings) = 0;
    virtual void AddButton(const ButtonSettings& settings, std::function<void()> onClick) = 0;
    virtual PictureControl& AddPicture(const PictureSettings& settings) = 0;

    // Runs once, after the controls exist and before the window first appears.
    virtual void SetLoadHandler(std::function<void()> onLoad) = 0;
    // Runs after the pictures were made anew at another size in pixels (the
    // window moved to a screen of another density): what they held is gone
    // and must be drawn again, at the new size.
    virtual void SetPictureResizeHandler(std::function<void()> onResize) = 0;
    // Once set, the window takes local files dropped on it and hands over
    // their paths (UTF-8, as the file system names them), in the order the
    // drop gives them; anything but local files is refused and shows no
    // drop cursor.
    virtual void SetDropHandler(std::function<void(const std::vector<std::string>& paths)> onDrop) = 0;
    // Runs when the user closes the window, before it goes and before the
    // program ends.
    virtual void SetCloseHandler(std::function<void()> onClose) = 0;
    virtual void Show() = 0;
    // Runs the task once from the event loop, after the window is on the
    // screen: what it opens (a dialog) shows over the window, not before it.
    virtual void RunWhenShown(std::function<void()> task) = 0;

    // The platform's save dialog over the window, opened in the suggested
    // path's folder with its file name filled in, offering the one file
    // type (a name typed without an extension gets the suggested one's).
    // Gives the chosen path
    // (UTF-8, as the file system names it), or nothing when cancelled. It
    // does not offer to replace a file that exists: the callers write only
    // new files, and say so themselves when the name is taken.
    virtual std::optional<std::string> AskSavePath(const std::string& suggested, const FileFilter& type) = 0;
    // The platform's open dialog over the window, for one existing file,
    // offering the filters in order (the first chosen at the start). It
    // opens in the folder of `beside` (a file's path) when that folder exists,
    // else where the user keeps files: the Music or else the Documents
    // folder on Windows, the home folder elsewhere. Gives the chosen path
    // (UTF-8, as the file system names it), or nothing when cancelled. A
    // test answers it through the dialog's own controls.
    virtual std::optional<std::string> AskOpenPath(const std::vector<FileFilter>& filters,
                                                   const std::string& beside) = 0;
    // Shows lines in a text window over this one, or, when one is open
    // already, shows them there instead and brings it to the front.
    virtual void ShowTextWindow(const TextWindowSettings& settings) = 0;
    // A message box over the window with the window's caption, the icon of
    // its kind and an OK button; returns once the user has closed it.
    virtual void ShowMessage(const std::string& text, MessageKind kind) = 0;
    // Starts the task on a thread of its own and shows its progress and a
    // Cancel button beside the window, which stays in use meanwhile. One
    // task at a time: false, and nothing started, while one runs. Closing
    // the window cancels the task and waits for its thread.
    virtual bool RunInBackground(BackgroundTask task) = 0;
};

class WindowToolkit {
public:
    virtual ~WindowToolkit() = default;
    virtual std::unique_ptr<Window> CreateWindow(const WindowSettings& settings) = 0;
    // Serves events until the last window is closed; returns the exit status.
    virtual int RunEventLoop() = 0;
};

}  // namespace kelvorin
