// The hub's frame: construction, the navigation table and column, page
// switching with attached panels, placeholder pages, status bar, closing.

#include "shell/controlcenter.h"

#include "core/freedmemory.h"
#include "core/logging.h"
#include "ui/button.h"
#include "ui/elidedlabel.h"
#include "ui/halvesrow.h"
#include "ui/hubpage.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/plaintext.h"
#include "ui/titlebar.h"
#include "ui/wheelguard.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tessary {

namespace {

struct PlaceholderText {
    ControlCenter::Page page;
    const char* text;
    const char* button;
};

// The Record text depends on what the recorder can do here; it is set by
// refreshMediaTexts. History and Workflow share the last row's text.
const PlaceholderText kPlaceholders[] = {
    {ControlCenter::Page::Record, nullptr, QT_TRANSLATE_NOOP("tessary::ControlCenter", "开始录制")},
    {ControlCenter::Page::Pins,
     QT_TRANSLATE_NOOP("tessary::ControlCenter",
                       "钉图是贴在桌面上的浮窗，不在这个窗口里 —— 它们要压在别的程序上才有用。"
                       "这里只提供整体开关：全部隐藏 / 全部显示 / 清空。"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "显示全部钉图")},
    {ControlCenter::Page::Sandbox,
     QT_TRANSLATE_NOOP("tessary::ControlCenter",
                       "隔离桌面让 AI 在一个独立的桌面上操作，完全不碰你的键鼠。"
                       "它由 AI 通过 MCP 拉起，这里给你一个人类入口。"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "启动隔离桌面")},
    {ControlCenter::Page::Mcp,
     QT_TRANSLATE_NOOP("tessary::ControlCenter",
                       "MCP 接入让 Claude Code / Claude Desktop / Codex 这些客户端直接调用 Tessary "
                       "的截图与桌面操作能力。接入配置在设置里。"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "去设置接入")},
    {ControlCenter::Page::Settings,
     QT_TRANSLATE_NOOP("tessary::ControlCenter",
                       "设置是一个独立窗口 —— 它是 QDialog，依赖自己的模态与 accept/reject 生命周期，"
                       "降成子控件会让「确定 / 取消」失效，所以保持独立弹出。"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "打开")},
    {ControlCenter::Page::History,
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "这个面板在独立窗口里打开。"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "打开")},
    {ControlCenter::Page::Workflow,
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "这个面板在独立窗口里打开。"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "打开")},
};

}  // namespace

const QList<ControlCenter::NavSpec>& ControlCenter::navSpecs()
{
    using K = IconFactory::Kind;
    static const QList<NavSpec> table = {
        {Page::Start, "start", QT_TR_NOOP("开始"), nullptr, false, K::Home},
        {Page::History, "history", QT_TR_NOOP("历史"), QT_TR_NOOP("内容"), false, K::Images},
        {Page::Record, "record", QT_TR_NOOP("录屏"), nullptr, false, K::Video},
        {Page::Pins, "pins", QT_TR_NOOP("钉图"), nullptr, false, K::Pin},
        {Page::Ai, "ai", QT_TR_NOOP("AI 对话"), QT_TR_NOOP("自动化"), false, K::Sparkles},
        {Page::Workflow, "workflow", QT_TR_NOOP("操作流"), nullptr, false, K::Workflow},
        {Page::Sandbox, "sandbox", QT_TR_NOOP("隔离桌面"), nullptr, false, K::Monitor},
        {Page::Mcp, "mcp", QT_TR_NOOP("MCP 接入"), nullptr, true, K::Plug},
        {Page::Settings, "settings", QT_TR_NOOP("设置"), nullptr, false, K::Sliders},
    };
    return table;
}

ControlCenter::Page ControlCenter::pageFromKey(const QString& key)
{
    const QString k = key.trimmed();
    for (const NavSpec& spec : navSpecs()) {
        if (k.compare(QLatin1String(spec.key), Qt::CaseInsensitive) == 0)
            return spec.page;
    }
    return Page::Start;
}

int ControlCenter::rowOf(Page page)
{
    const QList<NavSpec>& specs = navSpecs();
    for (int i = 0; i < specs.size(); ++i) {
        if (specs.at(i).page == page)
            return i;
    }
    return -1;
}

QScrollArea* ControlCenter::makePageScroll(QWidget* content)
{
    return ui::HubPage::makeScrollArea(QStringLiteral("HubBody"), content);
}

ControlCenter::ControlCenter(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // 1. The window and its first size.
    setObjectName(QStringLiteral("ControlCenter"));
    setWindowTitle(tr("控制中心"));
    resize(initialWindowSize(nullptr));
    setMinimumWidth(kMinimumWidth);
    m_autoSize = size();

    // 2. One slot per page.
    const int n = int(navSpecs().size());
    m_attached.resize(n);
    m_builtIn.resize(n, nullptr);
    m_subtitleOverride.resize(n);
    m_pageSummary.resize(n);
    m_headWidget.resize(n);
    m_headHome.resize(n);

    // 3. Title bar over the row of navigation and main area.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new ui::TitleBar(this);
    m_titleBar->setLogo(IconFactory::appLogo(20));
    m_titleBar->setTitle(tr("Tessary"));
    connect(m_titleBar, &ui::TitleBar::closeRequested, this, [this] { close(); });
    connect(m_titleBar, &ui::TitleBar::minimizeRequested, this, [this] { showMinimized(); });
    connect(m_titleBar, &ui::TitleBar::maximizeToggled, this, [this] {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    });
    column->addWidget(m_titleBar);
    // Navigation and pages scroll as one only on a screen narrower (or
    // lower) than the hub's narrowest: the window stays inside the screen
    // and what does not fit is scrolled to, not cut off.
    m_frameScroll = makeFrameScroll();
    auto* row = new QHBoxLayout(m_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_frameScroll->setWidget(m_frame);
    m_frame->installEventFilter(this);
    column->addWidget(m_frameScroll, 1);
    buildNavigation(row);
    buildMain(row);
    followHeadHotkeys();

    // 4. The look, now and on every theme change.
    applyTheme();
    ui::subscribeTheme(this, [this] { applyTheme(); });

    // 5. The first page.
    showPage(Page::Start);
}

ControlCenter::~ControlCenter()
{
    // Attached panels go with the stack below; their slots need no mending.
    for (const QPointer<QWidget>& panel : m_attached) {
        if (panel)
            disconnect(panel, &QObject::destroyed, this, nullptr);
    }
    // Built-in pages out of the stack (a panel stands in their place) have
    // no parent; lent head widgets go home rather than with the head.
    for (size_t i = 0; i < m_headWidget.size(); ++i) {
        if (m_headWidget[i])
            returnHeadWidget(m_headWidget[i], m_headHome[i]);
    }
    for (QWidget* page : m_builtIn) {
        if (page && !page->parent())
            delete page;
    }
}

void ControlCenter::buildNavigation(QHBoxLayout* row)
{
    auto* nav = new QWidget(this);
    m_nav = nav;
    nav->setObjectName(QStringLiteral("HubNav"));
    nav->setFixedWidth(kNavWidth);
    nav->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(nav);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(2);
    for (const NavSpec& spec : navSpecs()) {
        if (spec.dividerBefore) {
            layout->addSpacing(8);
            auto* divider = new QFrame(nav);
            divider->setObjectName(QStringLiteral("HubNavDivider"));
            divider->setFrameShape(QFrame::NoFrame);
            divider->setFixedHeight(1);
            layout->addWidget(divider);
            layout->addSpacing(8);
        }
        if (spec.group) {
            auto* caption = new QLabel(tr(spec.group), nav);
            caption->setObjectName(QStringLiteral("HubNavGroup"));
            layout->addWidget(caption);
        }
        auto* item = new QPushButton(tr(spec.label), nav);
        item->setObjectName(QStringLiteral("HubNavItem"));
        item->setFixedHeight(34);
        item->setIconSize(QSize(16, 16));
        item->setCursor(Qt::PointingHandCursor);
        item->setAccessibleName(tr(spec.label));
        auto* inner = new QHBoxLayout(item);
        inner->setContentsMargins(0, 0, 8, 0);
        inner->addStretch(1);
        auto* badge = new QLabel(item);
        badge->setObjectName(QStringLiteral("HubNavBadge"));
        badge->setFixedHeight(18);
        badge->setAlignment(Qt::AlignCenter);
        badge->hide();
        inner->addWidget(badge);
        const Page page = spec.page;
        connect(item, &QPushButton::clicked, this, [this, page] { showPage(page); });
        layout->addWidget(item);
        m_navEntries.append({spec.page, item, badge});
    }
    layout->addStretch(1);
    row->addWidget(nav);
}

void ControlCenter::buildMain(QHBoxLayout* row)
{
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("HubMain"));
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The head: title and subtitle at the left, the page's actions at the right.
    auto* head = new QWidget(main);
    head->setObjectName(QStringLiteral("HubHead"));
    head->setAttribute(Qt::WA_StyledBackground, true);
    auto* headLayout = new QBoxLayout(QBoxLayout::LeftToRight, head);
    headLayout->setContentsMargins(16, 16, 16, 12);
    headLayout->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    m_title = new QLabel(head);
    m_title->setObjectName(QStringLiteral("HubTitle"));
    m_desc = new QLabel(head);
    m_desc->setObjectName(QStringLiteral("HubDesc"));
    // A long subtitle (a narrow window, a longer language) wraps.
    m_desc->setWordWrap(true);
    m_desc->setMinimumHeight(m_desc->fontMetrics().lineSpacing());
    titles->addWidget(m_title);
    titles->addWidget(m_desc);
    headLayout->addLayout(titles, 1);
    m_headActions = new QHBoxLayout;
    m_headActions->setContentsMargins(0, 0, 0, 0);
    m_headActions->setSpacing(8);
    headLayout->addLayout(m_headActions);
    // Where wide actions (the chat page's pickers) would leave the subtitle
    // a narrow column, they go under the titles: beside them the subtitle
    // takes at most two lines.
    ui::besideOrUnder(head, headLayout, Qt::AlignLeft, [this] {
        const QFontMetrics fm = m_desc->fontMetrics();
        const int line = fm.horizontalAdvance(m_desc->text());
        const int twoLines = std::max(line * 11 / 20, fm.averageCharWidth() * 20);
        return std::max(m_title->sizeHint().width(), std::min(line, twoLines));
    });
    layout->addWidget(head);

    // The pages, one per table row.
    m_stack = new QStackedWidget(main);
    // Every page, built in or attached later: the wheel scrolls it and
    // changes a value control only once that control has the focus.
    ui::guardWheel(m_stack);
    const QList<NavSpec>& specs = navSpecs();
    for (int i = 0; i < specs.size(); ++i) {
        QWidget* page = nullptr;
        switch (specs.at(i).page) {
        case Page::Start: page = buildStartPage(); break;
        case Page::Ai: page = makeBlankSlot(); break;
        default: page = makePlaceholder(specs.at(i).page); break;
        }
        m_builtIn[size_t(i)] = page;
        m_stack->addWidget(page);
    }
    layout->addWidget(m_stack, 1);

    // The status bar: hotkeys, the active panel, pins.
    auto* status = new QWidget(main);
    status->setObjectName(QStringLiteral("HubStatusBar"));
    status->setAttribute(Qt::WA_StyledBackground, true);
    status->setFixedHeight(28);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(16, 0, 16, 0);
    statusLayout->setSpacing(12);
    // A narrow window shortens the lines with "…", the whole in their tips.
    auto statusLabel = [status] {
        auto* label = new ui::ElidedLabel(status);
        label->setObjectName(QStringLiteral("HubStatusText"));
        return label;
    };
    m_hotkeyStatus = statusLabel();
    m_panelStatus = statusLabel();
    m_pinStatus = statusLabel();
    statusLayout->addWidget(m_hotkeyStatus);
    statusLayout->addStretch(1);
    statusLayout->addWidget(m_panelStatus);
    statusLayout->addStretch(1);
    statusLayout->addWidget(m_pinStatus);
    layout->addWidget(status);

    row->addWidget(main, 1);
    refreshMediaTexts();
}

QWidget* ControlCenter::makeBlankSlot()
{
    auto* slot = new QWidget;
    slot->setObjectName(QStringLiteral("HubBlankSlot"));
    return makePageScroll(slot);
}

QWidget* ControlCenter::makePlaceholder(Page page)
{
    const PlaceholderText* entry = nullptr;
    for (const PlaceholderText& p : kPlaceholders) {
        if (p.page == page) {
            entry = &p;
            break;
        }
    }
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* text = new QLabel(content);
    text->setObjectName(QStringLiteral("HubStubText"));
    text->setWordWrap(true);
    if (entry && entry->text)
        text->setText(tr(entry->text));
    if (page == Page::Record)
        m_recordPlaceholderText = text;
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    const QString label = entry ? tr(entry->button) : tr("打开");
    auto* button = new ui::Button(label, ui::Button::Variant::Primary, content);
    button->setAccessibleName(label);
    connect(button, &QPushButton::clicked, this, [this, page] { Q_EMIT pageForwardRequested(page); });
    if (page == Page::Sandbox)
        m_sandboxButton = button;
    buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return makePageScroll(content);
}

QWidget* ControlCenter::builtInPage(Page page) const
{
    const int i = rowOf(page);
    return i < 0 ? nullptr : m_builtIn[size_t(i)];
}

QWidget* ControlCenter::pageWidget(Page page) const
{
    const int i = rowOf(page);
    return i < 0 ? nullptr : m_attached[size_t(i)].data();
}

void ControlCenter::finishPage(Page page)
{
    const int i = rowOf(page);
    if (i < 0)
        return;
    auto* staged = qobject_cast<ui::HubPage*>(m_attached[size_t(i)].data());
    if (!m_attached[size_t(i)] || (staged && !staged->isBuilt()))
        Q_EMIT pageAttachRequested(page);
    // A page shown is whole: what idle time had not built of it yet is
    // built now, before it appears.
    if (auto* panel = qobject_cast<ui::HubPage*>(m_attached[size_t(i)].data()))
        panel->finishBuild();
}

bool ControlCenter::hasPageWidget(Page page) const
{
    return pageWidget(page) != nullptr;
}

void ControlCenter::queueGrow()
{
    QMetaObject::invokeMethod(this, [this] { growToFitContent(2); }, Qt::QueuedConnection);
}

void ControlCenter::changeEvent(QEvent* event)
{
    // A new interface language (a reset brings back the default one): the
    // window's title and the page head follow at once.
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(tr("控制中心"));
        updateHead(m_current);
    }
    QWidget::changeEvent(event);
}

void ControlCenter::showPage(Page page)
{
    const int i = rowOf(page);
    if (i < 0)
        return;
    m_current = page;
    finishPage(page);
    setPanelSummary(m_pageSummary[size_t(i)]);
    // The pins page tells its own count of pins in the middle, in full: the
    // pin line on the right would say it a second time.
    m_pinStatus->setVisible(page != Page::Pins);
    m_stack->setCurrentIndex(i);
    refreshNavSelection();
    updateHead(page);
    queueGrow();
    qCDebug(txUi).noquote() << "hub page shown ·" << navSpecs().at(i).key;
}

void ControlCenter::setPageWidget(Page page, QWidget* panel)
{
    const int i = rowOf(page);
    if (i < 0)
        return;
    const size_t slot = size_t(i);
    QWidget* old = m_attached[slot];
    if (old == panel)
        return;
    QWidget* builtIn = m_builtIn[slot];
    if (old) {
        disconnect(old, &QObject::destroyed, this, nullptr);
        m_stack->removeWidget(old);
        old->setParent(nullptr);
    }
    m_attached[slot] = panel;
    if (panel) {
        panel->setWindowFlags({});
        m_stack->insertWidget(i, panel);
        if (m_stack->indexOf(builtIn) >= 0) {
            m_stack->removeWidget(builtIn);
            builtIn->setParent(nullptr);
        }
        // A panel its owner deletes while attached leaves its slot to the
        // built-in page, so stack indices keep matching the table rows.
        connect(panel, &QObject::destroyed, this, [this, i](QObject* gone) { onPanelDestroyed(i, gone); });
    } else {
        m_stack->insertWidget(i, builtIn);
    }
    fitMinimumWidth();
    // The window grows to fit a page when the page shows (showPage): asking
    // a hidden page for its size here would have it styled and laid out at
    // once, which a page attached in idle time is not to cost.
    if (m_current == page) {
        m_stack->setCurrentIndex(i);
        growToFitContent(2);
    }
}

void ControlCenter::onPanelDestroyed(int row, QObject* panel)
{
    // A widget announces its end before it leaves the stack.
    const size_t slot = size_t(row);
    if (m_attached[slot] && m_attached[slot] != panel)
        return;  // another panel took the slot meanwhile
    m_attached[slot] = nullptr;
    QWidget* builtIn = m_builtIn[slot];
    if (builtIn && m_stack->indexOf(builtIn) < 0) {
        m_stack->insertWidget(row, builtIn);
        if (rowOf(m_current) == row)
            m_stack->setCurrentIndex(row);
    }
    fitMinimumWidth();
}

void ControlCenter::setNavBadge(Page page, const QString& text)
{
    for (const NavEntry& entry : m_navEntries) {
        if (entry.page != page)
            continue;
        ui::setPlainText(entry.badge, text);
        entry.badge->setVisible(!text.isEmpty());
    }
    fitNavigation();
}

void ControlCenter::addTitleBarTrailing(QWidget* widget)
{
    if (widget)
        m_titleBar->addTrailing(widget);
}

void ControlCenter::setHotkeySummary(const QString& text)
{
    m_hotkeyStatus->setText(text);
}

void ControlCenter::setPanelSummary(const QString& text)
{
    m_panelStatus->setText(text);
}

void ControlCenter::setPageSummary(Page page, const QString& text)
{
    const int i = rowOf(page);
    if (i < 0)
        return;
    m_pageSummary[size_t(i)] = text;
    if (page == m_current)
        setPanelSummary(text);
}

void ControlCenter::setPinSummary(const QString& text)
{
    m_pinStatus->setText(text);
}

void ControlCenter::setMediaSupport(bool mp4, bool audio)
{
    if (mp4 == m_mp4Supported && audio == m_audioSupported)
        return;
    m_mp4Supported = mp4;
    m_audioSupported = audio;
    refreshMediaTexts();
    if (m_current == Page::Record)
        updateHead(m_current);
}

void ControlCenter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The screen may be another than at the last showing.
    fitNavigation();
    raise();
    activateWindow();
    finishPage(m_current);
    queueGrow();
}

void ControlCenter::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // What the pages dropped on hiding goes back to the system.
    returnFreedMemorySoon();
}

void ControlCenter::closeEvent(QCloseEvent* event)
{
    // The hub lives for the whole run: closing hides it or quits.
    event->ignore();
    switch (m_closeAction) {
    case CloseAction::MinimizeToTray:
        hide();
        break;
    case CloseAction::Quit:
        Q_EMIT quitRequested();
        break;
    case CloseAction::Ask: {
        const auto answer = TessaryMessageBox::confirm(
            this, tr("关闭控制中心"),
            tr("关掉这个窗口之后要怎样？\n\n"
               "· 最小化到托盘：程序继续在后台待命，托盘菜单照常可用。\n"
               "· 退出程序：钉图与录制也会结束。"),
            tr("退出程序"), tr("最小化到托盘"), TessaryMessageBox::Format::PlainText);
        if (answer == TessaryMessageBox::Result::Yes)
            Q_EMIT quitRequested();
        else
            hide();
        break;
    }
    }
}

}  // namespace tessary
