// The AI annotation run: OCR stage, model stage, the prompt and the reading
// of the model's answer.

#include "ai/aiannotateservice.h"

#include "ai/aiapiservice.h"
#include "ai/airequest.h"
#include "core/configmanager.h"
#include "core/logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

namespace tessary {

// These texts are translated on each call, so they follow the translator installed at that moment.
QString AiAnnotateService::nullImageText() { return tr("空图像"); }
QString AiAnnotateService::busyText() { return tr("已有标注任务进行中"); }
QString AiAnnotateService::noKeyText() { return tr("未配置 AI API Key — 请打开设置 · AI 填入"); }
QString AiAnnotateService::parseFailedText() { return tr("AI 返回内容无法解析为标注 JSON,请重试"); }
QString AiAnnotateService::abortedText() { return tr("AI 标注已取消"); }

namespace {

// Limits only what the prompt lists; parseAnnotations checks an index against the full OCR list.
constexpr int kMaxPromptBoxes = 60;
constexpr int kMaxPromptBoxText = 40;
constexpr int kMaxLabel = 32;
// Largest share of the image area a box drawn by the model may cover; OCR rectangles are exempt.
constexpr double kMaxModelBoxShare = 0.45;

// Matches an opening fence at a line start and a closing one at a line end, which needs the
// multiline option. Replacing both turns "```json", "[]", "```" on three lines into "[]".
const QRegularExpression& fenceRe()
{
    static const QRegularExpression kFenceRe(QStringLiteral("^```(?:json)?\\s*|\\s*```$"),
                                             QRegularExpression::MultilineOption);
    return kFenceRe;
}

}  // namespace

// State of one annotate call, shared by m_run and the callbacks waiting on OCR or the model. A
// callback that arrives late still holds its own Run and can see that it has ended, even when
// m_run is empty or holds a newer one.
struct AiAnnotateService::Run {
    QPixmap image;
    QString intent;
    DoneFn onDone;
    ErrorFn onError;
    QList<OcrService::TextBox> boxes;  // device pixels
    QString answer;                    // the model's text so far
    // Zero until recognizeWithBoxes has returned its id.
    quint64 ocrId = 0;
    // Written by sendStreaming through a pointer; zero means there is no request to cancel.
    quint64 requestId = 0;
    // Tells abort whether to cancel the model request or to leave the ending to the OCR callbacks.
    bool modelStage = false;
    // Set only by an abort during OCR; the next OCR callback then ends the run as cancelled.
    bool aborted = false;
    // Set once, in finish; the callbacks test it first, so nothing is reported twice.
    bool ended = false;
};

AiAnnotateService::AiAnnotateService() = default;
AiAnnotateService::~AiAnnotateService() = default;

bool AiAnnotateService::isConfigured() const { return AiApiService::instance().hasApiKey(); }

// Checks the refusals, then starts OCR. From there the run moves through callbacks: OCR success or
// failure leads to startModelStage, whose callbacks lead to finish, the one place where an
// accepted run reports its outcome.
void AiAnnotateService::annotate(const QPixmap& image, const QString& intent, DoneFn onDone, ErrorFn onError)
{
    if (image.isNull()) {
        if (onError)
            onError(nullImageText());
        return;
    }
    if (isBusy()) {
        if (onError)
            onError(busyText());
        return;
    }
    if (!isConfigured()) {
        if (onError)
            onError(noKeyText());
        return;
    }
    auto run = std::make_shared<Run>();
    run->image = image;
    run->intent = intent;
    run->onDone = std::move(onDone);
    run->onError = std::move(onError);
    // Stored before the first signal, so a slot that asks isBusy already sees the run.
    m_run = run;
    Q_EMIT annotationStarted();
    qCInfo(txService) << "Annotate · start · image =" << image.size();
    Q_EMIT stageChanged(Stage::Ocr);

    // The callbacks can outlive the service; the guarded pointer turns null then and they return
    // without touching it.
    QPointer<AiAnnotateService> self(this);
    const qreal dpr = image.devicePixelRatio();
    run->ocrId = OcrService::instance().recognizeWithBoxes(
        image,
        [self, run, dpr](const QList<OcrService::TextBox>& boxes) {
            if (!self || run->ended)
                return;
            if (run->aborted) {
                self->finish(run, std::nullopt, abortedText());
                return;
            }
            self->startModelStage(run, toDevicePixels(boxes, dpr));
        },
        [self, run](const QString& message) {
            if (!self || run->ended)
                return;
            if (run->aborted) {
                self->finish(run, std::nullopt, abortedText());
                return;
            }
            qCWarning(txService).noquote() << "Annotate · OCR failed, falling back to vision-only ·" << message;
            // Losing OCR does not fail the run: with an empty list the prompt asks for normalized
            // boxes alone.
            self->startModelStage(run, {});
        },
        OcrService::Engine::Auto);
}

// Scales the rectangles so that they match the pixel size of the image, against which
// parseAnnotations clips them.
QList<OcrService::TextBox> AiAnnotateService::toDevicePixels(const QList<OcrService::TextBox>& boxes, qreal dpr)
{
    // Written as a negation so that NaN is caught along with zero and negative ratios; the boxes
    // then pass unchanged.
    if (!(dpr > 0) || dpr == 1.0)
        return boxes;
    QList<OcrService::TextBox> out;
    out.reserve(boxes.size());
    for (const OcrService::TextBox& b : boxes) {
        const QRect& r = b.rect;
        // Edges round outwards so no part of the text is cut off, and the -1 is there because
        // QRect's right and bottom are inclusive. At ratio 1.5, left 5 and width 3 span 7.5 to 12,
        // giving left 7 and right 11.
        const int left = int(std::floor(r.left() * dpr));
        const int top = int(std::floor(r.top() * dpr));
        const int right = int(std::ceil((r.left() + r.width()) * dpr)) - 1;
        const int bottom = int(std::ceil((r.top() + r.height()) * dpr)) - 1;
        out.append({b.text, QRect(QPoint(left, top), QPoint(right, bottom))});
    }
    return out;
}

// Sends image and prompt to the model and gathers the streamed answer. The boxes must already be
// in device pixels; annotate converts them beforehand.
void AiAnnotateService::startModelStage(const std::shared_ptr<Run>& run,
                                        const QList<OcrService::TextBox>& deviceBoxes)
{
    // Kept for parsing: an ocr_idx in the answer is a position in this very list, so its order
    // must not change after the prompt is built.
    run->boxes = deviceBoxes;
    // Set before the signal, so an abort from a stageChanged slot takes the model branch.
    run->modelStage = true;
    Q_EMIT stageChanged(Stage::Reasoning);
    qCInfo(txService) << "Annotate · reasoning · ocr_boxes =" << deviceBoxes.size() << "· intent_len ="
                      << run->intent.size();

    AiRequest request;
    AiMessage message;
    message.role = AiMessage::User;
    message.text = annotatePromptHybrid(deviceBoxes, run->intent);
    message.image = run->image;
    request.messages.append(message);
    // Only the provider is chosen here; AiApiService falls back on the configured key and endpoint
    // when a request carries none.
    request.provider = AiRequest::providerFromId(ConfigManager::instance().aiProvider());

    QPointer<AiAnnotateService> self(this);
    const QSize size = run->image.size();
    // A refusal calls the error callback inside sendStreaming, before the
    // id is known: the run has ended by then.
    AiApiService::instance().sendStreaming(
        request,
        [self, run, size](const AiChunk& chunk) {
            if (!self || run->ended)
                return;
            if (!chunk.text.isEmpty())
                run->answer += chunk.text;
            if (chunk.done) {
                // Parsed only once the answer is complete, since a partial JSON array would not
                // parse. A nullopt result with an empty error text is how finish learns of a parse
                // failure.
                std::optional<QList<Annotation>> result = parseAnnotations(run->answer, size, run->boxes);
                self->finish(run, std::move(result), QString());
            }
        },
        [self, run](const QString& message) {
            if (!self || run->ended)
                return;
            qCWarning(txService).noquote() << "Annotate · vision failed ·" << message;
            self->finish(run, std::nullopt, message);
        },
        &run->requestId);
}

// Three outcomes arrive in two arguments: a non-empty error wins, a result means success even when
// its list is empty, and neither means the answer could not be parsed.
void AiAnnotateService::finish(const std::shared_ptr<Run>& run, std::optional<QList<Annotation>> result,
                               const QString& error)
{
    if (run->ended)
        return;
    // Set before any signal or callback, so an abort or a second finish from inside one of them
    // does nothing.
    run->ended = true;
    run->answer.clear();
    // Released before the signals, so a slot or callback may start a new run at once. The
    // comparison keeps a newer run from being cleared by an older one.
    if (m_run == run)
        m_run.reset();
    Q_EMIT stageChanged(Stage::Done);
    Q_EMIT annotationFinished();
    if (!error.isEmpty()) {
        if (run->onError)
            run->onError(error);
        return;
    }
    if (result) {
        qCInfo(txService) << "Annotate · done · items =" << result->size();
        if (run->onDone)
            run->onDone(*result);
    } else {
        qCWarning(txService) << "Annotate · JSON parse failed";
        if (run->onError)
            run->onError(parseFailedText());
    }
}

// The model stage ends here and now; the OCR stage is only flagged and ends when its callback
// comes.
void AiAnnotateService::abort()
{
    // A copy, because finish resets m_run while the run is still in use.
    const std::shared_ptr<Run> run = m_run;
    if (!run || run->ended)
        return;
    if (run->modelStage) {
        // cancel() reaches the request through its retries too, and reports
        // nothing: the run ends here. Without an id nothing was sent yet.
        if (run->requestId)
            AiApiService::instance().cancel(run->requestId);
        finish(run, std::nullopt, abortedText());
        return;
    }
    // Flagged before OCR is told to stop, so its callback finds the flag whenever it comes. If
    // there is no id yet, the flag alone makes that callback end the run.
    run->aborted = true;
    if (run->ocrId)
        OcrService::instance().abort(run->ocrId);
}

// Builds the prompt in two forms. With OCR boxes it lists them by index and asks for ocr_idx
// first; without them it asks for normalized boxes only. The field names and type words must stay
// in step with what parseAnnotations reads.
QString AiAnnotateService::annotatePromptHybrid(const QList<OcrService::TextBox>& boxes, const QString& intent)
{
    QString p;
    p += QStringLiteral("Analyze the screenshot and identify the most important UI elements. "
                        "Return ONLY a JSON array, no markdown fences or commentary.\n\n");
    const QString trimmed = intent.trimmed();
    if (!trimmed.isEmpty())
        p += QStringLiteral("USER INTENT (prioritize this over generic salience):\n  %1\n\n").arg(trimmed);
    p += QStringLiteral(
        "Schema:\n"
        "  {\"label\":\"short Chinese description\",\n"
        "   \"type\":\"error|action|input|info|highlight\",\n"
        "   \"shape\":\"box|callout\",\n"
        "   \"ocr_idx\": <integer> | \"box\": [x,y,w,h] }\n"
        "\n"
        "Rules:\n"
        "- Maximum 5 most-important items (fewer is better — avoid clutter)\n"
        "- label: ≤ 12 Chinese chars, describe element function/content\n"
        "- type: error=error msg/warning, action=clickable button/link, input=text field, "
        "info=hint/description, highlight=other notable\n"
        "- shape: pick per element. \"box\" = element has clear bounds and is big enough to enclose "
        "(button, field, error line, region) — draw a rectangle around it. \"callout\" = element is a "
        "small icon / a precise point / too tiny to box clearly, where a labeled bubble with a leader "
        "line pointing at it reads better. Default to box; use callout only when boxing would be "
        "unclear or the target is a tiny point\n"
        "- TIGHT bbox: wrap exactly ONE concrete element (a single button, one error line, one "
        "field/icon) — NOT a whole panel, table, paragraph or large region. Precise-and-small beats "
        "large-and-loose\n"
        "- If the salient thing is a big region, pick the single most important line/control inside "
        "it rather than boxing the whole area\n");
    if (!boxes.isEmpty()) {
        p += QStringLiteral(
            "- PREFER ocr_idx: when the element corresponds to one of the OCR text boxes below, set "
            "\"ocr_idx\" to its index (precise bbox)\n"
            "- ONLY use \"box\":[x,y,w,h] (normalized 0..1) when element is non-text (icon button, "
            "region) and no OCR box matches\n"
            "\n"
            "OCR text boxes (index | text):\n");
        const int n = std::min<int>(kMaxPromptBoxes, int(boxes.size()));
        // The printed number is the position in the full list, so an answered index needs no
        // translation back.
        for (int i = 0; i < n; ++i) {
            QString text = boxes.at(i).text;
            if (text.size() > kMaxPromptBoxText)
                text = text.left(kMaxPromptBoxText);
            // The recognized text goes in last, so a "%1" within it is not taken for a
            // placeholder.
            p += QStringLiteral("  %1 | %2\n").arg(i).arg(text);
        }
    } else {
        p += QStringLiteral(
            "- box: [x,y,w,h] normalized to [0,1] relative to image dimensions, tight around the element\n");
    }
    p += QStringLiteral("- Skip decorative chrome (title bars, scrollbars, generic bg)\n"
                        "- If nothing notable, return []\n");
    return p;
}

// Returns nullopt only when the answer as a whole is unusable: empty, not JSON, or not an array.
// Faulty items are dropped one by one, so a valid array can yield an empty list, which finish
// treats as success.
std::optional<QList<AiAnnotateService::Annotation>> AiAnnotateService::parseAnnotations(
    const QString& answer, const QSize& size, const QList<OcrService::TextBox>& boxes)
{
    QString text = answer.trimmed();
    text.replace(fenceRe(), QString());
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) {
        qCWarning(txService).noquote() << "Annotate · JSON parse failed:" << err.errorString();
        return std::nullopt;
    }

    const QRect imageRect(QPoint(0, 0), size);
    const double W = size.width();
    const double H = size.height();
    QList<Annotation> out;
    int dropped = 0;
    const QJsonArray items = doc.array();
    for (const QJsonValue& v : items) {
        // An element that is not an object reads as an empty one, leaving label, type and shape at
        // their fallbacks.
        const QJsonObject o = v.toObject();
        Annotation a;
        a.label = o.value(QLatin1String("label")).toString().left(kMaxLabel);
        a.type = typeFromString(o.value(QLatin1String("type")).toString());
        a.shape = o.value(QLatin1String("shape")).toString().trimmed().toLower() == QLatin1String("callout")
                      ? Shape::Callout
                      : Shape::Box;

        bool fromOcr = false;
        const QJsonValue idx = o.value(QLatin1String("ocr_idx"));
        // Numbers only: an index sent as a string, such as "3", falls through to the item's own
        // box.
        if (idx.isDouble()) {
            const double d = idx.toDouble();
            // Whole and in range before the cast to int; 2.5, -1 or an index equal to the list
            // size also falls through.
            if (std::isfinite(d) && d == std::floor(d) && d >= 0 && d < double(boxes.size())) {
                const OcrService::TextBox& tb = boxes.at(int(d));
                const QRect candidate = tb.rect.intersected(imageRect);
                // Done before the rectangle is checked, so the recognized text can still name an
                // item that ends up using the model's box.
                if (a.label.isEmpty())
                    a.label = tb.text.left(kMaxLabel);
                // A rectangle wholly outside the image intersects to an empty one, with right
                // below left, and the model's box is tried instead.
                if (candidate.left() <= candidate.right() && candidate.top() <= candidate.bottom()) {
                    a.box = candidate;
                    fromOcr = true;
                }
            }
        }
        if (!fromOcr) {
            const std::optional<QRect> box =
                OcrService::boxFromFractions(o.value(QLatin1String("box")).toArray(), size);
            if (!box) {
                ++dropped;
                continue;
            }
            a.box = box->intersected(imageRect);
        }
        // The edges are inclusive, so a difference above 2 means at least 4 px each way; a 3 px
        // wide box has a difference of 2 and is dropped.
        if (!(a.box.right() - a.box.left() > 2 && a.box.bottom() - a.box.top() > 2)) {
            ++dropped;
            continue;
        }
        if (!fromOcr) {
            // Computed in double so large images cannot overflow int. In a 1000x800 image, an
            // 800x500 box has a share of 0.5 and is dropped, while 600x500 gives 0.375 and stays.
            // The size check above already rules out a zero image area.
            const double share = (double(a.box.width()) * a.box.height()) / (W * H);
            if (share > kMaxModelBoxShare) {
                qCInfo(txService).noquote() << "Annotate · drop oversized box · label =" << a.label
                                            << "· areaFrac =" << share;
                ++dropped;
                continue;
            }
        }
        // Kept in the model's order; the limit of five items is only asked for in the prompt and
        // not enforced here.
        out.append(a);
    }
    if (dropped > 0)
        qCInfo(txService).noquote() << "Annotate ·" << dropped << "of" << items.size()
                                    << "items dropped (no usable box)";
    return out;
}

}  // namespace tessary
