#pragma once

#include "toolkit/WindowToolkit.h"

#include "Win32Common.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvorin {

class ListBox;
class PictureWindow;

class Win32Window final : public Window {
public:
    explicit Win32Window(const WindowSettings& settings);
    ~Win32Window() override;

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    ListControl& AddList(const ListSettings& settings) override;
    void AddButton(const ButtonSettings& settings, std::function<void()> onClick) override;
    PictureControl& AddPicture(const PictureSettings& settings) override;

    void SetLoadHandler(std::function<void()> onLoad) override { onLoad_ = std::move(onLoad); }
    void SetPictureResizeHandler(std::function<void()> onResize) override { onPictureResize_ = std::move(onResize); }

    void SetDropHandler(std::function<void(const std::vector<std::string>& paths)> onDrop) override;
    void SetCloseHandler(std::function<void()> onClose) override { onClose_ = std::move(onClose); }
    void Show() override;
    void RunWhenShown(std::function<void()> task) override;

    std::optional<std::string> AskSavePath(const std::string& suggested, const FileFilter& type) override;
    std::optional<std::string> AskOpenPath(const std::vector<FileFilter>& filters, const std::string& beside) override;
    void ShowTextWindow(const TextWindowSettings& settings) override;
    void ShowMessage(const std::string& text, MessageKind kind) override;
    bool RunInBackground(BackgroundTask task) override;

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK TextWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK TaskWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    static constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
    // Posted to itself to run the tasks kept for after showing.
    static constexpr UINT kRunTasksMessage = WM_APP + 1;

    // The timer that polls a running task.
    static constexpr UINT_PTR kTaskTimer = 1;

    class TextWindow;
    class TaskWindow;

    // Hands a finished task's outcome over on this thread.
    void PollTask();
    // Cancels a task still running, waits for its thread, and closes its
    // window; nothing of it is handed over.
    void EndTask();

    // The window procedure of a window whose owner (Win32Window or
    // TextWindow) is its creation parameter: the owner's Handle first, the
    // system's default for what it leaves.
    template <class Owner>
    static LRESULT HandleOrDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    int NextId();

    // Controls are made in the order they are added, which is the order Tab
    // walks them in.
    HWND AddControl(DWORD exStyle, const wchar_t* windowClass, const std::string& text, DWORD style,
                    const TwipsRect& twips, int id = 0);

    // The window was made at the screen's density, but its monitor may have
    // another; nothing is inside it yet, so only the frame changes.
    void FitToOwnDensity();

    // The window moved to a screen of another density: the system's
    // rectangle for it, every control placed again from its twips, a font
    // of the same size in points, and the pictures made anew at their new
    // size for their owner to draw again, never stretched.
    void ChangeDensity(win32::ScreenDensity density, const RECT& suggested);

    HFONT Font() const { return font_ != nullptr ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

    void Click(int id);

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    struct PlacedControl {
        HWND hwnd;
        TwipsRect twips;
    };

    std::wstring caption_;
    TwipsRect clientArea_;
    win32::ScreenDensity density_;
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    int nextId_ = 0;
    int defaultId_ = 0;
    HWND lastFocus_ = nullptr;
    std::vector<std::unique_ptr<ListBox>> lists_;
    std::vector<PlacedControl> controls_;  // made by AddControl, in their order
    std::vector<std::unique_ptr<PictureWindow>> pictures_;
    std::vector<TwipsRect> pictureRects_;  // beside pictures_
    std::vector<std::pair<int, std::function<void()>>> clicks_;
    std::function<void()> onLoad_;
    std::function<void()> onPictureResize_;
    std::function<void(const std::vector<std::string>&)> onDrop_;
    std::function<void()> onClose_;
    std::vector<std::function<void()>> tasks_;
    std::unique_ptr<TextWindow> textWindow_;
    std::string copyCaption_;
    std::string selectAllCaption_;
    bool loaded_ = false;
    std::unique_ptr<TaskWindow> taskWindow_;
    std::function<void(bool cancelled)> taskFinished_;
    // Last, so that it ends first: its thread is cancelled and joined
    // before anything else of the window goes.
    std::unique_ptr<BackgroundWorker> worker_;
};

}  // namespace kelvorin
