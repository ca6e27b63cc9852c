/*
 * Lets the user view, capture, clear and restore global hotkeys, and warns when two actions share
 * the same keys. fill loads each row from the configuration; capture, restore and clear then
 * change just the row's edit state, and write hands that state to the configuration's setters and
 * signals the host. At most one capture runs at a time, marked by a non-empty m_capturingKey.
 * Workflows come from an installed source that feeds both their own card and the conflict check.
 * Sequences are compared and displayed in one normalised spelling, so different ways of writing
 * the same keys meet.
 */
#include "settings/hotkeystab.h"

#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/hotkeysettings.h"
#include "platform/hotkeyservice.h"
#include "platform/keylevel.h"
#include "settings/settingsbuilders.h"
#include "ui/banner.h"
#include "ui/controlid.h"
#include "ui/formrow.h"
#include "ui/kbd.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// The status column's narrowest width; it grows to its longest status, up
// to the widest that keeps a row inside the page at its narrowest (a longer
// status wraps).
constexpr int kStatusMinWidth = 96;
constexpr int kStatusMaxWidth = 190;

using hotkeysettings::Setting;

// The form in which sequences are stored.
QString portable(const QKeySequence& seq)
{
    return seq.toString(QKeySequence::PortableText);
}

// Keys as the conflict check compares them: a symbol typed with Shift as its
// key, so a stored "Ctrl+Shift+!" and a captured "Ctrl+Shift+1" are the same
// keys.
QString compared(const QKeySequence& seq)
{
    return portable(keylevel::unshifted(seq));
}

// A hotkey text as the conflict check compares it: the portable text of the
// parsed sequence, so "ctrl+f7" and "Ctrl+F7" are the same keys.
QString normalised(const QString& text)
{
    // The text may be padded or empty as stored, so " ctrl+f7 " becomes "Ctrl+F7" and blank text
    // stays empty, which the conflict check ignores.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QString p = compared(QKeySequence::fromString(t, QKeySequence::PortableText));
    // Text that yields no key sequence is kept as typed, so two workflows with the same unreadable
    // text still count as sharing it.
    return p.isEmpty() ? t : p;
}

HotkeysTab::WorkflowSource& workflowSource()
{
    // One source for the whole process, created on first use, so it can be installed before a tab
    // exists and is shared by each tab made later.
    static HotkeysTab::WorkflowSource source;
    return source;
}

QList<HotkeysTab::WorkflowEntry> storedWorkflows()
{
    // Asks the source afresh on each call, so callers see the store as it is at that moment.
    // Without a source the list is empty.
    const HotkeysTab::WorkflowSource& source = workflowSource();
    return source ? source() : QList<HotkeysTab::WorkflowEntry>();
}

// A style sheet rule that selects by object name or property isn't applied again by itself when
// these change on a live widget. Taking the style off and putting it on again makes the new rule
// show.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

}  // namespace

void HotkeysTab::setWorkflowSource(WorkflowSource source)
{
    // Installing a source redraws nothing; a tab picks it up at its next refill or conflict check.
    workflowSource() = std::move(source);
}

const QStringList& HotkeysTab::keys()
{
    // Built once, on the first call, in the order of hotkeysettings::all().
    static const QStringList keys = [] {
        QStringList k;
        for (const Setting* row : hotkeysettings::all())
            k << QLatin1String(row->id);
        return k;
    }();
    return keys;
}

HotkeysTab::HotkeysTab(QWidget* parent, ui::Build build) : SettingsTab(parent)
{
    QVBoxLayout* col = tabColumn(this, 8);
    // The table's rows in two parts.
    const int rows = int(hotkeysettings::all().size());
    // buildTable has to run first, because addTableRows appends to the m_tableRows it creates.
    // Both parts split at the same rows / 2, so an odd count leaves no gap: 11 rows give 0 to 4
    // here and 5 to 10 in the next part.
    addBuildPart([this, col, rows] {
        buildTable(col);
        addTableRows(0, rows / 2);
    });
    addBuildPart([this, rows] { addTableRows(rows / 2, rows); });
    addBuildPart([this, col] { buildWorkflowsAndNotes(col); });
    completeUnlessInParts(build);
}

void HotkeysTab::buildWorkflowsAndNotes(QVBoxLayout* col)
{
    m_conflictBanner = new QLabel;
    m_conflictBanner->setObjectName(QStringLiteral("ConflictBanner"));
    // The message can contain workflow names, which are free text; as plain text, markup in a name
    // is shown literally.
    m_conflictBanner->setTextFormat(Qt::PlainText);
    m_conflictBanner->setWordWrap(true);
    ui::setControlId(m_conflictBanner, QStringLiteral("hotkey-conflict"));
    m_conflictBanner->setAccessibleName(tr("热键冲突"));
    m_conflictBanner->hide();
    col->addWidget(m_conflictBanner);

    // Workflows that carry a hotkey.
    col->addWidget(makeCard(tr("操作流热键"), &m_workflowBody,
                            tr("录好的操作流可以绑一个全局键直接跑。它们与上面 11 条共用同一套冲突检测。")));
    // Fills the layout that makeCard has just stored in m_workflowBody, so it can't move above the
    // card.
    refillWorkflowCard();

    auto* elevated = new ui::Banner(ui::Banner::Kind::Warning);
    elevated->setTitle(tr("热键在「任务管理器」这类窗口里按了没反应？那不是冲突"));
    elevated->setText(tr("前台是以管理员身份运行的窗口时，全局热键会被它吞掉；到「通用」页打开「始终以管理员身份启动」。"));
    elevated->setVisible(Elevation::isSupported());
    col->addWidget(elevated);
    col->addStretch(1);
}

HotkeysTab::~HotkeysTab()
{
    // A capture must never outlive the tab with the keyboard held.
    endCapture();
}

void HotkeysTab::buildTable(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("全局热键"), &body,
                            tr("点键位框开始录制，按 Esc 取消，按 Backspace 清空。每一行的状态写着这条热键在本机"
                               "是否真的注册上了。")));
    auto* table = new QFrame;
    table->setObjectName(QStringLiteral("HotkeyTable"));
    // Kept in a member because the second half of the rows is added by a later build part.
    m_tableRows = new QVBoxLayout(table);
    m_tableRows->setContentsMargins(0, 0, 0, 0);
    m_tableRows->setSpacing(0);
    body->addWidget(table);
}

void HotkeysTab::addTableRows(int from, int to)
{
    QVBoxLayout* rows = m_tableRows;
    for (int i = from; i < to; ++i) {
        const Setting& spec = *hotkeysettings::all().at(i);
        // The setting's id ties a row together: it is the key in m_rows, the button's hotkeyKey
        // property and the ending of the control ids.
        const QString key = QLatin1String(spec.id);
        // A separator goes before each row except the first of the table. The test looks at m_rows
        // and not at i == from, so the first row of the second part gets its separator too.
        if (!m_rows.isEmpty()) {
            auto* sep = new QFrame;
            sep->setObjectName(QStringLiteral("HotkeyRowSep"));
            sep->setFrameShape(QFrame::HLine);
            sep->setFixedHeight(1);
            rows->addWidget(sep);
        }
        auto* row = new QFrame;
        row->setStyleSheet(QStringLiteral("background:transparent;"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        auto* text = new QWidget;
        text->setFixedWidth(220);
        auto* textCol = new QVBoxLayout(text);
        textCol->setContentsMargins(0, 0, 0, 0);
        textCol->setSpacing(2);
        auto* name = new QLabel(tr(spec.label));
        name->setObjectName(QStringLiteral("HotkeyName"));
        auto* desc = new QLabel(tr(spec.desc));
        desc->setObjectName(QStringLiteral("HotkeyDesc"));
        desc->setWordWrap(true);
        textCol->addWidget(name);
        textCol->addWidget(desc);
        line->addWidget(text);

        auto* status = new QLabel;
        // A starting width; refreshStatus later gives the labels of the whole table one common
        // width.
        status->setFixedWidth(kStatusMinWidth);
        status->setWordWrap(true);
        ui::setControlId(status, QStringLiteral("hotkey-status-") + key);
        line->addWidget(status);

        auto* button = new QPushButton(QStringLiteral("…"));
        button->setObjectName(QStringLiteral("HotkeyButton"));
        button->setFixedHeight(32);
        button->setMinimumWidth(132);
        // beginCapture reads this property to learn which row was clicked, and eventFilter
        // compares it to recognise the button being captured on.
        button->setProperty("hotkeyKey", key);
        ui::setControlId(button, QStringLiteral("hotkey-") + key);
        // Its text is the key: the action it starts is said beside it.
        button->setAccessibleName(tr("%1 的热键").arg(tr(spec.label)));
        button->setAccessibleDescription(tr("点一下，再按下想用的组合键"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, &HotkeysTab::beginCapture);
        line->addWidget(button);

        auto* clear = new QPushButton(QString(QChar(0x2715)));
        auto* reset = new QPushButton(QString(QChar(0x21BA)));
        for (QPushButton* b : {clear, reset}) {
            b->setFixedSize(28, 28);
            b->setObjectName(QStringLiteral("HotkeyRowIconBtn"));
            b->setCursor(Qt::PointingHandCursor);
        }
        clear->setToolTip(tr("清空这条热键（也可以在录制时按 Backspace）"));
        ui::setControlId(clear, QStringLiteral("hotkey-clear-") + key);
        clear->setAccessibleName(tr("清空 %1 的热键").arg(tr(spec.label)));
        reset->setToolTip(tr("恢复这条的出厂键位：%1").arg(QLatin1String(spec.factory)));
        ui::setControlId(reset, QStringLiteral("hotkey-reset-") + key);
        reset->setAccessibleName(tr("恢复 %1 的出厂热键").arg(tr(spec.label)));
        const QString factory = QLatin1String(spec.factory);
        // The key and factory text are captured by value, since the loop's variables are gone by
        // the time a button is clicked.
        connect(clear, &QPushButton::clicked, this, [this, key] { clearRow(key); });
        connect(reset, &QPushButton::clicked, this, [this, key, factory] { restoreRow(key, factory); });
        line->addWidget(clear);
        line->addWidget(reset);
        line->addStretch(1);
        rows->addWidget(row);

        Row r;
        r.button = button;
        r.status = status;
        r.hotkeyId = spec.hotkeyId;
        // m_rows is a hash and has no useful order. Code that needs the table's order walks
        // hotkeysettings::all() and looks the rows up by id.
        m_rows.insert(key, r);
    }
}

void HotkeysTab::refillWorkflowCard()
{
    // Rebuilt whole when the stored workflows changed: the rows are the
    // store's as it is now. Unchanged, the rows stay (the search may be
    // about to light one).
    const QList<WorkflowEntry> flows = storedWorkflows();
    // The null check forces the first build: with no workflows, the fetched list equals the still
    // empty m_shownFlows, and the card would otherwise stay without its hint and button.
    if (m_workflowRows && flows == m_shownFlows)
        return;
    m_shownFlows = flows;
    // Deleting the container takes its rows and buttons with it and removes it from the card's
    // layout. Pointers to a workflow row don't survive a refill.
    delete m_workflowRows;
    m_workflowRows = new QWidget;
    auto* rows = new QVBoxLayout(m_workflowRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    int bound = 0;
    for (const WorkflowEntry& flow : flows) {
        const QString hotkey = flow.hotkey.trimmed();
        if (hotkey.isEmpty())
            continue;
        auto* runButton = new QPushButton(tr("运行"));
        runButton->setCursor(Qt::PointingHandCursor);
        runButton->setObjectName(QStringLiteral("NeutralButton"));
        ui::setControlId(runButton, QStringLiteral("flow-run-%1").arg(flow.id));
        runButton->setAccessibleName(tr("运行操作流 %1").arg(flow.name));
        // Copied, because flow refers into a list that ends with this function, while the click
        // comes later.
        const qint64 id = flow.id;
        connect(runButton, &QPushButton::clicked, this, [this, id] { Q_EMIT workflowRunRequested(id); });
        // Shown through normalised, so a stored "ctrl+f7" reads "Ctrl+F7", in the same spelling as
        // the buttons of the table above.
        auto* key = new ui::Kbd(normalised(hotkey));
        key->setReach(ui::KeyReach::Global, tr("点这一行的「运行」"));
        // A translated string takes a single %n count, so the number of runs is worded by a second
        // tr and inserted at %1. That way steps and runs each get their own plural form.
        ui::FormRow* row = addRow(rows, flow.name,
                                  tr("%n 步 · 已运行 %1", nullptr, flow.steps).arg(tr("%n 次", nullptr, flow.runs)),
                                  key, bound > 0);
        row->addControl(runButton);
        ++bound;
    }
    auto* foot = new QHBoxLayout;
    QLabel* hint = makeHint();
    // Three cases: no workflows at all, each one bound, or some left over. With 5 workflows of
    // which 2 are bound, the last hint says 3.
    if (flows.isEmpty())
        hint->setText(tr("还没有录过操作流 —— 去「操作流」页录第一条，再回来给它绑个热键。"));
    else if (bound == flows.size())
        hint->setText(tr("全部 %n 条操作流都绑了热键。", nullptr, bound));
    else
        hint->setText(tr("还有 %n 条操作流没有绑定热键。", nullptr, int(flows.size()) - bound));
    auto* manage = new QPushButton(tr("管理操作流 →"));
    ui::setControlId(manage, QStringLiteral("flow-manage"));
    manage->setCursor(Qt::PointingHandCursor);
    manage->setObjectName(QStringLiteral("NeutralButton"));
    connect(manage, &QPushButton::clicked, this, &HotkeysTab::workflowPageRequested);
    foot->addWidget(hint, 1);
    foot->addWidget(manage);
    rows->addLayout(foot);
    m_workflowBody->addWidget(m_workflowRows);
    // Sent after a real rebuild and not on the early return above, since only a rebuild replaces
    // the rows a search may know about.
    Q_EMIT searchRowsChanged();
}

void HotkeysTab::showEvent(QShowEvent* event)
{
    // Workflows are recorded, bound and deleted on their own page; the card
    // shows them as they are whenever the tab comes into view.
    refillWorkflowCard();
    SettingsTab::showEvent(event);
}

// Loads the stored hotkeys and discards unsaved edits: pending and cleared are reset for each row
// before its sequence is set. The rows must be loaded before refreshStatus, which tells an unset
// row from an unregistered one by its current sequence.
void HotkeysTab::fill()
{
    const ConfigManager& config = ConfigManager::instance();
    for (const Setting* spec : hotkeysettings::all()) {
        Row& row = m_rows[QLatin1String(spec->id)];
        row.pending = QKeySequence();
        row.cleared = false;
        setRowSequence(row, (config.*spec->getter)());
    }
    m_conflictBanner->hide();
    refreshStatus();
    refillWorkflowCard();
}

bool HotkeysTab::write()
{
    // A row stores what was captured, restored or cleared on it, never its
    // button's text. The host registers them all again afterwards.
    ConfigManager& config = ConfigManager::instance();
    bool stored = false;
    for (const Setting* spec : hotkeysettings::all()) {
        const QString key = QLatin1String(spec->id);
        Row& row = m_rows[key];
        if (key == m_capturingKey)
            continue;  // the capture goes on; the stored hotkey stays
        // A cleared row stores an empty sequence. It has to set stored itself, since its pending
        // and current are both empty and the test at the end of the loop would miss it.
        if (row.cleared) {
            (config.*spec->setter)(QKeySequence());
            stored = true;
            continue;
        }
        if (!row.pending.isEmpty())
            (config.*spec->setter)(row.pending);
        // An unedited row that holds a key counts as well, so the host is asked to register again
        // even when no hotkey was changed. The edit marks stay set here; fill or dropPending
        // resets them.
        if (!row.pending.isEmpty() || !row.current.isEmpty())
            stored = true;
    }
    if (stored)
        Q_EMIT hotkeysStored();
    return true;
}

// Forgets the edit marks alone. current and the button's text keep the sequence last shown, so
// after an apply the row goes on displaying what was stored.
void HotkeysTab::dropPending()
{
    for (Row& row : m_rows) {
        row.pending = QKeySequence();
        row.cleared = false;
    }
}

// Captured, restored and cleared rows live in m_rows, so they are checked here before the base
// class is asked about the rest.
bool HotkeysTab::hasUnsavedEdits() const
{
    for (const Row& row : m_rows)
        if (row.cleared || !row.pending.isEmpty())
            return true;
    return SettingsTab::hasUnsavedEdits();
}

// Copies the edited rows and returns a function that puts them back, for instance after fill has
// reset them. It captures this, so it must not be called once the tab is gone.
std::function<void()> HotkeysTab::holdEdits()
{
    QHash<QString, Row> held;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it->cleared || !it->pending.isEmpty())
            held.insert(it.key(), *it);
    }
    return [this, held] {
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            // Takes over the edit state only and not the whole held row, so the row keeps the
            // button and status label it has now.
            Row& row = m_rows[it.key()];
            row.pending = it->pending;
            row.cleared = it->cleared;
            setRowSequence(row, it->current);
        }
    };
}

// Sets what the row shows and holds but leaves pending and cleared to the caller: fill loads a
// stored value with it, while capture and restore record an edit.
void HotkeysTab::setRowSequence(Row& row, const QKeySequence& seq)
{
    row.current = seq;
    // Indexing m_rows with an id that has no table row creates an empty Row, whose button is null.
    // The text goes through compared, so a stored "Ctrl+Shift+!" is shown as "Ctrl+Shift+1".
    if (row.button)
        row.button->setText(seq.isEmpty() ? tr("未设置") : compared(seq));
}

QKeySequence HotkeysTab::rowSequence(const QString& key) const
{
    const auto it = m_rows.constFind(key);
    // A clear wins over the rest, then an unsaved sequence, then the one loaded. An unknown key
    // gives an empty sequence, the same as an unset row.
    if (it == m_rows.constEnd() || it->cleared)
        return {};
    return it->pending.isEmpty() ? it->current : it->pending;
}

void HotkeysTab::refreshStatus()
{
    const HotkeyService& service = HotkeyService::instance();
    for (Row& row : m_rows) {
        // The service's answer comes first, so a hotkey that is still registered is shown as such
        // even if its row has been emptied but not yet applied.
        if (service.isRegistered(row.hotkeyId)) {
            row.status->setText(tr("✓  已注册"));
            row.status->setObjectName(QStringLiteral("StatusOk"));
            row.status->setToolTip(QString());
        } else if (row.current.isEmpty()) {
            row.status->setText(tr("未设置"));
            row.status->setObjectName(QStringLiteral("StatusDisabled"));
            row.status->setToolTip(QString());
        } else {
            row.status->setText(tr("未注册 · 此平台不支持全局热键"));
            row.status->setObjectName(QStringLiteral("StatusWarn"));
            row.status->setToolTip(tr("这个桌面（X11）上 Tessary 拿不到全局热键；键位照样保存，在程序窗口里仍可用于对应操作。"));
        }
        // The object name chosen above selects the style, so it needs a repolish. It comes before
        // the widths are measured, as the style may change the label's font.
        repolish(row.status);
    }
    // The status column is as wide as its longest status in the language
    // shown (the English ones run much longer), so the key buttons stay in
    // one column; past kStatusMaxWidth a status wraps onto a second line.
    int widest = kStatusMinWidth;
    for (const Row& row : std::as_const(m_rows))
        widest = std::max(widest, row.status->fontMetrics().horizontalAdvance(row.status->text()) + 4);
    // With the 4 pixels of slack, a longest text of 150 gives a column of 154, while one of 230 is
    // capped at 190 and wraps. The width is known only after the first loop, hence the second one
    // to set it.
    widest = std::min(widest, kStatusMaxWidth);
    for (const Row& row : std::as_const(m_rows))
        row.status->setFixedWidth(widest);
}

void HotkeysTab::beginCapture()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QString key = button->property("hotkeyKey").toString();
    // A second capture is refused while one runs, since m_capturingKey and m_captureSavedText have
    // room for a single row.
    if (key.isEmpty() || !m_capturingKey.isEmpty())
        return;
    m_capturingKey = key;
    // Must be read before the prompt replaces it; Esc and an unusable key put this text back.
    m_captureSavedText = button->text();
    button->setText(tr("按下组合键…（Esc 取消）"));
    button->setProperty("recording", true);
    repolish(button);
    button->setFocus(Qt::OtherFocusReason);
    // The grab directs key events to this button, and the filter on the application sees them
    // before the button does. Both are undone together in endCapture and finishCapture.
    button->grabKeyboard();
    qApp->installEventFilter(this);
}

bool HotkeysTab::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends a ShortcutOverride ahead of a key press that might be a shortcut. Accepting it
    // keeps an application shortcut with the same keys from firing, so the press arrives here as a
    // key to capture.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        !m_capturingKey.isEmpty()) {
        auto* b = qobject_cast<QPushButton*>(watched);
        // The application's filter sees events for other objects too, and those pass on untouched.
        if (b && b->property("hotkeyKey").toString() == m_capturingKey) {
            if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                finishCapture(key->key(), key->modifiers(), key->nativeScanCode());
            }
            // Consumed even when the capture has just ended, so the button doesn't act on the key
            // itself; Space, for instance, would otherwise click it.
            event->accept();
            return true;
        }
    }
    return SettingsTab::eventFilter(watched, event);
}

void HotkeysTab::endCapture()
{
    // Makes the call harmless when no capture runs, so the destructor, leave and the row actions
    // can call it freely.
    if (m_capturingKey.isEmpty())
        return;
    qApp->removeEventFilter(this);
    auto it = m_rows.find(m_capturingKey);
    if (it != m_rows.end()) {
        QPushButton* b = it->button;
        b->releaseKeyboard();
        b->setProperty("recording", false);
        repolish(b);
        b->setText(m_captureSavedText);
    }
    // Cleared last, because the row is looked up by this key above.
    m_capturingKey.clear();
    m_captureSavedText.clear();
}

void HotkeysTab::finishCapture(int key, Qt::KeyboardModifiers mods, quint32 keycode)
{
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
        key == Qt::Key_AltGr || key == Qt::Key_unknown || key == 0)
        return;  // modifiers alone keep the capture going
    // The capture state is copied out and reset before the key is acted on. clearRow below
    // therefore finds no running capture and doesn't put the old text back through endCapture.
    const QString rowKey = m_capturingKey;
    qApp->removeEventFilter(this);
    m_capturingKey.clear();
    const QString saved = m_captureSavedText;
    m_captureSavedText.clear();
    auto it = m_rows.find(rowKey);
    if (it == m_rows.end())
        return;
    QPushButton* b = it->button;
    b->releaseKeyboard();
    b->setProperty("recording", false);
    repolish(b);

    // Esc, Backspace and Delete are commands here whatever modifiers are held, so a capture can't
    // assign them as hotkeys.
    if (key == Qt::Key_Escape) {
        b->setText(saved);
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        clearRow(rowKey);
        return;
    }
    // Keeps the four real modifiers and drops marks such as the keypad's, so Ctrl with the
    // keypad's 5 is taken as Ctrl+5.
    const Qt::KeyboardModifiers held = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A symbol typed with Shift is written as its key: Ctrl+Shift+1, not Ctrl+Shift+!.
    const QKeySequence seq(keylevel::unshifted(QKeyCombination(held, Qt::Key(key)), keycode));
    // A sequence without portable text couldn't be stored, so the row keeps its previous state and
    // the button its previous text.
    if (seq.isEmpty() || portable(seq).isEmpty()) {
        b->setText(saved);
        return;
    }
    // Held in the row until write stores it. Resetting cleared matters, as a row cleared earlier
    // would otherwise still be written as empty.
    it->pending = seq;
    it->cleared = false;
    setRowSequence(*it, seq);
    refreshConflictBanner();
}

void HotkeysTab::clearRow(const QString& key)
{
    auto it = m_rows.find(key);
    if (it == m_rows.end())
        return;
    // Comes before the row is changed: endCapture puts the saved text back on the button and would
    // overwrite the new one if it ran later. restoreRow keeps the same order.
    if (key == m_capturingKey)
        endCapture();
    // An earlier capture is dropped too, so the row is either cleared or pending, not both.
    it->pending = QKeySequence();
    it->cleared = true;
    setRowSequence(*it, QKeySequence());
    refreshConflictBanner();
}

void HotkeysTab::restoreRow(const QString& key, const QString& factoryText)
{
    auto it = m_rows.find(key);
    if (it == m_rows.end())
        return;
    const QKeySequence seq = QKeySequence::fromString(factoryText, QKeySequence::PortableText);
    // Factory text that gives no sequence leaves the row as it was, with a running capture still
    // going.
    if (seq.isEmpty())
        return;
    if (key == m_capturingKey)
        endCapture();
    // A restored key is an unsaved edit like a captured one, even when it equals what is already
    // stored.
    it->pending = seq;
    it->cleared = false;
    setRowSequence(*it, seq);
    refreshConflictBanner();
}

bool HotkeysTab::detectConflicts(QString* message) const
{
    // Owners in the order they are found, so a message lists the fixed row first.
    QMap<QString, QStringList> owners;
    QStringList order;
    // Groups owners by key text and notes in order when a text is first seen, since the map sorts
    // by text. Empty text is skipped, so several unset hotkeys don't conflict with each other.
    auto own = [&](const QString& text, const QString& owner) {
        if (text.isEmpty())
            return;
        if (!owners.contains(text))
            order << text;
        owners[text] << owner;
    };
    // Uses rowSequence, so unsaved captures, restores and clears take part. A row holding Ctrl+F7
    // and a workflow stored as "ctrl+f7" end up under one text with two owners, which is a
    // conflict.
    for (const Setting* spec : hotkeysettings::all())
        own(compared(rowSequence(QLatin1String(spec->id))), QLatin1String(spec->id));
    for (const WorkflowEntry& flow : storedWorkflows())
        own(normalised(flow.hotkey), tr("操作流「%1」").arg(flow.name));
    for (const QString& text : std::as_const(order)) {
        const QStringList& who = owners.value(text);
        // Reports the first conflict and stops; another one shows up once this is resolved.
        // message may be null when just the answer is wanted.
        if (who.size() >= 2) {
            if (message)
                *message = tr("快捷键 %1 被多个动作占用：%2").arg(text, who.join(QStringLiteral(", ")));
            return false;
        }
    }
    return true;
}

void HotkeysTab::showConflict(const QString& message)
{
    m_conflictBanner->setText(message);
    m_conflictBanner->show();
}

// Called after each change to a row, so the banner also disappears as soon as an edit resolves the
// conflict.
void HotkeysTab::refreshConflictBanner()
{
    QString message;
    if (detectConflicts(&message))
        m_conflictBanner->hide();
    else
        showConflict(message);
}

}  // namespace tessary
