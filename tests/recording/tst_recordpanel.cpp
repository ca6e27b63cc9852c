// The recording page as a view: its option record and the three rules
// (reporting, loading, the input-test decision), the device note and the
// platform facts, the start box with its hotkey chips and the summary, the
// clip rows, the style sheet per theme and the walk through its states.

#include "recording/recordpanel.h"

#include "core/darkflag.h"
#include "ui/button.h"
#include "ui/empty.h"
#include "ui/formrow.h"
#include "ui/kbd.h"
#include "ui/levelmeter.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/plaintext.h"
#include "ui/switch.h"
#include "tests/support/logcatcher.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tessary;
using Options = RecordPanel::Options;
using Clip = RecordPanel::Clip;

// Drives a RecordPanel in each case through its public setters and its real child widgets, then
// compares what the widgets show and which signals leave the page. The lookup helpers find
// children by object name, accessible name, label text or build order, so rewording a label or
// reordering the page breaks the lookups. Spies attached after setOptions count only what follows
// the load. The dark flag, the global key query and the caught messages are process-wide, so the
// cases that change the first two put them back. The metatype declaration lets AudioDevices serve
// as a test data column.
Q_DECLARE_METATYPE(RecordPanel::AudioDevices)

namespace {

// Once each timer the page runs has fired, its polls have run since: what
// they would ask for is asked for by then.
bool timersRanOnce(QObject* page)
{
    // A QSignalSpy cannot be copied, so the list holds shared pointers to them.
    QList<std::shared_ptr<QSignalSpy>> spies;
    // Only active timers owned directly by the page count. A stopped timer would never fire and
    // would hold the wait until its timeout, and timers inside child widgets are not the page's
    // own.
    for (QTimer* t : page->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (t->isActive())
            spies << std::make_shared<QSignalSpy>(t, &QTimer::timeout);
    // Ends as soon as each spy holds at least one timeout, and gives false when the scaled 30
    // seconds pass first. With no active timer the list is empty and the result is true at once.
    return QTest::qWaitFor([&] {
        for (const auto& spy : std::as_const(spies))
            if (spy->isEmpty())
                return false;
        return true;
    }, test::scaledMs(30000));
}

// Returns the first match in child order, or null when there is none; the root itself is not
// searched. Where several widgets share an object name, as the card subtitles do, only the first
// can be reached this way.
template <typename T>
T* named(QWidget* root, const QString& name)
{
    for (T* w : root->findChildren<T*>())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// The accessible name is the key because these combo boxes are told apart by purpose, not by type.
// Null when no box carries the name.
QComboBox* comboByAccessible(QWidget* root, const QString& name)
{
    for (QComboBox* c : root->findChildren<QComboBox*>())
        if (c->accessibleName() == name)
            return c;
    return nullptr;
}

ui::Switch* switchByAccessible(QWidget* root, const QString& name)
{
    for (ui::Switch* s : root->findChildren<ui::Switch*>())
        if (s->accessibleName() == name)
            return s;
    return nullptr;
}

// Looks for the exact label text, so the row can then be asked for its hint and its visibility.
// Null when no row has that label.
ui::FormRow* formRow(QWidget* root, const QString& label)
{
    for (ui::FormRow* r : root->findChildren<ui::FormRow*>())
        if (r->labelText() == label)
            return r;
    return nullptr;
}
// Segments in build order: scope, format, gain, control bar.
ui::Segment* segment(QWidget* root, int index) { return root->findChildren<ui::Segment*>().value(index); }

// The start button changes its accessible name while recording, so a test that needs it in both
// states must fetch it once and keep the pointer.
QPushButton* buttonByAccessible(QWidget* root, const QString& name)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

// Builds a complete clip whose texts are fixed and whose path is just text: no file is created for
// it. Only id and name vary; tests overwrite the fields they care about.
Clip sampleClip(qint64 id, const QString& name)
{
    Clip c;
    c.id = id;
    c.name = name;
    c.path = QStringLiteral("/tmp/") + name;
    c.format = QStringLiteral("GIF");
    c.sizeText = QStringLiteral("1.0 MB");
    c.dimsText = QStringLiteral("640 × 480 · 10 fps");
    c.createdText = QStringLiteral("12-17 03:00");
    c.durationText = QStringLiteral("00:07");
    // A single flat colour at the panel's own thumbnail size, so that a pixel which is not dark
    // green must have been painted by the row.
    QPixmap thumb(RecordPanel::kThumbW, RecordPanel::kThumbH);
    thumb.fill(Qt::darkGreen);
    c.thumb = thumb;
    return c;
}

// The first row has an object name of its own, so both names have to be accepted to get all rows.
// Rows taken out of the page's tree are no longer found, even while they wait to be deleted.
QList<QFrame*> rows(QWidget* root)
{
    QList<QFrame*> out;
    for (QFrame* f : root->findChildren<QFrame*>())
        if ((f->objectName() == QLatin1String("RecClipRow") || f->objectName() == QLatin1String("RecClipRowFirst")) &&
            f->parent())
            out << f;
    return out;
}

}  // namespace

// Qt Test runs the private slots in order of declaration and feeds a slot from the one of the same
// name ending in _data, once per row. Each case builds a fresh page, so no widget state passes
// from one to the next.
class TestRecordPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The spies store Options as a signal argument and the tests read it back with value(),
        // which needs the type known to the meta-type system.
        qRegisterMetaType<RecordPanel::Options>();
        test::keepCatching();
    }

    // Records -----------------------------------------------------------------

    void optionsEquality_data()
    {
        QTest::addColumn<int>("field");
        // The bound matches cases 0 to 10 of the switch in optionsEquality. A new field needs a
        // new case there and a higher bound here; raising the bound alone leaves both records
        // equal and fails the added row.
        for (int i = 0; i < 11; ++i)
            QTest::addRow("field %d", i) << i;
    }

    // Starts from two default records and changes exactly one field, so a comparison that forgets
    // a field fails in the row of that field.
    void optionsEquality()
    {
        QFETCH(int, field);
        Options a;
        Options b;
        QVERIFY(a == b);
        // Each value has to differ from the default of its field. Setting a field to its default
        // would leave the records equal and the row would fail for the wrong reason.
        switch (field) {
        case 0: b.scope = RecordPanel::Scope::Window; break;
        case 1: b.mp4 = true; break;
        case 2: b.audio = QStringLiteral("Both"); break;
        case 3: b.gain = QStringLiteral("12"); break;
        case 4: b.showClicks = false; break;
        case 5: b.showKeys = false; break;
        case 6: b.barCaptureMode = QStringLiteral("off"); break;
        case 7: b.fps = 10; break;
        case 8: b.gifMaxWidth = 640; break;
        case 9: b.openTrim = false; break;
        case 10: b.afterAction = QStringLiteral("none"); break;
        }
        QVERIFY(!(a == b));
        QVERIFY(a != b);
    }

    // Rule 1 and 2 --------------------------------------------------------------

    void loadingEmitsNothingAndTogglesReport()
    {
        // Covers both directions: setOptions moves the widgets without a report, while a click by
        // the user sends one report each time.
        RecordPanel page;
        QSignalSpy spy(&page, &RecordPanel::optionsChanged);
        Options o;
        o.scope = RecordPanel::Scope::Window;
        o.afterAction = QStringLiteral("folder");
        page.setOptions(o);
        QCOMPARE(spy.count(), 0);
        // Window sits at index 2 of the scope segment, and FullScreen at index 1, as
        // recordingState relies on.
        QCOMPARE(segment(&page, 0)->currentIndex(), 2);
        ui::Switch* clicks = switchByAccessible(&page, QStringLiteral("点击波纹"));
        QVERIFY(clicks);
        clicks->click();
        clicks->click();
        QCOMPARE(spy.count(), 2);
        QVERIFY(!spy.at(0).at(0).value<Options>().showClicks);
        // The second click undoes the first, so the second report must equal the loaded record in
        // full. That also proves the report carries the loaded scope and after-action, not just
        // the switch that was clicked.
        QCOMPARE(spy.at(1).at(0).value<Options>(), o);
    }

    // The page stores what it was given even when its lists do not offer it. A report, however, is
    // made from what the widgets show, so the first user change replaces such values: 12 fps
    // leaves as 0 and "explode" leaves as "copy".
    void unshownValuesStayStoredUntilTheNextReport()
    {
        RecordPanel page;
        Options o;
        o.fps = 12;
        o.afterAction = QStringLiteral("explode");
        page.setOptions(o);
        QCOMPARE(page.options().fps, 12);
        // A rate that is not in the list falls back to the first entry, whose data is 0, while
        // options() still answers 12.
        QCOMPARE(comboByAccessible(&page, QStringLiteral("录制帧率"))->currentIndex(), 0);
        QSignalSpy spy(&page, &RecordPanel::optionsChanged);
        // Touches a setting that has nothing to do with the two odd values, to show that a report
        // renews the whole record.
        switchByAccessible(&page, QStringLiteral("按键可视化"))->click();
        QCOMPARE(spy.count(), 1);
        const Options sent = spy.at(0).at(0).value<Options>();
        QCOMPARE(sent.fps, 0);
        QCOMPARE(sent.afterAction, QStringLiteral("copy"));
    }

    void gainReport_data()
    {
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entryAfterLoad");
        QTest::addColumn<QString>("reported");
        // Switching to manual with nothing typed has to report a number, and that number is 0.
        QTest::newRow("manual, empty entry") << QStringLiteral("auto") << QString() << QString() << QStringLiteral("0");
        // The plus sign is accepted while typing but dropped from the report: "+12" becomes "12",
        // whereas "-6" keeps its sign.
        QTest::newRow("+12 typed") << QStringLiteral("auto") << QStringLiteral("+12") << QString() << QStringLiteral("12");
        QTest::newRow("-6 typed") << QStringLiteral("off") << QStringLiteral("-6") << QString() << QStringLiteral("-6");
        // Text that is no number stays visible in the entry after loading, yet the next report
        // sends 0 in its place.
        QTest::newRow("not a number loaded") << QStringLiteral("abc") << QString() << QStringLiteral("abc")
                                             << QStringLiteral("0");
    }

    // Loads a gain, makes sure the segment stands on manual, optionally types a value and reads
    // the last report. The page is shown first because typing needs the entry to take focus.
    void gainReport()
    {
        QFETCH(QString, loaded);
        QFETCH(QString, typed);
        QFETCH(QString, entryAfterLoad);
        QFETCH(QString, reported);
        RecordPanel page;
        page.show();
        Options o;
        o.gain = loaded;
        page.setOptions(o);
        auto* edit = named<QLineEdit>(&page, QStringLiteral("RecGainEdit"));
        QVERIFY(edit);
        QCOMPARE(edit->text(), entryAfterLoad);
        QSignalSpy spy(&page, &RecordPanel::optionsChanged);
        ui::Segment* gain = segment(&page, 2);
        // Index 2 is manual. Selecting it is itself a change that reports; if loading has already
        // put the segment there, selecting it again would be no change and no report would come.
        if (gain->currentIndex() != 2) {
            gain->setCurrentIndex(2);
        } else {
            // Already manual: any other change reports what the entry shows.
            switchByAccessible(&page, QStringLiteral("点击波纹"))->click();
        }
        QVERIFY(edit->isEnabled());
        if (!typed.isEmpty()) {
            edit->setFocus();
            QTest::keyClicks(edit, typed);
            // Return ends the edit, which is the moment the typed value counts.
            QTest::keyClick(edit, Qt::Key_Return);
        }
        // At least one, not exactly one: going to manual and finishing the entry may each report.
        // Only the last report has to hold the final gain, and the stored options must agree with
        // it.
        QVERIFY(spy.count() >= 1);
        QCOMPARE(spy.last().at(0).value<Options>().gain, reported);
        QCOMPARE(page.options().gain, reported);
    }

    void gainEntryRefusesOutOfRange()
    {
        RecordPanel page;
        page.show();
        Options o;
        // A number loads as manual gain, which leaves the entry enabled for typing.
        o.gain = QStringLiteral("5");
        page.setOptions(o);
        auto* edit = named<QLineEdit>(&page, QStringLiteral("RecGainEdit"));
        // Emptied first, so that the keys form 50 and are not added to the loaded 5.
        edit->clear();
        QSignalSpy finished(edit, &QLineEdit::editingFinished);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("50"));
        QTest::keyClick(edit, Qt::Key_Return);
        // QLineEdit holds back editingFinished on Return while its validator does not accept the
        // text, so a count of 0 shows that the value was refused.
        QCOMPARE(finished.count(), 0);
        // Off and auto make the entry read-only but keep its text.
        segment(&page, 2)->setCurrentIndex(1);
        QVERIFY(!edit->isEnabled());
        QCOMPARE(edit->toolTip(), QStringLiteral("选「自定义」后可填"));
        // Only checks that some text is left. Whether the validator let the second digit in is
        // left open here.
        QVERIFY(!edit->text().isEmpty());
    }

    void onlyTheScopeSegmentHasIcons()
    {
        RecordPanel page;
        const QList<ui::Segment*> segments = page.findChildren<ui::Segment*>();
        // Pins the number of segments as well, since segment() picks them by position and an added
        // one could shift the indexes used across these tests.
        QCOMPARE(segments.size(), 4);
        for (int s = 0; s < segments.size(); ++s) {
            // Compares two truth values, so it fails both for a scope item without an icon and for
            // an icon in any other segment.
            for (int i = 0; i < segments.at(s)->count(); ++i)
                QCOMPARE(!segments.at(s)->itemAt(i)->icon().isNull(), s == 0);
        }
    }

    // Device note and platform facts ------------------------------------------

    void deviceNote_data()
    {
        QTest::addColumn<RecordPanel::AudioDevices>("devices");
        QTest::addColumn<QString>("note");
        const QString head = QStringLiteral("跟随系统默认设备，在系统声音设置里改 —— ");
        const QString sep = QStringLiteral("　·　");
        // A default record means the counts are not known, which reads differently from a count of
        // 0: the name is said to be unreadable instead of the device being missing.
        QTest::newRow("unknown") << RecordPanel::AudioDevices()
                                 << head + QStringLiteral("系统:（读不到设备名）") + sep +
                                        QStringLiteral("麦克风:（读不到设备名）");
        // A count of 0 wins over a name that was passed along, so "Speakers" and "Mic" must not
        // appear. The colon in this wording is the full-width one, unlike in the other two rows.
        QTest::newRow("none found, names ignored")
            << RecordPanel::AudioDevices{QStringLiteral("Speakers"), QStringLiteral("Mic"), 0, 0}
            << head + QStringLiteral("系统：没有找到设备") + sep + QStringLiteral("麦克风：没有找到设备");
        QTest::newRow("counted") << RecordPanel::AudioDevices{QStringLiteral("Speakers"), QStringLiteral("Mic"), 2, 1}
                                 << head + QStringLiteral("系统:Speakers（共 2 台）") + sep +
                                        QStringLiteral("麦克风:Mic（共 1 台）");
    }

    void deviceNote()
    {
        QFETCH(RecordPanel::AudioDevices, devices);
        RecordPanel page;
        // Before the first setAudioDevices the note is blank. Being told that nothing is known is
        // a different state and does produce text.
        QVERIFY(page.deviceNoteText().isEmpty());
        page.setAudioDevices(devices);
        QTEST(page.deviceNoteText(), "note");
    }

    // The first entry of the rate list names the rates that "follow the format" stands for, and
    // its wording depends on having both rates.
    void formatDefaultFps()
    {
        RecordPanel page;
        QComboBox* fps = comboByAccessible(&page, QStringLiteral("录制帧率"));
        QCOMPARE(fps->itemText(0), QStringLiteral("跟随格式"));
        // One rate of 0 is not enough to name both formats, so the plain wording stays.
        page.setFormatDefaultFps(10, 0);
        QCOMPARE(fps->itemText(0), QStringLiteral("跟随格式"));
        page.setFormatDefaultFps(10, 30);
        QCOMPARE(fps->itemText(0), QStringLiteral("跟随格式（GIF 10 / MP4 30）"));
        // Zeros do not erase rates that are already known; the text from the call before remains.
        page.setFormatDefaultFps(0, 0);
        QCOMPARE(fps->itemText(0), QStringLiteral("跟随格式（GIF 10 / MP4 30）"));
        // Only the text of the entry changes. Its data stays 0, the value that is stored and
        // reported for this choice.
        QCOMPARE(fps->itemData(0).toInt(), 0);
    }

    void mp4UnsupportedKeepsTheChoice()
    {
        RecordPanel page;
        Options o;
        o.mp4 = true;
        page.setOptions(o);
        QSignalSpy spy(&page, &RecordPanel::optionsChanged);
        // Support is withdrawn after MP4 was chosen. The button goes grey but stays selected, and
        // nothing is reported, so the stored choice is not lost on a platform that cannot use it.
        page.setMp4Supported(false);
        QPushButton* mp4 = segment(&page, 1)->itemAt(1);
        QVERIFY(!mp4->isEnabled());
        QCOMPARE(mp4->toolTip(), QStringLiteral("本平台还不支持 MP4 录制，只能录 GIF"));
        QCOMPARE(segment(&page, 1)->currentIndex(), 1);
        QCOMPARE(spy.count(), 0);
        page.setMp4Supported(true);
        QVERIFY(mp4->isEnabled());
        QVERIFY(mp4->toolTip().isEmpty());
    }

    void withoutMp4NoHintPromisesIt()
    {
        RecordPanel page;
        // Both rates are given first so the later check has an MP4 part to see removed: "GIF 10 /
        // MP4 30" has to shrink to "GIF 10".
        page.setFormatDefaultFps(10, 30);
        QVERIFY(formRow(&page, QStringLiteral("输出格式"))->hintText().contains(QStringLiteral("能带声音")));
        page.setMp4Supported(false);
        // GIF options stay as they are; no hint offers what MP4 would do.
        for (const char* label : {"输出格式", "帧率", "GIF 最大宽度", "停止后打开剪辑"}) {
            const QString hint = formRow(&page, QString::fromUtf8(label))->hintText();
            // Each fragment is a piece of wording that tells what MP4 would offer. The hint is
            // printed on failure, as the loop alone would not show which row kept it.
            QVERIFY2(!hint.contains(QStringLiteral("能带声音")) && !hint.contains(QStringLiteral("帧间压缩")) &&
                         !hint.contains(QStringLiteral("重编码")) && !hint.contains(QStringLiteral("MP4 不受")),
                     qPrintable(hint));
        }
        QVERIFY(formRow(&page, QStringLiteral("输出格式"))->hintText().contains(QStringLiteral("MP4 在这个平台上录不了")));
        QCOMPARE(comboByAccessible(&page, QStringLiteral("录制帧率"))->itemText(0), QStringLiteral("跟随格式（GIF 10）"));
        QVERIFY(comboByAccessible(&page, QStringLiteral("GIF 最大宽度"))->isEnabled());
        // The wording must come back with the support, so the hints may not be cut down for good.
        page.setMp4Supported(true);
        QVERIFY(formRow(&page, QStringLiteral("帧率"))->hintText().contains(QStringLiteral("帧间压缩")));
    }

    void withoutSoundTheRowsSaySo()
    {
        RecordPanel page;
        Options o;
        o.audio = QStringLiteral("both");
        page.setOptions(o);
        // Both spies are attached after the load and before support is withdrawn, so a report or a
        // level test caused by setAudioSupported or by showing the page would be counted.
        QSignalSpy options(&page, &RecordPanel::optionsChanged);
        QSignalSpy monitor(&page, &RecordPanel::inputMonitorRequested);
        page.setAudioSupported(false);
        page.show();
        QVERIFY(test::waitExposed(&page));

        // No sources, meter or gain on offer: one muted "无声" and the reason.
        QVERIFY(!comboByAccessible(&page, QStringLiteral("录制音频来源"))->isVisibleTo(&page));
        QLabel* off = named<QLabel>(&page, QStringLiteral("RecAudioOff"));
        QVERIFY(off && off->isVisibleTo(&page));
        QCOMPARE(off->text(), QStringLiteral("无声"));
        QVERIFY(formRow(&page, QStringLiteral("音频"))->hintText().contains(QStringLiteral("录不了声音")));
        QVERIFY(!formRow(&page, QStringLiteral("音频"))->hintText().contains(QStringLiteral("两路混音")));
        QVERIFY(!formRow(&page, QStringLiteral("输入设备"))->isVisibleTo(&page));
        QVERIFY(!formRow(&page, QStringLiteral("录音增益"))->isVisibleTo(&page));
        QVERIFY(!page.findChild<ui::LevelMeter*>()->isVisibleTo(&page));
        // Nothing is rewritten and no level test is asked for.
        QCOMPARE(options.count(), 0);
        // A count of 0 taken right after showing could simply be too early. Once the page's timers
        // have fired, a request made by polling would be in the spy.
        QVERIFY(timersRanOnce(&page));
        QCOMPARE(monitor.count(), 0);
        // Forces a report to read the audio value from it: the row shows no sound, but the record
        // still has to say "both".
        switchByAccessible(&page, QStringLiteral("点击波纹"))->toggle();
        QCOMPARE(options.count(), 1);
        QCOMPARE(options.at(0).at(0).value<Options>().audio, QStringLiteral("both"));

        page.setAudioSupported(true);
        QVERIFY(comboByAccessible(&page, QStringLiteral("录制音频来源"))->isVisibleTo(&page));
        QVERIFY(!off->isVisibleTo(&page));
        QVERIFY(formRow(&page, QStringLiteral("录音增益"))->isVisibleTo(&page));
        // Waits because the request need not come within setAudioSupported itself. It also insists
        // on a single request, and on that one asking for the test to start.
        QTRY_VERIFY(monitor.count() == 1 && monitor.at(0).at(0).toBool());
    }

    // Where the recorder sees no clicks or keys (this desktop), the click
    // rings and key labels are off and cannot be turned on, their rows say
    // why and promise nothing, the warning about them is gone, and the
    // stored choices stay as they were (another change reports them).
    void clicksAndKeysOffWhereTheyCannotBeDrawn()
    {
        RecordPanel page;
        Options o;
        page.setOptions(o);
        // Guards the checks below: were the stored choices off by default, switches that are off
        // would prove nothing.
        QVERIFY(o.showClicks && o.showKeys);
        page.setInputEffectsSupported(false);
        page.show();
        QVERIFY(test::waitExposed(&page));
        for (const char* name : {"点击波纹", "按键可视化"}) {
            // Each switch must be off and disabled, with a hint that says both that the input is
            // not received and that the switch cannot be turned on.
            ui::Switch* sw = switchByAccessible(&page, QString::fromUtf8(name));
            QVERIFY(sw);
            QVERIFY(!sw->isChecked());
            QVERIFY(!sw->isEnabled());
            const QString hint = formRow(&page, QString::fromUtf8(name))->hintText();
            QVERIFY2(hint.contains(QStringLiteral("收不到")) && hint.contains(QStringLiteral("开不了")), qPrintable(hint));
        }
        QVERIFY(!formRow(&page, QStringLiteral("点击波纹"))->hintText().contains(QStringLiteral("红色衰减圆环")));
        QVERIFY(!page.findChild<ui::Banner*>()->isVisibleTo(&page));
        QSignalSpy options(&page, &RecordPanel::optionsChanged);
        // Picks another rate merely to cause a report. If reports read the switches here, both
        // choices would go out as false and be lost.
        comboByAccessible(&page, QStringLiteral("录制帧率"))->setCurrentIndex(2);
        QCOMPARE(options.count(), 1);
        QVERIFY(options.at(0).at(0).value<Options>().showClicks);
        QVERIFY(options.at(0).at(0).value<Options>().showKeys);
        // Loading again keeps them off on screen.
        page.setOptions(o);
        QVERIFY(!switchByAccessible(&page, QStringLiteral("点击波纹"))->isChecked());

        page.setInputEffectsSupported(true);
        // The switch returns to the stored choice, not to the off position it was showing.
        QVERIFY(switchByAccessible(&page, QStringLiteral("点击波纹"))->isChecked());
        QVERIFY(switchByAccessible(&page, QStringLiteral("点击波纹"))->isEnabled());
        QVERIFY(formRow(&page, QStringLiteral("点击波纹"))->hintText().contains(QStringLiteral("红色衰减圆环")));
        QVERIFY(page.findChild<ui::Banner*>()->isVisibleTo(&page));
    }

    void trimNote()
    {
        RecordPanel page;
        page.show();
        // Not told yet, the note is blank but still takes its place; only a definite yes hides it.
        // A definite no shows it with text.
        QVERIFY(page.trimNoteText().isEmpty());
        QVERIFY(!page.trimNoteHidden());
        page.setVideoTrimSupported(false);
        QVERIFY(!page.trimNoteHidden());
        QVERIFY(page.trimNoteText().contains(QStringLiteral("只管 GIF")));
        // The switch still governs the trim dialog over a GIF's frames.
        QVERIFY(switchByAccessible(&page, QStringLiteral("停止后打开剪辑"))->isEnabled());
        page.setVideoTrimSupported(true);
        // Hidden and emptied, so the old text about GIF cannot turn up again if the note is shown
        // later.
        QVERIFY(page.trimNoteHidden());
        QVERIFY(page.trimNoteText().isEmpty());
    }

    // Start box and summary ---------------------------------------------------

    void splitHotkey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("three") << QStringLiteral("Ctrl+Alt+R") << QStringList{"Ctrl", "Alt", "R"};
        // Blanks around the whole text and around each part are dropped, so this row gives the
        // same three keys as the one above.
        QTest::newRow("blanks") << QStringLiteral("  Ctrl + Alt + R ") << QStringList{"Ctrl", "Alt", "R"};
        QTest::newRow("one") << QStringLiteral("F6") << QStringList{"F6"};
        // Here the plus is a key as well as the separator. The text stays in one piece, as cutting
        // at each plus would leave empty parts.
        QTest::newRow("plus key") << QStringLiteral("Ctrl++") << QStringList{"Ctrl++"};
        QTest::newRow("empty") << QString() << QStringList();
        // Blanks alone count as no hotkey: the list is empty and does not hold one empty key.
        QTest::newRow("blank") << QStringLiteral("   ") << QStringList();
    }

    void splitHotkey()
    {
        QFETCH(QString, text);
        QTEST(RecordPanel::splitHotkey(text), "keys");
    }

    void hotkeyChipsWrap()
    {
        RecordPanel page;
        // A fixed size, so that the layout does not depend on the default window size of the
        // desktop.
        page.resize(900, 700);
        page.show();
        auto* lines = named<QWidget>(&page, QStringLiteral("RecGoKeys"));
        auto* hint = named<QLabel>(&page, QStringLiteral("RecGoHint"));
        QVERIFY(lines && hint);
        page.setHotkey(QStringLiteral("Ctrl+Alt+R"));
        // Delivers pending deleteLater calls, which otherwise wait for the event loop. Lines left
        // from an earlier hotkey could still be counted without this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Keeps only widgets, because the layout is a child object of the container too.
        auto lineWidgets = [lines] {
            QList<QWidget*> out;
            for (QObject* o : lines->children())
                if (auto* w = qobject_cast<QWidget*>(o))
                    out << w;
            return out;
        };
        // The hotkey service holds no key here: no keys are shown as if they
        // worked, and the hint says how a recording is stopped, not that the
        // keys do it.
        QVERIFY(lines->isHidden());
        QVERIFY(lineWidgets().isEmpty());
        QVERIFY(!hint->text().isEmpty());
        QVERIFY(!hint->text().contains(QStringLiteral("同一组键停止")));

        // Where the service holds the key, it is shown, one chip per part.
        ui::setGlobalKeyQuery([](const QKeySequence&) { return true; });
        // Resets the query on every way out. A failed QVERIFY returns from the slot early, and a
        // query left in place would tell later tests that every key is held.
        const auto restore = qScopeGuard([] { ui::setGlobalKeyQuery({}); });
        // The same text as before, on purpose: the page has to ask the query again and may not
        // skip the call because the hotkey is unchanged.
        page.setHotkey(QStringLiteral("Ctrl+Alt+R"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!lines->isHidden());
        QCOMPARE(lineWidgets().size(), 1);
        QCOMPARE(lineWidgets().first()->findChildren<ui::Kbd*>().size(), 3);
        // Chips added to a page that is already shown must not be left hidden.
        for (ui::Kbd* chip : lineWidgets().first()->findChildren<ui::Kbd*>())
            QVERIFY(!chip->isHidden());

        // Five keys are too wide for one line, so the chips have to wrap. The exact number of
        // lines depends on the font, hence the check for at least two.
        page.setHotkey(QStringLiteral("Ctrl+Shift+Alt+Meta+PgDown"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QWidget*> wrapped = lineWidgets();
        QVERIFY(wrapped.size() >= 2);
        // The label and the first key share the first line.
        QVERIFY(named<QLabel>(wrapped.first(), QStringLiteral("RecGoKeysLabel")));
        QVERIFY(!wrapped.first()->findChildren<ui::Kbd*>().isEmpty());
        // The size hint tells how much room the line wants; its actual width would also include
        // space the layout gives it.
        for (QWidget* line : wrapped)
            QVERIFY(line->sizeHint().width() <= RecordPanel::kChipLineWidth);
        // Every "+" sits on the line of the key before it: no line starts with one.
        for (QWidget* line : wrapped) {
            QLayoutItem* first = line->layout()->itemAt(0);
            QVERIFY(first && first->widget());
            QVERIFY(first->widget()->objectName() != QLatin1String("RecGoKeysPlus"));
        }

        // Without a hotkey both the chips and the hint go away, but the pause part of the box
        // stays.
        page.setHotkey(QString());
        QVERIFY(lines->isHidden());
        QVERIFY(hint->text().isEmpty());
        QVERIFY(named<QWidget>(&page, QStringLiteral("RecGoPause"))->isVisible());
    }

    void summary_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("summary");
        const QString sep = QStringLiteral("　·　");
        // The columns are whether gifski was found, its version, the last recording and the full
        // expected line. With gifski missing, the line also says what is lost by it.
        QTest::newRow("missing") << false << QString() << QString()
                                 << QStringLiteral("未在录制") + sep + QStringLiteral("未找到 gifski：GIF 用内置编码器录制（画质较低），录完不弹裁剪框");
        QTest::newRow("version") << true << QStringLiteral("1.7.1") << QString()
                                 << QStringLiteral("未在录制") + sep + QStringLiteral("gifski 1.7.1 可用");
        // Markup in the last recording's text has to come through unchanged, since the summary is
        // passed on as plain characters.
        QTest::newRow("no version") << true << QString() << QStringLiteral("<b>a.gif</b> · 1 KB")
                                    << QStringLiteral("未在录制") + sep + QStringLiteral("gifski 可用（版本读不出来）") + sep +
                                           QStringLiteral("上次：<b>a.gif</b> · 1 KB");
    }

    void summary()
    {
        QFETCH(bool, found);
        QFETCH(QString, version);
        QFETCH(QString, last);
        RecordPanel page;
        QSignalSpy spy(&page, &RecordPanel::summaryChanged);
        page.setGifskiInfo(found, version);
        page.setLastRecording(last);
        QTEST(spy.last().at(0).toString(), "summary");
        // Setting the same facts again still sends a signal, with the same text as before. If
        // before is 2, the repeat sits at index 2 and must match index 1.
        const int before = spy.count();
        page.setGifskiInfo(found, version);
        QCOMPARE(spy.count(), before + 1);
        QCOMPARE(spy.last().at(0).toString(), spy.at(before - 1).at(0).toString());
        // The folder is added at the end with the home directory shortened to "~", so the expected
        // text is the same for every account.
        page.setOutputDir(QDir::homePath() + QStringLiteral("/Pictures/Tessary/Recordings"));
        QVERIFY(spy.last().at(0).toString().endsWith(sep() + QStringLiteral("~/Pictures/Tessary/Recordings")));
    }

    void recordingState()
    {
        RecordPanel page;
        page.show();
        QPushButton* go = buttonByAccessible(&page, QStringLiteral("开始录制"));
        QVERIFY(go);
        auto* disc = named<QLabel>(&page, QStringLiteral("RecDisc"));
        // Kept for two comparisons: the disc has to look different while recording and return to
        // exactly this picture afterwards.
        const QImage idle = disc->pixmap().toImage();
        QSignalSpy summary(&page, &RecordPanel::summaryChanged);
        QSignalSpy start(&page, &RecordPanel::startRecordingRequested);
        QSignalSpy stop(&page, &RecordPanel::stopRecordingRequested);
        // The scope is changed before the click, so the start signal has to carry the current
        // choice and not the default.
        segment(&page, 0)->setCurrentIndex(1);
        go->click();
        QCOMPARE(start.count(), 1);
        QCOMPARE(start.at(0).at(0).value<RecordPanel::Scope>(), RecordPanel::Scope::FullScreen);

        page.setRecordingState(true);
        // Unlike a repeated setGifskiInfo, a repeated recording state sends no summary.
        const int once = summary.count();
        page.setRecordingState(true);
        QCOMPARE(summary.count(), once);
        QCOMPARE(go->text(), QStringLiteral("停止录制"));
        QCOMPARE(go->accessibleName(), QStringLiteral("停止录制"));
        QVERIFY(disc->pixmap().toImage() != idle);
        // The same button now asks to stop. Clicking only sends a request; the state itself comes
        // in through setRecordingState, so the start count stays at 1.
        go->click();
        QCOMPARE(stop.count(), 1);
        QCOMPARE(start.count(), 1);
        page.setRecordingState(false);
        QCOMPARE(go->text(), QStringLiteral("开始录制"));
        QCOMPARE(disc->pixmap().toImage(), idle);
    }

    // Rule 3 --------------------------------------------------------------------

    void inputTestFollowsVisibility()
    {
        // The page sits inside a window, so the hiding and minimising below happen to its parent.
        // The spy count goes up by one per change of the decision: show 1, recording 2, recording
        // over 3, hide 4, show 5, minimise 6, restore 7.
        QWidget window;
        window.resize(900, 700);
        auto* page = new RecordPanel(&window);
        page->resize(900, 700);
        QSignalSpy spy(page, &RecordPanel::inputMonitorRequested);
        // Emptied before showing, so the log line checked below can only come from this page.
        test::g_messages.clear();
        window.show();
        QVERIFY(test::waitExposed(&window));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        // The first argument says whether the level test is wanted, the second whether the page is
        // on screen.
        QCOMPARE(spy.at(0).at(1).toBool(), true);
        QVERIFY(!test::g_messages.filter(QStringLiteral("RecordPanel · 试麦请求 = true · onScreen = true")).isEmpty());

        // Plays the answer to the request: the test is running. Starting a recording must then ask
        // for it to end and also clear the monitoring state and the meter in the page itself.
        page->setMonitoring(true);
        page->setRecordingState(true);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
        QVERIFY(!page->isMonitoring());
        QVERIFY(!page->findChild<ui::LevelMeter*>()->isActive());
        page->setRecordingState(false);
        QCOMPARE(spy.count(), 3);

        // "both" to "system" keeps the decision: nothing is sent.
        QComboBox* audio = comboByAccessible(page, QStringLiteral("录制音频来源"));
        // Index 1 is "system". Both sources need the level test, so the decision stays the same
        // and the count stays at 3.
        audio->setCurrentIndex(1);
        QCOMPARE(spy.count(), 3);
        window.hide();
        QCOMPARE(spy.count(), 4);
        QCOMPARE(spy.at(3).at(0).toBool(), false);
        QCOMPARE(spy.at(3).at(1).toBool(), false);

        // Minimising turns the test off within one poll, restoring turns it on.
        window.show();
        QVERIFY(test::waitExposed(&window));
        QCOMPARE(spy.count(), 5);
        window.showMinimized();
        // Minimising is noticed by polling and not at once, so this waits for the count. The call
        // to hide above is checked without a wait.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 6, test::eventWaitMs());
        QCOMPARE(spy.at(5).at(0).toBool(), false);
        QVERIFY(!test::g_messages.filter(QStringLiteral("minimized = true")).isEmpty());
        window.showNormal();
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 7, test::eventWaitMs());
        QCOMPARE(spy.at(6).at(0).toBool(), true);
    }

    void noSoundNeverAsksForTheTest()
    {
        RecordPanel page;
        Options o;
        o.audio = QStringLiteral("none");
        // Loaded before the page is shown, since showing is what normally asks for the test.
        page.setOptions(o);
        QSignalSpy spy(&page, &RecordPanel::inputMonitorRequested);
        page.show();
        QVERIFY(test::waitExposed(&page));
        // Gives the poll a chance to ask before the count of 0 is trusted.
        QVERIFY(timersRanOnce(&page));
        QCOMPARE(spy.count(), 0);
    }

    void restoreChangesNothingItself()
    {
        RecordPanel page;
        Options o;
        o.scope = RecordPanel::Scope::Window;
        page.setOptions(o);
        QSignalSpy restore(&page, &RecordPanel::restoreDefaultsRequested);
        QSignalSpy changed(&page, &RecordPanel::optionsChanged);
        // The button only sends a request. The scope stays on Window and no options report goes
        // out, so whoever handles the request has to supply the new values.
        buttonByAccessible(&page, QStringLiteral("把录制选项恢复为出厂默认"))->click();
        QCOMPARE(restore.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(segment(&page, 0)->currentIndex(), 2);
    }

    // Clip list ---------------------------------------------------------------

    void clipListStates()
    {
        RecordPanel page;
        page.show();
        auto* count = named<QLabel>(&page, QStringLiteral("TvCardSub"));
        // The options card's subtitle comes first; the clip card's count last.
        QList<QLabel*> subs;
        for (QLabel* l : page.findChildren<QLabel*>())
            if (l->objectName() == QLatin1String("TvCardSub"))
                subs << l;
        // Both cards use the same object name for their subtitle. Child order follows build order,
        // which makes the clip card's the last one.
        count = subs.last();
        auto* empty = page.findChild<ui::Empty*>();
        QVERIFY(empty->isVisible());
        QCOMPARE(count->text(), QStringLiteral("还没有录过屏"));

        page.setClips({sampleClip(1, QStringLiteral("one.gif"))});
        QCOMPARE(rows(&page).size(), 1);
        QCOMPARE(rows(&page).first()->objectName(), QStringLiteral("RecClipRowFirst"));
        QCOMPARE(count->text(), QStringLiteral("1 段"));
        QVERIFY(!empty->isVisible());

        // A QPointer turns null when its object is destroyed, which lets the checks tell a
        // detached row from a deleted one.
        QPointer<QFrame> old = rows(&page).first();
        page.setClips({sampleClip(2, QStringLiteral("two.gif")), sampleClip(3, QStringLiteral("three.gif"))});
        QVERIFY(old);
        // The old row is taken out of the page at once and deleted later. Without the detaching,
        // rows() would still count it until the event loop runs.
        QVERIFY(!old->parent());
        // The test does not return to the event loop here, so the deferred delete has to be
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        const QList<QFrame*> now = rows(&page);
        QCOMPARE(now.size(), 2);
        QCOMPARE(now.at(0)->objectName(), QStringLiteral("RecClipRowFirst"));
        // Only the first row gets the special name, and it is assigned anew on each setClips.
        QCOMPARE(now.at(1)->objectName(), QStringLiteral("RecClipRow"));
        QCOMPARE(count->text(), QStringLiteral("2 段"));
    }

    void clipRow_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("canTrim");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("tone");
        QTest::newRow("GIF") << QStringLiteral("GIF") << false << QStringLiteral("/r/a.gif") << QStringLiteral("00:07")
                             << int(ui::Tone::Brand);
        // The format is compared with its case: "gif" does not get the GIF tone. The row also
        // covers a clip with neither path nor duration.
        QTest::newRow("lower-case gif") << QStringLiteral("gif") << false << QString() << QString() << int(ui::Tone::Info);
        QTest::newRow("MP4 trimmable") << QStringLiteral("MP4") << true << QStringLiteral("/r/b.mp4")
                                       << QStringLiteral("1:02:03") << int(ui::Tone::Info);
    }

    void clipRow()
    {
        QFETCH(QString, format);
        QFETCH(bool, canTrim);
        QFETCH(QString, path);
        QFETCH(QString, duration);
        RecordPanel page;
        // The name holds markup, so a label or tooltip that read it as rich text would drop the
        // tags and fail the comparisons.
        Clip c = sampleClip(7, QStringLiteral("<i>clip</i>.gif"));
        c.format = format;
        c.canTrim = canTrim;
        c.path = path;
        c.durationText = duration;
        page.setClips({c});
        QFrame* row = rows(&page).first();
        QTEST(int(row->findChild<ui::Badge*>()->tone()), "tone");
        auto* name = named<QLabel>(row, QStringLiteral("RecClipName"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(name->text(), c.name);
        // The full path (or the name) as the tooltip, never read as markup.
        QCOMPARE(name->toolTip(), ui::plainToolTip(path.isEmpty() ? c.name : path));
        if (path.isEmpty())
            QVERIFY(name->toolTip().contains(QStringLiteral("&lt;i&gt;")));
        // The accessible name is the action followed by the clip name. Searching in the row keeps
        // other rows out of it.
        QPushButton* trim = buttonByAccessible(row, QStringLiteral("剪辑 ") + c.name);
        QCOMPARE(trim->isEnabled(), canTrim);
        // The tooltip explains the refusal exactly when the button is disabled.
        QCOMPARE(trim->toolTip().startsWith(QStringLiteral("这一条不能剪")), !canTrim);
        // The duration badge is painted onto a copy of the thumbnail only when there is a duration.
        auto* thumb = named<QLabel>(row, QStringLiteral("RecClipThumb"));
        // Both pictures are brought to the same format, so the comparison is about colours and not
        // about how the pixels are stored.
        const QImage shown = thumb->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage plain = c.thumb.toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown == plain, duration.isEmpty());
        // The badge sits at the bottom right, 4 px in.
        if (!duration.isEmpty())
            QCOMPARE(QColor(shown.pixel(66, 34)) != QColor(Qt::darkGreen), true);
        // The badge may only cover its own corner; near the top left the thumbnail must keep its
        // colour.
        QCOMPARE(QColor(shown.pixel(2, 2)), QColor(Qt::darkGreen));
    }

    void emptyPathAndNullThumb()
    {
        RecordPanel page;
        Clip c = sampleClip(8, QStringLiteral("bare.gif"));
        c.path.clear();
        // The sample still has a duration, but a null picture stays null: there is nothing to
        // paint the badge on.
        c.thumb = QPixmap();
        c.dimsText.clear();
        page.setClips({c});
        QFrame* row = rows(&page).first();
        QCOMPARE(named<QLabel>(row, QStringLiteral("RecClipName"))->toolTip(), QStringLiteral("bare.gif"));
        QVERIFY(named<QLabel>(row, QStringLiteral("RecClipThumb"))->pixmap().isNull());
        // The empty dimensions disappear together with their separator, so size and time are
        // joined by a single one.
        QCOMPARE(named<QLabel>(row, QStringLiteral("RecClipMeta"))->text(),
                 QStringLiteral("1.0 MB　·　12-17 03:00"));
    }

    void longNameElided()
    {
        RecordPanel page;
        // Eighty wide letters exceed the limit in any usual font, and the suffix shows which part
        // of the name gets cut.
        const QString longName = QString(80, QLatin1Char('w')) + QStringLiteral(".gif");
        Clip c = sampleClip(9, longName);
        page.setClips({c});
        auto* name = named<QLabel>(rows(&page).first(), QStringLiteral("RecClipName"));
        QVERIFY(name->text().contains(QChar(0x2026)));
        // The cut is made before the end, so the file type can still be read.
        QVERIFY(name->text().endsWith(QStringLiteral(".gif")));
        QFont f = name->font();
        // Measures at 13 pixels, so the width does not depend on the size the label's own font
        // object reports.
        f.setPixelSize(13);
        QVERIFY(QFontMetrics(f).horizontalAdvance(name->text()) <= RecordPanel::kNameMaxPx);
        QCOMPARE(name->toolTip(), c.path);
    }

    void clipButtonsReportTheirAction_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("action");
        QTest::newRow("play") << QStringLiteral("播放 ") << int(RecordPanel::ClipAction::Play);
        QTest::newRow("export") << QStringLiteral("导出 ") << int(RecordPanel::ClipAction::Export);
        QTest::newRow("reveal") << QStringLiteral("定位 ") << int(RecordPanel::ClipAction::Reveal);
        QTest::newRow("delete") << QStringLiteral("删除 ") << int(RecordPanel::ClipAction::Delete);
    }

    void clipButtonsReportTheirAction()
    {
        QFETCH(QString, prefix);
        QFETCH(int, action);
        RecordPanel page;
        // Two clips with ids unlike their positions, and the click goes to the second: sending a
        // row index or the first id would fail.
        page.setClips({sampleClip(41, QStringLiteral("a.gif")), sampleClip(42, QStringLiteral("b.gif"))});
        QSignalSpy spy(&page, &RecordPanel::clipActionRequested);
        buttonByAccessible(&page, prefix + QStringLiteral("b.gif"))->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toLongLong(), 42);
        QCOMPARE(int(spy.at(0).at(1).value<RecordPanel::ClipAction>()), action);
        // Even the delete button removes no row. The list changes only through setClips.
        QCOMPARE(rows(&page).size(), 2);
    }

    // Look ----------------------------------------------------------------------

    void themeSwitchRefillsColours()
    {
        // Saved because the flag is shared by the whole process and later tests would otherwise
        // draw in the wrong theme.
        const bool wasDark = ui::detail::darkFlag;
        RecordPanel page;
        Options o;
        o.scope = RecordPanel::Scope::FullScreen;
        page.setOptions(o);
        page.setClips({sampleClip(1, QStringLiteral("a.gif"))});
        ui::detail::darkFlag = false;
        // Setting the flag alone changes nothing on a page that is already built; refreshTheme
        // fills in the colours again.
        page.refreshTheme();
        const QString light = page.styleSheet();
        const QImage lightDisc = named<QLabel>(&page, QStringLiteral("RecDisc"))->pixmap().toImage();
        QSignalSpy changed(&page, &RecordPanel::optionsChanged);
        ui::detail::darkFlag = true;
        page.refreshTheme();
        const QString dark = page.styleSheet();
        QVERIFY(light != dark);
        QVERIFY(light.contains(ui::rgba(ui::Light::SurfaceBase)));
        QVERIFY(dark.contains(ui::rgba(ui::Color::SurfaceBase)));
        // The disc is a drawn pixmap, which a new style sheet does not reach, so it has to be
        // redrawn for the theme.
        QVERIFY(named<QLabel>(&page, QStringLiteral("RecDisc"))->pixmap().toImage() != lightDisc);
        // A theme change may not count as a user change, nor may it lose the loaded options or the
        // rows.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(page.options(), o);
        QCOMPARE(rows(&page).size(), 1);
        ui::detail::darkFlag = wasDark;
    }

    void walkRestoresEverything()
    {
        RecordPanel page;
        page.show();
        // Everything the walk touches is first set to something recognisable, then the texts are
        // noted for comparison afterwards.
        const QList<Clip> clips{sampleClip(5, QStringLiteral("keep.gif"))};
        page.setClips(clips);
        page.setGifskiInfo(true, QStringLiteral("1.7.1"));
        page.setAudioDevices({QStringLiteral("Out"), QStringLiteral("In"), 2, 1});
        page.setVideoTrimSupported(false);
        const QString note = page.deviceNoteText();
        const QString trimNote = page.trimNoteText();
        const QString summary = page.summaryText();
        QStringList seen;
        // The walk calls back once per state with its name and returns how many it went through.
        // The names and their order are fixed here, so a new state means changing the list, this
        // count and the one in renderStates.
        QCOMPARE(page.walkAllVisualStates([&seen](const QString& s) { seen << s; }), 10);
        QCOMPARE(seen, (QStringList{"clips:empty", "clips:three", "recording:on", "recording:off", "monitor:on",
                                    "monitor:off", "gifski:found", "gifski:missing", "devices:unknown",
                                    "trim:unsupported"}));
        QCOMPARE(page.clips().size(), 1);
        QCOMPARE(page.clips().first().id, qint64(5));
        QCOMPARE(page.deviceNoteText(), note);
        QCOMPARE(page.trimNoteText(), trimNote);
        QCOMPARE(page.summaryText(), summary);
        QVERIFY(!page.isRecording());
        // An empty callback is allowed: the walk still goes through all states and leaves the
        // gifski version as it was.
        QCOMPARE(page.walkAllVisualStates({}), 10);
        QCOMPARE(page.gifskiVersion(), QStringLiteral("1.7.1"));
    }

    // With TESSARY_RECPANEL_SHOTS naming a folder: one picture per walked
    // state in each theme, for a look.
    void renderStates()
    {
        const QString dir = qEnvironmentVariable("TESSARY_RECPANEL_SHOTS");
        // Skipped rather than passed, so a normal run shows that no pictures were made.
        if (dir.isEmpty())
            QSKIP("TESSARY_RECPANEL_SHOTS is not set");
        QDir().mkpath(dir);
        const bool wasDark = ui::detail::darkFlag;
        for (bool dark : {false, true}) {
            // Set before the page is built and followed by refreshTheme, so each theme gets a page
            // of its own.
            ui::detail::darkFlag = dark;
            RecordPanel page;
            page.resize(1220, 1500);
            page.setFormatDefaultFps(10, 30);
            page.setMp4Supported(false);
            page.setHotkey(QStringLiteral("Ctrl+Alt+R"));
            page.setOutputDir(QDir::homePath() + QStringLiteral("/Pictures/Tessary/Recordings"));
            page.refreshTheme();
            page.show();
            QVERIFY(test::waitExposed(&page));
            int n = 0;
            page.walkAllVisualStates([&](const QString& state) {
                // Rows replaced by the walk are deleted late. They are cleared and the pending
                // layout work is done before the picture is taken.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                QString name = state;
                // A colon is not allowed in file names on Windows. The first state in the dark
                // theme becomes dark-00-clips-empty.png, and the padded number keeps the files in
                // walk order.
                name.replace(QLatin1Char(':'), QLatin1Char('-'));
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                         .arg(n++, 2, 10, QLatin1Char('0'))
                                         .arg(name);
                // QVERIFY returns from the lambda only, so after a failed save the walk goes on to
                // the next state.
                QVERIFY(page.grab().save(file));
            });
            QCOMPARE(n, 10);
        }
        ui::detail::darkFlag = wasDark;
    }

private:
    // A middle dot between two full-width spaces, the joint between the parts of the summary line.
    static QString sep() { return QStringLiteral("　·　"); }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included after the full
// class definition.
TESSARY_TEST_MAIN(TestRecordPanel)
#include "tst_recordpanel.moc"
