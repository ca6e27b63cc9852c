#pragma once

// Marks the important elements of a screenshot with a vision model: the
// image's text lines are located by OCR first, then the image and a prompt
// listing those lines go to the active AI service, whose JSON answer becomes
// annotations in image pixels. OCR-indexed lines give tight rectangles for
// text; model boxes serve elements without text. One run at a time, GUI
// thread only.

#include "ai/aiannotatelayer.h"
#include "core/singleton.h"
#include "ocr/ocrservice.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class AiAnnotateService : public QObject, public Singleton<AiAnnotateService>, public AiAnnotateLayer {
    Q_OBJECT
public:
    enum class Stage : qint32 { Ocr = 1, Reasoning = 2, Done = 3 };
    Q_ENUM(Stage)

    using DoneFn = std::function<void(const QList<Annotation>& annotations)>;
    using ErrorFn = std::function<void(const QString& message)>;

    AiAnnotateService();
    ~AiAnnotateService() override;

    // Exactly one of the callbacks runs once per call; refusals (null image,
    // a run already going, no AI key) before this returns.
    void annotate(const QPixmap& image, const QString& intent, DoneFn onDone, ErrorFn onError);
    bool isBusy() const { return bool(m_run); }
    bool isConfigured() const;
    // Ends the running run, wherever it is, through its error callback.
    void abort();

    static QString annotatePromptHybrid(const QList<OcrService::TextBox>& boxes, const QString& intent);
    static std::optional<QList<Annotation>> parseAnnotations(const QString& answer, const QSize& size,
                                                             const QList<OcrService::TextBox>& boxes);
    // OCR rectangles come in the image's logical pixels; the model stage
    // works in device pixels.
    static QList<OcrService::TextBox> toDevicePixels(const QList<OcrService::TextBox>& boxes, qreal dpr);

    // The failure texts, in the interface language.
    static QString nullImageText();
    static QString busyText();
    static QString noKeyText();
    static QString parseFailedText();
    static QString abortedText();

Q_SIGNALS:
    void annotationStarted();
    void annotationFinished();
    void stageChanged(tessary::AiAnnotateService::Stage stage);

private:
    struct Run;
    void startModelStage(const std::shared_ptr<Run>& run, const QList<OcrService::TextBox>& logicalBoxes);
    // Ends the run once: idle, Done, annotationFinished, then the caller.
    void finish(const std::shared_ptr<Run>& run, std::optional<QList<Annotation>> result,
                const QString& error);

    std::shared_ptr<Run> m_run;
};

}  // namespace tessary
