#pragma once

#include "RecordingList.h"
#include "toolkit/WindowToolkit.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// Logs what Form1 asks of the toolkit, in order.
class RecordingToolkit final : public WindowToolkit {
public:
    struct Control {
        std::string kind, name, caption;
        TwipsRect rect;
        bool isDefault = false;
    };

    class RecordingWindow final : public Window, public PictureControl {
    public:
        explicit RecordingWindow(RecordingToolkit& owner) : owner_(owner) {}

        ListControl& AddList(const ListSettings& s) override
        {
            owner_.controls.push_back({"list", s.name, s.copyCaption + "/" + s.selectAllCaption, s.rect});
            owner_.listCommands = s.commands;
            owner_.canOpenLine = s.canOpenLine;
            owner_.openLine = s.openLine;
            return owner_.list;
        }
        void AddButton(const ButtonSettings& s, std::function<void()> onClick) override
        {
            owner_.controls.push_back({"button", s.name, s.caption, s.rect, s.isDefault});
            owner_.click = std::move(onClick);
        }
        PictureControl& AddPicture(const PictureSettings& s) override
        {
            owner_.controls.push_back({"picture", s.name, "", s.rect});
            return *this;
        }
        void SetLoadHandler(std::function<void()> onLoad) override { onLoad_ = std::move(onLoad); }
        void SetPictureResizeHandler(std::function<void()> onResize) override { owner_.resize = std::move(onResize); }
        void SetDropHandler(std::function<void(const std::vector<std::string>&)> onDrop) override
        {
            owner_.dropFiles = onDrop;
            owner_.drop = [onDrop](const std::string& path) { onDrop({path}); };
        }
        void SetCloseHandler(std::function<void()> onClose) override { owner_.close = std::move(onClose); }
        void RunWhenShown(std::function<void()> task) override { owner_.whenShown.push_back(std::move(task)); }
        void Show() override
        {
            if (!loaded_ && onLoad_) {
                loaded_ = true;
                onLoad_();
            }
            owner_.events.push_back("show");
        }
        std::optional<std::string> AskSavePath(const std::string& suggested, const FileFilter& type) override
        {
            owner_.askedSavePaths.push_back(suggested);
            owner_.saveType = type;
            return owner_.savePathAnswer;
        }
        std::optional<std::string> AskOpenPath(const std::vector<FileFilter>& filters,
                                               const std::string& beside) override
        {
            owner_.openFilters = filters;
            owner_.openNear = beside;
            ++owner_.openDialogs;
            return owner_.openPathAnswer;
        }
        void ShowTextWindow(const TextWindowSettings& settings) override { owner_.textWindows.push_back(settings); }
        void ShowMessage(const std::string& text, MessageKind kind) override
        {
            owner_.messages.push_back(text);
            owner_.messageKinds.push_back(kind);
        }
        bool RunInBackground(BackgroundTask task) override
        {
            if (owner_.task)
                return false;
            owner_.task = std::move(task);
            return true;
        }

        float PlotWidth() const override { return 40; }
        float PlotHeight() const override { return 10; }
        void ClearPlot() override { owner_.events.push_back("clear plot"); }
        void DrawSegment(float, float, float, float, Colour) override { owner_.events.push_back("draw"); }
        void SetPen(float, float) override {}
        void DrawTo(float, float, Colour) override { owner_.events.push_back("trace"); }

    private:
        RecordingToolkit& owner_;
        std::function<void()> onLoad_;
        bool loaded_ = false;
    };

    std::unique_ptr<Window> CreateWindow(const WindowSettings& s) override
    {
        window = s;
        return std::make_unique<RecordingWindow>(*this);
    }
    int RunEventLoop() override { return 0; }

    WindowSettings window;
    std::vector<Control> controls;
    RecordingList list;
    std::function<void()> click;
    std::function<void()> resize;
    std::function<void(const std::string&)> drop;  // one file
    std::function<void(const std::vector<std::string>&)> dropFiles;
    std::vector<std::string> events;
    std::vector<ListCommand> listCommands;
    std::optional<std::string> savePathAnswer;  // what the save dialog gives back
    std::vector<std::string> askedSavePaths;    // what it was opened with
    FileFilter saveType;                        // the type it offered last
    std::vector<std::string> messages;
    std::vector<MessageKind> messageKinds;  // beside messages
    std::function<bool(std::size_t)> canOpenLine;
    std::function<void(std::size_t)> openLine;
    std::function<void()> close;
    std::vector<std::function<void()>> whenShown;  // run by the test, as the event loop would
    std::optional<std::string> openPathAnswer;     // what the open dialog gives back
    std::vector<FileFilter> openFilters;           // what it was last opened with
    std::string openNear;                          // the file whose folder it opened in
    int openDialogs = 0;
    std::vector<TextWindowSettings> textWindows;
    std::optional<BackgroundTask> task;  // started and not yet finished

    // The background task's progress as the test plays the user: Cancel
    // pressed after `cancelAfter` reports (never when negative).
    class ScriptedProgress final : public TaskProgress {
    public:
        explicit ScriptedProgress(int cancelAfter) : cancelAfter_(cancelAfter) {}
        bool Advance(std::int64_t, std::int64_t) override
        {
            ++reports;
            return cancelAfter_ < 0 || reports <= cancelAfter_;
        }
        int reports = 0;

    private:
        int cancelAfter_;
    };
    // Runs the started task to its end on this thread, then hands its
    // outcome to the window as the event loop would.
    void FinishTask(int cancelAfter = -1)
    {
        BackgroundTask running = std::move(*task);
        task.reset();
        ScriptedProgress progress(cancelAfter);
        running.work(progress);
        running.finished(cancelAfter >= 0 && progress.reports > cancelAfter);
    }

    // What the event loop does once the window is on the screen.
    void RunWhenShownTasks()
    {
        auto tasks = std::move(whenShown);
        whenShown.clear();
        for (auto& task : tasks)
            task();
    }
    // Enter or a double-click on a line: opens it where it can be opened,
    // else presses the default button.
    void Activate(std::size_t line)
    {
        if (canOpenLine && canOpenLine(line))
            openLine(line);
        else
            click();
    }
    // A command's key, as the backends run it: only while it is offered.
    void PressKey(CommandKey key)
    {
        for (const ListCommand& command : listCommands)
            if (command.key == key && command.isOffered())
                command.run();
    }

    // The captions of the list's context commands offered now.
    std::vector<std::string> OfferedCommands() const
    {
        std::vector<std::string> captions;
        for (const ListCommand& command : listCommands)
            if (command.isOffered())
                captions.push_back(command.caption);
        return captions;
    }
    void RunCommand(const std::string& caption)
    {
        for (const ListCommand& command : listCommands)
            if (command.caption == caption)
                command.run();
    }
};

}  // namespace kelvorin
