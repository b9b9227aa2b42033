#pragma once

#include <QString>

#include <string>

// The path boxes hold text, while the file system's names are bytes: UTF-8
// as a rule, but not always (names copied from other systems may carry
// GBK or Latin-1 bytes). Each byte that is not part of well-formed UTF-8 is
// held in the text as the lone low surrogate U+DC00 + byte, a code unit that
// no real text contains, so every name goes from bytes to text and back
// unchanged. Well-formed UTF-8 reads as usual.
QString PathText(const std::string& bytes);
std::string PathBytes(const QString& text);

// A path as a file dialog returns it, with the bytes that are not UTF-8
// already turned into U+FFFD by Qt. Each name holding U+FFFD is looked up
// among the entries of its folder; when exactly one entry reads as that
// name, its own bytes take its place. The result is the path's text as
// PathText gives it. A name that matches no entry, or several, stays as it
// was chosen.
QString RecoverChosenPath(const QString& chosen);
