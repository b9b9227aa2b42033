/*
 * Keeps two stacks of steps, newest at the back. A taken step sits in neither stack until the
 * caller hands it to Undone or Redone. Both takes clear joinable_, so later typing cannot merge
 * into an older step.
 */
#include "edit_history.h"

#include <utility>

void EditHistory::Record(Step step) {
    redo_.clear();
    if (step.typing && joinable_ && !undo_.empty() && step.other.empty()) {
        Step& last = undo_.back();
        // With a last step at 5 of length 3, typing at 8 extends it to length 4. Its `before`
        // stays, so one undo removes the whole run.
        if (last.typing && step.at == last.at + last.length && last.after == step.before) {
            last.length += step.length;
            last.after = step.after;
            return;
        }
    }
    undo_.push_back(std::move(step));
    joinable_ = true;
}

std::optional<EditHistory::Step> EditHistory::TakeUndo() {
    joinable_ = false;
    if (undo_.empty())
        return std::nullopt;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    return step;
}

std::optional<EditHistory::Step> EditHistory::TakeRedo() {
    joinable_ = false;
    if (redo_.empty())
        return std::nullopt;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    return step;
}

void EditHistory::Undone(Step step) {
    redo_.push_back(std::move(step));
}

void EditHistory::Redone(Step step) {
    undo_.push_back(std::move(step));
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
    joinable_ = false;
}

std::size_t EditHistory::HeldBytes() const {
    std::size_t held = 0;
    for (const std::vector<Step>* steps : {&undo_, &redo_}) {
        for (const Step& step : *steps) {
            // Capacity counts allocated room, which can exceed the text's length.
            for (const std::string& piece : step.other)
                held += piece.capacity();
        }
    }
    return held;
}
