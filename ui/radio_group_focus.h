#pragma once

class QGroupBox;

// Makes a radio group (a group box holding radio buttons) one stop of the
// Tab order that lands on the item that is checked, so Tab followed by
// Space never changes the setting: only the checked item (the first one
// when none is checked) takes the focus from the keyboard's Tab; the others
// still take it from the mouse and the arrow keys.
void TabLandsOnCheckedItem(QGroupBox& group);
