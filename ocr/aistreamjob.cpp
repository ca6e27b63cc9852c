/*
 * Ties a streamed request's callbacks to a job they hold only weakly, so a job that is gone or
 * ended ignores them. Set the failure handler before sending, since a transport error is dropped
 * while fail is empty.
 */
#include "ocr/aistreamjob.h"

namespace tessary {

void setAiStreamFailure(QObject* context, const std::shared_ptr<AiStreamJob>& job,
                        std::function<void(const std::shared_ptr<AiStreamJob>&, const QString&)> onFail)
{
    QPointer<QObject> alive(context);
    std::weak_ptr<AiStreamJob> weak = job;
    // A shared pointer here would let the job own itself through fail and never be freed.
    job->fail = [alive, weak, onFail](const QString& message) {
        auto j = weak.lock();
        if (!alive || !j || j->ended)
            return;
        // Nothing in these functions sets ended; onFail and onDone must, or a later callback gets
        // through again.
        onFail(j, message);
    };
}

void sendAiStream(QObject* context, const std::shared_ptr<AiStreamJob>& job, const AiRequest& request,
                  std::function<void(const std::shared_ptr<AiStreamJob>&, const AiChunk&)> onDone)
{
    QPointer<QObject> alive(context);
    std::weak_ptr<AiStreamJob> weak = job;
    auto onChunk = [alive, weak, onDone](const AiChunk& chunk) {
        auto j = weak.lock();
        if (!alive || !j || j->ended)
            return;
        if (!chunk.text.isEmpty())
            j->buffer += chunk.text;
        if (chunk.done)
            onDone(j, chunk);
    };
    auto onError = [weak](const QString& message) {
        if (auto j = weak.lock(); j && j->fail)
            j->fail(message);
    };
    quint64 id = 0;
    AiApiService::instance().sendStreaming(request, onChunk, onError, &id);
    // A callback may have ended the job before sendStreaming returned.
    if (!job->ended)
        job->requestId = id;
}

void abortAiStream(const std::shared_ptr<AiStreamJob>& job, const QString& message)
{
    if (!job)
        return;
    AiApiService::instance().cancel(job->requestId);
    if (!job->ended && job->fail)
        job->fail(message);
}

}  // namespace tessary
