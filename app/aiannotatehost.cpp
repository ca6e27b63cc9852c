// AI annotation of a capture, from the intent dialog to the editor.

#include "app/aiannotatehost.h"

#include "ai/aiannotateservice.h"
#include "ai/ui/intentdialog.h"
#include "annotate/editorwindow.h"
#include "capture/capturemanager.h"
#include "core/navigation.h"
#include "shell/trayservice.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>

namespace tessary {

namespace {

// Each stage's toast stays up until a later stage replaces it or Done takes it down. A failure
// takes it down in the error handler of annotateCapture.
void showStageToast(AiAnnotateService::Stage stage)
{
    switch (stage) {
    case AiAnnotateService::Stage::Ocr:
        ToastNotification::notifyPersistent(QObject::tr("Tessary · AI 标注"), QObject::tr("正在 OCR 识别文字位置…"));
        break;
    case AiAnnotateService::Stage::Reasoning:
        ToastNotification::notifyPersistent(QObject::tr("Tessary · AI 标注"), QObject::tr("AI 推理 UI 元素分类中…"));
        break;
    case AiAnnotateService::Stage::Done:
        ToastNotification::dismissPersistent();
        break;
    }
}

}  // namespace

void annotateCapture(const QPixmap& image)
{
    if (image.isNull())
        return;
    AiAnnotateService& service = AiAnnotateService::instance();
    if (!service.isConfigured()) {
        ToastNotification::notify(QObject::tr("Tessary · 需要 AI Key"), QObject::tr("AI 标注需要 AI API Key，正在打开设置…"), 3500);
        if (g_openSettingsPage)
            g_openSettingsPage(4);
        return;
    }
    // The inner block destroys the dialog before the request starts; only the intent text outlives
    // it. A dialog that is not accepted ends the whole action without a request.
    QString intent;
    {
        IntentDialog dialog;
        if (dialog.exec() != QDialog::Accepted)
            return;
        intent = dialog.intent();
    }
    // The result handler holds its own copy of the image, so it does not depend on the caller's
    // reference still being valid when the answer comes.
    service.annotate(
        image, intent,
        [image](const QList<AiAnnotateService::Annotation>& annotations) {
            // The editor opens even when the list of marks is empty, so the user can still
            // annotate the shot by hand; only the import and the message differ.
            auto* editor = new EditorWindow(image, QString(), nullptr);
            if (!annotations.isEmpty())
                editor->importAiAnnotations(annotations);
            editor->show();
            editor->raise();
            editor->activateWindow();
            const QString text = annotations.isEmpty()
                                     ? QObject::tr("AI 没识别到关键元素 · 可在编辑器手工标注")
                                     : QObject::tr("已生成 %n 处标注 · 可在编辑器调整", nullptr, int(annotations.size()));
            TrayService::instance().showMessage(QObject::tr("Tessary · AI 标注"), text);
        },
        [](const QString& message) {
            // The toast of the last stage reached is persistent and would otherwise stay beside
            // the failure message.
            ToastNotification::dismissPersistent();
            TrayService::instance().showMessage(QObject::tr("Tessary · AI 标注失败"), message);
        });
}

void wireAiAnnotate(CaptureManager* capture)
{
    QObject::connect(&AiAnnotateService::instance(), &AiAnnotateService::stageChanged, &showStageToast);
    // Each call adds another connection, so wiring twice would ask for the intent twice per
    // request.
    QObject::connect(capture, &CaptureManager::annotateRequested,
                     [](const QPixmap& shot) { annotateCapture(shot); });
}

}  // namespace tessary
