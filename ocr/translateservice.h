#pragma once

// Translates a text through the active AI profile, streaming the answer and
// handing the whole translation back once. One translation at a time; the
// finished ones are cached by the text's digest and the target language.
// GUI thread only.

#include "ocr/aistreamjob.h"
#include "core/singleton.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tessary {

class TranslateService : public QObject, public Singleton<TranslateService> {
    Q_OBJECT
public:
    using DoneFn = std::function<void(const QString& translation)>;
    using ErrorFn = std::function<void(const QString& message)>;

    TranslateService();
    ~TranslateService() override;

    // An empty target means "Simplified Chinese".
    void translate(const QString& text, const QString& target, DoneFn onDone, ErrorFn onError);
    bool isConfigured() const;
    // A translation is running (also while the transport waits to retry it).
    bool isBusy() const;
    // Ends the running translation with its error callback, at once.
    void abort();

    static QString buildPrompt(const QString& target, const QString& text);

    // What the user is told, in the language of the interface.
    static QString emptySourceText();
    static QString busyText();
    static QString noKeyText();
    static QString emptyAnswerText();
    static QString truncatedText();
    static QString cancelledText();

Q_SIGNALS:
    void translateStarted();
    void translateFinished();

private:
    using Job = AiStreamJob;
    void endJob(const std::shared_ptr<Job>& job);

    std::shared_ptr<Job> m_job;
};

}  // namespace tessary
