#pragma once

#include <QString>

class QWidget;

// The question asked before an undo: the description of the run it would
// take, with the buttons "撤销" and "取消". 取消 is the default and has the
// focus, so Enter, like Esc, undoes nothing. Modal to the whole application;
// true only when 撤销 was chosen.
bool AskToUndo(QWidget* parent, const QString& description);

// The caption of that question, and of what the window says instead when
// there is no run to undo.
QString UndoCaption();
