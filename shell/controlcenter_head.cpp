// The page head: title, subtitle and the page's small actions, rebuilt at
// every page change; panels may override the subtitle and lend one widget,
// which goes back to its home parent when its page is left, never deleted.

#include "shell/controlcenter.h"

#include "core/hotkeysettings.h"
#include "ui/button.h"
#include "ui/plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>

namespace tessary {

namespace {

// Both texts are stored as untranslated source strings: QT_TRANSLATE_NOOP marks them for the
// translation tools, and updateHead passes them through tr() at each rebuild. The context
// "tessary::ControlCenter" in the rows has to match the class whose tr() does the lookup, or no
// translation is found.
struct HeadTitle {
    ControlCenter::Page page;
    const char* title;
    const char* subtitle;  // nullptr: built from what the recorder can do
};

// A page needs a row here to get a head: without one updateHead returns early and the previous
// page's title and buttons stay. With two rows for a page the later one would win, as the search
// does not stop at a match.
const HeadTitle kTitles[] = {
    {ControlCenter::Page::Start, QT_TRANSLATE_NOOP("tessary::ControlCenter", "开始"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "截图、录屏、让 AI 替你操作这台电脑 —— 都从这里开始")},
    {ControlCenter::Page::History, QT_TRANSLATE_NOOP("tessary::ControlCenter", "历史"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "截过的图、录过的屏，都在这里")},
    {ControlCenter::Page::Record, QT_TRANSLATE_NOOP("tessary::ControlCenter", "录屏"), nullptr},
    {ControlCenter::Page::Pins, QT_TRANSLATE_NOOP("tessary::ControlCenter", "钉图"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "浮在所有窗口之上的参考图 —— 单张就能显示、隐藏、召回、关闭")},
    {ControlCenter::Page::Ai, QT_TRANSLATE_NOOP("tessary::ControlCenter", "AI 对话"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "自带屏幕上下文的对话 —— 它能看你的截图，也能反过来操作这台电脑")},
    {ControlCenter::Page::Workflow, QT_TRANSLATE_NOOP("tessary::ControlCenter", "操作流"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "你操作一遍，它记下来 —— 之后一个热键重放，或者交给 AI 去跑")},
    {ControlCenter::Page::Sandbox, QT_TRANSLATE_NOOP("tessary::ControlCenter", "隔离桌面"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "AI 在独立桌面里操作，不碰你的键鼠")},
    {ControlCenter::Page::Mcp, QT_TRANSLATE_NOOP("tessary::ControlCenter", "MCP 接入"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter",
                       "把这台电脑的截屏与操作能力，以受控的方式交给外部 AI —— 每一次调用都留痕")},
    {ControlCenter::Page::Settings, QT_TRANSLATE_NOOP("tessary::ControlCenter", "设置"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "快捷键、保存目录、AI、隐私")},
};

// What a click on a head button asks for; the lambda in updateHead turns each value into a signal
// of the hub. A new value needs a case there, otherwise its button does nothing.
enum class HeadSignal { SaveDir, Cheatsheet, Settings, WorkflowHotkeys, WorkflowHelp, McpHelp, McpSelfTest };

// One button of the head. Rows of the same page appear in table order, and kbd may name several
// hotkeys separated by spaces, as "pasteAsPin hidePins restorePins" does.
struct HeadAction {
    ControlCenter::Page page;
    const char* text;
    IconFactory::Kind icon;
    const char* kbd;            // nullptr: none; else the hotkey settings whose keys it shows, by name
    const char* accessibleName; // for the rows with keys: see updateHead
    const char* toolTip;        // "%1": what each of its keys does (kKeyDoes)
    HeadSignal emits;
    // Passed on as the argument of settingsRequested; rows with other signals hold -1, which is
    // not read.
    int tab;                    // the settings tab for HeadSignal::Settings
};

// updateHead recognises the recording row by this array's address, not by its text. A row has to
// use the constant itself: a literal "recording" would take the branch for ordinary keys and find
// nothing in m_headHotkeys, because followHeadHotkeys leaves this id out.
constexpr char kRecordingKbd[] = "recording";

const HeadAction kActions[] = {
    {ControlCenter::Page::Start, QT_TRANSLATE_NOOP("tessary::ControlCenter", "保存目录"),
     IconFactory::Kind::Folder, nullptr, QT_TRANSLATE_NOOP("tessary::ControlCenter", "打开保存目录"), nullptr,
     HeadSignal::SaveDir, -1},
    {ControlCenter::Page::Start, QT_TRANSLATE_NOOP("tessary::ControlCenter", "快捷键"),
     IconFactory::Kind::Keyboard, "cheatsheet", nullptr, nullptr, HeadSignal::Cheatsheet, -1},
    {ControlCenter::Page::Record, QT_TRANSLATE_NOOP("tessary::ControlCenter", "输出目录"),
     IconFactory::Kind::Folder, nullptr, QT_TRANSLATE_NOOP("tessary::ControlCenter", "打开录屏输出目录"), nullptr,
     HeadSignal::SaveDir, -1},
    // The recording hotkey only starts a recording; it never stops one.
    {ControlCenter::Page::Record, QT_TRANSLATE_NOOP("tessary::ControlCenter", "录制热键"),
     IconFactory::Kind::Keyboard, kRecordingKbd, nullptr,
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "开始录制的热键 —— 在 设置 · 快捷键 里改"),
     HeadSignal::Settings, 1},
    {ControlCenter::Page::Pins, QT_TRANSLATE_NOOP("tessary::ControlCenter", "钉图默认行为"),
     IconFactory::Kind::Settings, nullptr, QT_TRANSLATE_NOOP("tessary::ControlCenter", "打开设置 · 钉图"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "新钉图的默认外观、位置、置顶与穿透 —— 在 设置 · 钉图 里改"),
     HeadSignal::Settings, 3},
    {ControlCenter::Page::Pins, QT_TRANSLATE_NOOP("tessary::ControlCenter", "钉图热键"),
     IconFactory::Kind::Keyboard, "pasteAsPin hidePins restorePins",
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "打开设置 · 快捷键"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "%1 —— 在 设置 · 快捷键 里改"), HeadSignal::Settings, 1},
    {ControlCenter::Page::Workflow, QT_TRANSLATE_NOOP("tessary::ControlCenter", "全部热键"),
     IconFactory::Kind::Keyboard, nullptr, QT_TRANSLATE_NOOP("tessary::ControlCenter", "查看所有操作流的热键绑定"),
     nullptr, HeadSignal::WorkflowHotkeys, -1},
    {ControlCenter::Page::Workflow, QT_TRANSLATE_NOOP("tessary::ControlCenter", "怎么用"),
     IconFactory::Kind::CircleHelp, nullptr, QT_TRANSLATE_NOOP("tessary::ControlCenter", "操作流怎么用"), nullptr,
     HeadSignal::WorkflowHelp, -1},
    {ControlCenter::Page::Mcp, QT_TRANSLATE_NOOP("tessary::ControlCenter", "MCP 是什么"),
     IconFactory::Kind::CircleHelp, nullptr, QT_TRANSLATE_NOOP("tessary::ControlCenter", "MCP 是什么"), nullptr,
     HeadSignal::McpHelp, -1},
    {ControlCenter::Page::Mcp, QT_TRANSLATE_NOOP("tessary::ControlCenter", "重新自检"),
     IconFactory::Kind::ScanLine, nullptr, QT_TRANSLATE_NOOP("tessary::ControlCenter", "重新自检 MCP 链路"),
     nullptr, HeadSignal::McpSelfTest, -1},
};

// What a key of the head does, in a tooltip that lists them.
struct KeyDoes {
    // Has to be spelled as in HeadAction::kbd. An id without a row in kKeyDoes still shows its key
    // on the button but adds nothing to the tooltip.
    const char* hotkey;
    const char* does;  // "%1": the key
};

const KeyDoes kKeyDoes[] = {
    {"pasteAsPin", QT_TRANSLATE_NOOP("tessary::ControlCenter", "%1 从剪贴板钉图")},
    {"hidePins", QT_TRANSLATE_NOOP("tessary::ControlCenter", "%1 全部隐藏")},
    {"restorePins", QT_TRANSLATE_NOOP("tessary::ControlCenter", "%1 全部显示")},
};

// Splits the kbd field into ids; a null field gives an empty list, and doubled spaces yield no
// empty ids.
QStringList hotkeysOf(const HeadAction& a)
{
    return a.kbd ? QString::fromLatin1(a.kbd).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

// Lets a changed hotkey rebuild the head only when the given page has a button that shows it.
bool headShowsHotkey(ControlCenter::Page page, const QString& id)
{
    for (const HeadAction& a : kActions) {
        if (a.page == page && hotkeysOf(a).contains(id))
            return true;
    }
    return false;
}

}  // namespace

// Subscribes to the hotkeys named in kActions, so a new row there is followed without a change
// here. Values land in m_headHotkeys, from which updateHead builds the key texts.
void ControlCenter::followHeadHotkeys()
{
    QSet<QString> followed;
    for (const HeadAction& a : kActions) {
        for (const QString& id : hotkeysOf(a)) {
            // An id shared by several rows gets one subscription. The recording id goes through
            // setRecordingHotkey below instead, which keeps its value in m_recordingHotkey.
            if (id == QLatin1String(kRecordingKbd) || followed.contains(id))
                continue;
            followed.insert(id);
            // A named local keeps the bytes alive while follow() reads the pointer.
            const QByteArray name = id.toLatin1();
            hotkeysettings::follow(name.constData(), this, [this, id](const QString& keys) {
                // Has to be asked before the insert below, after which the id is always present
                // and the first reading would rebuild the head too.
                const bool change = m_headHotkeys.contains(id);  // not the first reading, as the hub is made
                m_headHotkeys.insert(id, keys);
                if (change && headShowsHotkey(m_current, id))
                    updateHead(m_current);
            });
        }
    }
    // The recording hotkey is also the start button's on the Record page.
    hotkeysettings::follow(kRecordingKbd, this, [this](const QString& keys) { setRecordingHotkey(keys); });
}

// Takes a lent widget out of the head but leaves its m_headWidget slot alone, so a page that is
// merely left gets its widget back at the next visit. Ending the loan is up to the caller. A null
// home leaves the widget hidden and without a parent.
void ControlCenter::returnHeadWidget(QWidget* widget, QWidget* home)
{
    if (!widget)
        return;
    m_headActions->removeWidget(widget);
    widget->hide();
    widget->setParent(home);
}

// Rebuilds the whole head from the tables, the stored overrides and the last known hotkeys. It
// also runs when one of these changes for the current page, so head buttons are short-lived and
// pointers to them should not be kept.
void ControlCenter::updateHead(Page page)
{
    const HeadTitle* entry = nullptr;
    for (const HeadTitle& t : kTitles) {
        if (t.page == page)
            entry = &t;
    }
    if (!entry)
        return;
    // Index into the per-page arrays. When it is negative the page simply has no override and no
    // lent widget; title and table buttons still appear.
    const int i = rowOf(page);
    m_title->setText(tr(entry->title));
    // An empty override counts as none, so setting an empty subtitle brings the default back.
    QString subtitle = i >= 0 ? m_subtitleOverride[size_t(i)] : QString();
    if (subtitle.isEmpty()) {
        if (entry->subtitle) {
            // Sound is promised only when both MP4 and audio are supported; audio support without
            // MP4 ends in the GIF text.
            subtitle = tr(entry->subtitle);
        } else if (m_mp4Supported && m_audioSupported) {
            subtitle = tr("GIF 或 MP4，可录声音、可暂停、可剪辑 —— 参数在开录前就摆明白");
        } else if (m_mp4Supported) {
            subtitle = tr("GIF 或 MP4，可暂停、可剪辑 —— 参数在开录前就摆明白");
        } else {
            // A GIF has no sound track, whatever the sound devices can do.
            subtitle = tr("GIF 动图，可暂停、可剪辑 —— 参数在开录前就摆明白");
        }
    }
    // Subtitles set by panels may carry outside text.
    ui::setPlainText(m_desc, subtitle);

    // Empty the action row: lent widgets go home hidden, our own buttons go.
    while (QLayoutItem* item = m_headActions->takeAt(0)) {
        QWidget* w = item->widget();
        // takeAt hands over ownership of the layout item; deleting it leaves the widget itself
        // alive.
        delete item;
        if (!w)
            continue;
        bool lent = false;
        // Searches the slots of all pages, because the widget still in the row usually belongs to
        // the page just left, not to the one being built.
        for (size_t j = 0; j < m_headWidget.size(); ++j) {
            if (m_headWidget[j] == w) {
                returnHeadWidget(w, m_headHome[j]);
                lent = true;
                break;
            }
        }
        if (!lent) {
            // Deletion waits for the event loop, since this may run inside the clicked signal of
            // the very button being removed. Hiding it first keeps the old button from showing
            // beside the new ones until then.
            w->hide();
            w->deleteLater();
        }
    }

    for (const HeadAction& a : kActions) {
        if (a.page != page)
            continue;
        auto* button = new ui::Button(tr(a.text), ui::Button::Variant::Default, this);
        button->setLeadingIcon(a.icon);
        QString accessible = a.accessibleName ? tr(a.accessibleName) : QString();
        QString tip = a.toolTip ? tr(a.toolTip) : QString();
        // Every chip of the head is a global hotkey; the button itself is the way in.
        const QString reachedAt = tr("点这个按钮");
        // Compares pointers, see kRecordingKbd, and has to come before the general test, which
        // this row would pass as well.
        if (a.kbd == kRecordingKbd) {
            button->setKbd(m_recordingHotkey, ui::KeyReach::Global, tr("在录屏页点「开始录制」"));
            accessible = m_recordingHotkey.isEmpty()
                             ? tr("打开设置 · 快捷键")
                             : tr("录制热键 %1 —— 打开设置 · 快捷键").arg(m_recordingHotkey);
        } else if (a.kbd) {
            QStringList keys;
            QStringList does;
            for (const QString& id : hotkeysOf(a)) {
                // Hotkeys without a key are left out of both lists. With pasteAsPin on F3,
                // hidePins empty and restorePins on F4, the button shows "F3 / F4" and the tooltip
                // describes two keys.
                const QString k = m_headHotkeys.value(id);
                if (k.isEmpty())
                    continue;
                keys << k;
                for (const KeyDoes& d : kKeyDoes) {
                    if (id == QLatin1String(d.hotkey))
                        does << tr(d.does).arg(k);
                }
            }
            const QString shown = keys.join(QStringLiteral(" / "));
            const bool cheatsheet = a.emits == HeadSignal::Cheatsheet;
            button->setKbd(shown, ui::KeyReach::Global, cheatsheet ? reachedAt : tr("用钉图页的按钮或托盘菜单"));
            if (cheatsheet)
                accessible = shown.isEmpty() ? tr("快捷键速查表") : tr("快捷键速查表 %1").arg(shown);
            // With no key assigned there is nothing to fill in, so the tooltip falls back to
            // saying what the click opens.
            if (tip.contains(QLatin1String("%1")))
                tip = does.isEmpty() ? tr("打开设置 · 快捷键") : tip.arg(does.join(QStringLiteral(" · ")));
        }
        button->setAccessibleName(accessible);
        if (!tip.isEmpty())
            button->setToolTip(tip);
        const HeadSignal emits = a.emits;
        const int tab = a.tab;
        // Captures copies of the row's values, and the connection ends with the button. The
        // recording row, for example, emits settingsRequested(1).
        connect(button, &QPushButton::clicked, this, [this, emits, tab] {
            switch (emits) {
            case HeadSignal::SaveDir: Q_EMIT openSaveDirRequested(); break;
            case HeadSignal::Cheatsheet: Q_EMIT cheatsheetRequested(); break;
            case HeadSignal::Settings: Q_EMIT settingsRequested(tab); break;
            case HeadSignal::WorkflowHotkeys: Q_EMIT workflowHotkeyListRequested(); break;
            case HeadSignal::WorkflowHelp: Q_EMIT workflowHelpRequested(); break;
            case HeadSignal::McpHelp: Q_EMIT mcpHelpRequested(); break;
            case HeadSignal::McpSelfTest: Q_EMIT mcpSelfTestRequested(); break;
            }
        });
        m_headActions->addWidget(button);
    }

    if (i >= 0) {
        // Comes after the row was emptied: on a rebuild of the same page the widget has just been
        // sent home and hidden, so it must be added and shown again. It ends up behind the table's
        // buttons.
        if (QWidget* lent = m_headWidget[size_t(i)]) {
            m_headActions->addWidget(lent);
            lent->show();
        }
    }
    orderHeadFocus();
}

// Has to run after the row is complete, as it walks the layout in its visible order. Without
// navigation entries there is no starting point and the chain stays as it is.
void ControlCenter::orderHeadFocus()
{
    // Tab reads the window from top to bottom: after the navigation come the
    // head's buttons (made anew at every page change, so last in Qt's chain),
    // then the page below them.
    QWidget* previous = m_navEntries.isEmpty() ? nullptr : m_navEntries.constLast().button;
    for (int k = 0; previous && k < m_headActions->count(); ++k) {
        QWidget* w = m_headActions->itemAt(k)->widget();
        if (!w)
            continue;
        QList<QWidget*> stops;
        if (w->focusPolicy() & Qt::TabFocus)
            stops << w;
        // A lent widget may be a container, so its descendants count too. A child with a focus
        // proxy is skipped because its focus goes to the proxy.
        for (QWidget* child : w->findChildren<QWidget*>())
            if ((child->focusPolicy() & Qt::TabFocus) && !child->focusProxy())
                stops << child;
        for (QWidget* stop : stops) {
            // A lent widget may live in a window of its own for a while.
            if (stop->window() != previous->window())
                continue;
            // Each call places stop directly after previous, so previous has to move along:
            // buttons A and B give navigation, A, B. Anchoring both to the navigation entry would
            // put B before A.
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

// The text is kept for a page that is not showing and appears when that page's head is next built.
void ControlCenter::setPageSubtitle(Page page, const QString& text)
{
    const int i = rowOf(page);
    if (i < 0)
        return;
    m_subtitleOverride[size_t(i)] = text;
    if (m_current == page)
        updateHead(page);
}

// Lends a widget to a page's head, or with null ends the loan. The hub remembers the parent the
// widget has at this moment as its home, so it should be in its proper place when passed in.
void ControlCenter::setPageHeadWidget(Page page, QWidget* widget)
{
    const int i = rowOf(page);
    if (i < 0)
        return;
    const size_t slot = size_t(i);
    QWidget* old = m_headWidget[slot];
    if (old) {
        // Lending the same widget again must stop here: while it is shown its parent is the head,
        // which would otherwise be recorded as its home.
        if (old == widget)
            return;
        // The old widget has to leave before the slot is overwritten. updateHead knows lent
        // widgets by their slots and would delete this one as if it were a button of its own.
        returnHeadWidget(old, m_headHome[slot]);
    } else if (!widget) {
        return;
    }
    m_headWidget[slot] = widget;
    m_headHome[slot] = widget ? widget->parentWidget() : nullptr;
    if (m_current == page)
        updateHead(page);
}

// Feeds the two places that show the recording key: the Record page's head button, through a
// rebuild, and the start button, directly.
void ControlCenter::setRecordingHotkey(const QString& hotkey)
{
    if (hotkey != m_recordingHotkey) {
        m_recordingHotkey = hotkey;
        if (m_current == Page::Record)
            updateHead(m_current);
    }
    // Updated even when the key is unchanged, so a first call with an empty key still gives the
    // button its name. While there is no start button, the key is just stored for the head.
    if (m_startRecording) {
        m_startRecording->setKbd(hotkey, ui::KeyReach::Global, tr("点这个按钮"));
        m_startRecording->setAccessibleName(hotkey.isEmpty() ? tr("开始录制") : tr("开始录制 %1").arg(hotkey));
    }
}

}  // namespace tessary
