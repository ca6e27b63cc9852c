/*
 * Turns one JSON request line into a JSON answer: parse, check the engine, load the picture, copy
 * it to a tightly packed Gray, and read its lines. Each failing step returns at once with its own
 * code and a message in "data". The recognizer is dereferenced only after the loaded check, so an
 * Engine marked loaded must carry a valid pointer.
 */
#include "ocr/engine/request.h"

#include "ocr/engine/recognizer.h"
#include "ocr/engine/screentext.h"

#include <leptonica/allheaders.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdint>

namespace tessary::ocrengine {

namespace {

QJsonObject errorAnswer(int code, const QString& message)
{
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("data"), message}};
}

}  // namespace

QJsonObject answerRequest(const QByteArray& raw, const Engine& engine)
{
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return {};
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject())
        return errorAnswer(202, QStringLiteral("请求不是 JSON 对象"));
    // A missing key and a value that is not a string both come out empty here, so they share one
    // error.
    const QString imagePath = doc.object().value(QStringLiteral("image_path")).toString();
    if (imagePath.isEmpty())
        return errorAnswer(202, QStringLiteral("请求缺少 image_path"));
    if (!engine.loaded)
        return errorAnswer(201, engine.dataWarning);
    Pix* pix = pixRead(QFile::encodeName(imagePath).constData());
    Pix* grey = pix ? pixConvertTo8(pix, 0) : nullptr;
    // The grey Pix holds its own reference, so the source can go now, before the null check, and
    // no return path leaks it.
    pixDestroy(&pix);
    if (!grey)
        return errorAnswer(203, QStringLiteral("无法读取图像：%1").arg(imagePath));
    Gray image;
    image.width = int(pixGetWidth(grey));
    image.height = int(pixGetHeight(grey));
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    const l_uint32* data = pixGetData(grey);
    const int wpl = pixGetWpl(grey);
    for (int y = 0; y < image.height; ++y) {
        // Leptonica pads rows to whole 32-bit words: 5 pixels take 2 words, 8 bytes. GET_DATA_BYTE
        // also allows for byte order within a word, which a plain memcpy would not.
        const l_uint32* row = data + size_t(y) * size_t(wpl);
        uint8_t* dst = image.pixels.data() + size_t(y) * size_t(image.width);
        for (int x = 0; x < image.width; ++x)
            dst[x] = uint8_t(GET_DATA_BYTE(row, x));
    }
    pixDestroy(&grey);

    QJsonArray items;
    for (const ReadLine& line : engine.recognizer->read(image)) {
        // Corner points on the pixel grid: the far corner is one past
        // the last ink pixel, so the width is right minus left.
        const int l = line.box.left, t = line.box.top, r = line.box.right + 1, b = line.box.bottom + 1;
        // Clockwise from the top left; ink columns 10 to 19 give l = 10, r = 20.
        const QJsonArray box{QJsonArray{l, t}, QJsonArray{r, t}, QJsonArray{r, b}, QJsonArray{l, b}};
        items.append(QJsonObject{{QStringLiteral("text"), line.text},
                                 {QStringLiteral("score"), line.score},
                                 {QStringLiteral("box"), box}});
    }

    QJsonObject out;
    if (items.isEmpty()) {
        out.insert(QStringLiteral("code"), 101);
        out.insert(QStringLiteral("data"), QStringLiteral("No text found in image."));
    } else {
        out.insert(QStringLiteral("code"), 100);
        out.insert(QStringLiteral("data"), items);
    }
    // Past the loaded check, a warning accompanies the result instead of replacing it.
    if (!engine.dataWarning.isEmpty())
        out.insert(QStringLiteral("warning"), engine.dataWarning);
    return out;
}

}  // namespace tessary::ocrengine
