#pragma once

// Checking a line's ideographs against its picture. The Chinese model is at
// times sure of an ideograph that is not the one drawn ("替" read as "蔡"),
// and then forms no word with its neighbours. Such an ideograph is drawn
// again in the Chinese faces installed here (their bold ones for a bold
// line), at the size that draws the line's other ideographs best, each where
// the drawn ones beside it put it, and so is each ideograph that would form a
// word of the model's word list with a neighbour; one whose drawing matches
// the picture closely where the read one's does not is taken.

#include "ocr/engine/screentext.h"
#include "ocr/engine/wordpairs.h"

#include <QString>

#include <utility>
#include <vector>

namespace tessary::ocrengine {

// The traineddata whose word list proposes the ideographs, read on the first
// line that needs it.
void setCheckWords(const QString& traineddata);

// `text`'s ideographs, in order, span the columns `spans` of `box`, a line
// of `image`; the word pairs set by setCheckWords, or `pairs`. On a window
// of `widgets` the ideographs are drawn as widgets draw their text, and the
// short lines of its labels are checked too.
void checkIdeographs(const Gray& image, const Box& box, const std::vector<std::pair<double, double>>& spans,
                     bool widgets, QString* text);
void checkIdeographs(const Gray& image, const Box& box, const std::vector<std::pair<double, double>>& spans,
                     const WordPairs& pairs, bool widgets, QString* text);

}  // namespace tessary::ocrengine
