#pragma once

#include "text_store.h"

#include <optional>
#include <vector>

// The results pane's undo and redo: each step is one replacement of text,
// kept as where it took place, the length of the text it put there and the
// text it took away. Undoing a step puts the old text back and keeps the
// new one in its place, so that the same step redoes it: the text of a step
// is held once, as the store's own removed chunks, however large.
class EditHistory {
public:
    using Offset = TextStore::Offset;

    struct Selection {
        Offset anchor = 0;
        Offset caret = 0;
        bool operator==(const Selection&) const = default;
    };

    struct Step {
        Offset at = 0;
        Offset length = 0;       // of the text now there
        TextStore::Pieces other; // the text the step swaps in for it
        Selection before;        // the selection to show once undone
        Selection after;         // and once done again
        bool typing = false;     // typed characters, which join the step before
    };

    // A new edit: it empties the redo history, and typing straight after
    // typing, with nothing removed and the caret not moved, joins the
    // step before.
    void Record(Step step);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The step to undo or redo, taken off its history; once applied, it
    // goes to the other one through Undone or Redone.
    std::optional<Step> TakeUndo();
    std::optional<Step> TakeRedo();
    void Undone(Step step);
    void Redone(Step step);
    // The next edit starts a step of its own.
    void Seal() { joinable_ = false; }
    void Clear();

    // The bytes of text the history holds.
    std::size_t HeldBytes() const;

private:
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    bool joinable_ = false;
};

// Swaps a step's text with the text it stands for: `replace(at, length,
// text)` replaces `length` bytes at `at` with `text` and gives back what
// it removed. The step then undoes what it just did.
template <typename Replace> void ApplyStep(EditHistory::Step& step, Replace&& replace) {
    TextStore::Offset length = 0;
    for (const std::string& piece : step.other)
        length += static_cast<TextStore::Offset>(piece.size());
    step.other = replace(step.at, step.length, step.other);
    step.length = length;
    std::swap(step.before, step.after);
}
