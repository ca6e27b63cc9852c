// The interface language as the user sees it: with the tray up and the hub
// built, English chosen on the settings page must reach every window, page,
// tab, dialog and menu at once, and so must a start in English; going back
// to Chinese must leave no English behind. A walker reads every visible text
// (labels, buttons, tab titles, tooltips, accessible names, placeholders,
// window titles, menu rows) and looks for Chinese characters; what the user
// typed or the program was handed (names, chat content) is left out.
//
// TESSARY_TEST_START_LANGUAGE=en_US starts in English instead of switching
// (zh_CN, the default, switches to English and back at run time);
// TESSARY_TEST_LANGUAGE_REPORT=1 lists what is found instead of failing;
// TESSARY_TEST_LANGUAGE_SHOTS=<folder> also saves every hub page and settings
// tab there, in the dark and the light theme, for a look.

#include "ai/aiprofile.h"
#include "ai/ui/aichatbubble.h"
#include "ai/ui/aichatdialog.h"
#include "ai/ui/aiimportdialog.h"
#include "ai/ui/aiservicedialog.h"
#include "ai/verifier.h"
#include "annotate/editorwindow.h"
#include "annotate/imagepreviewwindow.h"
#include "app/aichathost.h"
#include "app/bringup.h"
#include "app/hubwiring.h"
#include "app/startupoptions.h"
#include "capture/cheatsheetdialog.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/navigation.h"
#include "core/singleinstance.h"
#include "history/storageservice.h"
#include "mcp/setup/mcpguidancedialog.h"
#include "mcp/setup/mcppanel.h"
#include "ocr/localocrengine.h"
#include "pins/pinmanager.h"
#include "pins/pinspanel.h"
#include "pins/pintoolbar.h"
#include "pins/pinwindow.h"
#include "recording/recordingtrimdialog.h"
#include "recording/videoplayerwindow.h"
#include "recording/recordpanel.h"
#include "settings/settingspanel.h"
#include "shell/controlcenter.h"
#include "shell/trayservice.h"
#include "shell/updatedialog.h"
#include "shell/updateservice.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testbounds.h"
#include "tests/support/apptest.h"
#include "tests/support/trayapptest.h"
#include "tests/support/eventorder.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "workflow/workflowpanel.h"
#include "workflow/workflowrecorder.h"
#include "ui/banner.h"
#include "ui/controlid.h"
#include "ui/kbd.h"
#include "ui/titlebar.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTableWidget>
#include <QTabBar>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <set>

using namespace tessary;
using Page = ControlCenter::Page;

namespace {

bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// A button's glyph ("－", "＋") is a picture, not words in a language.
bool hasLetter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// The English the translation file gives for Chinese texts: what must not be
// seen once the interface is Chinese again. Only entries with an English word
// in them (not "OK", "PNG" or a bare name the Chinese shows too); a "%1"
// stands for anything.
class EnglishOfChinese {
public:
    bool load(const QString& tsPath)
    {
        QFile file(tsPath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QXmlStreamReader xml(&file);
        QString source;
        bool numerus = false;
        static const QRegularExpression word(QStringLiteral("[a-z]{3,}"));
        static const QRegularExpression arg(QStringLiteral("%(L?\\d|L?n)"));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("message")) {
                numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if ((xml.name() == QLatin1String("translation") && !numerus) ||
                       xml.name() == QLatin1String("numerusform")) {
                // A count text has one English form per number: each is one.
                const QString english = xml.readElementText(QXmlStreamReader::IncludeChildElements).remove(QLatin1Char('&')).trimmed();
                if (english.isEmpty() || !hasChinese(source) || !word.match(english).hasMatch())
                    continue;
                if (!english.contains(arg)) {
                    m_exact.insert(english);
                    continue;
                }
                QStringList pieces;
                for (const QString& piece : english.split(arg))
                    pieces << QRegularExpression::escape(piece);
                const QString pattern = pieces.join(QStringLiteral(".*"));
                m_patterns << QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'),
                                                 QRegularExpression::DotMatchesEverythingOption);
            }
        }
        return !xml.hasError() && !m_exact.isEmpty();
    }

    bool matches(QString text) const
    {
        text = text.remove(QLatin1Char('&')).trimmed();
        if (m_exact.contains(text))
            return true;
        for (const QRegularExpression& re : m_patterns)
            if (re.match(text).hasMatch())
                return true;
        return false;
    }

private:
    QSet<QString> m_exact;
    QList<QRegularExpression> m_patterns;
};

// One text the user can see, and where.
struct Seen {
    QString where;
    QString text;
};

class Walker {
public:
    // Texts that are data, not the program's words: what a demonstration or
    // the user put there (profile names, chat content, tool results).
    void excludeData(const QString& text) { m_data << text; }

    void walk(QWidget* root, const QString& area)
    {
        if (!root || !root->isVisible())
            return;
        visit(root, area);
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (w->isWindow() || !w->isVisibleTo(root) || dataHolder(w, root))
                continue;
            visit(w, area);
        }
    }

    void walkMenu(QMenu* menu, const QString& area)
    {
        if (!menu)
            return;
        add(area, menu->title());
        for (QAction* a : menu->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            const QString where = area + QLatin1String(" > ") + a->text();
            add(where, a->text());
            add(where, a->toolTip() == plainActionText(a->text()) ? QString() : a->toolTip());
            if (a->menu())
                walkMenu(a->menu(), where);
        }
    }

    const QList<Seen>& seen() const { return m_seen; }
    QList<Seen> chinese() const
    {
        QList<Seen> out;
        for (const Seen& s : m_seen)
            if (hasChinese(s.text) && hasLetter(s.text))
                out << s;
        return out;
    }
    QList<Seen> matching(const EnglishOfChinese& english) const
    {
        QList<Seen> out;
        for (const Seen& s : m_seen)
            if (english.matches(s.text))
                out << s;
        return out;
    }
    void clear()
    {
        m_seen.clear();
        m_once.clear();
    }

private:
    static QString plainActionText(QString text) { return text.remove(QLatin1Char('&')); }

    static QString describe(const QWidget* w)
    {
        QString out = QString::fromLatin1(w->metaObject()->className()).remove(QStringLiteral("tessary::"));
        if (!w->objectName().isEmpty())
            out += QLatin1Char('#') + w->objectName();
        return out;
    }

    // Input the user edits, and views whose rows are the user's data.
    static bool dataHolder(const QWidget* w, const QWidget* root)
    {
        for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
            const QString name = p->objectName();
            if (name == QLatin1String("MsgBubble") || name == QLatin1String("TurnAnswer") ||
                name == QLatin1String("TurnStepRow") || name == QLatin1String("TurnDetail"))
                return true;
        }
        return false;
    }

    void add(const QString& where, QString text, const void* owner = nullptr)
    {
        text = text.trimmed();
        if (text.isEmpty())
            return;
        for (const QString& d : m_data)
            if (text.contains(d))
                return;
        // A widget seen on several pages (the hub's frame) counts once.
        const QString tag = where.section(QLatin1String(" > "), -1);
        if (owner && !m_once.insert(QString::number(quintptr(owner)) + tag + text).second)
            return;
        m_seen.append({where, text});
    }

    static QString plain(const QString& text)
    {
        return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    }

    void visit(QWidget* w, const QString& area)
    {
        const QString where = area + QLatin1String(" > ") + describe(w);
        if (w->isWindow())
            add(where + QLatin1String(" [title]"), w->windowTitle(), w);
        add(where + QLatin1String(" [tooltip]"), plain(w->toolTip()), w);
        add(where + QLatin1String(" [accessible]"), w->accessibleName(), w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->textFormat() == Qt::MarkdownText) {
                QTextDocument shown;
                shown.setMarkdown(label->text());
                add(where, shown.toPlainText(), w);
            } else {
                add(where, plain(label->text()), w);
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(where, button->text(), w);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(where + QLatin1String(" [placeholder]"), edit->placeholderText(), w);
            if (edit->isReadOnly())
                add(where, edit->text(), w);
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
            add(where + QLatin1String(" [placeholder]"), edit->placeholderText(), w);
            if (edit->isReadOnly())
                add(where, edit->toPlainText(), w);
        } else if (auto* edit = qobject_cast<QTextEdit*>(w)) {
            add(where + QLatin1String(" [placeholder]"), edit->placeholderText(), w);
            if (edit->isReadOnly())
                add(where, edit->toPlainText(), w);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(where + QLatin1String(" [item]"), combo->itemText(i), w);
            if (combo->lineEdit())
                add(where + QLatin1String(" [placeholder]"), combo->lineEdit()->placeholderText(), w);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(where + QLatin1String(" [tab]"), tabs->tabText(i), w);
                add(where + QLatin1String(" [tab tooltip]"), tabs->tabToolTip(i), w);
            }
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            add(where, box->title(), w);
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            if (table->model() && !table->horizontalHeader()->isHidden())
                for (int i = 0; i < table->model()->columnCount(); ++i)
                    add(where + QLatin1String(" [header]"),
                        table->model()->headerData(i, Qt::Horizontal).toString(), w);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            if (!tree->isHeaderHidden())
                for (int i = 0; i < tree->columnCount(); ++i)
                    add(where + QLatin1String(" [header]"), tree->headerItem()->text(i), w);
        } else if (auto* chip = qobject_cast<ui::Kbd*>(w)) {
            add(where, chip->text(), w);
        } else if (auto* bar = qobject_cast<ui::TitleBar*>(w)) {
            add(where, bar->title(), w);
        }
    }

    QStringList m_data;
    QList<Seen> m_seen;
    std::set<QString> m_once;
};

bool reportOnly() { return qEnvironmentVariableIntValue("TESSARY_TEST_LANGUAGE_REPORT") == 1; }

// Saves the window in both themes when shots are asked for, as
// <folder>/<name>_<theme>.png; the theme in force is back afterwards.
void saveShots(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("TESSARY_TEST_LANGUAGE_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString before = ConfigManager::instance().theme();
    for (const char* theme : {"dark", "light"}) {
        ConfigManager::instance().setTheme(QLatin1String(theme));
        QTest::qWait(300);  // a look for a person, not a check: styles settle
        window->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, name, QLatin1String(theme)));
    }
    ConfigManager::instance().setTheme(before);
}

using test::startLanguage;

// What a person would see cut: a label narrower than its line or lower than
// its wrapped lines, a button narrower than its text (the selected
// navigation item's bold one included), a stray mnemonic that eats an "&".
QStringList cutOff(QWidget* root, const QString& area)
{
    QStringList out;
    if (!root || !root->isVisible())
        return out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible() || (w != root && w->isWindow()))
            continue;
        const QString name = QString::fromLatin1(w->metaObject()->className()).remove(QStringLiteral("tessary::"))
                             + (w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
                continue;
            const bool wraps = label->wordWrap();
            const int need = wraps ? label->heightForWidth(label->width()) : label->minimumSizeHint().width();
            const int have = wraps ? label->height() : label->width();
            if (need > have + 1)
                out << QStringLiteral("%1 > %2 \"%3\" needs %4 px, has %5")
                           .arg(area, name, label->text().left(60))
                           .arg(need)
                           .arg(have);
        } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
            // An empty field's hint, which Qt shortens with "…".
            if (!field->text().isEmpty() || field->placeholderText().isEmpty())
                continue;
            QStyleOptionFrame option;
            option.initFrom(field);
            const QRect inside = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field)
                                     .marginsRemoved(field->textMargins());
            int have = inside.width() - 4;
            for (QWidget* icon : field->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (icon->isVisible() && qobject_cast<QAbstractButton*>(icon))
                    have -= icon->width();
            const int need = field->fontMetrics().horizontalAdvance(field->placeholderText());
            if (need > have)
                out << QStringLiteral("%1 > %2 hint \"%3\" needs %4 px, has %5")
                           .arg(area, name, field->placeholderText().left(60))
                           .arg(need)
                           .arg(have);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString text = button->text();
            if (text.trimmed().isEmpty())
                continue;
            // A tool button down to its icon shows no text to cut (its tool
            // tip says what it does).
            if (auto* tool = qobject_cast<QToolButton*>(button);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            if (button->sizeHint().width() > button->width() + 1)
                out << QStringLiteral("%1 > %2 \"%3\" needs %4 px, has %5")
                           .arg(area, name, text)
                           .arg(button->sizeHint().width())
                           .arg(button->width());
            if (QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&')))
                out << QStringLiteral("%1 > %2 \"%3\" turns an ampersand into a mnemonic").arg(area, name, text);
        }
    }
    return out;
}

// The note beside the capture flow's steps, wrapped into a column narrower
// than both its one line and the strip's row: it gets the one or the other.
QStringList squeezedFlowNote(QWidget* root, const QString& area)
{
    auto* note = root ? root->findChild<QLabel*>(QStringLiteral("FlowNote")) : nullptr;
    if (!note || !note->isVisible())
        return {QStringLiteral("%1 > the flow note is not shown").arg(area)};
    QWidget* strip = note->parentWidget();
    const int row = strip->contentsRect().marginsRemoved(strip->layout()->contentsMargins()).width();
    const int want = std::min(note->fontMetrics().horizontalAdvance(note->text()), row);
    if (note->width() + 1 >= want)
        return {};
    return {QStringLiteral("%1 > FlowNote \"%2\" is %3 px wide in %4 lines; its line or the row needs %5 px")
                .arg(area, note->text())
                .arg(note->width())
                .arg(note->height() / std::max(1, note->fontMetrics().lineSpacing()))
                .arg(want)};
}

// Markdown marks left as text where a person reads.
QStringList rawMarkdown(const QList<Seen>& seen)
{
    QStringList out;
    static const QRegularExpression marks(QStringLiteral("\\*\\*\\S|(^|\\n)#{1,6} |`[^`]+`"));
    for (const Seen& s : seen)
        if (marks.match(s.text).hasMatch())
            out << s.where + QStringLiteral(" :: ") + s.text.left(80);
    return out;
}

// Runs `open`, which shows a modal window, hands that window to `look` and
// closes it again; false when none came.
bool withModal(const std::function<void()>& open, const std::function<void(QWidget*)>& look)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen || !modal->isVisible())
            return;
        seen = true;
        poll.stop();
        QCoreApplication::processEvents();
        look(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    open();
    return seen || QTest::qWaitFor([&] { return seen; }, test::scaledMs(10000));
}

// The demonstration data the probes show: names and conversation, not ours.
const QStringList& demoData()
{
    static const QStringList data = {
        QStringLiteral("公司网关"), QStringLiteral("团队账号"), QStringLiteral("Anthropic 工作"),
        QStringLiteral("本地网关"), QStringLiteral("[dump]"), QStringLiteral("先找到设置窗口。"),
        QStringLiteral("被弹层挡住了"), QStringLiteral("还没有操作电脑的许可"), QStringLiteral("9 个窗口"),
        QStringLiteral("142 个元素"), QStringLiteral("目标 e87"),
        // Each language names itself.
        QStringLiteral("简体中文")};
    return data;
}

}  // namespace

class TestUiLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A start in English finds the language in the settings file.
        QVERIFY(test::startTrayInLanguage(m_app, m_lock, m_argc, m_argv));
        QVERIFY(TrayService::instance().menu());
        // The hub with every page (the long ones are built as they are
        // first shown), the chat window on its AI page among them.
        g_openHubAtPage(QStringLiteral("ai"));
        QVERIFY(main::hubGuard);
        for (const ControlCenter::NavEntry& e : main::hubGuard->navEntries())
            main::hubGuard->showPage(e.page);
        g_openHubAtPage(QStringLiteral("ai"));
        QVERIFY(main::hubSettingsPanel && main::hubRecordPanel);
        QVERIFY(test::waitExposed(main::hubGuard.data()));
        // A pin of a capture and the editor opened from its bar, as a user
        // does it: both stay open through every switch of the language.
        auto* pins = m_app->findChild<PinManager*>();
        QVERIFY(pins);
        QPixmap shot(360, 220);
        shot.fill(QColor(0x2E, 0x5E, 0x8E));
        m_pin = pins->createPin(shot);
        QVERIFY(m_pin);
        QVERIFY(test::waitExposed(m_pin.data()));
        m_pin->toolbar()->editButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT((m_editor = openEditor()), 10000);
        QVERIFY(test::waitExposed(m_editor.data()));
        // What a pin opens beside it: the quick-ask bubble from its menu and
        // the dialog a recognition or translation shows its text in; and the
        // large preview the chat window opens for an attached picture.
        auto* ask = m_pin->contextMenu()->findChild<QMenu*>(QStringLiteral("askAi"));
        QVERIFY(ask && !ask->actions().isEmpty());
        ask->actions().constLast()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT((m_bubble = shownTopLevel<AiChatBubble>()), 10000);
        QVERIFY(test::waitExposed(m_bubble.data()));
        {
            // The whole-image recognition of the pin's menu, over the
            // scripted local engine; the engine goes again afterwards.
            test::OcrAppDir engine;
            QVERIFY(!engine.place(QStringLiteral("ocr/RapidOCR-json")).isEmpty());
            LocalOcrEngine::instance().refresh();
            QAction* recognize = m_pin->contextMenu()->findChild<QAction*>(QStringLiteral("ocrLocal"));
            QVERIFY(recognize);
            recognize->trigger();
            QTRY_VERIFY_WITH_TIMEOUT((m_result = resultDialog()), test::scaledMs(30000));
            QVERIFY(test::waitExposed(m_result.data()));
            auto* text = m_result->findChild<QTextEdit*>();
            QVERIFY(text && !text->toPlainText().isEmpty());
            m_walker.excludeData(text->toPlainText());
            LocalOcrEngine::instance().shutdown();
        }
        LocalOcrEngine::instance().refresh();
        QVERIFY(main::aiDlgGuard);
        main::aiDlgGuard->showImagePreviewPix(shot);
        QTRY_VERIFY_WITH_TIMEOUT((m_preview = shownTopLevel<ImagePreviewWindow>()), 10000);
        QVERIFY(test::waitExposed(m_preview.data()));
        // The trim dialog of a recording and the video player wait for the
        // user without holding the rest of the program: they stay open
        // through the switches too.
        QVERIFY(m_frames.isValid());
        for (int i = 0; i < 4; ++i) {
            QImage frame(64, 48, QImage::Format_RGB32);
            frame.fill(QColor(40 * i, 40 * i, 40 * i));
            QVERIFY(frame.save(m_frames.filePath(QStringLiteral("frame_%1.png").arg(i, 6, 10, QLatin1Char('0')))));
        }
        m_trim = new RecordingTrimDialog(m_frames.path(), 4, 10);
        m_trim->show();
        QVERIFY(test::waitExposed(m_trim.data()));
        m_player = new VideoPlayerWindow;
        m_player->show();
        QVERIFY(test::waitExposed(m_player.data()));
        for (const QString& d : demoData())
            m_walker.excludeData(d);
        // A name the user gave is data; one left at its preset's label is ours.
        for (const AiProfile& p : ConfigManager::instance().aiProfiles())
            if (!p.name.isEmpty() && p.name != aiPresetById(p.preset)->label)
                m_walker.excludeData(p.name);
    }

    void cleanupTestCase()
    {
        delete m_trim.data();
        delete m_player.data();
        delete m_bubble.data();
        delete m_preview.data();
        if (m_editor)
            m_editor->close();
        if (m_pin)
            m_pin->close();
        delete main::hubGuard.data();
        m_lock.reset();
    }

    void englishEverywhere()
    {
        if (startLanguage() == QLatin1String("zh_CN")) {
            m_chineseTitles = pageTitles();
            switchLanguageInSettings(QStringLiteral("en_US"));
        }
        walkEverything();
        const QList<Seen> found = m_walker.chinese();
        report(found);
        if (!reportOnly())
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 Chinese texts in English").arg(found.size())));
    }

    // The longer English texts get the room they need: every item of a
    // settings combo fits its box, and the recording page's pause line is
    // not cut.
    void englishFits()
    {
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        hub->showPage(Page::Settings);
        SettingsPanel* settings = main::hubSettingsPanel;
        QVERIFY(settings);
        QStringList cut;
        for (int tab = 0; tab < SettingsPanel::tabSpecs().size(); ++tab) {
            settings->showTab(tab);
            QCoreApplication::processEvents();
            for (QComboBox* box : settings->findChildren<QComboBox*>()) {
                if (!box->isVisible() || box->isEditable())
                    continue;
                QStyleOptionComboBox option;
                option.initFrom(box);
                option.frame = box->hasFrame();
                const QRect field =
                    box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
                for (int i = 0; i < box->count(); ++i) {
                    const int needed = box->fontMetrics().horizontalAdvance(box->itemText(i));
                    if (needed > field.width())
                        cut << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                                   .arg(box->accessibleName(), box->itemText(i))
                                   .arg(needed)
                                   .arg(field.width());
                }
            }
        }
        hub->showPage(Page::Record);
        QCoreApplication::processEvents();
        auto* pause = hub->findChild<QLabel*>(QStringLiteral("RecGoPauseText"));
        QVERIFY(pause);
        if (pause->width() < pause->sizeHint().width())
            cut << QStringLiteral("RecGoPauseText \"%1\" needs %2 px, has %3")
                       .arg(pause->text())
                       .arg(pause->sizeHint().width())
                       .arg(pause->width());
        // The chat window's search field shows its whole placeholder in the
        // fixed sidebar, in either theme.
        {
            AiChatDialog chat;
            chat.openEmpty();
            chat.show();
            QVERIFY(test::waitExposed(&chat));
            auto* search = chat.findChild<QLineEdit*>(QStringLiteral("ConvSearchEdit"));
            QVERIFY(search && search->isVisible());
            const QString before = ConfigManager::instance().theme();
            for (const char* theme : {"dark", "light"}) {
                ConfigManager::instance().setTheme(QLatin1String(theme));
                QCoreApplication::processEvents();
                const int needed = search->fontMetrics().horizontalAdvance(search->placeholderText());
                const int room = placeholderRoom(search);
                qInfo().noquote() << "search placeholder" << theme << "needs" << needed << "has" << room
                                  << "field" << search->width();
                if (needed > room)
                    cut << QStringLiteral("ConvSearchEdit (%1) \"%2\" needs %3 px, has %4")
                               .arg(QLatin1String(theme), search->placeholderText())
                               .arg(needed)
                               .arg(room);
            }
            ConfigManager::instance().setTheme(before);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The windows and notices a user meets on the way, whole and in English:
    // every page with its navigation item selected (bold) and the status
    // line; the MCP page with calls in its audit, a notice, "What is MCP"
    // and the rules dialog; an update on offer, in its dialog and the About
    // banner, with Markdown notes drawn; the workflow page while recording.
    void dialogsAndNoticesWhole()
    {
        QCOMPARE(ConfigManager::instance().language(), QStringLiteral("en_US"));
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        Walker walker;
        for (const QString& d : demoData())
            walker.excludeData(d);
        QStringList cut;

        for (const ControlCenter::NavEntry& e : hub->navEntries()) {
            hub->showPage(e.page);
            QCoreApplication::processEvents();
            const QString page = QString::fromLatin1(QMetaEnum::fromType<Page>().valueToKey(int(e.page)));
            for (const char* part : {"HubNav", "HubHead", "HubStatusBar"})
                cut += cutOff(hub->findChild<QWidget*>(QLatin1String(part)), page + QLatin1Char(':') + QLatin1String(part));
            if (e.page == Page::Sandbox)
                saveShots(hub, QStringLiteral("nav_selected_sandbox"));
        }

        // The MCP page, its audit holding calls made before it showed.
        StorageService::instance().insertMcpAudit(QStringLiteral("external_mcp"), QStringLiteral("count_shots"),
                                                  QStringLiteral("{}"), QStringLiteral("12"),
                                                  QStringLiteral("auto"), {});
        hub->showPage(Page::Mcp);
        QCoreApplication::processEvents();
        McpPanel* mcp = main::hubMcpPanel;
        QVERIFY(mcp);
        auto* audit = mcp->findChild<QTableWidget*>(QStringLiteral("McpAuditTable"));
        QVERIFY(audit && audit->rowCount() >= 1);
        bool latest = false;
        for (QLabel* l : mcp->findChildren<QLabel*>())
            latest = latest || l->text() == QStringLiteral("Latest %1").arg(audit->rowCount());
        QVERIFY2(latest, "the audit's count is not the one of the rows shown");
        QPushButton* copy = nullptr;
        if (QWidget* zed = mcp->findChild<QWidget*>(QStringLiteral("McpClientCard_zed")))
            for (QPushButton* b : zed->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Copy JSON"))
                    copy = b;
        QVERIFY(copy);
        copy->click();
        QCoreApplication::processEvents();
        walker.walk(hub, QStringLiteral("mcp"));
        cut += cutOff(mcp, QStringLiteral("mcp"));
        for (QWidget* p = audit->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(audit);
                break;
            }
        saveShots(hub, QStringLiteral("mcp_audit"));
        QPushButton* whatIs = nullptr;
        for (QPushButton* b : hub->findChild<QWidget*>(QStringLiteral("HubHead"))->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("What is MCP"))
                whatIs = b;
        QVERIFY(whatIs);
        QVERIFY(withModal([whatIs] { whatIs->click(); }, [&](QWidget* box) {
            walker.walk(box, QStringLiteral("whatismcp"));
            cut += cutOff(box, QStringLiteral("whatismcp"));
            saveShots(box, QStringLiteral("what_is_mcp"));
        }));
        QPushButton* rules = nullptr;
        if (QWidget* claude = mcp->findChild<QWidget*>(QStringLiteral("McpClientCard_claude-code")))
            rules = claude->findChild<QPushButton*>(QStringLiteral("McpRulesButton"));
        QVERIFY(rules);
        QVERIFY(withModal([rules] { rules->click(); }, [&](QWidget* dialog) {
            QVERIFY(qobject_cast<McpGuidanceDialog*>(dialog));
            walker.walk(dialog, QStringLiteral("rules"));
            cut += cutOff(dialog, QStringLiteral("rules"));
            saveShots(dialog, QStringLiteral("write_rules"));
        }));

        // An update on offer, its notes in Markdown.
        QTemporaryDir served;
        QVERIFY(served.isValid());
        QFile manifest(served.filePath(QStringLiteral("update.json")));
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        manifest.write(QJsonDocument(QJsonObject{
                                         {QStringLiteral("version"), QStringLiteral("99.0.0")},
                                         {QStringLiteral("notes"),
                                          QStringLiteral("## What's new\n- **Fixed**: pins keep their place\n"
                                                         "- `tessary --mcp` starts the program *once*\n")},
                                         {QStringLiteral("download_url"), QStringLiteral("https://example.org/t.bin")},
                                         {QStringLiteral("pub_date"), QStringLiteral("2026-12-01")}})
                           .toJson());
        manifest.close();
        QProcess server;
        server.start(QStringLiteral("python3"),
                     {QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/httpfixture.py"), served.path()});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), test::scaledMs(10000));
        const int port = server.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        UpdateService& updates = UpdateService::instance();
        updates.setLoopbackHttpAllowedForTests(true);
        updates.setManifestUrlForTests(QStringLiteral("http://127.0.0.1:%1/update.json").arg(port));
        updates.checkManually();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateDialog::current() && UpdateDialog::current()->isVisible(), test::scaledMs(15000));
        // On screen and laid out before it is looked at.
        QVERIFY(test::waitExposed(UpdateDialog::current()));
        QVERIFY(test::deliverPosted());
        walker.walk(UpdateDialog::current(), QStringLiteral("update"));
        cut += cutOff(UpdateDialog::current(), QStringLiteral("update"));
        saveShots(UpdateDialog::current(), QStringLiteral("update_dialog"));
        hub->showPage(Page::Settings);
        main::hubSettingsPanel->showTab(SettingsPanel::TabAbout);
        QCoreApplication::processEvents();
        auto* banner = hub->findChild<ui::Banner*>();
        for (ui::Banner* b : hub->findChildren<ui::Banner*>())
            if (ui::controlId(b) == QLatin1String("about-update-banner"))
                banner = b;
        QVERIFY(banner);
        QString bannerText;
        for (QLabel* l : banner->findChildren<QLabel*>()) {
            QTextDocument shown;
            if (l->textFormat() == Qt::PlainText)
                shown.setPlainText(l->text());
            else
                shown.setHtml(l->text());
            bannerText += shown.toPlainText() + QLatin1Char('\n');
        }
        QVERIFY2(bannerText.contains(QStringLiteral("Fixed: pins keep their place")), qPrintable(bannerText));
        QVERIFY2(!bannerText.contains(QStringLiteral("**")) && !bannerText.contains(QStringLiteral("## ")),
                 qPrintable(bannerText));
        cut += cutOff(banner, QStringLiteral("about"));
        saveShots(hub, QStringLiteral("about_banner"));
        delete UpdateDialog::current();
        updates.setManifestUrlForTests(QString());
        updates.setPhase(UpdateService::Idle, -1);
        server.kill();
        server.waitForFinished();

        // The workflow page while the user records, in a window as narrow as
        // the hub goes, where its hints wrap the most.
        hub->showPage(Page::Workflow);
        const QSize hubSize = hub->size();
        hub->resize(hub->minimumWidth(), hub->height());
        QTRY_COMPARE_WITH_TIMEOUT(hub->width(), hub->minimumWidth(), test::windowWaitMs());
        qInfo().noquote() << "the hub at its narrowest:" << hub->width() << "px";
        QCoreApplication::processEvents();
        QPushButton* record = nullptr;
        for (QPushButton* b : hub->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("Record new workflow"))
                record = b;
        QVERIFY(record);
        record->click();
        QTRY_VERIFY(WorkflowRecorder::instance().isRecording());
        QCoreApplication::processEvents();
        walker.walk(hub, QStringLiteral("workflow:recording"));
        cut += cutOff(main::hubWorkflowPanel->findChild<QWidget*>(QStringLiteral("WfRecCard")),
                      QStringLiteral("workflow:recording"));
        for (const char* part : {"HubNav", "HubHead", "HubStatusBar"})
            cut += cutOff(hub->findChild<QWidget*>(QLatin1String(part)), QStringLiteral("narrowest:") + QLatin1String(part));
        saveShots(hub, QStringLiteral("workflow_recording"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->objectName() == QLatin1String("WfRecordBadge") || w->inherits("tessary::ToastNotification"))) {
                walker.walk(w, QStringLiteral("workflow:notice"));
                cut += cutOff(w, QStringLiteral("workflow:notice"));
            }
        WorkflowRecorder::instance().cancel();
        QTRY_VERIFY(!WorkflowRecorder::instance().isRecording());
        // At that width, the workflow's detail pane and the history toolbar
        // keep their texts whole too.
        QCoreApplication::processEvents();
        cut += cutOff(main::hubWorkflowPanel->findChild<QWidget*>(QStringLiteral("WfDetailPane")),
                      QStringLiteral("narrowest:workflow detail"));
        saveShots(hub, QStringLiteral("workflow_narrowest"));
        hub->showPage(Page::History);
        QCoreApplication::processEvents();
        QTRY_VERIFY(hub->findChild<QWidget*>(QStringLiteral("HistoryToolbar")) &&
                    hub->findChild<QWidget*>(QStringLiteral("HistoryToolbar"))->isVisible());
        walker.walk(hub, QStringLiteral("history:narrowest"));
        cut += cutOff(hub->findChild<QWidget*>(QStringLiteral("HistoryToolbar")),
                      QStringLiteral("narrowest:history toolbar"));
        saveShots(hub, QStringLiteral("history_narrowest"));
        // The pins page at that width: its rows of buttons wrap rather than
        // have the page scroll sideways.
        hub->showPage(Page::Pins);
        QVERIFY(main::hubPinsPanel);
        QScrollArea* pinsScroll = main::hubPinsPanel->scrollArea();
        QVERIFY(pinsScroll);
        QTRY_VERIFY(pinsScroll->isVisible());
        QCoreApplication::processEvents();
        walker.walk(main::hubPinsPanel, QStringLiteral("pins:narrowest"));
        cut += cutOff(main::hubPinsPanel, QStringLiteral("narrowest:pins"));
        if (const int sideways = pinsScroll->horizontalScrollBar()->maximum(); sideways > 0)
            cut << QStringLiteral("narrowest:pins scrolls sideways by %1 px").arg(sideways);
        saveShots(hub, QStringLiteral("pins_narrowest"));
        // The AI chat page at that width: its suggestion cards, the key
        // notice and the bar over the messages stay inside the window.
        hub->showPage(Page::Ai);
        QTRY_VERIFY(hub->pageStack()->currentWidget() && hub->pageStack()->currentWidget()->isVisible());
        QCoreApplication::processEvents();
        {
            QWidget* chat = hub->pageStack()->currentWidget();
            walker.walk(chat, QStringLiteral("ai:narrowest"));
            cut += cutOff(chat, QStringLiteral("narrowest:ai"));
            for (QWidget* w : chat->findChildren<QWidget*>()) {
                if (!w->isVisible() || w->isWindow())
                    continue;
                const QRect at(w->mapTo(hub, QPoint(0, 0)), w->size());
                // What a scroll area holds may run past its viewport; the
                // area itself may not run past the window.
                if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("qt_scrollarea_viewport"))
                    continue;
                if (at.right() > hub->rect().right())
                    cut << QStringLiteral("narrowest:ai %1#%2 runs %3 px past the window")
                               .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                               .arg(at.right() - hub->rect().right());
            }
        }
        saveShots(hub, QStringLiteral("ai_narrowest"));
        // The settings at that width: the English texts, much longer than
        // the Chinese (the shortcuts' statuses, the rows' labels and
        // choices), wrap or move under their rows rather than push them past
        // the page, on every tab.
        hub->showPage(Page::Settings);
        QVERIFY(main::hubSettingsPanel);
        for (const SettingsPanel::TabSpec& spec : SettingsPanel::tabSpecs()) {
            main::hubSettingsPanel->showTab(spec.id);
            QCoreApplication::processEvents();
            for (QScrollArea* area : main::hubSettingsPanel->findChildren<QScrollArea*>()) {
                if (!area->isVisible())
                    continue;
                if (const int sideways = area->horizontalScrollBar()->maximum(); sideways > 0)
                    cut << QStringLiteral("narrowest:settings %1 scrolls sideways by %2 px")
                               .arg(QLatin1String(spec.key))
                               .arg(sideways);
            }
            if (spec.id == SettingsPanel::TabHotkeys)
                saveShots(hub, QStringLiteral("shortcuts_narrowest"));
            if (spec.id == SettingsPanel::TabCapture) {
                cut += squeezedFlowNote(main::hubSettingsPanel, QStringLiteral("narrowest:settings capture"));
                saveShots(hub, QStringLiteral("capture_narrowest"));
            }
        }
        hub->resize(hubSize);

        const QList<Seen> chinese = walker.chinese();
        qInfo().noquote() << "texts seen:" << walker.seen().size() << "· Chinese:" << chinese.size()
                          << "· cut:" << cut.size();
        for (const Seen& c : chinese)
            qInfo().noquote() << "  " << c.where << "::" << c.text.left(120).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QStringList marks = rawMarkdown(walker.seen());
        for (const QString& m : marks)
            qInfo().noquote() << "  raw Markdown:" << m;
        for (const QString& c : cut)
            qInfo().noquote() << "  cut:" << c;
        if (reportOnly())
            return;
        QVERIFY2(chinese.isEmpty(), qPrintable(QStringLiteral("%1 Chinese texts in English").arg(chinese.size())));
        QVERIFY2(marks.isEmpty(), qPrintable(marks.join(QLatin1Char('\n'))));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Counts read as one or many in English: zero and two take the plural,
    // one the singular, with the number in its place.
    void countTexts_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("english");
        struct Row {
            const char* name;
            const char* context;
            const char* source;
            const char* one;
            const char* many;
        };
        const Row rows[] = {
            {"privacy files", "tessary::PrivacyTab", "%n 个文件", "%n file", "%n files"},
            {"privacy records", "tessary::PrivacyTab", "共 %n 条", "%n entry", "%n entries"},
            {"privacy counted", "tessary::PrivacyTab", "· 计入上限的 %n 张", " · %n counts toward the limit",
             " · %n count toward the limit"},
            {"pin result characters", "tessary::PinWindow", "%1 · %n 字符 · 全部已复制", "%1 · %n character · all copied",
             "%1 · %n characters · all copied"},
            {"recorded frames", "tessary::RecordingIndicator", "已录 %n 帧", "%n frame recorded", "%n frames recorded"},
            {"trim frames", "tessary::RecordingTrimDialog", "保存后得到：%n 帧 · %1 秒", "You will get: %n frame · %1 s",
             "You will get: %n frames · %1 s"},
            {"trim cuts", "tessary::RecordingTrimDialog", "  ·  已剪 %n 段", "  ·  %n segment cut", "  ·  %n segments cut"},
            {"workflow rows", "tessary::WorkflowPanel", "%n 条", "%n item", "%n items"},
            {"workflow steps", "tessary::WorkflowPanel", "已导入「%1」· %n 步", "Imported \"%1\" · %n step",
             "Imported \"%1\" · %n steps"},
            {"capture delay", "tessary::CaptureManager", "将在 %n 秒后开始截图", "Capture will start in %n second",
             "Capture will start in %n seconds"},
            {"hotkeys", "QObject", "%n 个全局热键已注册", "%n global hotkey registered", "%n global hotkeys registered"},
            {"ocr characters", "QObject", "识别 %n 字符 · 已复制到剪贴板", "Recognized %n char · copied to clipboard",
             "Recognized %n chars · copied to clipboard"},
            {"stale clients", "tessary::McpPanel", "%n 个指向旧程序", "%n points to an old program",
             "%n point to an old program"},
            {"library size", "tessary::HistoryPanel",
             "收藏过的不参与这个滚动删除 —— 想长期留着的图先点一下收藏。当前库里共 %n 张。",
             "Favorites take no part in this rolling deletion — favorite a picture to keep it for good. The library "
             "now holds %n capture.",
             "Favorites take no part in this rolling deletion — favorite a picture to keep it for good. The library "
             "now holds %n captures."},
            {"chat models", "tessary::aiaccess::AiServiceDialog", "✓ 发现 %n 个可对话模型", "✓ Found %n chat model",
             "✓ Found %n chat models"},
        };
        for (const Row& row : rows) {
            for (int n : {0, 1, 2}) {
                QString english = QString::fromUtf8(n == 1 ? row.one : row.many);
                english.replace(QLatin1String("%n"), QString::number(n));
                QTest::addRow("%s %d", row.name, n)
                    << QByteArray(row.context) << QString::fromUtf8(row.source) << n << english;
            }
        }
    }
    void countTexts()
    {
        QFETCH(QByteArray, context);
        QFETCH(QString, source);
        QFETCH(int, n);
        QFETCH(QString, english);
        QCOMPARE(ConfigManager::instance().language(), QStringLiteral("en_US"));
        QCOMPARE(QCoreApplication::translate(context.constData(), source.toUtf8().constData(), nullptr, n), english);
    }

    // The same as the hub's status line builds it from the hotkey counts.
    void hotkeySummary_data()
    {
        QTest::addColumn<int>("registered");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("english");
        QTest::newRow("none of none") << 0 << 0 << "0 global hotkeys registered";
        QTest::newRow("one of one") << 1 << 1 << "1 global hotkey registered";
        QTest::newRow("two of two") << 2 << 2 << "2 global hotkeys registered";
        const QString none = QStringLiteral(" (this desktop platform doesn't support global hotkeys yet)");
        QTest::newRow("none of one") << 0 << 1 << QStringLiteral("0/1 global hotkey registered") + none;
        QTest::newRow("none of eleven") << 0 << 11 << QStringLiteral("0/11 global hotkeys registered") + none;
    }
    void hotkeySummary()
    {
        QFETCH(int, registered);
        QFETCH(int, total);
        QFETCH(QString, english);
        QCOMPARE(ConfigManager::instance().language(), QStringLiteral("en_US"));
        QCOMPARE(hubtext::hotkeySummary(registered, total), english);
    }

    // A label that leads on to more (a menu row, a button, a field's hint)
    // ends in the one character "…" in both languages, as the rest do, not
    // in three full stops (a menu row's shortcut after a tab aside); "..."
    // may stay inside a text (a format, a path).
    void labelEllipses_data()
    {
        QTest::addColumn<QString>("element");
        QTest::newRow("Chinese sources") << QStringLiteral("source");
        QTest::newRow("English") << QStringLiteral("translation");
    }
    void labelEllipses()
    {
        QFETCH(QString, element);
        QFile file(QStringLiteral(TESSARY_SOURCE_DIR "/resources/i18n/tessary_en_US.ts"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList dotted;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element) {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                const QString label = text.section(QLatin1Char('\t'), 0, 0).trimmed();
                if (label.endsWith(QLatin1String("...")))
                    dotted << text;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(dotted.isEmpty(), qPrintable(dotted.join(QLatin1Char('\n'))));
    }

    void backToChinese()
    {
        if (startLanguage() != QLatin1String("zh_CN"))
            QSKIP("a start in English has no Chinese titles to come back to");
        switchLanguageInSettings(QStringLiteral("zh_CN"));
        const QStringList titles = pageTitles();
        // Everything walked again: no English the translation file gives for
        // a Chinese text may be left.
        EnglishOfChinese english;
        QVERIFY(english.load(QStringLiteral(TESSARY_SOURCE_DIR "/resources/i18n/tessary_en_US.ts")));
        walkEverything();
        const QList<Seen> leftOver = m_walker.matching(english);
        qInfo().noquote() << "visible texts:" << m_walker.seen().size() << "· English left over:" << leftOver.size();
        for (const Seen& s : leftOver)
            qInfo().noquote() << "  " << s.where << "::" << s.text.left(120).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (reportOnly()) {
            for (int i = 0; i < titles.size(); ++i)
                if (titles.at(i) != m_chineseTitles.value(i))
                    qInfo().noquote() << "  left over:" << titles.at(i) << "(was" << m_chineseTitles.value(i) << ")";
            return;
        }
        QCOMPARE(titles, m_chineseTitles);
        QVERIFY2(leftOver.isEmpty(), qPrintable(QStringLiteral("%1 English texts in Chinese").arg(leftOver.size())));
    }

    // The chat window is built again in the new language with what the user
    // had typed and attached, not emptied.
    void chatDraftSurvivesSwitch()
    {
        if (startLanguage() != QLatin1String("zh_CN"))
            QSKIP("switches at run time only");
        QPointer<AiChatDialog> before = main::aiDlgGuard.data();
        QVERIFY(before);
        const QString draft = QStringLiteral("还没发出去的一句话");
        before->inputField()->setPlainText(draft);
        QPixmap attachment(40, 30);
        attachment.fill(Qt::red);
        before->setPendingAttachment(attachment);
        switchLanguageInSettings(QStringLiteral("en_US"));
        QTRY_VERIFY(!before && main::aiDlgGuard);
        QCOMPARE(main::aiDlgGuard->inputText(), draft);
        QCOMPARE(main::aiDlgGuard->pendingAttachment().size(), attachment.size());
        switchLanguageInSettings(QStringLiteral("zh_CN"));
        QCOMPARE(main::aiDlgGuard->inputText(), draft);
    }

private:
    // The apply of the settings page, as a user does it.
    void switchLanguageInSettings(const QString& language)
    {
        g_openSettingsPage(SettingsPanel::TabGeneral);
        SettingsPanel* settings = main::hubSettingsPanel;
        QVERIFY(settings);
        auto* combo = static_cast<QComboBox*>(nullptr);
        if (!combo) {
            for (QComboBox* c : settings->findChildren<QComboBox*>())
                if (ui::controlId(c) == QLatin1String("general-language"))
                    combo = c;
        }
        QVERIFY(combo);
        combo->setCurrentIndex(combo->findData(language));
        QPushButton* apply = nullptr;
        for (QPushButton* b : settings->findChildren<QPushButton*>())
            if (ui::controlId(b) == QLatin1String("settings-apply"))
                apply = b;
        QVERIFY(apply);
        apply->click();
        QCOMPARE(ConfigManager::instance().language(), language);
        // The hub shows the new language once its rebuild has run.
        const QString start = language == QLatin1String("en_US") ? QStringLiteral("Start") : QStringLiteral("开始");
        QTRY_VERIFY_WITH_TIMEOUT(main::hubGuard && main::hubGuard->navEntries().value(0).button &&
                                     main::hubGuard->navEntries().value(0).button->text().contains(start),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(main::hubSettingsPanel && main::hubRecordPanel, test::scaledMs(30000));
    }

    // Every page's head title, the nav labels and the settings tab titles.
    QStringList pageTitles()
    {
        QStringList out;
        ControlCenter* hub = main::hubGuard;
        if (!hub)
            return out;
        for (const ControlCenter::NavEntry& e : hub->navEntries()) {
            out << e.button->text();
            hub->showPage(e.page);
            QCoreApplication::processEvents();
            if (auto* title = hub->findChild<QLabel*>(QStringLiteral("HubTitle")))
                out << title->text();
        }
        if (SettingsPanel* settings = main::hubSettingsPanel) {
            for (QPushButton* b : settings->findChildren<QPushButton*>(QStringLiteral("SettingsTab")))
                out << b->text();
        }
        out << hub->windowTitle();
        return out;
    }

    static EditorWindow* openEditor() { return shownTopLevel<EditorWindow>(); }

    QDialog* resultDialog() const
    {
        for (QDialog* d : m_pin->findChildren<QDialog*>(QStringLiteral("ResultDlg")))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    template <typename Window>
    static Window* shownTopLevel()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(w); window && window->isVisible())
                return window;
        return nullptr;
    }

    // The width a line edit draws its placeholder in: from the cursor at the
    // start of the empty field to the cursor at the end of a text too long
    // for it, which the field scrolls to its right edge on the next paint.
    // A clear button takes room only while there is text to clear, so it is
    // off while the long text measures.
    static int placeholderRoom(QLineEdit* edit)
    {
        const QString kept = edit->text();
        const bool clearButton = edit->isClearButtonEnabled();
        edit->clear();
        edit->repaint();
        const auto cursorX = [edit] { return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(); };
        const int start = cursorX();
        edit->setClearButtonEnabled(false);
        edit->setText(QString(400, QLatin1Char('m')));
        edit->end(false);
        edit->repaint();
        const int end = cursorX();
        edit->setText(kept);
        edit->setClearButtonEnabled(clearButton);
        return end - start;
    }

    // Opens the widget's context menu as a right click does, walks it with
    // its submenus while it is open, and closes it again.
    void walkContextMenu(QWidget* widget, const QPoint& at, const QString& area)
    {
        bool walked = false;
        QPointer<QTimer> waiting = test::onNextMenu([&](QMenu* menu) {
            m_walker.walkMenu(menu, area);
            walked = true;
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
        if (waiting)
            delete waiting.data();
        QVERIFY2(walked, qPrintable(area + QStringLiteral(": no menu opened")));
    }

    // The pin opened at the start, its hover bar and menu, and the editor
    // in both its modes (edit mode shows the tool bar).
    void walkPinAndEditor()
    {
        QVERIFY(m_pin);
        m_walker.walk(m_pin, QStringLiteral("pin"));
        // Walked at once: the pin puts its bar away again when no pointer is
        // over either of them.
        m_pin->toolbar()->show();
        m_walker.walk(m_pin->toolbar(), QStringLiteral("pin:bar"));
        m_pin->toolbar()->hide();
        m_walker.walkMenu(m_pin->contextMenu(), QStringLiteral("pin:menu"));
        walkContextMenu(m_pin, m_pin->rect().center(), QStringLiteral("pin:right-click"));
        QVERIFY(m_bubble);
        m_walker.walk(m_bubble, QStringLiteral("pin:bubble"));
        saveShots(m_bubble, QStringLiteral("pin_bubble"));
        QVERIFY(m_result);
        m_walker.walk(m_result, QStringLiteral("pin:result"));
        saveShots(m_result, QStringLiteral("pin_result"));
        QVERIFY(m_preview);
        m_walker.walk(m_preview, QStringLiteral("preview"));
        QVERIFY(m_editor);
        m_editor->setViewMode(EditorWindow::View);
        QCoreApplication::processEvents();
        m_walker.walk(m_editor, QStringLiteral("editor:view"));
        walkContextMenu(m_editor, m_editor->rect().center(), QStringLiteral("editor:right-click"));
        m_editor->setViewMode(EditorWindow::Edit);
        QCoreApplication::processEvents();
        m_walker.walk(m_editor, QStringLiteral("editor:edit"));
        saveShots(m_editor, QStringLiteral("editor_edit"));
        m_editor->setViewMode(EditorWindow::View);
        QVERIFY(m_trim);
        m_walker.walk(m_trim, QStringLiteral("trim"));
        saveShots(m_trim, QStringLiteral("trim"));
        QVERIFY(m_player);
        m_walker.walk(m_player, QStringLiteral("player"));
        saveShots(m_player, QStringLiteral("player"));
    }

    void walkEverything()
    {
        m_walker.clear();
        walkPinAndEditor();
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        for (const ControlCenter::NavEntry& e : hub->navEntries()) {
            hub->showPage(e.page);
            QCoreApplication::processEvents();
            const QString page = QString::fromLatin1(QMetaEnum::fromType<Page>().valueToKey(int(e.page)));
            if (e.page == Page::Settings)
                continue;
            m_walker.walk(hub, QStringLiteral("hub:") + page);
            saveShots(hub, QStringLiteral("hub_") + page.toLower());
        }
        hub->showPage(Page::Settings);
        SettingsPanel* settings = main::hubSettingsPanel;
        QVERIFY(settings);
        for (const SettingsPanel::TabSpec& spec : SettingsPanel::tabSpecs()) {
            settings->showTab(int(&spec - SettingsPanel::tabSpecs().data()));
            QCoreApplication::processEvents();
            m_walker.walk(hub, QStringLiteral("settings:") + QLatin1String(spec.key));
            saveShots(hub, QStringLiteral("hub_settings_") + QLatin1String(spec.key));
        }

        // The tray menu and its submenus.
        m_walker.walkMenu(TrayService::instance().menu(), QStringLiteral("tray"));

        // The cheat sheet.
        showCheatsheet();
        QVERIFY(main::cheatGuard);
        QVERIFY(test::waitExposed(main::cheatGuard.data()));
        m_walker.walk(main::cheatGuard, QStringLiteral("cheatsheet"));
        main::cheatGuard->hide();

        // The chat window with the demonstration exchange, the service editor
        // with a failed model fetch and the import dialog with a bundle.
        {
            AiChatDialog chat;
            chat.openEmpty();
            chat.show();
            QVERIFY(test::waitExposed(&chat));
            m_walker.walk(&chat, QStringLiteral("chat:empty"));
            chat.buildProbeStateForDump();
            QCoreApplication::processEvents();
            m_walker.walk(&chat, QStringLiteral("chat:demo"));
        }
        {
            AiProfile profile;
            profile.name = QStringLiteral("公司网关");
            profile.preset = aiprofile::kCustomPresetKey;
            profile.provider = QStringLiteral("custom");
            profile.endpoint = QStringLiteral("https://gateway.example.com");
            profile.model = QStringLiteral("gpt-5.1");
            aiaccess::AiServiceDialog service(profile, QString(), false);
            aiprofile::VerifyResult failed;
            failed.error.code = aiprofile::VerifyError::Code::NotFound;
            failed.error.requestedUrl = profile.endpoint + QStringLiteral("/models");
            failed.error.suggestedUrl = profile.endpoint + QStringLiteral("/v1");
            service.presentFetch(failed);
            service.show();
            QVERIFY(test::waitExposed(&service));
            m_walker.walk(&service, QStringLiteral("aiservice"));
        }
        {
            aiaccess::AiImportDialog import;
            const QJsonArray profiles{
                QJsonObject{{QStringLiteral("name"), QStringLiteral("团队账号")},
                            {QStringLiteral("authType"), QStringLiteral("oauth")}},
                QJsonObject{{QStringLiteral("name"), QStringLiteral("本地网关")},
                            {QStringLiteral("provider"), QStringLiteral("openai")},
                            {QStringLiteral("apiKey"), QStringLiteral("sk-demo-0000")},
                            {QStringLiteral("baseURL"), QStringLiteral("https://llm.example.net/v1")}}};
            const QJsonObject bundle{
                {QStringLiteral("kind"), QStringLiteral("ai.profile.bundle")},
                {QStringLiteral("v"), 1},
                {QStringLiteral("data"), QJsonObject{{QStringLiteral("profiles"), profiles}}}};
            import.pasteEdit()->setPlainText(QString::fromUtf8(QJsonDocument(bundle).toJson()));
            import.reparse();
            import.show();
            QVERIFY(test::waitExposed(&import));
            m_walker.walk(&import, QStringLiteral("aiimport"));
        }
    }

    void report(const QList<Seen>& found)
    {
        QMap<QString, int> perArea;
        for (const Seen& s : found)
            ++perArea[s.where.section(QLatin1Char(' '), 0, 0)];
        qInfo().noquote() << "visible texts:" << m_walker.seen().size() << "· Chinese:" << found.size();
        for (auto it = perArea.cbegin(); it != perArea.cend(); ++it)
            qInfo().noquote() << "  " << it.key() << it.value();
        if (reportOnly() || found.size() < 80)
            for (const Seen& s : found)
                qInfo().noquote() << "  " << s.where << "::" << s.text.left(120).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }

    int m_argc = 1;
    char m_arg0[16] = "tst_uilanguage";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    std::unique_ptr<SingleInstance> m_lock;
    Walker m_walker;
    QStringList m_chineseTitles;
    QPointer<PinWindow> m_pin;
    QPointer<EditorWindow> m_editor;
    QPointer<AiChatBubble> m_bubble;
    QPointer<QDialog> m_result;
    QPointer<ImagePreviewWindow> m_preview;
    QTemporaryDir m_frames;
    QPointer<RecordingTrimDialog> m_trim;
    QPointer<VideoPlayerWindow> m_player;
};

TESSARY_TEST_MAIN_NOAPP(TestUiLanguage)
#include "tst_uilanguage.moc"
