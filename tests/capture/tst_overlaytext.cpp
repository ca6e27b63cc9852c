// Text inside the capture overlay's selection, with a scripted recognizer in
// place of the local engine: when recognition is asked for (once per
// selection, never with a tool armed or as a region picker, again after an
// error), late answers for a changed selection, the cursor, what a drag
// selects and copies, the highlight, and Esc.

#include "capture/captureoverlay.h"
#include "tests/capture/overlaytest.h"
#include "tests/support/testenv.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace tessary;
using test::drag;
using test::hover;
using test::mouse;
using Line = CaptureOverlay::TextLine;
using Lines = QList<CaptureOverlay::TextLine>;
// A real CaptureOverlay is driven with synthetic mouse and key events over a blank 800 by 600
// screen, then judged by its selection, cursor, signals, painted pixels and the clipboard. The
// recognizer is installed through a static setter and only stores the callbacks it is handed, so a
// test decides when an answer or an error arrives. The usual order is drag a selection, hover to
// trigger the request, call the stored callback, then act on the text. The recognizer and the
// clipboard outlive a single test, so both are reset before each one.
Q_DECLARE_METATYPE(CaptureOverlay::TextLine)

namespace {

// Stands in for the local engine: counts what it is asked and answers when
// the test says so.
struct Recognizer {
    // Read at the moment of the check, so a test can flip it after install().
    bool available = true;
    int availabilityChecks = 0;
    QList<QSize> requests;
    // Holds the callback of the latest request only. It is empty until the first request, and
    // calling it then would throw.
    std::function<void(const Lines&)> answer;
    std::function<void(const QString&)> fail;

    // The lambdas capture this, so the object must stay at its address while installed.
    void install()
    {
        CaptureOverlay::setTextRecognizer(
            {[this] {
                 ++availabilityChecks;
                 return available;
             },
             [this](const QPixmap& image, std::function<void(const Lines&)> onLines,
                    std::function<void(const QString&)> onError) {
                 requests.append(image.size());
                 answer = std::move(onLines);
                 fail = std::move(onError);
             }});
    }
    // Installs an empty recognizer so that no callback keeps a pointer to a destroyed object.
    ~Recognizer() { CaptureOverlay::setTextRecognizer({}); }
};

ScreenSnapshot whiteScreen()
{
    ScreenSnapshot s;
    s.geometry = s.screenGeometry = QRect(0, 0, 800, 600);
    // Physical and logical rectangles are equal, so selection sizes and requested image sizes can
    // be compared directly.
    s.physicalRect = s.geometry;
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    s.pixmap = QPixmap::fromImage(img);
    return s;
}


// The selection (50,50)–(449,349); lines are given in its own pixels.
constexpr QPoint kSel(50, 50);

}  // namespace

class TestOverlayText : public QObject {
    Q_OBJECT

    Recognizer m_rec;

    // Returns a shown overlay that the caller must delete. Both drag ends count as selected: 50 to
    // 449 is 400 columns and 50 to 349 is 300 rows.
    CaptureOverlay* overlay()
    {
        auto* o = new CaptureOverlay({whiteScreen()});
        o->show();
        drag(*o, kSel, QPoint(449, 349));
        return o;
    }
    // An overlay whose selection already holds `lines`.
    CaptureOverlay* overlayWith(const Lines& lines)
    {
        CaptureOverlay* o = overlay();
        hover(*o, QPoint(300, 300));
        // Without a request there is no callback to call. The overlay is returned without lines
        // and the caller's own checks then fail.
        if (m_rec.requests.size() != 1 || !m_rec.answer)
            return o;
        m_rec.answer(lines);
        return o;
    }

private Q_SLOTS:
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
        // The temporary's destructor clears the installed recognizer at the end of this statement,
        // so install() has to come after it.
        m_rec = Recognizer();
        m_rec.install();
        // Text left by an earlier row could otherwise satisfy or spoil a clipboard comparison.
        QApplication::clipboard()->clear();
    }

    void askedOncePerSelection()
    {
        QPointer<CaptureOverlay> o = overlay();
        // Making the selection does not ask by itself; the hover that follows does.
        QVERIFY(m_rec.requests.isEmpty());
        hover(*o, QPoint(300, 300));
        QCOMPARE(m_rec.requests, QList<QSize>{QSize(400, 300)});
        // The first request is still unanswered here, and a pending request must not be repeated.
        hover(*o, QPoint(310, 300));
        QCOMPARE(m_rec.requests.size(), 1);
        m_rec.answer({{QStringLiteral("hello"), QRect(50, 20, 100, 20)}});
        QCOMPARE(o->selectionText().lines().size(), 1);

        // The line sits at (50,20) in the selection, so it covers overlay x 100–199 and y 70–89.
        // This point is on it, while (120,200) is inside the selection but below the line.
        hover(*o, QPoint(120, 80));
        QCOMPARE(o->cursor().shape(), Qt::IBeamCursor);
        hover(*o, QPoint(120, 200));
        QCOMPARE(o->cursor().shape(), Qt::SizeAllCursor);

        // A moved selection loses its lines and is read again.
        QTest::keyClick(o, Qt::Key_Right);
        QVERIFY(o->selectionText().lines().isEmpty());
        hover(*o, QPoint(300, 300));
        QCOMPARE(m_rec.requests.size(), 2);
        delete o;
    }

    void errorAllowsRetry()
    {
        QPointer<CaptureOverlay> o = overlay();
        hover(*o, QPoint(300, 300));
        m_rec.fail(QStringLiteral("engine says no"));
        // After an error the same selection is asked for again, unlike the hover during a pending
        // request in askedOncePerSelection().
        hover(*o, QPoint(301, 300));
        QCOMPARE(m_rec.requests.size(), 2);
        delete o;
    }

    void lateAnswerDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nudged") << "key";
        QTest::newRow("moved by Ctrl-drag") << "move";
        QTest::newRow("resized") << "resize";
        QTest::newRow("new selection") << "new";
    }
    void lateAnswerDropped()
    {
        QFETCH(QString, change);
        QPointer<CaptureOverlay> o = overlay();
        hover(*o, QPoint(300, 300));
        QCOMPARE(m_rec.requests.size(), 1);
        // Copied because a later request overwrites m_rec.answer, and the test needs the callback
        // made for the old selection.
        const auto firstAnswer = m_rec.answer;
        if (change == "key")
            QTest::keyClick(o, Qt::Key_Down);
        else if (change == "move")
            drag(*o, QPoint(300, 300), QPoint(320, 310), Qt::ControlModifier);
        else if (change == "resize")
            drag(*o, QPoint(449, 349), QPoint(500, 400));
        else
            drag(*o, QPoint(500, 400), QPoint(700, 500));
        // With no selection left, the empty list checked below would prove nothing.
        QVERIFY(!o->selection().isNull());
        // The rectangle also fits inside each changed selection, so being out of bounds cannot be
        // why the line is dropped.
        firstAnswer({{QStringLiteral("old text"), QRect(0, 0, 200, 40)}});
        QVERIFY(o->selectionText().lines().isEmpty());
        // The new selection is read on the next hover.
        hover(*o, o->selection().center());
        QCOMPARE(m_rec.requests.size(), 2);
        QCOMPARE(m_rec.requests.last(), o->selection().size());
        delete o;
    }

    void notAsked()
    {
        // No engine: asked once for this selection, and the cursor is the
        // move cursor; a press inside still confirms.
        m_rec.available = false;
        QPointer<CaptureOverlay> o = overlay();
        QSignalSpy confirmed(o.data(), &CaptureOverlay::confirmed);
        hover(*o, QPoint(300, 300));
        hover(*o, QPoint(301, 300));
        // Two hovers but one check: a negative answer holds for the whole selection.
        QCOMPARE(m_rec.availabilityChecks, 1);
        QVERIFY(m_rec.requests.isEmpty());
        QCOMPARE(o->cursor().shape(), Qt::SizeAllCursor);
        mouse(*o, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
        mouse(*o, QEvent::MouseButtonRelease, QPoint(300, 300), Qt::NoButton);
        QCOMPARE(confirmed.count(), 1);
        delete o;

        // A tool armed: nothing asked, no text cursor.
        m_rec.available = true;
        o = overlay();
        o->setActiveToolById(QStringLiteral("rect"));
        // Makes sure the tool was really armed; otherwise the missing request would have another
        // cause.
        QVERIFY(o->isToolArmed());
        hover(*o, QPoint(300, 300));
        // The list is never cleared within this test, so a request from any earlier part would
        // show up here too.
        QVERIFY(m_rec.requests.isEmpty());
        QVERIFY(o->cursor().shape() != Qt::IBeamCursor);
        delete o;

        // The region picker never asks.
        auto* picker = new CaptureOverlay({whiteScreen()});
        picker->setRegionPicker(CaptureOverlay::RegionPickerOptions());
        picker->show();
        drag(*picker, kSel, QPoint(449, 349));
        hover(*picker, QPoint(300, 300));
        mouse(*picker, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
        mouse(*picker, QEvent::MouseButtonRelease, QPoint(300, 300), Qt::NoButton);
        QVERIFY(m_rec.requests.isEmpty());
        delete picker;
    }

    void dragSelects_data()
    {
        QTest::addColumn<Lines>("lines");  // selection pixels
        QTest::addColumn<QPoint>("from");  // overlay pixels
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QRect>("firstSegment");
        // Local x 100 is selection x 50.
        const Lines ten{{QStringLiteral("abcdefghij"), QRect(50, 20, 100, 20)}};
        // Ten characters over 100 pixels are 10 wide each. The start rounds down and the end
        // rounds up: x 125 is 2.5 characters in and gives index 2, x 154 is 5.4 in and gives end
        // 6, hence "cdef" at x 120, 40 wide.
        QTest::newRow("inside one line") << ten << QPoint(125, 80) << QPoint(154, 82) << "cdef"
                                         << QRect(120, 70, 40, 20);
        const Lines three{{QStringLiteral("klmnopqrst"), QRect(20, 100, 100, 20)},
                          {QStringLiteral("ABCDEFGHIJ"), QRect(20, 20, 100, 20)},
                          {QStringLiteral("second"), QRect(20, 60, 60, 20)}};
        // Lines are ordered by their top, not by list position. Both ends are 50 pixels into their
        // lines, exactly on a character boundary: the first line starts at "F" and the last stops
        // before "p".
        QTest::newRow("three lines out of order")
            << three << QPoint(120, 80) << QPoint(120, 160) << "FGHIJ\nsecond\nklmno"
            << QRect(120, 70, 50, 20);
        const Lines sameTop{{QStringLiteral("right"), QRect(200, 20, 50, 20)},
                            {QStringLiteral("left"), QRect(20, 20, 40, 20)}};
        // The tops tie, so x decides. The drag ends at x 310, beyond the right line's last pixel
        // at 299, and still takes all of it.
        QTest::newRow("equal tops left to right")
            << sameTop << QPoint(75, 72) << QPoint(310, 80) << "left\nright" << QRect(70, 70, 40, 20);
        QTest::newRow("4 px is a drag") << ten << QPoint(100, 80) << QPoint(103, 80) << "a"
                                        << QRect(100, 70, 10, 20);
        // The pointer moves 2 pixels on each axis, against 3 on one axis in the row above. Adding
        // the axes would give 4 against 3 and get both rows the wrong way round.
        QTest::newRow("3 px is a click") << ten << QPoint(100, 80) << QPoint(102, 82) << "" << QRect();
    }
    void dragSelects()
    {
        QFETCH(Lines, lines);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QString, copied);
        QFETCH(QRect, firstSegment);
        QPointer<CaptureOverlay> o = overlayWith(lines);
        // Stops here if the lines never arrived, before the drag could act on the selection
        // instead.
        QCOMPARE(o->selectionText().lines().size(), lines.size());
        QSignalSpy confirmed(o.data(), &CaptureOverlay::confirmed);
        const QRect before = o->selection();
        drag(*o, from, to);
        // A drag that starts on text must neither move nor resize the selection.
        QCOMPARE(o->selection(), before);
        QCOMPARE(o->state(), CaptureOverlay::DragMode::Idle);
        QCOMPARE(QApplication::clipboard()->text(), copied);
        // Holds for the click row as well: a click on a line does not confirm, while notAsked()
        // shows that one without text does.
        QCOMPARE(confirmed.count(), 0);
        if (copied.isEmpty()) {
            QVERIFY(o->selectionText().rect().isNull());
        } else {
            QVERIFY(o->selectionText().rect().isValid());
            // Segments are in overlay pixels, which is why the selection is passed in; the lines
            // themselves are relative to it.
            QCOMPARE(o->selectionText().selectedSegments(o->selection()).first().rect, firstSegment);
        }
        delete o;
    }

    void highlightAndEsc()
    {
        QPointer<CaptureOverlay> o = overlayWith({{QStringLiteral("abcdefghij"), QRect(50, 20, 100, 20)}});
        QSignalSpy cancelled(o.data(), &CaptureOverlay::cancelled);
        // Taken after the lines arrived but before any text is selected, so a later difference
        // comes from the highlight alone.
        const QColor plain = o->grab().toImage().pixelColor(130, 80);
        drag(*o, QPoint(100, 80), QPoint(199, 80));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abcdefghij"));
        const QColor lit = o->grab().toImage().pixelColor(130, 80);
        QVERIFY(lit != plain);
        // White has equal channels, so more red than blue shows a warm tint and not mere
        // darkening.
        QVERIFY(lit.red() > lit.blue());  // the accent over white
        QCOMPARE(o->grab().toImage().pixelColor(130, 95), plain);  // below the line

        // The first Esc only drops the text selection; the second one cancels the overlay.
        QTest::keyClick(o, Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 0);
        QVERIFY(o->selectionText().rect().isNull());
        QCOMPARE(o->grab().toImage().pixelColor(130, 80), plain);
        QTest::keyClick(o, Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        // The cancelled overlay destroys itself, so this test has no delete. The wait runs the
        // event loop until the QPointer turns null.
        QTRY_VERIFY(o.isNull());
    }

    void pressBesideLinesStillMoves()
    {
        QPointer<CaptureOverlay> o = overlayWith({{QStringLiteral("abcdefghij"), QRect(50, 20, 100, 20)}});
        drag(*o, QPoint(100, 80), QPoint(199, 80));
        QVERIFY(o->selectionText().rect().isValid());
        // A drag beside the line moves the selection and forgets the lines.
        drag(*o, QPoint(300, 300), QPoint(340, 320));
        // The selection shifts by the pointer's own travel, (340,320) minus (300,300), with no
        // modifier held.
        QCOMPARE(o->selection().topLeft(), kSel + QPoint(40, 20));
        QVERIFY(o->selectionText().rect().isNull());
        QVERIFY(o->selectionText().lines().isEmpty());
        delete o;
    }
};

TESSARY_TEST_MAIN(TestOverlayText)
#include "tst_overlaytext.moc"
