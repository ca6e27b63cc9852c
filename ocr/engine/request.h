#pragma once

// One line of the engine protocol on standard input and the JSON object
// that answers it: {"image_path": "..."} read, the image loaded, its lines
// found and read. Apart from main so that the whole road from a request
// line to its answer can be driven in-process.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tessary::ocrengine {

class Recognizer;

struct Engine {
    Recognizer* recognizer = nullptr;
    bool loaded = false;  // the language data is loaded
    QString dataWarning;  // what is missing of it, empty when nothing is
};

// The answer to one request line; an empty object for a blank line, which
// gets no answer.
QJsonObject answerRequest(const QByteArray& line, const Engine& engine);

}  // namespace tessary::ocrengine
