/*
 * Fills a fixed-size dialog with titled two-column grids of keys and what they do, above a footer
 * button that accepts it. The constructor does the reading once: hotkeys from the configuration,
 * tool letters from the tool table and the MP4 answer from an installed callback, which therefore
 * has to be set before the dialog is built. Small helpers make the labels and give them object
 * names, and the style sheet finds them by those names, so a name changed on one side must change
 * on the other. A theme change sets the sheet again and redraws the title icon.
 */
#include "capture/cheatsheetdialog.h"

#include "annotate/tooltable.h"

#include "core/configmanager.h"
#include "platform/hotkeyservice.h"
#include "platform/keylevel.h"
#include "ui/iconfactory.h"
#include "ui/kbd.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"
#include "ui/scrollbody.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// One shared slot for the setter and the constructor, returned by reference so that both reach the
// same object. Being a local static, it is created on first use and does not depend on the
// start-up order of other globals.
std::function<bool()>& mp4Support()
{
    static std::function<bool()> sSupported;
    return sSupported;
}

// The object name ties the label to the #CheatSection rule in qss(). The label has no parent until
// it is added to the body.
QLabel* sectionTitle(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("CheatSection"));
    return label;
}

// Appends one row of key and description. A new QGridLayout already counts one row, so the first
// pair lands in row 1 and row 0 stays empty; each later call takes the next free row. The reach
// tells ui::keyMuted() whether the key is meant for this program's windows or for the whole
// desktop.
void addRow(QGridLayout* grid, const QString& keys, const QString& description,
            ui::KeyReach reach = ui::KeyReach::Window)
{
    const int row = grid->rowCount();
    auto* k = new QLabel(keys);
    k->setObjectName(QStringLiteral("CheatKbd"));
    // The "muted" property selects the dashed variant of #CheatKbd in qss(), and the tooltip gives
    // the user another way to the same action.
    if (ui::keyMuted(reach, keys)) {
        k->setProperty("muted", true);
        k->setToolTip(ui::mutedKeyNote(keys, QCoreApplication::translate("tessary::CheatsheetDialog",
                                                                         "用托盘菜单里的同名一行")));
    }
    k->setMinimumWidth(140);
    // Plain text keeps a key or description holding a character such as "<" from being read as
    // markup.
    k->setTextFormat(Qt::PlainText);
    auto* d = new QLabel(description);
    d->setObjectName(QStringLiteral("CheatDesc"));
    d->setTextFormat(Qt::PlainText);
    grid->addWidget(k, row, 0);
    grid->addWidget(d, row, 1);
}

// The grid has no parent, so the caller must hand it to the body with addLayout(), which takes it
// over together with its labels.
QGridLayout* newGrid()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    return grid;
}

// A stored key typed with Shift shows as the key pressed ("Ctrl+Shift+1",
// not its symbol "Ctrl+Shift+!").
QString keyText(const QKeySequence& keys)
{
    return keylevel::unshifted(keys).toString(QKeySequence::PortableText);
}

}  // namespace

// The answer is asked for while a dialog is being built, so a later change shows in the next
// dialog and leaves an open one as it is.
void CheatsheetDialog::setMp4Support(std::function<bool()> supported)
{
    mp4Support() = std::move(supported);
}

CheatsheetDialog::CheatsheetDialog(QWidget* parent) : FramelessDialog(parent)
{
    setObjectName(QStringLiteral("CheatsheetDialog"));
    // The size does not grow with the content: the sections sit in a scroll body, while the title
    // band and the footer are fixed above and below it.
    setFixedSize(580, 820);

    QVBoxLayout* outer = rootLayout();
    TitleBandSpec spec(tr("快捷键速查"), QStringLiteral("CheatsheetTitleBar"),
                       QStringLiteral("CheatTitleText"));
    spec.spacing = 0;
    // Only informs: closing it is the same as "got it".
    spec.closeAction = CloseAction::Accept;
    const TitleBand band = addTitleBand(spec);
    m_titleIcon = new QLabel(band.band);
    m_titleIcon->setFixedSize(16, 16);
    // Both inserts go in front of what the band already holds: the icon at 0, then an 8 px gap at
    // 1, which pushes the title to the right.
    band.row->insertWidget(0, m_titleIcon);
    band.row->insertSpacing(1, 8);
    // The icon label exists by now; applyTheme() would skip the icon if it ran before that.
    setRestyle([this] { applyTheme(); });

    ui::ScrollBodySpec scrollSpec;
    scrollSpec.bodyName = QStringLiteral("CheatsheetContent");
    scrollSpec.margins = QMargins(24, 16, 24, 16);
    scrollSpec.spacing = 4;
    QVBoxLayout* body = ui::addScrollBody(outer, scrollSpec).column;

    const ConfigManager& config = ConfigManager::instance();
    body->addWidget(sectionTitle(tr("全局快捷键")));
    if (HotkeyService::instance().registeredCount() == 0) {
        // Nothing is registered with the desktop here; say so rather than list
        // keys that do nothing outside the program.
        auto* note = new QLabel(tr("此平台不注册全局快捷键：下列按键在本程序之外不起作用，托盘菜单里有相同的操作。"));
        note->setObjectName(QStringLiteral("CheatDesc"));
        note->setWordWrap(true);
        body->addWidget(note);
    }
    QGridLayout* global = newGrid();
    // The first call tests whether a callback is installed, the second runs it. Without the test
    // an empty std::function would throw.
    const bool mp4 = mp4Support() && mp4Support()();
    addRow(global, keyText(config.captureRegionHotkey()), tr("区域截图"), ui::KeyReach::Global);
    addRow(global, keyText(config.captureFullscreenHotkey()), tr("全屏截图（光标所在屏）"), ui::KeyReach::Global);
    addRow(global, keyText(config.toggleHistoryHotkey()), tr("打开历史面板"), ui::KeyReach::Global);
    addRow(global, keyText(config.recordingHotkey()), mp4 ? tr("录屏（GIF / MP4）") : tr("录屏（GIF）"), ui::KeyReach::Global);
    const QString region = keyText(config.captureRegionHotkey());
    const QString pin = keyText(config.pasteAsPinHotkey());
    // The sentence naming both keys needs both to be set; if either is empty the plain wording is
    // used. The two-argument arg() fills both places in one pass, so nothing inside the first key
    // is taken for a placeholder.
    addRow(global, pin,
           region.isEmpty() || pin.isEmpty() ? tr("钉图 （截图后钉到桌面原位）")
                                             : tr("钉图 （%1 截图后按 %2 钉到桌面原位）").arg(region, pin),
           ui::KeyReach::Global);
    addRow(global, keyText(config.hidePinsHotkey()), tr("隐藏所有钉图"), ui::KeyReach::Global);
    addRow(global, keyText(config.restorePinsHotkey()), tr("恢复所有钉图"), ui::KeyReach::Global);
    // With no key set for this sheet its row is left out, here and in the overlay section below.
    if (!config.cheatsheetHotkey().isEmpty())
        addRow(global, keyText(config.cheatsheetHotkey()), tr("打开本速查表"), ui::KeyReach::Global);
    body->addLayout(global);

    body->addWidget(sectionTitle(tr("截图覆盖层")));
    QGridLayout* overlay = newGrid();
    addRow(overlay, QStringLiteral("Esc"), tr("取消"));
    addRow(overlay, QStringLiteral("Enter"), tr("确认 · 复制到剪贴板"));
    addRow(overlay, QStringLiteral("Ctrl+S"), tr("保存为文件"));
    addRow(overlay, QStringLiteral("Ctrl+Z / Ctrl+Y"), tr("撤销 / 重做"));
    addRow(overlay, QStringLiteral("←↑↓→"), tr("选区 ±1px 微调"));
    addRow(overlay, QStringLiteral("Shift+←↑↓→"), tr("选区 ±10px 微调"));
    addRow(overlay, tr("Ctrl+拖选区"), tr("整体平移选区"));
    addRow(overlay, QStringLiteral("Tab"), tr("循环切换工具"));
    addRow(overlay, QStringLiteral("1-9"), tr("直选工具（顺序与工具栏一致）"));
    if (!config.cheatsheetHotkey().isEmpty())
        addRow(overlay, keyText(config.cheatsheetHotkey()), tr("打开本速查表"));
    body->addLayout(overlay);

    body->addWidget(sectionTitle(tr("标注工具单键切换")));
    QGridLayout* tools = newGrid();
    // The overlay's tools and their letters, four to a row, from the tool table.
    QStringList letters;
    QStringList names;
    // Turns the collected letters and names into one row and empties both lists. They are filled
    // in step, so the nth letter belongs to the nth name. An empty list adds no row.
    const auto flush = [&] {
        if (letters.isEmpty())
            return;
        addRow(tools, letters.join(QStringLiteral(" / ")), names.join(QStringLiteral(" / ")));
        letters.clear();
        names.clear();
    };
    for (const ToolEntry& t : toolTable()) {
        // Tools that the capture overlay does not offer, or that have no letter, take no place in
        // the groups of four.
        if (!t.offeredOn(ToolSurface::Capture) || !t.letter)
            continue;
        letters << toolLetterText(t);
        names << toolLabel(t);
        if (letters.size() == 4)
            flush();
    }
    // Writes the last, shorter group: ten tools give rows of 4, 4 and 2. After eight the lists are
    // already empty and nothing is added.
    flush();
    body->addLayout(tools);

    body->addWidget(sectionTitle(tr("钉图窗口")));
    QGridLayout* pins = newGrid();
    addRow(pins, QStringLiteral("Esc"), tr("关闭钉图"));
    addRow(pins, QStringLiteral("Ctrl+C / Ctrl+S"), tr("复制 / 另存为"));
    addRow(pins, QStringLiteral("Tab / Shift+Tab"), tr("在多个钉图间切焦点"));
    addRow(pins, QStringLiteral("Ctrl+[ / Ctrl+]"), tr("透明度 -10% / +10%"));
    addRow(pins, tr("滚轮"), tr("缩放 10%-500%"));
    addRow(pins, tr("双击"), tr("关闭钉图（可在设置中改）"));
    body->addLayout(pins);
    body->addStretch();

    // The footer goes into the outer layout, not the scroll body, so the button stays in view
    // while the list scrolls.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 8, 24, 16);
    footer->addStretch();
    auto* ok = new QPushButton(tr("确定"), this);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:7px 22px;"
                                     "border-radius:4px;font-size:12px;}QPushButton:hover{background:%3;}")
                          .arg(ui::c(ui::Role::BrandPrimary).name(), ui::c(ui::Role::OnBrand).name(),
                               ui::c(ui::Role::BrandBright).name()));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(ok);
    outer->addLayout(footer);
}

// Builds the sheet from the colours and sizes in force at the call, so it has to be called again
// after a theme change, as applyTheme() does.
QString CheatsheetDialog::qss()
{
    ui::QssTemplate sheet(
        "QDialog#CheatsheetDialog { background-color: @surfaceBase@; border: 1px solid @border@; }"
        "QWidget#CheatsheetContent { background-color: @surfaceBase@; }"
        "QScrollArea { background: transparent; border: none; }"
        "QLabel { color: @textSecondary@; }"
        "QFrame#CheatsheetTitleBar { background: @surfaceRaised@; border-bottom: 1px solid @border@; }"
        "QLabel#CheatTitleText { color: @textPrimary@; font-size: @fontBody@px; font-weight: normal; }"
        "QLabel#CheatSection { color: @brandBright@; font-weight: normal; font-size: @fontBody@px; "
        "padding-top: @spaceMd@px; }"
        "QLabel#CheatKbd { background-color: @surfaceOverlay@; border: 1px solid @border@; "
        "border-radius: @radiusSm@px; padding: 3px @spaceSm@px; color: @textPrimary@; "
        "font-family: 'JetBrains Mono',Consolas,monospace; font-size: @fontCaption@px; }"
        "QLabel#CheatKbd[muted=\"true\"] { background-color: transparent; border-style: dashed; "
        "border-color: @textDisabled@; color: @mutedKey@; }"
        "QLabel#CheatDesc { color: @textSecondary@; font-size: @fontSmall@px; }"
        "QToolButton#TitleClose { background-color: transparent; color: @textSecondary@; border: none; "
        "font-size: @fontMedium@px; }"
        "QToolButton#TitleClose:hover { background-color: @danger@; color: @onBrand@; }");
    QString filled = sheet.fillTokens();
    // The ink of muted keys comes from ui::mutedKeyInk() and is put in as a separate step after
    // the tokens; the scroll bar rules follow at the end.
    filled.replace(QLatin1String("@mutedKey@"), ui::mutedKeyInk().name());
    return filled + ui::scrollBarQss();
}

void CheatsheetDialog::applyTheme()
{
    setStyleSheet(qss());
    if (m_titleIcon) {
        // The colour is drawn into the pixmap and a style sheet cannot change it, so the icon is
        // made anew with each theme.
        const QIcon icon = IconFactory::make(IconFactory::Kind::Keyboard, ui::c(ui::Role::TextSecondary), 16);
        m_titleIcon->setPixmap(icon.pixmap(16, 16));
    }
}

}  // namespace tessary
