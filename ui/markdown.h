#pragma once

// Markdown (GitHub's dialect) shown in a rich-text label: release notes from
// the update manifest, the program's own help texts. What comes out is a
// small, colourless HTML that takes the label's font and colours. HTML
// written in the text stays text, an image shows its alt text and a link its
// words: a label showing outside text loads nothing and opens nothing.

#include <QList>
#include <QString>

namespace tessary::ui {

// Paragraphs, headings, lists and inline marks.
QString markdownToHtml(const QString& markdown);

// One line of release notes: a heading ("## What's new") or an entry.
struct NoteLine {
    bool heading = false;
    QString html;   // the line's inline marks, for a rich-text label
    QString plain;  // the same without marks
};

// Release notes read a line at a time, as a changelog is written: empty lines
// are dropped, each line is trimmed, one leading bullet ("•", "·", or "-" or
// "*" and a space) is taken off an entry, "#" to "######" and a space make a
// heading, and the rest of a line is read for inline marks only (a "1." or a
// second "-" at its start stays text).
QList<NoteLine> releaseNoteLines(const QString& notes);

}  // namespace tessary::ui
