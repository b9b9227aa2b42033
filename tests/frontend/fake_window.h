#pragma once

#include "window_controller.h"
#include "window_view.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvex::test {

// A window as the controller sees it, with no drawing at all: the form's
// settings in plain fields, the pane as a string, and every dialog answered
// from a field and noted. The form starts as the real one does: folders, by
// size, newer or larger wins, sub-folders and automatic sync ticked.
class FakeWindow : public frontend::WindowView, public RunLog {
public:
    using PathBox = frontend::PathBox;
    using PathDialog = frontend::PathDialog;
    using DialogStart = frontend::DialogStart;

    // The controller's clock moves on by the input interval at every
    // reading, so that every yield of a run handles pending input.
    FakeWindow()
        : controller(*this, nullptr,
                     [this] { return now += frontend::WindowController::kInputInterval; }) {}

    frontend::WindowController controller;
    frontend::WindowController::Clock::time_point now{};

    std::string paths[2];
    int checked[3] = {1, 1, 1}; // scope, method, sync
    std::map<frontend::CheckBox, bool> ticked = {{frontend::CheckBox::TwoWay, false},
                                                 {frontend::CheckBox::IncludeSubfolders, true},
                                                 {frontend::CheckBox::AutoCreateFolders, true},
                                                 {frontend::CheckBox::AutoSync, true},
                                                 {frontend::CheckBox::KeepReplaced, true}};
    std::string log;
    // Called at every handling of pending input, as the user's clicks
    // arrive during a run.
    std::function<void()> onInput;
    int inputHandled = 0;

    bool runCommandsEnabled = true;
    bool runButtonEnabled = true;
    std::string state;
    std::vector<std::string> countsShown;
    std::string countsAtRest;
    std::string barMessage;
    std::optional<std::chrono::milliseconds> showLater;

    // The dialogs: what each opened at, and what the user picks next.
    std::vector<std::pair<PathDialog, DialogStart>> dialogs;
    std::optional<std::string> toChoose;
    std::vector<std::pair<std::string, std::string>> warnings; // text, caption
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> yesNoQuestions; // text, caption
    bool answerYes = false;
    std::vector<std::string> questions;
    bool answerUndo = false;
    std::vector<std::string> opened;
    bool openSucceeds = true;
    std::string programPath = "/opt/mirvex/bin/mirvex";
    std::string guide;
    int closed = 0;

    std::string PathText(PathBox box) override { return paths[Index(box)]; }
    void SetPathText(PathBox box, const std::string& path) override { paths[Index(box)] = path; }
    int CheckedItem(frontend::RadioGroup group) override {
        return checked[static_cast<int>(group)];
    }
    bool IsTicked(frontend::CheckBox box) override { return ticked.at(box); }
    RunLog& Log() override { return *this; }
    std::string LogText() override { return log; }
    int LogFontHalfPoints() override { return 18; }
    void HandlePendingInput() override {
        ++inputHandled;
        if (onInput)
            onInput();
    }
    void SetRunCommandsEnabled(bool enabled) override {
        runCommandsEnabled = enabled;
        runButtonEnabled = enabled;
    }
    void SetRunButtonEnabled(bool enabled) override { runButtonEnabled = enabled; }
    void ShowRunState(const std::string& word) override { state = word; }
    void ShowRunCounts(const frontend::RunCounts& counts) override {
        countsShown.push_back(frontend::RunCountsText(counts, true));
        countsAtRest.clear();
    }
    void ShowCountsAtRest(const std::string& word) override { countsAtRest = word; }
    void ShowStatusMessage(const std::string& text) override { barMessage = text; }
    void ShowCountsLater(std::chrono::milliseconds delay) override { showLater = delay; }
    void CancelCountsLater() override { showLater.reset(); }
    std::optional<std::string> ChoosePath(PathDialog dialog, const DialogStart& start) override {
        dialogs.emplace_back(dialog, start);
        return std::exchange(toChoose, std::nullopt);
    }
    void ShowWarning(const std::string& text, const std::string& caption) override {
        warnings.emplace_back(text, caption);
    }
    void ShowStandardError(const std::string& message) override { errors.push_back(message); }
    void ShowStandardErrorText(const std::string& text) override { errors.push_back(text); }
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        yesNoQuestions.emplace_back(text, caption);
        return answerYes;
    }
    bool UndoConfirmed(const std::string& description) override {
        questions.push_back(description);
        return answerUndo;
    }
    void ShowAboutBox() override {}
    bool OpenFile(const std::string& path) override {
        opened.push_back(path);
        return openSucceeds;
    }
    bool OpenWebAddress(const std::string& address) override {
        opened.push_back(address);
        return openSucceeds;
    }
    std::string ProgramPath() override { return programPath; }
    std::string InstalledUserGuide() override { return guide; }
    DateTextSettings ReadRegionalSettings() override { return {}; }
    // As a window closes: it asks first.
    void CloseWindow() override {
        if (controller.CloseRequested())
            ++closed;
    }

    // RunLog
    bool AtLineStart() const override { return log.empty() || log.back() == '\n'; }
    void AppendText(const std::string& text) override { log += text; }
    // Every run starts by clearing the pane: how many have started.
    void ClearLog() override {
        log.clear();
        ++logClears;
    }
    int logClears = 0;

private:
    static int Index(PathBox box) { return box == PathBox::Path1 ? 0 : 1; }
};

} // namespace mirvex::test
