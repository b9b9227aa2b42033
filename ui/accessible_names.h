#pragma once

namespace Ui {
class TFrmMain;
}

// Gives the controls whose captions alone do not tell them apart the names
// a screen reader says: each radio group its own title, and each browse
// button the path it fills. The captions on the form stay as they are.
void NameControlsForScreenReaders(Ui::TFrmMain& form);
