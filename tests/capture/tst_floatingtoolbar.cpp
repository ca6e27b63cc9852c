// The floating toolbar: its buttons in order, what each one emits, the
// attribute panel's choices and the scale factor.

#include "capture/floatingtoolbar.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

using namespace tessary;

namespace {

// Looks only below FloatingMainBar, so the attribute panel's buttons stay out of the list.
// findChildren walks the object tree depth first in child order, so the names come in the order of
// the object tree, not by position on screen.
QStringList barButtonNames(FloatingToolbar& bar)
{
    QStringList names;
    QWidget* main = bar.findChild<QWidget*>(QStringLiteral("FloatingMainBar"));
    for (QToolButton* b : main->findChildren<QToolButton*>())
        names << b->objectName();
    return names;
}

// Gives null when the bar has no button of that name, which mp4ButtonOnlyWhenSupported uses to
// check for absence.
QToolButton* button(FloatingToolbar& bar, const QString& name)
{
    return bar.findChild<QToolButton*>(name);
}

// Searches the whole bar, so the prefix test is what keeps checked colour chips, widths and glyphs
// out. It gives the bare id from the toolId property ("mosaic", not "tool_mosaic"), and a list so
// that two tools checked at once would show up.
QStringList checkedTools(FloatingToolbar& bar)
{
    QStringList ids;
    for (QToolButton* b : bar.findChildren<QToolButton*>()) {
        if (b->objectName().startsWith(QLatin1String("tool_")) && b->isChecked())
            ids << b->property("toolId").toString();
    }
    return ids;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot it is named after. Every test builds its own bar, so checked buttons and scale
// do not carry over. The MP4 probe is static and would, so the test that sets it also resets it.
class TestFloatingToolbar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonsInBarOrder()
    {
        FloatingToolbar bar;
        const QStringList expected = {
            "tool_rect", "tool_ellipse", "tool_arrow", "tool_line", "tool_pencil", "tool_text",
            "tool_mosaic", "tool_blur", "tool_counter", "tool_stamp", "tool_highlighter", "tool_callout",
            "undo", "redo", "copy", "save", "pin", "record", "scroll", "ai", "ocr", "translate", "upload",
            "cancel", "confirm"};
        QCOMPARE(barButtonNames(bar), expected);
        // With nothing to undo or redo yet, both start disabled; actionButtonsEmit has to enable
        // them before it can click them.
        QVERIFY(!button(bar, "undo")->isEnabled());
        QVERIFY(!button(bar, "redo")->isEnabled());
        QCOMPARE(button(bar, "ai")->accessibleName(), QStringLiteral("ai-ask-about-shot"));
        QCOMPARE(button(bar, "tool_rect")->toolTip(), QStringLiteral("矩形 (R)"));
        QVERIFY(button(bar, "tool_rect")->text().isEmpty());
        // These are the sizes at scale 1.0, from which the expectations in uiScaleClampsAndApplies
        // follow.
        QCOMPARE(button(bar, "pin")->size(), QSize(33, 33));
        QCOMPARE(button(bar, "pin")->iconSize(), QSize(19, 19));
        QVERIFY(checkedTools(bar).isEmpty());
    }

    // The editor's bar shows the editor's tools: the tool table's rows
    // offered there (no callout), in the same order.
    void editorBarShowsTheEditorsTools()
    {
        FloatingToolbar bar(nullptr, ToolSurface::Editor);
        QStringList tools;
        // Dropping the five characters of "tool_" leaves the id, so "tool_rect" becomes "rect" and
        // can be compared with toolIds().
        for (const QString& name : barButtonNames(bar))
            if (name.startsWith(QLatin1String("tool_")))
                tools << name.mid(5);
        QCOMPARE(tools, toolIds(ToolSurface::Editor));
        QVERIFY(!tools.contains(QStringLiteral("callout")));
    }

    void mp4ButtonOnlyWhenSupported()
    {
        FloatingToolbar::setMp4SupportedProbe([] { return true; });
        FloatingToolbar withMp4;
        // Reset before the first check, because a failing check returns from the function and
        // would leave the probe set for later tests. The button must still be there afterwards, so
        // its presence is settled when the bar is built.
        FloatingToolbar::setMp4SupportedProbe({});
        QVERIFY(button(withMp4, "record-mp4"));
        QSignalSpy spy(&withMp4, &FloatingToolbar::recordRequested);
        button(withMp4, "record-mp4")->click();
        // value() gives an empty default when nothing was recorded, so a missing signal fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(spy.value(0).value(0).toString(), QStringLiteral("mp4"));

        FloatingToolbar plain;
        QVERIFY(!button(plain, "record-mp4"));
    }

    void actionButtonsEmit_data()
    {
        QTest::addColumn<QString>("name");
        // SIGNAL() turns a signature into a string, which lets a table row choose the signal that
        // QSignalSpy watches.
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("argument");
        QTest::newRow("copy") << "copy" << QByteArray(SIGNAL(copyRequested())) << QString();
        QTest::newRow("save") << "save" << QByteArray(SIGNAL(saveRequested())) << QString();
        QTest::newRow("pin") << "pin" << QByteArray(SIGNAL(pinRequested())) << QString();
        // The only row with an argument: plain recording asks for "gif" through the same signal
        // that the MP4 button emits with "mp4".
        QTest::newRow("gif") << "record" << QByteArray(SIGNAL(recordRequested(QString))) << "gif";
        QTest::newRow("scroll") << "scroll" << QByteArray(SIGNAL(scrollCaptureRequested())) << QString();
        QTest::newRow("ai") << "ai" << QByteArray(SIGNAL(aiRequested())) << QString();
        QTest::newRow("ocr") << "ocr" << QByteArray(SIGNAL(ocrRequested())) << QString();
        QTest::newRow("translate") << "translate" << QByteArray(SIGNAL(translateRequested())) << QString();
        QTest::newRow("upload") << "upload" << QByteArray(SIGNAL(uploadRequested())) << QString();
        QTest::newRow("cancel") << "cancel" << QByteArray(SIGNAL(cancelRequested())) << QString();
        QTest::newRow("confirm") << "confirm" << QByteArray(SIGNAL(confirmRequested())) << QString();
        QTest::newRow("undo") << "undo" << QByteArray(SIGNAL(undoRequested())) << QString();
        QTest::newRow("redo") << "redo" << QByteArray(SIGNAL(redoRequested())) << QString();
    }
    void actionButtonsEmit()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, signal);
        QFETCH(QString, argument);
        FloatingToolbar bar;
        // click() does nothing on a disabled button, so without these two calls the undo and redo
        // rows would record no signal.
        bar.setUndoEnabled(true);
        bar.setRedoEnabled(true);
        QSignalSpy spy(&bar, signal.constData());
        QSignalSpy tools(&bar, &FloatingToolbar::toolSelected);
        button(bar, name)->click();
        QCOMPARE(spy.count(), 1);
        // The other signals carry no arguments, so their recorded list is empty and at(0) on it
        // would be out of range.
        if (!argument.isEmpty())
            QCOMPARE(spy.at(0).at(0).toString(), argument);
        // An action button must not also count as choosing a tool.
        QCOMPARE(tools.count(), 0);
    }

    void toolButtonsSelectAndCheck()
    {
        FloatingToolbar bar;
        QSignalSpy spy(&bar, &FloatingToolbar::toolSelected);
        button(bar, "tool_mosaic")->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("mosaic"));
        QCOMPARE(checkedTools(bar), QStringList{"mosaic"});
        // The checked tool again: still checked, announced again.
        button(bar, "tool_mosaic")->click();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(checkedTools(bar), QStringList{"mosaic"});

        // Programmatic choices emit nothing.
        bar.setActiveToolId(QStringLiteral("arrow"));
        QCOMPARE(checkedTools(bar), QStringList{"arrow"});
        // An unknown id is ignored and arrow stays checked, whereas the empty id below clears the
        // choice.
        bar.setActiveToolId(QStringLiteral("no-such-tool"));
        QCOMPARE(checkedTools(bar), QStringList{"arrow"});
        bar.setActiveToolId(QString());
        QVERIFY(checkedTools(bar).isEmpty());
        // Still the two clicks from above: none of the three calls from code was announced.
        QCOMPARE(spy.count(), 2);
        button(bar, "tool_line")->click();
        QCOMPARE(checkedTools(bar), QStringList{"line"});
        QCOMPARE(spy.count(), 3);
    }

    void metaAdaptsPanel_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("fontRow");
        QTest::addColumn<bool>("stampRow");
        QTest::addColumn<QString>("caption");
        QTest::newRow("rect") << "rect" << false << false << "线粗";
        QTest::newRow("counter") << "counter" << false << false << "大小";
        QTest::newRow("callout") << "callout" << true << false << "线粗";
        QTest::newRow("text") << "text" << true << false << "线粗";
        QTest::newRow("stamp") << "stamp" << false << true << "大小";
    }
    void metaAdaptsPanel()
    {
        QFETCH(QString, tool);
        QFETCH(bool, fontRow);
        QFETCH(bool, stampRow);
        QFETCH(QString, caption);
        FloatingToolbar bar;
        // isVisible() is true only when all ancestors are shown too, so on a hidden bar the rows
        // expected to be visible would fail.
        bar.show();
        bar.setActiveToolMeta(tool);
        QCOMPARE(bar.activeToolMeta(), tool);
        auto* combo = bar.findChild<QComboBox*>();
        // The combo box and the first stamp glyph each stand for their row: it is the parent
        // widget that is shown or hidden with the tool.
        QCOMPARE(combo->parentWidget()->isVisible(), fontRow);
        auto* glyph = bar.findChild<QToolButton*>(QStringLiteral("StampGlyph"));
        QCOMPARE(glyph->parentWidget()->isVisible(), stampRow);
        QStringList captions;
        // Collects the text of every label, hidden ones included, so the check is that some label
        // carries the caption; the joined list serves as the failure message.
        for (QLabel* l : bar.findChildren<QLabel*>())
            captions << l->text();
        QVERIFY2(captions.contains(caption), qPrintable(captions.join(',')));
    }

    void attributeChoices()
    {
        FloatingToolbar bar;
        QSignalSpy colors(&bar, &FloatingToolbar::colorChanged);
        QSignalSpy widths(&bar, &FloatingToolbar::thicknessChanged);
        QSignalSpy fonts(&bar, &FloatingToolbar::fontSizeChanged);
        QSignalSpy glyphs(&bar, &FloatingToolbar::stampGlyphChanged);

        const QList<QToolButton*> chips = bar.findChildren<QToolButton*>(QStringLiteral("ColorChip"));
        QCOMPARE(chips.size(), 9);
        QVERIFY(chips.first()->isChecked());
        chips.at(5)->click();
        QCOMPARE(colors.count(), 1);
        QCOMPARE(colors.at(0).at(0).value<QColor>(), QColor(QStringLiteral("#007AFF")));
        QCOMPARE(bar.color(), QColor(QStringLiteral("#007AFF")));
        // Counting over all nine chips shows that the choice is exclusive: the first chip, checked
        // at the start, must have let go.
        int checked = 0;
        for (auto* c : chips)
            checked += c->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(chips.at(5)->isChecked());
        chips.at(5)->click();  // the checked chip stays checked and repeats its colour
        QVERIFY(chips.at(5)->isChecked());
        QCOMPARE(colors.count(), 2);

        const QList<QToolButton*> thick = bar.findChildren<QToolButton*>(QStringLiteral("ThickBtn"));
        QCOMPARE(thick.size(), 5);
        QVERIFY(thick.at(2)->isChecked());
        QCOMPARE(thick.at(4)->toolTip(), QStringLiteral("8 px"));
        thick.at(4)->click();
        QCOMPARE(widths.at(0).at(0).toInt(), 8);
        QCOMPARE(bar.thickness(), 8);
        QVERIFY(!thick.at(2)->isChecked());

        auto* combo = bar.findChild<QComboBox*>();
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->currentText(), QStringLiteral("18 pt"));
        // Setting the index from code emits currentIndexChanged but not activated, so the bar has
        // to react to the former for this to reach fontSizeChanged. Index 4 is the last of the
        // five sizes.
        combo->setCurrentIndex(4);
        QCOMPARE(fonts.at(0).at(0).toInt(), 32);

        const QList<QToolButton*> glyphButtons = bar.findChildren<QToolButton*>(QStringLiteral("StampGlyph"));
        QCOMPARE(glyphButtons.size(), 12);
        QCOMPARE(glyphButtons.first()->text(), QString(QChar(0x2713)));
        QVERIFY(glyphButtons.first()->isChecked());
        glyphButtons.at(10)->click();
        // This character lies outside the 16-bit range and takes two QChars, so it is built from
        // one UCS-4 code point, unlike the first glyph.
        QCOMPARE(glyphs.at(0).at(0).toString(), QString::fromUcs4(U"\U0001F525", 1));
        QVERIFY(glyphButtons.at(10)->isChecked());
        QVERIFY(!glyphButtons.first()->isChecked());
    }

    void uiScaleClampsAndApplies_data()
    {
        QTest::addColumn<QList<double>>("steps");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("marginX");
        QTest::addColumn<int>("marginY");
        // 0.5 is raised to 0.7: 33 * 0.7 = 23.1 gives 23, 19 * 0.7 = 13.3 gives 13 and 4 * 0.7 =
        // 2.8 gives 3. The vertical margin is 2 in all rows.
        QTest::newRow("below range") << QList<double>{0.5} << 23 << 13 << 3 << 2;
        QTest::newRow("below twice") << QList<double>{0.5, 0.6} << 23 << 13 << 3 << 2;
        // Goes down to 0.7, then 2.0 is cut to 1.0. Sizes must be worked out from the unscaled
        // ones, since the shrunken 23 times 1.0 would stay 23 and never return to 33.
        QTest::newRow("back above") << QList<double>{0.5, 2.0} << 33 << 19 << 4 << 2;
        // Inside the range, so used as given: 33 * 0.85 = 28.05 gives 28 and 19 * 0.85 = 16.15
        // gives 16.
        QTest::newRow("between") << QList<double>{0.85} << 28 << 16 << 3 << 2;
    }
    void uiScaleClampsAndApplies()
    {
        QFETCH(QList<double>, steps);
        QFETCH(int, side);
        QFETCH(int, icon);
        QFETCH(int, marginX);
        QFETCH(int, marginY);
        FloatingToolbar bar;
        for (double s : steps)
            bar.setUiScale(s);
        QVERIFY(bar.uiScale() >= 0.7 && bar.uiScale() <= 1.0);
        // Covers the attribute panel as well: its chips, widths and glyphs are tool buttons too
        // and must have the same side and icon size.
        for (QToolButton* b : bar.findChildren<QToolButton*>()) {
            QCOMPARE(b->size(), QSize(side, side));
            QCOMPARE(b->iconSize(), QSize(icon, icon));
        }
        QWidget* main = bar.findChild<QWidget*>(QStringLiteral("FloatingMainBar"));
        int groups = 0;
        // Only direct children are button groups here; those without a horizontal layout are
        // passed over.
        for (QWidget* g : main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* l = qobject_cast<QHBoxLayout*>(g->layout());
            if (!l)
                continue;
            ++groups;
            QCOMPARE(l->contentsMargins(), QMargins(marginX, marginY, marginX, marginY));
        }
        // Without this count the margin check would also pass if the loop had found no group at
        // all.
        QCOMPARE(groups, 5);
    }

    void sameScaleChangesNothing()
    {
        FloatingToolbar bar;
        QToolButton* pin = button(bar, "pin");
        pin->setFixedSize(40, 40);  // would be undone by a re-application
        // A new bar is already at 1.0, so the call has to return without touching the buttons, and
        // the 40 px marker survives.
        bar.setUiScale(1.0);
        QCOMPARE(pin->size(), QSize(40, 40));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file;
// Qt Test finds the slots through the meta-object code in it.
TESSARY_TEST_MAIN(TestFloatingToolbar)
#include "tst_floatingtoolbar.moc"
