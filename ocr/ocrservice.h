#pragma once

// The one front through which the program reads the text of an image: as
// plain text (cached by the image's digest) or as text boxes, through the
// local engine, an AI vision model, or the setting's choice, which prefers
// the local engine and falls back to AI when it fails. GUI thread only.

#include "ocr/aistreamjob.h"
#include "core/singleton.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QJsonArray;
class QNetworkReply;

namespace tessary {

class OcrService : public QObject, public Singleton<OcrService> {
    Q_OBJECT
public:
    enum class Engine : int { Auto = 0, Local = 1, Ai = 2 };

    // One line or block, its rectangle in the image's logical pixels.
    struct TextBox {
        QString text;
        QRect rect;
    };
    using DoneFn = std::function<void(const QString& text)>;
    using BoxesFn = std::function<void(const QList<TextBox>& boxes)>;
    using ErrorFn = std::function<void(const QString& message)>;

    OcrService();
    ~OcrService() override;

    // Both return the request's id for abort(id); 0 when the image was null.
    quint64 recognize(const QPixmap& image, DoneFn onDone, ErrorFn onError, Engine engine = Engine::Auto);
    quint64 recognizeWithBoxes(const QPixmap& image, BoxesFn onBoxes, ErrorFn onError,
                               Engine engine = Engine::Auto);

    bool isConfigured() const;
    // An AI recognition of this service is running (also while the
    // transport waits to retry it).
    bool isBusy() const;
    // Ends the AI recognition and every request of the local engine; each
    // gets its error callback once.
    void abort();
    // Ends only this request, with its error callback.
    void abort(quint64 id);

    static QString ocrPrompt();
    static QString boxedOcrPrompt();
    static QList<TextBox> parseBoxes(const QString& answer, const QSize& logicalSize);
    // A model's box [x, y, w, h], in parts of the picture's width and height,
    // as a rectangle in its pixels. Nothing when it is not four values or a
    // value lands outside the range a rectangle can hold safely (a model may
    // answer 1e300); a value that is not a number counts as 0.
    static std::optional<QRect> boxFromFractions(const QJsonArray& box, const QSize& size);
    static bool looksLikeNoTextResponse(const QString& text);

    // The AI halves; called directly they emit no recognitionStarted.
    void recognizeAi(const QPixmap& image, const QByteArray& cacheKey, DoneFn onDone, ErrorFn onError,
                     quint64 id = 0);
    void recognizeBoxesAi(const QPixmap& image, BoxesFn onBoxes, ErrorFn onError, quint64 id = 0);

    // What the user is told, in the language of the interface.
    static QString noKeyText();
    static QString busyText();
    static QString strictLocalText();
    static QString cancelledText();
    static QString truncatedText();

Q_SIGNALS:
    void recognitionStarted();
    void recognitionFinished();

private:
    using AiJob = AiStreamJob;
    struct LocalJob {
        quint64 engineId = 0;
        std::shared_ptr<bool> cancelled;
    };
    // Without a key or while an AI job runs: reports why and ends the request.
    bool refusesAiJob(const ErrorFn& onError);
    std::shared_ptr<AiJob> startAiJob(quint64 id);
    void endAiJob(const std::shared_ptr<AiJob>& job);
    bool fallbackAllowed(bool fallback, const std::shared_ptr<bool>& cancelled) const;
    // The id of a new request; 0 (the caller told) for an empty image.
    quint64 newRequest(const QPixmap& image, const ErrorFn& onError);
    // One request by the engine choice: on the local engine where it is to
    // be used and runs (its answer to `onLocal`; a failure moves on to the AI
    // service, `viaAi`, where the choice allows), else through `viaAi`, or a
    // failure at once in strict local mode.
    template <typename OnLocal, typename ViaAi>
    quint64 route(quint64 id, const QPixmap& image, Engine engine, OnLocal onLocal, ErrorFn onError, ViaAi viaAi);
    static QString engineText(Engine engine);

    std::shared_ptr<AiJob> m_ai;
    QHash<quint64, LocalJob> m_local;
    quint64 m_nextId = 0;
    bool m_aborting = false;
};

}  // namespace tessary
