#pragma once

// Reading the lines that screentext finds with Tesseract's line recogniser,
// on a few threads at once, each with its own loaded models. A line is read
// first with the model of the script its picture shows (Chinese with
// English, or English alone) and with the other one when that reading is
// poor, so a page of English pays for one model and Chinese text is still
// read by the Chinese one.

#include "ocr/engine/screentext.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tessary::ocrengine {

struct ReadLine {
    QString text;
    Box box;       // ink box in the image
    double score;  // 0..1
};

class Recognizer {
public:
    Recognizer();
    ~Recognizer();

    // Loads `languages` (those of "chi_sim" and "eng" that the data folder
    // holds) into `threads` workers.
    bool init(const QString& dataDir, const QStringList& languages, int threads);

    std::vector<ReadLine> read(const Gray& image);

private:
    struct Worker;
    std::vector<std::unique_ptr<Worker>> m_workers;
    bool m_haveChinese = false;
    bool m_haveEnglish = false;
};

}  // namespace tessary::ocrengine
