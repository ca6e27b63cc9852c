#pragma once

// The pairs of ideographs that stand side by side in the words of a
// Tesseract model's own word list (the word graph its traineddata holds).

#include <QHash>
#include <QString>

#include <vector>

namespace tessary::ocrengine {

struct WordPairs {
    // For each ideograph, those that follow it in a word, and those that
    // come before it.
    QHash<uint, std::vector<uint>> after, before;
    // The ideographs of the model's charset, in order: those it can read,
    // in words of its list or not.
    std::vector<uint> ideographs;
    bool empty() const { return after.isEmpty(); }
    bool pairs(uint first, uint second) const;
};

// The pairs of the word list in the traineddata `bytes`; none when it holds
// no word list or one this code cannot read.
WordPairs wordPairsOf(const QByteArray& bytes);

}  // namespace tessary::ocrengine
