/*
 * Passes the whole text to one RtfDocumentWriter in a single Add, then finishes the document.
 */
#include "whole_rtf_document.h"

#include "rtf_document.h"

namespace mirvex::test {

std::string RtfDocumentOf(const std::string& text, int fontHalfPoints) {
    std::string out;
    RtfDocumentWriter writer(out, fontHalfPoints);
    writer.Add(text);
    writer.Finish();
    return out;
}

} // namespace mirvex::test
