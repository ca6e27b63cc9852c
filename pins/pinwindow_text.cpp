// The pin's text layer: silent recognition on hover, drag selection of the
// recognised characters, the text menu (copy, translate, web search, select
// all) and whole-image recognition with its result dialog.

#include "pins/pinwindow.h"

#include "ai/aiapiservice.h"
#include "core/configmanager.h"
#include "ocr/localocrengine.h"
#include "ocr/translateservice.h"
#include "platform/clipboardservice.h"
#include "ui/framelessdialog.h"
#include "ui/palette.h"
#include "ui/plaintext.h"
#include "ui/toastnotification.h"

#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

// Shared by the selection highlight, the drag frame and the dot of the busy notice. Painting
// changes the alpha on copies only.
const QColor kTextAccent(0xFF, 0x9F, 0x45);

// Sets a label's text again when the interface language changes while it
// shows, so an open result dialog follows a switch like the pin does.
class RetitleOnLanguageChange : public QObject {
public:
    // The label is the parent and deletes this object with itself, so m_label stays valid and
    // nobody has to keep a pointer. The title is held as a function, because a finished string
    // could not be translated again.
    RetitleOnLanguageChange(QLabel* label, std::function<QString()> title)
        : QObject(label), m_label(label), m_title(std::move(title))
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::LanguageChange)
            m_label->setText(m_title());
        // Never swallows the event, so the label still handles the language change itself.
        return false;
    }

private:
    QLabel* m_label;
    std::function<QString()> m_title;
};

}  // namespace

// Keeps the order of m_textBoxes, so a position in this list names the same box in both.
QList<pintext::Box> PinWindow::textLayerBoxes() const
{
    QList<pintext::Box> boxes;
    boxes.reserve(m_textBoxes.size());
    for (const OcrService::TextBox& b : m_textBoxes)
        boxes.append({b.text, b.rect});
    return boxes;
}

// Reads the image once in the background and fills the text layer without any message. Does
// nothing while a run is active or after an attempt for the same image.
void PinWindow::loadTextBoxes()
{
    if (m_imagePixels.isEmpty() || m_ocrRunning || m_ocrAttempted)
        return;
    // Set before the engine is looked for, so a missing engine is not looked for again on every
    // hover. resetTextLayer opens the way for a new image.
    m_ocrAttempted = true;
    if (!LocalOcrEngine::instance().isAvailable())
        return;
    m_ocrRunning = true;
    update();
    // Boxes for an older image are dropped: they would lie over other text.
    const int generation = m_textGeneration;
    // The pin may be closed before the answer comes. Both callbacks test this pointer before they
    // touch a member or call dropped.
    QPointer<PinWindow> self(this);
    const auto dropped = [self]() {
        // The image changed while this ran: the new one has not been read
        // yet, so a pointer still over the pin starts that now.
        self->m_ocrRunning = false;
        self->update();
        // This works only because m_ocrRunning was cleared just above; loadTextBoxes would
        // otherwise return at once.
        if (self->m_hovered && ConfigManager::instance().pinAutoOcr())
            self->loadTextBoxes();
    };
    OcrService::instance().recognizeWithBoxes(
        pixmap(),
        [self, generation, dropped](const QList<OcrService::TextBox>& boxes) {
            if (!self)
                return;
            // If the run started at generation 3 and resetTextLayer has since made it 4, the
            // answer belongs to the old image.
            if (generation != self->m_textGeneration)
                return dropped();
            self->m_textBoxes = boxes;
            self->m_ocrRunning = false;
            // An empty result leaves the layer hidden but the attempt recorded, so an image
            // without text is not read again.
            self->m_textLayerVisible = !boxes.isEmpty();
            self->update();
        },
        [self, generation, dropped](const QString&) {
            if (!self)
                return;
            if (generation != self->m_textGeneration)
                return dropped();
            self->m_ocrRunning = false;
            // A failure, unlike an empty result, allows another try the next time the pointer
            // enters.
            self->m_ocrAttempted = false;
            self->update();
        },
        OcrService::Engine::Local);
}

// Needed whenever the image changes: boxes, selection and the attempt flag all describe the old
// one. It does not ask for a repaint.
void PinWindow::resetTextLayer()
{
    // A recognition still running keeps m_ocrRunning until it answers; its
    // answer is then dropped by the generation.
    ++m_textGeneration;
    m_textBoxes.clear();
    m_textLayerVisible = false;
    m_ocrAttempted = false;
    m_selectingText = false;
    m_textSelection = QRect();
}

void PinWindow::setTextBoxesForTest(const QList<OcrService::TextBox>& boxes)
{
    // Makes a recognition still running count as outdated, so its answer cannot replace these
    // boxes. With m_ocrAttempted set as well, hovering starts no new one.
    ++m_textGeneration;
    m_textBoxes = boxes;
    m_ocrRunning = false;
    m_ocrAttempted = true;
    m_textLayerVisible = !boxes.isEmpty();
    update();
}

// The mapping uses the content rectangle of the moment, so the stored boxes stay in image
// coordinates and need no change when the pin is zoomed.
QRect PinWindow::mapTextBoxToWidget(const QRect& r) const
{
    return pintext::mapToWidget(r, contentRect(), logicalImageSize());
}

// Gives a negative value when no box lies under the point; callers test only the sign.
int PinWindow::hitTestTextBox(const QPoint& p) const
{
    return pintext::hitTest(textLayerBoxes(), contentRect(), logicalImageSize(), p);
}

// Worked out afresh on each call from the selection rectangle, so painting, copying and the menus
// agree on what is selected.
QList<pintext::Segment> PinWindow::selectedSegments() const
{
    return pintext::selectedSegments(textLayerBoxes(), contentRect(), logicalImageSize(), m_textSelection);
}

QString PinWindow::selectedBoxesText() const { return pintext::joinedText(selectedSegments()); }

void PinWindow::copySelectedTextBoxes()
{
    const QString text = selectedBoxesText();
    // An empty selection leaves the clipboard as it was.
    if (text.isEmpty())
        return;
    ClipboardService::instance().setText(text);
    ToastNotification::notifyCopied(text);
}

// Returns false when the press is not for the text layer, which lets mousePressEvent turn it into
// a move.
bool PinWindow::beginTextSelection(const QPoint& p, Qt::KeyboardModifiers mods)
{
    if (!m_textLayerVisible || m_textBoxes.isEmpty() || (mods & Qt::AltModifier))
        return false;
    // On a blank spot the setting decides: either the pin moves, or a selection starts there and
    // can be drawn across nearby text.
    if (hitTestTextBox(p) < 0 && ConfigManager::instance().pinDragBlankMoves())
        return false;
    m_selectingText = true;
    m_selectionStart = p;
    // One pixel is already a valid rectangle, so the layer paints from the press on, before the
    // first move.
    m_textSelection = QRect(p, QSize(1, 1));
    update();
    return true;
}

void PinWindow::updateTextSelection(const QPoint& p)
{
    // Dragging up or left puts the end point before the start. Normalizing gives a proper
    // rectangle in every direction.
    m_textSelection = QRect(m_selectionStart, p).normalized();
    update();
}

// A real drag over text copies it and leaves it highlighted, so the menu and Ctrl+C can use it
// again. A mere click, or a drag that met no text, clears the selection.
void PinWindow::endTextSelection()
{
    m_selectingText = false;
    if (pintext::isDragSelection(m_textSelection) && !selectedBoxesText().isEmpty())
        copySelectedTextBoxes();
    else
        m_textSelection = QRect();
    update();
}

// Reports whether there was anything to clear. The Esc key relies on this: true means the key was
// used up and the pin stays open.
bool PinWindow::clearTextSelection()
{
    if (m_textSelection.isNull() && !m_selectingText)
        return false;
    m_selectingText = false;
    m_textSelection = QRect();
    update();
    return true;
}

// Paints two independent things: the selection, and the notice shown while recognition runs. Each
// saves and restores the painter, so its pen, brush and font do not leak into later painting.
void PinWindow::paintTextLayer(QPainter& p)
{
    if (m_textLayerVisible && !m_textBoxes.isEmpty() && m_textSelection.isValid()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        QColor hl = kTextAccent;
        hl.setAlpha(64);
        for (const pintext::Segment& s : selectedSegments())
            p.fillRect(s.rect, hl);
        // The dashed frame follows the pointer only during the drag. After the release just the
        // selected characters stay highlighted.
        if (m_selectingText) {
            QColor fill = kTextAccent;
            fill.setAlpha(14);
            p.setBrush(fill);
            QPen pen(kTextAccent, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
            p.setPen(pen);
            p.drawRect(m_textSelection);
        }
        p.restore();
    }
    if (m_ocrRunning) {
        p.save();
        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        const QString label = tr("识别文字中…");
        const QRect c = contentRect();
        // The extra 30 pixels are 24 before the text, where the dot sits, and 6 after it. A label
        // 70 wide gives w = 100, and the text area from 24 to 93 is again exactly 70 pixels.
        const int w = QFontMetrics(font).horizontalAdvance(label) + 30;
        const int left = (c.left() + c.right()) / 2 - w / 2;
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 185));
        // The radius is half the height of 22, which makes the ends fully round.
        p.drawRoundedRect(QRectF(left, c.top() + 8, w, 22), 11, 11);
        p.setBrush(kTextAccent);
        p.drawEllipse(QRectF(left + 9, c.top() + 14, 8, 8));
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(left + 24, c.top() + 8), QPoint(left + w - 7, c.top() + 29)),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
        p.restore();
    }
}

void PinWindow::showTextActionMenu(const QPoint& globalPos)
{
    const QString text = selectedBoxesText();
    if (text.isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PinTextMenu"));
    QAction* copy = menu.addAction(tr("复制"));
    QAction* translate = menu.addAction(tr("翻译"));
    QAction* search = menu.addAction(tr("网页搜索"));
    menu.addSeparator();
    QAction* all = menu.addAction(tr("全选"));
    // Blocks until the menu closes and gives null when it is dismissed, which matches none of the
    // branches.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == copy) {
        copySelectedTextBoxes();
    } else if (chosen == search) {
        QDesktopServices::openUrl(pintext::webSearchUrl(text));
    } else if (chosen == translate) {
        translateText(text);
    } else if (chosen == all) {
        QRect united;
        // Uniting with the empty start rectangle gives the other one, so the result is the
        // smallest rectangle around all boxes, in widget coordinates like any dragged selection.
        for (const OcrService::TextBox& b : std::as_const(m_textBoxes))
            united = united.united(mapTextBoxToWidget(b.rect));
        m_textSelection = united;
        update();
        // Opens the menu again at the same place, now for the whole text, so a copy or search can
        // follow at once.
        showTextActionMenu(globalPos);
    }
}

void PinWindow::translateText(const QString& text)
{
    TranslateService& service = TranslateService::instance();
    if (!service.isConfigured()) {
        ToastNotification::notify(tr("Tessary · 需要 AI Key"), tr("翻译需要 AI API Key，请在设置中填入"), 3500);
        return;
    }
    // This message stays until it is dismissed, so both callbacks have to do that.
    ToastNotification::notifyPersistent(tr("Tessary · 翻译"), tr("翻译中…"));
    QPointer<PinWindow> self(this);
    service.translate(
        text, QStringLiteral("简体中文"),
        [self](const QString& result) {
            // Comes before the test for the pin, or the message would stay on screen after the pin
            // was closed. The clipboard, in contrast, is written only while the pin still exists.
            ToastNotification::dismissPersistent();
            if (!self)
                return;
            ClipboardService::instance().setText(result);
            self->showTextResultDialog([] { return tr("翻译结果 · 已复制"); }, result);
        },
        [](const QString& error) {
            ToastNotification::dismissPersistent();
            ToastNotification::notify(tr("Tessary · 翻译失败"), error, 3500);
        });
}

// Reads the whole image as plain text on request. It is separate from loadTextBoxes and leaves the
// boxes, flags and generation of the text layer alone.
void PinWindow::recognizeText(OcrService::Engine engine)
{
    if (m_imagePixels.isEmpty())
        return;
    const bool useAi = engine == OcrService::Engine::Ai;
    // A function and not a string, so the dialog's title can be put together again after a
    // language change.
    const auto label = [useAi] { return useAi ? tr("AI 识别") : tr("本地识别"); };
    if (useAi) {
        // Both engines are checked before the lasting message appears, since these early returns
        // would not dismiss it.
        if (!AiApiService::instance().hasApiKey()) {
            ToastNotification::notify(tr("Tessary · 需要 AI Key"), tr("AI 识别需要 AI API Key，请在设置中填入"), 3500);
            return;
        }
    } else {
        if (!LocalOcrEngine::instance().isAvailable()) {
            ToastNotification::notify(tr("Tessary · 本地引擎缺失"),
                                      tr("未找到本地 OCR 引擎，请重新安装或改用 AI 识别"), 3500);
            return;
        }
    }
    ToastNotification::notifyPersistent(tr("Tessary · %1").arg(label()), tr("正在 OCR…"));
    QPointer<PinWindow> self(this);
    OcrService::instance().recognize(
        pixmap(),
        [self, label](const QString& text) {
            ToastNotification::dismissPersistent();
            if (!self)
                return;
            // Finding no text is not an error. It gets its own message, and the clipboard keeps
            // its content.
            if (text.isEmpty()) {
                ToastNotification::notify(tr("Tessary · %1").arg(label()), tr("未识别到文字"), 3500);
                return;
            }
            ClipboardService::instance().setText(text);
            // Only the number is kept for the title function; tr puts it in place of %n, and arg
            // fills %1 with the engine's label.
            const int count = int(text.size());
            self->showTextResultDialog(
                [label, count] { return tr("%1 · %n 字符 · 全部已复制", nullptr, count).arg(label()); }, text);
        },
        [](const QString& error) {
            ToastNotification::dismissPersistent();
            ToastNotification::notify(tr("Tessary · 识别失败"), error, 3500);
        },
        useAi ? OcrService::Engine::Ai : OcrService::Engine::Local);
}

// Shows the text in a window that does not block and returns it at once. The dialog deletes itself
// when closed and goes with the pin at the latest, so a caller must not hold the pointer beyond
// that.
QDialog* PinWindow::showTextResultDialog(const std::function<QString()>& title, const QString& text)
{
    auto* dlg = new ui::FramelessDialog(this);
    dlg->setObjectName(QStringLiteral("ResultDlg"));
    dlg->setAttribute(Qt::WA_DeleteOnClose, true);
    dlg->resize(480, 380);
    using ui::Role;
    // The colours are looked up inside the function, so running it again takes those of the
    // current theme.
    dlg->setRestyle([dlg] {
        dlg->setStyleSheet(
            QStringLiteral(
                "#ResultDlg{background:%1;border:1px solid %2;}#ResultTitleBar{background:%3;"
                "border-top-left-radius:8px;border-top-right-radius:8px;}#ResultTitleText{color:%4;"
                "font-size:13px;font-weight:normal;}QToolButton#ResClose{background:transparent;color:%5;"
                "border:none;font-size:14px;border-radius:6px;}QToolButton#ResClose:hover{background:%6;"
                "color:#FFFFFF;}QTextEdit{background:%1;color:%4;border:1px solid %2;border-radius:4px;  "
                "font-family:'Segoe UI',sans-serif;font-size:13px;padding:6px;selection-background-color:%7;}")
                .arg(ui::c(Role::SurfaceBase).name(), ui::c(Role::Border).name(), ui::c(Role::SurfaceRaised).name(),
                     ui::c(Role::TextPrimary).name(), ui::c(Role::TextSecondary).name(), ui::c(Role::Danger).name(),
                     ui::c(Role::BrandPrimary).name()));
    });
    ui::FramelessDialog::TitleBandSpec band(title(), QStringLiteral("ResultTitleBar"),
                                            QStringLiteral("ResultTitleText"));
    band.textFormat = Qt::PlainText;
    band.margins = QMargins(12, 0, 4, 0);
    band.closeName = QStringLiteral("ResClose");
    band.closeSize = QSize(40, 36);
    band.pointingHandClose = true;
    band.closeAction = ui::FramelessDialog::CloseAction::Close;
    // No pointer is kept, because the object belongs to the label it watches.
    new RetitleOnLanguageChange(dlg->addTitleBand(band).text, title);
    QVBoxLayout* outer = dlg->rootLayout();
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(12, 12, 12, 12);
    auto* edit = new QTextEdit(dlg);
    edit->setReadOnly(true);
    edit->setAcceptRichText(false);
    // Set as plain text, so recognised or translated text that looks like markup appears
    // literally.
    edit->setPlainText(text);
    inner->addWidget(edit);
    outer->addLayout(inner);
    dlg->show();
    return dlg;
}

}  // namespace tessary
