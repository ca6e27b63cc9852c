#pragma once

// One streamed AI request whose answer is read whole, as OCR and translation
// do: the text gathered from the chunks, the transport's request id, and the
// job's single way to fail. Each request has a job of its own and its end,
// so a late callback of the transport (the error after an empty answer, an
// attempt that was retried after it was cancelled) finds the job ended and
// changes nothing.

#include "ai/aiapiservice.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace tessary {

struct AiStreamJob {
    quint64 id = 0;
    QString buffer;
    bool ended = false;
    quint64 requestId = 0;  // the transport's, for AiApiService::cancel (0 until sent)
    std::function<void(const QString&)> fail;  // ends the job with an error
};

// Sets job->fail: once, and only while context lives and the job has not
// ended, it calls onFail with the job and the message.
void setAiStreamFailure(QObject* context, const std::shared_ptr<AiStreamJob>& job,
                        std::function<void(const std::shared_ptr<AiStreamJob>&, const QString&)> onFail);

// Sends request and gathers its text into job->buffer. The last chunk goes to
// onDone with the job, unless the job has ended or context is gone by then; a
// transport error goes to job->fail.
void sendAiStream(QObject* context, const std::shared_ptr<AiStreamJob>& job, const AiRequest& request,
                  std::function<void(const std::shared_ptr<AiStreamJob>&, const AiChunk&)> onDone);

// Cancels the job's request in the transport, not only on the wire: it ends
// at once with its reply (freed on the next turn of the loop whatever it was
// doing: not yet answered, streaming, or finished with its signal still
// queued) and its watch timers, and a retry it was waiting for is never
// sent. The job then fails with message, unless it had ended already.
void abortAiStream(const std::shared_ptr<AiStreamJob>& job, const QString& message);

}  // namespace tessary
