/*
 * Reads the text of a captured image and either keeps and copies it or passes it on to
 * translation. Both entry points go through recognizeCapture, which handles the missing key, the
 * empty result and the failure, and differ only in their wording and in what they do with a text.
 * The work is asynchronous: the entry points return while recognition runs, and the outcome is
 * shown as a tray message. Whoever receives the text must take down or replace the persistent
 * notice.
 */
#include "ocr/captureocr.h"

#include "capture/capturemanager.h"
#include "core/configmanager.h"
#include "core/navigation.h"
#include "ocr/capturerowlink.h"
#include "ocr/ocrservice.h"
#include "ocr/translateservice.h"
#include "platform/clipboardservice.h"
#include "shell/trayservice.h"
#include "ui/toastnotification.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace tessary {

namespace {

constexpr int kAiTab = 4;

void needKey(const QString& text)
{
    // The toast comes first so that the reason is given before the settings page opens; the page
    // hook may be unset.
    ToastNotification::notify(QObject::tr("Tessary · 需要 AI Key"), text, 3500, {});
    if (g_openSettingsPage)
        g_openSettingsPage(kAiTab);
}

// The capture's text read for one purpose: the key checked, the capture's
// history row linked, a notice while it runs; a capture without text says so
// under `emptyTitle` and drops the link, a text goes to `onText` (the notice
// still up), a failure is told.
void recognizeCapture(const QPixmap& image, CaptureManager* capture, const QString& needKeyText,
                      const QString& busyTitle, const QString& busyText, const QString& emptyTitle,
                      std::function<void(const QString& text, const QPointer<CaptureRowLink>& link)> onText)
{
    // A null image ends the call silently, before any notice or history link exists.
    if (image.isNull())
        return;
    OcrService& ocr = OcrService::instance();
    // Checked before the link and the notice are made, so this way out has nothing to undo.
    if (!ocr.isConfigured()) {
        needKey(needKeyText);
        return;
    }
    // The link can be destroyed while recognition is still running. The guarded pointer then turns
    // null, which is why each callback tests it before use.
    QPointer<CaptureRowLink> link = CaptureRowLink::forCurrentCapture(capture);
    ToastNotification::notifyPersistent(busyTitle, busyText);
    ocr.recognize(
        image,
        [link, emptyTitle, onText = std::move(onText)](const QString& text) {
            if (text.isEmpty()) {
                ToastNotification::dismissPersistent();
                if (link)
                    link->drop();
                TrayService::instance().showMessage(emptyTitle, QObject::tr("未识别到文字"));
                return;
            }
            onText(text, link);
        },
        [link](const QString& message) {
            ToastNotification::dismissPersistent();
            if (link)
                link->drop();
            TrayService::instance().showMessage(QObject::tr("Tessary · OCR 失败"), message);
        },
        OcrService::Engine::Auto);
}

}  // namespace

void ocrCapture(const QPixmap& image, CaptureManager* capture)
{
    recognizeCapture(
        image, capture, QObject::tr("OCR 需要 AI API Key，正在打开设置…"), QObject::tr("Tessary · OCR 中"),
        QObject::tr("正在识别文字…"), QObject::tr("Tessary · OCR 完成"),
        [](const QString& text, const QPointer<CaptureRowLink>& link) {
            ToastNotification::dismissPersistent();
            const bool copy = ConfigManager::instance().ocrAutoCopy();
            // With automatic copying off the clipboard is not touched, since && stops at copy. A
            // false copied therefore has two causes, and the message below tells them apart by
            // testing copy again.
            const bool copied = copy && ClipboardService::instance().setTextHeld(text);
            if (link)
                link->setText(text);
            // tr takes the count for %n as an int, while size() may be wider.
            const int chars = int(text.size());
            TrayService::instance().showMessage(
                QObject::tr("Tessary · OCR 完成"),
                copied ? QObject::tr("识别 %n 字符 · 已复制到剪贴板", nullptr, chars)
                : copy ? QObject::tr("识别 %n 字符 · 已存进历史", nullptr, chars) + QStringLiteral(" · ")
                             + ClipboardService::refusedText()
                       : QObject::tr("识别 %n 字符 · 已存进历史（按设置未自动复制）", nullptr, chars));
        });
}

void ocrAndTranslateCapture(const QPixmap& image, CaptureManager* capture)
{
    recognizeCapture(
        image, capture, QObject::tr("翻译需要 AI API Key，正在打开设置…"), QObject::tr("Tessary · 翻译中"),
        QObject::tr("正在 OCR 提取文字…"), QObject::tr("Tessary · 翻译"),
        [](const QString& text, const QPointer<CaptureRowLink>& link) {
            // The recognized text is stored before the translation starts, so a failed translation
            // does not lose it. The translation itself goes only to the clipboard.
            if (link)
                link->setText(text);
            // The recognition notice is still up at this point; this call moves it on to the next
            // stage, and both callbacks below dismiss it.
            ToastNotification::notifyPersistent(QObject::tr("Tessary · 翻译中"),
                                                QObject::tr("识别 %n 字符 · 正在翻译…", nullptr, int(text.size())));
            TranslateService::instance().translate(
                text, QStringLiteral("Simplified Chinese"),
                [](const QString& translation) {
                    ToastNotification::dismissPersistent();
                    const int chars = int(translation.size());
                    // The copy happens while the arguments are evaluated, so the message already
                    // knows whether the clipboard took the text. ocrAutoCopy is not consulted
                    // here.
                    TrayService::instance().showMessage(
                        QObject::tr("Tessary · 翻译完成"),
                        ClipboardService::instance().setTextHeld(translation)
                            ? QObject::tr("%n 字符 · 已复制到剪贴板", nullptr, chars)
                            : QObject::tr("%n 字符", nullptr, chars) + QStringLiteral(" · ")
                                  + ClipboardService::refusedText());
                },
                [](const QString& message) {
                    ToastNotification::dismissPersistent();
                    TrayService::instance().showMessage(QObject::tr("Tessary · 翻译失败"), message);
                });
        });
}

}  // namespace tessary
