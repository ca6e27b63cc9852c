// The import dialog: paste area, debounced parsing, the single and bundle
// previews, the model-list fetch of a single profile, and Import.
#include "ai/ui/aiimportdialog.h"

#include "ai/aiprofile.h"
#include "ai/aispec.h"
#include "ai/ui/aiaccess.h"
#include "ai/ui/connectiontester.h"
#include "ai/verifyerror.h"
#include "platform/clipboardservice.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/titlebar.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QFutureWatcher>
#include <QMimeData>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace tessary::aiaccess {

namespace {

// Everything a preview shows came from pasted text: plain text only.
QLabel* previewLabel(const QString& text, const char* objectName, QWidget* parent, bool wrap = true)
{
    auto* l = new QLabel(parent);
    // QLabel's default format guesses whether a text is rich text. With PlainText fixed before the
    // text is set, a profile named "<b>x</b>" shows those eight characters instead of a bold x.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setObjectName(QLatin1String(objectName));
    l->setWordWrap(wrap);
    return l;
}

// The paste area refuses a paste past the size a profile text can have,
// before the editor lays out a document of that size.
class PasteEdit : public QPlainTextEdit {
public:
    explicit PasteEdit(QWidget* parent) : QPlainTextEdit(parent) {}
    // Called with the length of a refused paste; may be left empty, in which case the paste is
    // dropped silently.
    std::function<void(qsizetype)> onTooLarge;

protected:
    // Keyboard paste, the context menu and drops of text all arrive here, but setPlainText() does
    // not. The clipboard button of the dialog therefore makes the same size check itself.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source && source->hasText()) {
            const qsizetype chars = source->text().size();
            // Only the incoming text is measured, in UTF-16 units and without what the area
            // already holds. A text of exactly the limit still goes in.
            if (chars > aiprofile::kMaxProfileTextChars) {
                if (onTooLarge)
                    onTooLarge(chars);
                // Nothing is inserted, so textChanged is not emitted and no re-parse follows. The
                // callback alone has to bring the preview up to date.
                return;
            }
        }
        QPlainTextEdit::insertFromMimeData(source);
    }
};

// The two values the user replaces are in the user's language.
QString importTemplateText()
{
    // Both values go in through one arg() call, so a marker inside the first could not be filled
    // by the second. The result is a complete single profile that the dialog can parse like any
    // pasted text.
    return QStringLiteral("{\n"
                          "  \"kind\": \"ai.profile\",\n"
                          "  \"v\": 1,\n"
                          "  \"data\": {\n"
                          "    \"name\": \"%1\",\n"
                          "    \"provider\": \"openai\",\n"
                          "    \"baseURL\": \"https://api.example.com/v1\",\n"
                          "    \"apiKey\": \"%2\",\n"
                          "    \"model\": \"gpt-4o-mini\"\n"
                          "  }\n"
                          "}")
        .arg(AiImportDialog::tr("我的服务"), AiImportDialog::tr("sk-在这里填你的密钥"));
}

}  // namespace

// Builds the widgets first and connects them last. Every way of changing the paste area (typing,
// paste, clipboard, template, clear) ends in its textChanged signal, so onTyped() is the one entry
// to the parsing path; a refused text is the exception and goes to refuseTooLarge().
AiImportDialog::AiImportDialog(QWidget* parent) : FramelessDialog(parent)
{
    m_tester = new ConnectionTester(this);
    setObjectName(QStringLiteral("AiImportDialog"));
    setModal(true);

    QVBoxLayout* root = rootLayout();
    addTitleBar(tr("粘贴导入"));

    const ui::ScrollBody scroll = addDialogBody(root, 12);
    QWidget* body = scroll.body;
    QVBoxLayout* col = scroll.column;

    auto* info = new ui::Banner(ui::Banner::Kind::Info, body);
    info->setTitle(tr("粘贴别的软件分享的 ai.profile 配置"));
    info->setText(tr("单条、打包都认；字段拼写（baseURL / baseUrl / base_url）也都认。只在本机解析。"));
    col->addWidget(info);

    auto* paste = new PasteEdit(body);
    paste->onTooLarge = [this](qsizetype chars) { refuseTooLarge(chars); };
    m_paste = paste;
    m_paste->setObjectName(QStringLiteral("AiPaste"));
    m_paste->setFixedHeight(150);
    m_paste->setAccessibleName(tr("配置文本"));
    m_paste->setPlaceholderText(QStringLiteral("{\"kind\":\"ai.profile\",\"v\":1,\"data\":{ \u2026 }}"));
    col->addWidget(m_paste);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* fromClipboard = new ui::Button(tr("从剪贴板读取"), ui::Button::Variant::Default, body);
    fromClipboard->setSizeVariant(ui::Button::SizeVariant::Small);
    fromClipboard->setLeadingIcon(IconFactory::Kind::Copy);
    buttons->addWidget(fromClipboard);
    m_templateButton = new ui::Button(tr("填入模板"), ui::Button::Variant::Default, body);
    m_templateButton->setSizeVariant(ui::Button::SizeVariant::Small);
    m_templateButton->setLeadingIcon(IconFactory::Kind::FileText);
    buttons->addWidget(m_templateButton);
    auto* clear = new ui::Button(tr("清空"), ui::Button::Variant::Ghost, body);
    clear->setSizeVariant(ui::Button::SizeVariant::Small);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    col->addLayout(buttons);

    m_preview = new QWidget(body);
    m_previewLayout = new QVBoxLayout(m_preview);
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    m_previewLayout->setSpacing(8);
    col->addWidget(m_preview);
    col->addStretch(1);

    auto* foot = new QFrame(this);
    foot->setObjectName(QStringLiteral("AiDialogFoot"));
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(20, 12, 20, 12);
    footRow->setSpacing(8);
    m_footHint = previewLabel(tr("导入后不会自动设为当前"), "AiFieldHint", foot);
    footRow->addWidget(m_footHint, 1);
    auto* cancel = new ui::Button(tr("取消"), ui::Button::Variant::Default, foot);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footRow->addWidget(cancel);
    m_importButton = new ui::Button(tr("导入"), ui::Button::Variant::Primary, foot);
    // Stays off until showResult() has at least one item, so an empty or unreadable text cannot be
    // imported.
    m_importButton->setEnabled(false);
    footRow->addWidget(m_importButton);
    root->addWidget(foot);

    m_reparseTimer = new QTimer(this);
    // Starting a running timer again restarts its interval, so a burst of changes gives one parse.
    // With changes at 0, 100 and 200 ms and a delay of 150 ms, the timeout comes at about 350 ms.
    m_reparseTimer->setSingleShot(true);
    m_reparseTimer->setInterval(kReparseDelayMs);
    connect(m_reparseTimer, &QTimer::timeout, this, &AiImportDialog::reparse);

    connect(m_paste, &QPlainTextEdit::textChanged, this, &AiImportDialog::onTyped);
    connect(fromClipboard, &QPushButton::clicked, this, [this] {
        const QString text = ClipboardService::instance().text();
        // setPlainText() bypasses the size check of PasteEdit, so it is made here, before the
        // area's present text is replaced.
        if (text.size() > aiprofile::kMaxProfileTextChars) {
            refuseTooLarge(text.size());
            return;
        }
        m_paste->setPlainText(text);
    });
    connect(m_templateButton, &QPushButton::clicked, this, [this] {
        // Enabled only while the area is blank; checked again so a click
        // queued before a paste never overwrites it.
        if (m_paste->toPlainText().trimmed().isEmpty())
            m_paste->setPlainText(importTemplateText());
    });
    connect(clear, &QPushButton::clicked, m_paste, &QPlainTextEdit::clear);
    connect(m_importButton, &QPushButton::clicked, this, &AiImportDialog::onImport);

    setRestyle([this] { applyTheme(); });
    placeOnPointerScreen(QSize(600, 640), 0.95, 0.9);
}

AiImportDialog::~AiImportDialog() = default;

void AiImportDialog::onTyped()
{
    // Text of blanks and line breaks alone counts as empty, both here and in reparse().
    m_templateButton->setEnabled(m_paste->toPlainText().trimmed().isEmpty());
    m_reparseTimer->start();
}

// Drops the shown result at once and starts a new parse, whose result arrives later through the
// watcher. Until then items() is empty and Import is disabled, so the list never belongs to an
// older text than the one being parsed.
void AiImportDialog::reparse()
{
    // Matters when reparse() is called directly: a timeout still pending would parse the same text
    // a second time.
    m_reparseTimer->stop();
    clearPreview();
    m_items.clear();
    // Raised before the check for empty text, so that clearing the area also invalidates a parse
    // that is still running.
    const quint64 generation = ++m_parseGeneration;
    const QString text = m_paste->toPlainText();
    m_importButton->setText(tr("导入"));
    m_importButton->setEnabled(false);
    if (text.trimmed().isEmpty()) {
        // With nothing to parse, parsed() is emitted before reparse() returns. A listener has to
        // be connected before the call.
        Q_EMIT parsed();
        return;
    }
    // Off the GUI thread: a pasted bundle may be large, and typing goes on
    // meanwhile. Only the newest parse is shown.
    aiprofile::Spec::instance();  // the tables are built here, not on the worker
    // Each parse has its own watcher, owned by the dialog. If the dialog is destroyed first, the
    // watcher goes with it and the result is delivered to nobody.
    auto* watcher = new QFutureWatcher<AiProfileShare::ImportResult>(this);
    // Connected before setFuture(), since a parse that finishes quickly could otherwise signal
    // before anyone listens.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // If parse 1 ends after parse 2 has started, 1 differs from the current 2 and its result
        // is dropped without parsed(). The watcher is released before this test, so outdated ones
        // are cleaned up too.
        if (generation != m_parseGeneration)
            return;
        showResult(watcher->result());
        Q_EMIT parsed();
    });
    // The worker gets its own copy of the text and does not touch the dialog or its widgets, which
    // belong to the GUI thread.
    watcher->setFuture(QtConcurrent::run([text] { return AiProfileShare::parseFromText(text); }));
}

// Builds the result of a failed parse by hand, so a refused text takes the same display path as a
// text the parser rejects. The count and the limit travel in the error for describeParseError() to
// use.
void AiImportDialog::refuseTooLarge(qsizetype chars)
{
    aiprofile::ParseError error;
    error.code = aiprofile::ParseError::Code::TooLarge;
    error.count = chars;
    error.limit = aiprofile::kMaxProfileTextChars;
    AiProfileShare::ImportResult result;
    result.error = error;
    // What the area held stays; only the refused paste is not taken.
    m_reparseTimer->stop();
    // With the timer stopped and the generation raised, neither a pending nor a running parse of
    // the old text can replace the message. That text is parsed again only after the next change
    // or a direct reparse().
    ++m_parseGeneration;
    clearPreview();
    m_items.clear();
    m_importButton->setText(tr("导入"));
    m_importButton->setEnabled(false);
    showResult(result);
    Q_EMIT parsed();
}

// Expects an empty preview: both reparse() and refuseTooLarge() call clearPreview() beforehand,
// and the functions called from here only add to the layout.
void AiImportDialog::showResult(const AiProfileShare::ImportResult& result)
{
    if (!result.ok) {
        showError(AiProfileShare::describeParseError(result.error));
        m_importButton->setText(tr("导入"));
        m_importButton->setEnabled(false);
        return;
    }
    // The dialog keeps its own list, because onImport() may still change the model of a single
    // item before the caller reads it.
    m_items = result.items;
    // The shape of the text decides, not the number of items: a bundle holding one profile is
    // shown as a bundle and so has no model box.
    if (result.bundle)
        showBundle(result);
    else if (!m_items.isEmpty())
        showSingle(m_items.first());
    // No items leaves the button disabled, one gives the plain caption, and three give "导入 3 条".
    // The remark about numbering equal names appears from two items on.
    const int n = int(m_items.size());
    m_importButton->setText(n < 2 ? tr("导入") : tr("导入 %1 条").arg(n));
    m_importButton->setEnabled(n > 0);
    m_footHint->setText(n < 2 ? tr("导入后不会自动设为当前") : tr("导入后不会自动设为当前；重名会自动加序号"));
}

// Fills one frame with a grid of captions and values. Only the model can be edited; the box is
// kept in m_modelBox, from where onImport() reads the final choice.
void AiImportDialog::showSingle(const AiProfileShare::ImportItem& item)
{
    const AiProfile& p = item.profile;
    auto* frame = new QFrame(m_preview);
    frame->setObjectName(QStringLiteral("AiPreview"));
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);
    col->addWidget(previewLabel(tr("✓ 识别到 1 条配置"), "AiPreviewHead", frame));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 72);
    grid->setColumnStretch(1, 1);
    auto caption = [&](int row, const QString& text) {
        grid->addWidget(previewLabel(text, "AiFieldHint", frame), row, 0, Qt::AlignTop);
    };

    caption(0, tr("名称"));
    grid->addWidget(previewLabel(p.name, "AiPreviewValue", frame), 0, 1);

    caption(1, tr("协议"));
    auto* protocolRow = new QHBoxLayout;
    protocolRow->setContentsMargins(0, 0, 0, 0);
    protocolRow->setSpacing(6);
    // The spelling found in the source stands before the arrow and the protocol it was read as
    // after it, so the user can check the mapping. Without a source spelling only the badge
    // appears.
    if (!item.rawProvider.isEmpty()) {
        protocolRow->addWidget(previewLabel(item.rawProvider, "AiPreviewMono", frame, false));
        protocolRow->addWidget(previewLabel(QStringLiteral("→"), "AiFieldHint", frame, false));
    }
    protocolRow->addWidget(new ui::Badge(protocolText(p.provider), protocolTone(p.provider), frame));
    protocolRow->addStretch(1);
    grid->addLayout(protocolRow, 1, 1);

    // Null when the profile's preset id is unknown. The provider row then stays empty and the
    // model box gets no suggestions.
    const AiPreset* preset = aiPresetById(p.preset);
    caption(2, tr("服务商"));
    grid->addWidget(previewLabel(preset ? aiprofile::shownText(preset->label) : QString(), "AiPreviewValue", frame), 2, 1);

    caption(3, tr("地址"));
    grid->addWidget(previewLabel(p.endpoint.isEmpty() ? tr("（未提供，使用服务商默认地址）") : p.endpoint, "AiPreviewMono", frame),
                    3, 1);

    caption(4, tr("密钥"));
    grid->addWidget(previewLabel(item.apiKey.isEmpty() ? tr("（未提供）") : maskKey(item.apiKey), "AiPreviewMono", frame), 4, 1);

    caption(5, tr("模型"));
    auto* modelRow = new QHBoxLayout;
    modelRow->setContentsMargins(0, 0, 0, 0);
    modelRow->setSpacing(6);
    m_modelBox = new QComboBox(frame);
    m_modelBox->setEditable(true);
    // A typed model counts through currentText() alone; pressing Enter does not add it to the
    // list.
    m_modelBox->setInsertPolicy(QComboBox::NoInsert);
    m_modelBox->setAccessibleName(tr("模型"));
    if (preset) {
        for (const auto& model : preset->models)
            m_modelBox->addItem(model.second, model.second);
    }
    // Has to follow the addItem() calls: the first item added to an empty box becomes current and
    // would put its own text into the field in place of the profile's model.
    m_modelBox->setEditText(p.model);
    modelRow->addWidget(m_modelBox, 1);
    auto* fetch = new ui::Button(tr("获取"), ui::Button::Variant::Default, frame);
    fetch->setSizeVariant(ui::Button::SizeVariant::Small);
    fetch->setLeadingIcon(IconFactory::Kind::Refresh);
    ui::setControlId(fetch, QStringLiteral("ai-import-fetch"));
    fetch->setAccessibleName(tr("获取模型列表"));
    modelRow->addWidget(fetch);
    if (item.modelFallback)
        modelRow->addWidget(new ui::Badge(tr("来源未提供，已填默认值 · 请确认"), ui::Tone::Warning, frame));
    grid->addLayout(modelRow, 5, 1);

    // Stays hidden until a fetch has ended, so the empty row takes no space.
    auto* fetchResult = previewLabel(QString(), "AiFieldHint", frame);
    fetchResult->hide();
    grid->addWidget(fetchResult, 6, 1);
    col->addLayout(grid);
    m_previewLayout->addWidget(frame);
    frame->show();  // at once, not on the layout's next turn

    // The fetch runs on the profile and key as pasted; a model typed into the
    // box plays no part in listing the models.
    const AiProfile profile = p;
    // Copies, because item refers to an element of m_items, and the next reparse() clears that
    // list while the handler may still exist.
    const QString key = item.apiKey;
    connect(fetch, &QPushButton::clicked, this, [this, fetch, fetchResult, profile, key] {
        // Disabled for the length of the request, so one preview cannot start a second fetch on
        // top of the first.
        fetch->setEnabled(false);
        fetch->setText(tr("获取中…"));
        // The preview may be replaced while the request runs. Its widgets are then hidden but live
        // on until the event loop deletes them, so a non-null pointer alone proves nothing; the
        // comparison with m_modelBox tells whether this box is still the one shown.
        QPointer<QComboBox> box = m_modelBox;
        QPointer<ui::Button> button = fetch;
        QPointer<QLabel> label = fetchResult;
        m_tester->fetch(profile, key, [this, box, button, label](const aiprofile::VerifyResult& result) {
            // A result for a preview no longer shown has nowhere to go.
            if (!box || box != m_modelBox || !button || !label)
                return;
            button->setEnabled(true);
            button->setText(tr("获取"));
            if (result.ok) {
                // clear() also empties the edit field, and the first id added would then fill it.
                // The user's text is saved before and put back after, even if the service does not
                // list that model.
                const QString typed = box->currentText();
                box->clear();
                for (const QString& id : result.ok->models)
                    box->addItem(id, id);
                box->setEditText(typed);
                label->setText(tr("✓ 发现 %n 个可对话模型", nullptr, int(result.ok->models.size())));
            } else {
                // A failed fetch leaves the box and the Import button as they were, so the profile
                // can still be imported.
                label->setText(tr("✗ 获取失败（%1）—— 导入后可以在编辑里细查")
                                   .arg(aiprofile::VerifyError::codeToString(result.error.code)));
            }
            label->show();
        });
    });
}

// A read-only list with one row per profile. There is no selection, and m_modelBox stays null, so
// onImport() passes these items on unchanged.
void AiImportDialog::showBundle(const AiProfileShare::ImportResult& result)
{
    auto* frame = new QFrame(m_preview);
    frame->setObjectName(QStringLiteral("AiPreview"));
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(6);
    col->addWidget(previewLabel(tr("✓ 识别到 %n 条配置，将全部导入", nullptr, int(result.items.size())), "AiPreviewHead", frame));
    for (const AiProfileShare::ImportItem& item : result.items) {
        auto* row = new QFrame(frame);
        row->setObjectName(QStringLiteral("AiBundleRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(8);
        QLabel* name = previewLabel(item.profile.name, "AiPreviewValue", row, false);
        name->setMinimumWidth(120);
        line->addWidget(name);
        line->addWidget(new ui::Badge(protocolText(item.profile.provider), protocolTone(item.profile.provider), row));
        line->addWidget(previewLabel(item.profile.model, "AiPreviewMono", row, false), 1);
        if (item.modelFallback)
            line->addWidget(new ui::Badge(tr("模型待确认"), ui::Tone::Warning, row));
        line->addWidget(previewLabel(item.apiKey.isEmpty() ? tr("（无密钥）") : maskKey(item.apiKey), "AiPreviewMono", row, false));
        col->addWidget(row);
    }
    // Skipped profiles are not part of items. A text with three usable profiles and one skipped
    // shows three rows, a heading that counts 3, and this note with 1.
    if (result.skipped > 0) {
        col->addWidget(previewLabel(
            tr("另有 %1 条已跳过：OAuth 档案的凭据与签发它的设备绑定，换一台机器用不了。").arg(result.skipped),
            "AiFieldHint", frame));
    }
    m_previewLayout->addWidget(frame);
    frame->show();  // at once, not on the layout's next turn
}

void AiImportDialog::showError(const QString& message)
{
    auto* banner = new ui::Banner(ui::Banner::Kind::Warning, m_preview);
    banner->setTitle(tr("⚠ 这段内容不是可导入的 ai.profile 配置"));
    banner->setText(message);
    m_previewLayout->addWidget(banner);
    banner->show();
}

// Empties the preview for the next result. The request goes first and the box pointer second, so
// nothing reaches for widgets that are about to be deleted.
void AiImportDialog::clearPreview()
{
    m_tester->cancel();
    m_modelBox = nullptr;
    // takeAt() hands over the layout item, which must be deleted here. The widget is not owned by
    // that item and needs its own deletion.
    while (QLayoutItem* item = m_previewLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() acts only when control returns to the event loop. Hiding takes the old
            // frame out of sight at once, and out of previewTextForTesting() as well.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void AiImportDialog::onImport()
{
    if (m_items.isEmpty())
        return;
    // The box exists only for a single profile; a bundle of one item has none and skips this step.
    if (m_items.size() == 1 && m_modelBox) {
        const QString model = m_modelBox->currentText().trimmed();
        AiProfileShare::ImportItem& item = m_items.first();
        // A changed model is the user's own choice, so the fallback mark goes. An unchanged one
        // keeps the mark, and the caller can still tell that the model was filled in by default.
        if (model != item.profile.model) {
            item.profile.model = model;
            item.modelFallback = false;
        }
    }
    accept();
}

QString AiImportDialog::previewTextForTesting() const
{
    QStringList texts;
    for (const QLabel* l : m_preview->findChildren<QLabel*>()) {
        // Visibility is judged relative to the preview, so the result is the same when the dialog
        // itself is not on screen. The text of the model box is not a label and does not appear.
        if (l->isVisibleTo(m_preview) && !l->text().isEmpty())
            texts << l->text();
    }
    return texts.join(QLatin1Char('\n'));
}

QString AiImportDialog::footHintForTesting() const
{
    return m_footHint->text();
}

void AiImportDialog::applyTheme()
{
    // All ten values go through one arg() call. Chained calls would fill the lowest marker first
    // and shift the meaning of the rest; here %10 is read as marker ten and %1 may be used twice.
    // name() gives a colour without its alpha, so the subtle border at %5 goes through ui::rgba()
    // instead.
    setStyleSheet(dialogQss(objectName())
                  + QStringLiteral("QWidget#AiDialogBody { background: transparent; }"
                                   "QPlainTextEdit#AiPaste { font-family: %10; font-size: %1px; }"
                                   "QFrame#AiPreview { background: %2; border: 1px solid %3; border-radius: %4px; }"
                                   "QFrame#AiBundleRow { border-top: 1px solid %5; }"
                                   "QLabel#AiPreviewHead { color: %6; font-size: %7px; font-weight: bold; }"
                                   "QLabel#AiPreviewValue { color: %6; font-size: %8px; }"
                                   "QLabel#AiPreviewMono { color: %9; font-family: %10; font-size: %1px; }")
                        .arg(QString::number(12), ui::c(ui::Role::SurfaceRaised).name(),
                             ui::c(ui::Role::Border).name(), QString::number(8),
                             ui::rgba(ui::c(ui::Role::BorderSubtle)), ui::c(ui::Role::TextPrimary).name(),
                             QString::number(13), QString::number(12), ui::c(ui::Role::TextSecondary).name(),
                             QLatin1String(kMonoFonts)));
}

}  // namespace tessary::aiaccess
