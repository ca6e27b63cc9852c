// AI annotation: the prompt, the reading of the model's answer, the layers'
// geometry, and whole runs against the scripted OCR engine and the local AI
// server (success, refusals, an OCR engine that dies, a stalled stream).

#include "ai/aiannotateservice.h"
#include "ai/aiapiservice.h"
#include "core/configmanager.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrservice.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ai/transportwait.h"
#include "tests/ocr/aitestprofile.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testenv.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using Ann = AiAnnotateService::Annotation;
using Type = AiAnnotateService::Type;
using Shape = AiAnnotateService::Shape;
using Box = OcrService::TextBox;

Q_DECLARE_METATYPE(QList<OcrService::TextBox>)

namespace {

// The OCR input that the tests share; an ocr_idx of 0, 1 or 2 means one of these boxes. The third
// spans x 900 to 1099, so on an image 1000 pixels wide it shows whether a box is clipped.
QList<Box> threeBoxes()
{
    return {{QStringLiteral("文件"), QRect(10, 10, 40, 20)},
            {QStringLiteral("Username"), QRect(10, 60, 200, 30)},
            {QStringLiteral("保存"), QRect(900, 950, 200, 40)}};  // runs past a 1000 x 1000 image
}

// The prompt's OCR lines ("  i | text").
QStringList ocrLines(const QString& prompt)
{
    // The listed lines follow their heading; the schema above has a " | " too.
    QStringList out;
    // Once set, the flag stays set, so the lines after the list are kept out only by the indent
    // and " | " tests.
    bool listing = false;
    for (const QString& line : prompt.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("OCR text boxes (index | text):"))
            listing = true;
        else if (listing && line.startsWith(QLatin1String("  ")) && line.contains(QLatin1String(" | ")))
            out << line;
    }
    return out;
}

// A run's outcome as the caller sees it, and the service's signals.
struct AnnotateOutcome {
    // One entry for each success report, holding that run's annotations; an empty inner list is a
    // success that found nothing.
    QList<QList<Ann>> done;
    QStringList errors;
    // Successes and failures together. An ended run must show 1: 0 means the caller was not told,
    // 2 that it was told twice.
    int calls() const { return int(done.size() + errors.size()); }
};

}  // namespace

// The services are singletons, so their state outlives a test: init sets up the engine, the server
// and the profile afresh, and cleanup ends what is still running. The table, prompt, parsing and
// layer tests call static functions and need no run. The run tests queue an answer, call annotate,
// wait for the service to be idle and then compare the outcome with the signals and the server's
// request log.
class TestAiAnnotate : public QObject {
    Q_OBJECT

    test::AiServerFixture m_server;
    // Made anew for each test, and dropped in cleanup only after the engine was shut down.
    std::unique_ptr<test::OcrAppDir> m_app;

    AiAnnotateService& svc() { return AiAnnotateService::instance(); }

    // Both callbacks keep the pointer, so the outcome must live until the run has reported.
    void annotate(const QPixmap& image, const QString& intent, AnnotateOutcome* out)
    {
        svc().annotate(
            image, intent, [out](const QList<Ann>& list) { out->done << list; },
            [out](const QString& m) { out->errors << m; });
    }
    bool waitIdle(int ms = 20000)
    {
        // qWaitFor runs the event loop meanwhile, which lets the run go on and queued calls
        // arrive. It returns true at once when the service is already idle.
        return QTest::qWaitFor([this] { return !svc().isBusy(); }, test::scaledMs(ms));
    }
    // Reads the prompt back from the last request the server logged. The entry holds the request
    // body as text, so it is parsed a second time, and the prompt is in the last message. With a
    // content array the first text part is returned.
    QString lastPrompt()
    {
        const QJsonArray log = m_server.log();
        if (log.isEmpty())
            return QString();
        const QJsonObject body =
            QJsonDocument::fromJson(log.last().toObject().value("body").toString().toUtf8()).object();
        const QJsonArray content =
            body.value("messages").toArray().last().toObject().value("content").toArray();
        for (const QJsonValue& part : content) {
            if (part.toObject().value("type").toString() == QLatin1String("text"))
                return part.toObject().value("text").toString();
        }
        // A content that is a plain string gives an empty array above, so the loop finds nothing
        // and the string is returned here.
        return body.value("messages").toArray().last().toObject().value("content").toString();
    }
    // The size is in device pixels: 400 x 300 with a dpr of 2 is a picture of 200 x 150 logical
    // pixels.
    static QPixmap picture(const QSize& size, qreal dpr = 1.0)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPixmap pm = QPixmap::fromImage(img);
        pm.setDevicePixelRatio(dpr);
        return pm;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConfigManager::instance().load();
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        // The stall limit for the whole program; stalledStreamEnds lowers it for its own run and
        // puts this value back.
        AiApiService::instance().setStallTimeoutMsForTesting(10000);
    }
    void init()
    {
        // The engine may still be running from the test before, so it is stopped first. The
        // refresh comes only after the new folder, the program in it and its mode are in place.
        LocalOcrEngine::instance().shutdown();
        m_app = std::make_unique<test::OcrAppDir>();
        m_app->place("ocr/RapidOCR-json");
        test::OcrAppDir::setMode("ok");
        LocalOcrEngine::instance().refresh();
        // abortEndsTheRun counts log entries from zero, so what earlier tests sent has to be gone.
        m_server.reset();
        // The server reports its port only when it starts, so the profile is pointed at it here.
        // This also undoes the keyless profile that refusals sets, should that test end early.
        test::useLocalAiProfile(m_server.base());
        ConfigManager::instance().setOcrEngine(QStringLiteral("local"));
    }
    void cleanup()
    {
        // A test that failed half-way can leave a run behind. It is ended and waited for before
        // the engine and its folder go, so that it cannot reach into the next test.
        svc().abort();
        QVERIFY(waitIdle());
        OcrService::instance().abort();
        LocalOcrEngine::instance().shutdown();
        m_app.reset();
    }

    // ---- tables ----

    void types_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("error") << "error" << int(Type::Error);
        // Neither case nor white space around the word matters, a tab included.
        QTest::newRow("ERROR padded") << "  ERROR \t" << int(Type::Error);
        QTest::newRow("action") << "action" << int(Type::Action);
        QTest::newRow("input") << "Input" << int(Type::Input);
        QTest::newRow("info") << "info" << int(Type::Info);
        // "warning" has no type of its own and reads as Highlight, as the empty text does.
        QTest::newRow("warning") << "warning" << int(Type::Highlight);
        QTest::newRow("highlight") << "highlight" << int(Type::Highlight);
        QTest::newRow("empty") << "" << int(Type::Highlight);
    }
    void types()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QCOMPARE(int(AiAnnotateService::typeFromString(text)), type);
    }

    void palettes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("dark");
        QTest::newRow("error") << int(Type::Error) << "#e81c1c" << "#c41414";
        QTest::newRow("action") << int(Type::Action) << "#0078d4" << "#005a9e";
        QTest::newRow("input") << int(Type::Input) << "#8847e5" << "#6b35b8";
        QTest::newRow("info") << int(Type::Info) << "#2ba85c" << "#1f8044";
        QTest::newRow("highlight") << int(Type::Highlight) << "#ff8c1a" << "#c46810";
        // The column is an int so that a number without a type can be passed; it must get the
        // Highlight colours.
        QTest::newRow("out of range") << 42 << "#ff8c1a" << "#c46810";
    }
    void palettes()
    {
        QFETCH(int, type);
        QFETCH(QString, primary);
        QFETCH(QString, dark);
        const AiAnnotateService::Palette p = AiAnnotateService::paletteFor(Type(type));
        QCOMPARE(p.primary.name(), primary);
        QCOMPARE(p.dark.name(), dark);
        QCOMPARE(p.labelText, QColor(Qt::white));
        QCOMPARE(p.primary.alpha(), 255);
    }

    // ---- the prompt ----

    void prompt()
    {
        const QString withIntent = AiAnnotateService::annotatePromptHybrid(threeBoxes(), QStringLiteral("  标出错误 \n"));
        // The two spaces before the intent in the expected text are the prompt's own indent, not
        // the input's: runWithOcrIndexAtScaleTwo passes an intent without spaces and finds the
        // same two.
        QVERIFY(withIntent.startsWith(
            "Analyze the screenshot and identify the most important UI elements. Return ONLY a JSON array, "
            "no markdown fences or commentary.\n\nUSER INTENT (prioritize this over generic salience):\n"
            "  标出错误\n\nSchema:\n"));
        QCOMPARE(ocrLines(withIntent), QStringList({"  0 | 文件", "  1 | Username", "  2 | 保存"}));
        // The two box rules exclude each other. With OCR boxes the model is told to prefer an
        // index; without them, as in the second half of this test, it is told to give normalised
        // coordinates.
        QVERIFY(withIntent.contains("- PREFER ocr_idx:"));
        QVERIFY(!withIntent.contains("- box: [x,y,w,h] normalized"));
        QVERIFY(withIntent.endsWith("- Skip decorative chrome (title bars, scrollbars, generic bg)\n"
                                    "- If nothing notable, return []\n"));
        QVERIFY(withIntent.contains("- Maximum 5 most-important items (fewer is better — avoid clutter)\n"
                                    "- label: ≤ 12 Chinese chars, describe element function/content\n"));

        // White space only is no intent; no boxes: the normalised-box rule.
        const QString bare = AiAnnotateService::annotatePromptHybrid({}, QStringLiteral(" \t "));
        QVERIFY(!bare.contains("USER INTENT"));
        QVERIFY(bare.startsWith("Analyze the screenshot and identify the most important UI elements. Return ONLY "
                                "a JSON array, no markdown fences or commentary.\n\nSchema:\n"));
        QVERIFY(bare.contains("- box: [x,y,w,h] normalized to [0,1] relative to image dimensions, tight around "
                              "the element\n- Skip decorative"));
        QVERIFY(!bare.contains("OCR text boxes"));
        QVERIFY(!bare.contains("PREFER ocr_idx"));
    }

    // At most 60 lines, each text cut to 40 units.
    void promptBounds()
    {
        QList<Box> many;
        // Each text is 45 characters and then its number, so a cut to 40 removes the number and
        // leaves only the repeated character.
        for (int i = 0; i < 75; ++i)
            many.append({QString(45, QChar(u'字')) + QString::number(i), QRect(0, i * 10, 50, 8)});
        const QStringList lines = ocrLines(AiAnnotateService::annotatePromptHybrid(many, QString()));
        QCOMPARE(lines.size(), 60);
        QCOMPARE(lines.first(), QStringLiteral("  0 | ") + QString(40, QChar(u'字')));
        // The last line kept has index 59, so it is the first 60 boxes that are listed, and a
        // listed index is still the box's position in the full list.
        QVERIFY(lines.last().startsWith(QStringLiteral("  59 | ")));
    }

    // ---- reading the answer ----

    void parse_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<QRect>>("boxes");
        QTest::addColumn<QStringList>("labels");
        // A braced list cannot stand to the right of <<, and the row needs the column's exact
        // type, so this makes the QList.
        const auto rects = [](std::initializer_list<QRect> l) { return QList<QRect>(l); };

        // Box 2 spans x 900 to 1099 and is cut at the last pixel, 999; its bottom row, 950 + 40 -
        // 1 = 989, is inside the image.
        QTest::newRow("fenced ocr_idx")
            << "```json\n[{\"label\":\"保存\",\"type\":\"action\",\"ocr_idx\":2}]\n```" << true
            << rects({QRect(QPoint(900, 950), QPoint(999, 989))}) << QStringList{"保存"};
        // A fraction is multiplied by the image's side: 0.1 and 0.5 of 1000 pixels are 100 and
        // 500.
        QTest::newRow("plain fence, spaces")
            << "  ```\n[{\"label\":\"a\",\"box\":[0.1,0.1,0.5,0.5]}]\n```  " << true
            << rects({QRect(100, 100, 500, 500)}) << QStringList{"a"};
        // 2.5 is not rounded to a neighbouring index, and there is no box to fall back on, so the
        // element goes. The answer itself still counts as read.
        QTest::newRow("fraction index needs a box")
            << "[{\"label\":\"x\",\"ocr_idx\":2.5}]" << true << rects({}) << QStringList{};
        // An index written as text is not converted: box 2 would give 900,950, but the model's own
        // box at 200,200 is expected.
        QTest::newRow("text index needs a box")
            << "[{\"label\":\"x\",\"ocr_idx\":\"2\",\"box\":[0.2,0.2,0.1,0.1]}]" << true
            << rects({QRect(200, 200, 100, 100)}) << QStringList{"x"};
        QTest::newRow("empty label takes the OCR text")
            << "[{\"ocr_idx\":1}]" << true << rects({QRect(10, 60, 200, 30)}) << QStringList{"Username"};
        // The model's box is judged by its share of the image: all of it is too much, 0.5 x 0.5 =
        // a quarter is not. The table does not pin down where between the two the limit lies.
        QTest::newRow("whole image dropped, quarter kept")
            << "[{\"label\":\"all\",\"box\":[0,0,1,1]},{\"label\":\"q\",\"box\":[0.1,0.1,0.5,0.5]}]" << true
            << rects({QRect(100, 100, 500, 500)}) << QStringList{"q"};
        QTest::newRow("one pixel dropped")
            << "[{\"box\":[0.5,0.5,0.001,0.001]}]" << true << rects({}) << QStringList{};
        // 0.003 x 1000 is 3 pixels, 0.004 x 1000 is 4. One side below 4 is enough to drop a box,
        // even when the other has 4. The box that stays has no label and no OCR text to take one
        // from, so its label is empty.
        QTest::newRow("three pixels dropped, four kept")
            << "[{\"box\":[0.5,0.5,0.003,0.004]},{\"box\":[0.5,0.5,0.004,0.004]}]" << true
            << rects({QRect(500, 500, 4, 4)}) << QStringList{""};
        // Numbers no rectangle can hold are dropped before they become
        // coordinates (they overflowed int, then QRect's sums).
        QTest::newRow("huge numbers dropped, the sane one kept")
            << "[{\"label\":\"big\",\"box\":[1e300,0,0.2,0.2]},{\"label\":\"wide\",\"box\":[0,0,1e300,1]},"
               "{\"label\":\"neg\",\"box\":[-1e300,-1e300,0.2,0.2]},{\"label\":\"ok\",\"box\":[0.2,0.2,0.1,0.1]}]"
            << true << rects({QRect(200, 200, 100, 100)}) << QStringList{"ok"};
        // 3000000 x 1000 = 3e9 is past the largest int, 2147483647, yet an ordinary double, so a
        // test for infinity alone would let it through.
        QTest::newRow("past int but finite dropped")
            << "[{\"label\":\"far\",\"box\":[3000000,0,0.1,0.1]}]" << true << rects({}) << QStringList{};
        // Both ways to a box fail: the test passes five OCR boxes, so index 7 does not exist, and
        // the model's box has three numbers where four are needed.
        QTest::newRow("three values dropped, index out of range")
            << "[{\"ocr_idx\":7,\"box\":[0.1,0.1,0.2]}]" << true << rects({}) << QStringList{};
        // Index 3 is the box at 2000,2000, wholly off the image; clipping leaves nothing of it, so
        // the model's box is used.
        QTest::newRow("ocr box outside the image falls to the model box")
            << "[{\"label\":\"o\",\"ocr_idx\":3,\"box\":[0,0,0.1,0.1]}]" << true << rects({QRect(0, 0, 100, 100)})
            << QStringList{"o"};
        // Index 4 covers the whole image. A model box of that size is dropped above, but one found
        // by index is kept.
        QTest::newRow("ocr box is not share-checked")
            << "[{\"label\":\"big\",\"ocr_idx\":4}]" << true << rects({QRect(0, 0, 1000, 1000)})
            << QStringList{"big"};
        // An unusable element is skipped and the ones after it are still read.
        QTest::newRow("non-object element")
            << "[5,{\"label\":\"k\",\"box\":[0.1,0.2,0.1,0.1]}]" << true << rects({QRect(100, 200, 100, 100)})
            << QStringList{"k"};
        // The prompt asks for at most 12 characters, but a longer label is accepted and only cut
        // at 32.
        QTest::newRow("label cut to 32")
            << QString("[{\"label\":\"%1\",\"box\":[0.1,0.1,0.1,0.1]}]").arg(QString(40, QChar(u'长'))) << true
            << rects({QRect(100, 100, 100, 100)}) << QStringList{QString(32, QChar(u'长'))};
        // An empty array is a valid answer with nothing to mark. That is not the same as no value,
        // which the rows from "object" on expect and which a run reports as a failure.
        QTest::newRow("empty array") << "[]" << true << rects({}) << QStringList{};
        QTest::newRow("fenced empty array") << "```json\n[]\n```" << true << rects({}) << QStringList{};
        QTest::newRow("object") << "{}" << false << rects({}) << QStringList{};
        QTest::newRow("prose") << "I cannot see anything." << false << rects({}) << QStringList{};
        QTest::newRow("broken") << "[{\"label\": " << false << rects({}) << QStringList{};
        QTest::newRow("empty") << "  " << false << rects({}) << QStringList{};
        QTest::newRow("only a fence") << "```json\n```" << false << rects({}) << QStringList{};
    }
    void parse()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(QList<QRect>, boxes);
        QFETCH(QStringList, labels);
        QList<Box> ocr = threeBoxes();
        // These two become indices 3 and 4, which rows of the table refer to, so their order
        // matters.
        ocr.append({QStringLiteral("outside"), QRect(2000, 2000, 50, 20)});
        ocr.append({QStringLiteral("everything"), QRect(0, 0, 1000, 1000)});
        const auto result = AiAnnotateService::parseAnnotations(answer, QSize(1000, 1000), ocr);
        QCOMPARE(result.has_value(), ok);
        // Without a value there is no list to read; dereferencing the result below would be
        // undefined.
        if (!ok)
            return;
        QList<QRect> gotBoxes;
        QStringList gotLabels;
        for (const Ann& a : *result) {
            gotBoxes << a.box;
            gotLabels << a.label;
        }
        QCOMPARE(gotBoxes, boxes);
        QCOMPARE(gotLabels, labels);
    }

    void parseFields()
    {
        // The shapes cover three cases: a known word in mixed case with a space after it, no shape
        // at all, and a word that is not known here. The last two must both give Box.
        const auto r = AiAnnotateService::parseAnnotations(
            "[{\"label\":\"a\",\"type\":\" ERROR \",\"shape\":\"Callout \",\"box\":[0.1,0.1,0.1,0.1]},"
            "{\"label\":\"b\",\"type\":\"action\",\"ocr_idx\":2},"
            "{\"label\":\"c\",\"type\":\"warning\",\"shape\":\"circle\",\"box\":[0.3,0.3,0.1,0.1]}]",
            QSize(1000, 1000), threeBoxes());
        QVERIFY(r);
        QCOMPARE(r->size(), 3);
        QCOMPARE(r->at(0).type, Type::Error);
        QCOMPARE(r->at(0).shape, Shape::Callout);
        QCOMPARE(r->at(1).type, Type::Action);
        QCOMPARE(r->at(1).shape, Shape::Box);
        QCOMPARE(r->at(2).type, Type::Highlight);
        QCOMPARE(r->at(2).shape, Shape::Box);
    }

    // OCR boxes arrive in logical pixels; the run scales them to the image's
    // device pixels, so an index lands on its text at any scale.
    void devicePixels()
    {
        const QList<Box> logical = {{QStringLiteral("a"), QRect(10, 20, 30, 5)}};
        QCOMPARE(AiAnnotateService::toDevicePixels(logical, 1.0).at(0).rect, QRect(10, 20, 30, 5));
        QCOMPARE(AiAnnotateService::toDevicePixels(logical, 2.0).at(0).rect, QRect(20, 40, 60, 10));
        // The edges are rounded outwards, so the scaled box still covers its text. Across, 10 to
        // 40 becomes 12.5 to 50, hence columns 12 to 49; down, 20 to 25 becomes 25 to 31.25, hence
        // rows 25 to 31.
        QCOMPARE(AiAnnotateService::toDevicePixels(logical, 1.25).at(0).rect,
                 QRect(QPoint(12, 25), QPoint(49, 31)));
    }

    // ---- layers ----

    void metricsAtScale()
    {
        // At this size the scale is 1.25, and the sizes checked for the small image further down
        // grow by it: the font 13 x 1.25 = 16.25 gives 16, the gap 14 x 1.25 = 17.5 gives 18.
        // Stroke, radius and halo keep their fractions.
        const AiAnnotateService::Metrics m = AiAnnotateService::metricsFor(QSize(1440, 900));
        QCOMPARE(m.s, 1.25);
        QCOMPARE(m.fontPx, 16);
        QCOMPARE(m.stroke, 3.125);
        QCOMPARE(m.radius, 7.5);
        QCOMPARE(m.padX, 9);
        QCOMPARE(m.padY, 5);
        QCOMPARE(m.calloutStroke, 3);
        QCOMPARE(m.calloutGap, 18);
        QCOMPARE(m.halo, 2.5);
        // Small images keep the base sizes; the gap is at least 10.
        const AiAnnotateService::Metrics small = AiAnnotateService::metricsFor(QSize(300, 200));
        QCOMPARE(small.s, 1.0);
        QCOMPARE(small.fontPx, 13);
        QCOMPARE(small.calloutGap, 14);
        // round(2.5) away from zero.
        QCOMPARE(small.calloutStroke, 3);
    }

    void boxLayer()
    {
        // The size of metricsAtScale, so the numbers checked there hold for this layer too.
        const QSize size(1440, 900);
        Ann a;
        a.label = QStringLiteral("保存按钮");
        a.type = Type::Action;
        a.box = QRect(400, 300, 200, 60);
        const QImage img = AiAnnotateService::renderAnnotationAsLayer(a, size).toImage();
        // The layer is as large as the image and clear outside the annotation, so a pixel has the
        // same coordinates in both.
        QCOMPARE(img.size(), size);
        QCOMPARE(img.pixelColor(10, 10).alpha(), 0);
        // The outline runs along the box's edge in the type's colour.
        const QColor edge = img.pixelColor(500, 300);
        // 0x00 and 0xD4 are the red and blue of the Action colour #0078d4. The margin of 40 leaves
        // room for blending where the outline is smoothed.
        QVERIFY2(qAbs(edge.red() - 0x00) < 40 && qAbs(edge.blue() - 0xD4) < 40 && edge.alpha() > 200,
                 qPrintable(edge.name(QColor::HexArgb)));
        // Inside: the faint tint only.
        const QColor inside = img.pixelColor(500, 330);
        QVERIFY2(inside.alpha() > 10 && inside.alpha() < 50, qPrintable(QString::number(inside.alpha())));
        // The label pill sits above the box, in the dark colour.
        const QColor pill = img.pixelColor(404, 300 - 8);
        QCOMPARE(pill.name(), QStringLiteral("#005a9e"));
        QCOMPARE(img.pixelColor(404, 300 + 30).alpha() < 60, true);
    }

    // A box at the top of the image puts its pill inside the box; a callout
    // that would leave the image at the top goes below the element.
    void layersAtTheTop()
    {
        const QSize size(1440, 900);
        Ann a;
        a.label = QStringLiteral("错误");
        a.type = Type::Error;
        // The box begins in row 0, which leaves no room above it, so the pill is looked for at y
        // 10, inside the box.
        a.box = QRect(100, 0, 300, 80);
        const QImage img = AiAnnotateService::renderAnnotationAsLayer(a, size).toImage();
        const QColor pill = img.pixelColor(106, 10);
        QCOMPARE(pill.name(), QStringLiteral("#c41414"));

        Ann c;
        c.label = QStringLiteral("小图标");
        c.shape = Shape::Callout;
        c.type = Type::Info;
        // The box covers rows 10 to 29. With a gap of 18 a bubble above it would have to end near
        // 10 - 18 = -8, off the image.
        c.box = QRect(700, 10, 20, 20);
        const QImage ci = AiAnnotateService::renderAnnotationAsLayer(c, size).toImage();
        int firstOpaqueBelow = -1;
        // The search begins just below the box's last row, 29. Two columns must be opaque in the
        // same row, and x 760 is well to the right of the 20-pixel box, so something no wider than
        // the box is not taken for the bubble.
        for (int y = 31; y < 200 && firstOpaqueBelow < 0; ++y) {
            if (ci.pixelColor(704, y).alpha() > 200 && ci.pixelColor(760, y).alpha() > 200)
                firstOpaqueBelow = y;
        }
        // Bubble top = box bottom + gap 18.
        QVERIFY2(firstOpaqueBelow >= 29 + 18 - 2 && firstOpaqueBelow <= 29 + 18 + 2,
                 qPrintable(QString::number(firstOpaqueBelow)));
        // Nothing above the element.
        for (int y = 0; y < 8; ++y)
            QCOMPARE(ci.pixelColor(760, y).alpha(), 0);
        // An invalid box gives a blank layer.
        const QImage blank = AiAnnotateService::renderAnnotationAsLayer(Ann{}, size).toImage();
        QCOMPARE(blank.pixelColor(0, 0).alpha(), 0);
        // Looks at each seventh pixel both ways: this finds a drawn area of 7 x 7 or more, though
        // not a thin line between the samples.
        bool any = false;
        for (int y = 0; y < blank.height() && !any; y += 7)
            for (int x = 0; x < blank.width() && !any; x += 7)
                any = blank.pixelColor(x, y).alpha() != 0;
        QVERIFY(!any);
    }

    // ---- runs ----

    void runWithOcrIndexAtScaleTwo()
    {
        // Engine answers one line at (10.9, 20.2)..(50.7, 40.9) logical.
        m_server.script(test::streamAnswer({"```json\n[{\"label\":\"读到\",\"type\":\"action\",\"ocr_idx\":0},",
                                            "{\"label\":\"图标\",\"box\":[0.5,0.5,0.2,0.2]}]\n```"}));
        // The spies must exist before annotate is called, because annotationStarted is expected to
        // have been sent by the time it returns.
        QSignalSpy started(&svc(), &AiAnnotateService::annotationStarted);
        QSignalSpy finished(&svc(), &AiAnnotateService::annotationFinished);
        QSignalSpy stages(&svc(), &AiAnnotateService::stageChanged);
        AnnotateOutcome out;
        annotate(picture(QSize(400, 300), 2.0), QStringLiteral("只标按钮"), &out);
        QVERIFY(svc().isBusy());
        QCOMPARE(started.size(), 1);
        QVERIFY(waitIdle());
        QCOMPARE(out.errors, QStringList());
        QCOMPARE(out.done.size(), 1);
        const QList<Ann> list = out.done.first();
        QCOMPARE(list.size(), 2);
        // The engine's line sits at (10.9, 20.2)..(50.7, 40.9) of the saved
        // (device-pixel) image; the OCR service hands it on in logical pixels
        // (half that) and the run scales it back onto the image.
        const QRect b = list.at(0).box;
        // The way to logical pixels and back can round each edge twice, so an edge may be off by a
        // pixel or two.
        QVERIFY2(qAbs(b.left() - 10) <= 1 && qAbs(b.top() - 20) <= 1 && qAbs(b.right() - 50) <= 2 &&
                     qAbs(b.bottom() - 40) <= 2,
                 qPrintable(QStringLiteral("%1,%2 %3,%4").arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom())));
        // The model's fractions apply to the 400 x 300 device pixels: 0.5 gives 200 and 150, 0.2
        // gives 80 and 60. Taken from the logical size they would come out half as large.
        QCOMPARE(list.at(1).box, QRect(200, 150, 80, 60));
        QCOMPARE(finished.size(), 1);
        QList<int> order;
        for (const QList<QVariant>& s : stages)
            order << int(s.at(0).value<AiAnnotateService::Stage>());
        // The whole list is compared, so a stage that is skipped, repeated or out of order fails
        // the test.
        QCOMPARE(order, QList<int>({1, 2, 3}));
        const QString prompt = lastPrompt();
        QVERIFY(prompt.contains("USER INTENT (prioritize this over generic salience):\n  只标按钮\n"));
        QCOMPARE(ocrLines(prompt).size(), 2);  // the engine's "read:" line and its "size:" line
        QVERIFY(ocrLines(prompt).at(0).startsWith("  0 | read:"));
    }

    void refusals()
    {
        AnnotateOutcome nullImage;
        // Counts over the whole test: still 0 after the null image and the missing key, then 1
        // after the last two calls, because the refused one of them sends no signal.
        QSignalSpy started(&svc(), &AiAnnotateService::annotationStarted);
        annotate(QPixmap(), QString(), &nullImage);
        // Read straight after the call, without the event loop: a refusal has to be reported
        // before annotate returns.
        QCOMPARE(nullImage.errors, QStringList{"空图像"});

        test::useKeylessProfile();
        AnnotateOutcome noKey;
        annotate(picture(QSize(50, 50)), QString(), &noKey);
        QCOMPARE(noKey.errors, QStringList{"未配置 AI API Key — 请打开设置 · AI 填入"});
        QCOMPARE(started.size(), 0);
        QVERIFY(!svc().isBusy());

        test::useLocalAiProfile(m_server.base());
        // A process gets its environment when it starts, so the engine is shut down after the
        // variable is set. The delay holds the first run in its OCR stage while the second call is
        // refused.
        qputenv("FAKE_OCR_DELAY_MS", "600");
        LocalOcrEngine::instance().shutdown();
        LocalOcrEngine::instance().refresh();
        m_server.script(test::streamAnswer({"[]"}));
        AnnotateOutcome first, second;
        annotate(picture(QSize(50, 50)), QString(), &first);
        annotate(picture(QSize(50, 50)), QString(), &second);  // still in its OCR stage
        QCOMPARE(second.errors, QStringList{"已有标注任务进行中"});
        QVERIFY(waitIdle());
        qunsetenv("FAKE_OCR_DELAY_MS");
        // The refusal must not disturb the run in progress: the first one still succeeds, with the
        // empty list that "[]" stands for.
        QCOMPARE(first.errors, QStringList());
        QCOMPARE(first.done.size(), 1);
        QCOMPARE(first.done.first().size(), 0);
        QCOMPARE(started.size(), 1);
    }

    void badAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("object") << test::streamAnswer({"{}"}) << "AI 返回内容无法解析为标注 JSON,请重试";
        QTest::newRow("prose") << test::streamAnswer({"Sorry, ", "no."}) << "AI 返回内容无法解析为标注 JSON,请重试";
        // A stream without text: one failure, not two.
        QTest::newRow("no text") << test::streamAnswer({}) << QString();
        // The stream breaks off before its end: the transport's failure,
        // not a parse of the partial text.
        QJsonObject cut = test::streamAnswer({"[{\"label\":", "\"x\"}"});
        // The place of the last data event in the body. Ending there lets the partial text arrive
        // but not the event that would close the stream.
        cut.insert("end_at", cut.value("body").toString().lastIndexOf("data: {"));
        QTest::newRow("cut off") << cut << "AI 请求失败 · 连接在回答完成前关闭,回答不完整 (HTTP 200)";
    }
    void badAnswers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, error);
        m_server.script(answer);
        AnnotateOutcome out;
        QSignalSpy finished(&svc(), &AiAnnotateService::annotationFinished);
        annotate(picture(QSize(80, 60)), QString(), &out);
        QVERIFY(waitIdle());
        // A late second report would come from the transport before its
        // request ends, or be queued by then.
        QVERIFY(test::transportSettled());
        QCOMPARE(out.calls(), 1);
        QCOMPARE(out.errors.size(), 1);
        // An empty expected text accepts whatever wording comes; such a row checks only that there
        // was exactly one failure.
        if (!error.isEmpty())
            QCOMPARE(out.errors.first(), error);
        QCOMPARE(finished.size(), 1);
    }

    // The OCR engine dies on the request: the run goes on without OCR
    // lines, and ends; the next run is accepted.
    void engineDeathGoesVisionOnly()
    {
        // The engine that init set up is stopped before the mode changes, so that the next one
        // starts in the crash mode.
        LocalOcrEngine::instance().shutdown();
        test::OcrAppDir::setMode("crashreq");
        LocalOcrEngine::instance().refresh();
        m_server.script(test::streamAnswer({"[{\"label\":\"k\",\"box\":[0.1,0.1,0.2,0.2]}]"}));
        AnnotateOutcome out;
        annotate(picture(QSize(200, 100)), QString(), &out);
        QVERIFY(waitIdle());
        // Losing the OCR engine is not a failure of the run: it must still succeed, with the
        // model's own box.
        QCOMPARE(out.errors, QStringList());
        QCOMPARE(out.done.size(), 1);
        QCOMPARE(out.done.first().size(), 1);
        const QString prompt = lastPrompt();
        // The same fallback that prompt() checks for an empty box list, seen here in the request
        // that was really sent.
        QVERIFY(prompt.contains("- box: [x,y,w,h] normalized to [0,1]"));
        QVERIFY(ocrLines(prompt).isEmpty());

        m_server.script(test::streamAnswer({"[]"}));
        AnnotateOutcome next;
        annotate(picture(QSize(200, 100)), QString(), &next);
        QVERIFY(waitIdle());
        // The engine is still in its crash mode, so only a single report is asked for, be it
        // success or failure.
        QCOMPARE(next.calls(), 1);
    }

    // A stream that stalls ends through the transport's time-out with one
    // failure; the next run is accepted.
    void stalledStreamEnds()
    {
        // 1.5 seconds is far below the 20 seconds the server is told to stall, so it is the
        // time-out that ends the stream.
        AiApiService::instance().setStallTimeoutMsForTesting(1500);
        QJsonObject stalled = test::streamAnswer({"[{\"label\":", "\"x\"}"});
        stalled.insert("stall_at", 300);
        stalled.insert("stall_s", 20);
        m_server.script(stalled);
        QSignalSpy stages(&svc(), &AiAnnotateService::stageChanged);
        AnnotateOutcome out;
        annotate(picture(QSize(200, 100)), QString(), &out);
        QVERIFY(waitIdle(15000));
        // Put back ahead of the comparisons, since a failed one leaves the test at once and the
        // short limit would stay for the tests after it.
        AiApiService::instance().setStallTimeoutMsForTesting(10000);
        QCOMPARE(out.done.size(), 0);
        QCOMPARE(out.errors.size(), 1);
        QVERIFY(!out.errors.first().isEmpty());
        // The stages must end at Done after a failure too, or a listener that follows them would
        // wait for ever.
        QCOMPARE(stages.last().at(0).value<AiAnnotateService::Stage>(), AiAnnotateService::Stage::Done);

        m_server.reset();
        m_server.script(test::streamAnswer({"[]"}));
        AnnotateOutcome next;
        annotate(picture(QSize(200, 100)), QString(), &next);
        QVERIFY(waitIdle());
        QCOMPARE(next.errors, QStringList());
        QCOMPARE(next.done.size(), 1);
    }

    // abort() ends a run in either stage with one failure.
    void abortEndsTheRun()
    {
        // The delay keeps the engine from answering before abort is called, so the run is ended in
        // its OCR stage.
        qputenv("FAKE_OCR_DELAY_MS", "800");
        LocalOcrEngine::instance().shutdown();
        LocalOcrEngine::instance().refresh();
        AnnotateOutcome duringOcr;
        annotate(picture(QSize(50, 50)), QString(), &duringOcr);
        svc().abort();
        QVERIFY(waitIdle());
        qunsetenv("FAKE_OCR_DELAY_MS");
        QCOMPARE(duringOcr.errors, QStringList{AiAnnotateService::abortedText()});
        QCOMPARE(duringOcr.calls(), 1);
        // The run ended before its model stage, so no request may have reached the server.
        QCOMPARE(m_server.log().size(), 0);

        // The engine is restarted without the variable, so that the second run gets to the model
        // without the delay.
        LocalOcrEngine::instance().shutdown();
        LocalOcrEngine::instance().refresh();
        QJsonObject held = test::streamAnswer({"[", "]"});
        // Holds the answer back part-way until release is called, so that abort meets a request
        // still open.
        held.insert("hold_at", 60);
        m_server.script(held);
        AnnotateOutcome duringModel;
        annotate(picture(QSize(50, 50)), QString(), &duringModel);
        // The request in the server's log shows that the run is past OCR and in its model stage;
        // aborting earlier would only repeat the first half.
        QVERIFY(QTest::qWaitFor([this] { return m_server.log().size() == 1; }, 10000));
        svc().abort();
        // Here abort must free the service before it returns, while in the OCR stage above the
        // test allows the run time to end.
        QVERIFY(!svc().isBusy());
        // The server goes on only after the abort. The outcome is compared once the transport has
        // settled, so a late callback that reported a second time would be counted.
        m_server.release();
        QVERIFY(test::transportSettled());
        QCOMPARE(duringModel.errors, QStringList{AiAnnotateService::abortedText()});
        QCOMPARE(duringModel.calls(), 1);
    }
};

TESSARY_TEST_MAIN(TestAiAnnotate)
#include "tst_aiannotate.moc"
