// The resident local engine against the scripted stand-in: where it is
// looked for, what is sent and how answers are read in every framing, the
// error codes, the queue, time-outs, deaths and failed starts, cancelling one
// request or all, the silent shutdown, and the temporary pictures (0600,
// beside the engine or in a private folder).
#include "ocr/localocrengine.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessary;

using test::kWaitMs;
using test::OcrAppDir;

namespace {

// Collects the outcomes of requests.
struct Outcomes {
    QStringList events;  // "ok:<text>" or "err:<message>", in arrival order
    QList<QList<LocalOcrEngine::Box>> boxes;

    LocalOcrEngine::OkFn ok(const QString& tag = QString())
    {
        return [this, tag](const QString& text, const QList<LocalOcrEngine::Box>& b) {
            events << tag + QStringLiteral("ok:") + text;
            boxes << b;
        };
    }
    LocalOcrEngine::ErrFn err(const QString& tag = QString())
    {
        return [this, tag](const QString& m) { events << tag + QStringLiteral("err:") + m; };
    }
};

int g_starts = 0;
QtMessageHandler g_previousHandler = nullptr;

void countStarts(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("resident engine starting")))
        ++g_starts;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QStringList pngsIn(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral(".tessary_ocr_*.png"), QStringLiteral("tessary_ocr_*.png")},
                               QDir::Files | QDir::Hidden);
}

}  // namespace

class TestLocalOcrEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<OcrAppDir> m_app;
    std::unique_ptr<LocalOcrEngine> m_engine;

private Q_SLOTS:
    void init()
    {
        m_engine.reset();
        m_app = std::make_unique<OcrAppDir>();
        m_engine = std::make_unique<LocalOcrEngine>();
    }
    void cleanup()
    {
        m_engine.reset();
        m_app.reset();
    }

    void searchOrder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both in ocr") << QStringList{"ocr/PaddleOCR-json", "ocr/RapidOCR-json"} << "ocr/RapidOCR-json";
        QTest::newRow("ocr before program folder")
            << QStringList{"RapidOCR-json", "ocr/PaddleOCR-json"} << "ocr/PaddleOCR-json";
        QTest::newRow("program folder before ours") << QStringList{"tessary-ocr", "PaddleOCR-json"} << "PaddleOCR-json";
        QTest::newRow("installed engine wins over ours")
            << QStringList{"tessary-ocr", "ocr/RapidOCR-json"} << "ocr/RapidOCR-json";
        QTest::newRow("ours alone") << QStringList{"tessary-ocr"} << "tessary-ocr";
        QTest::newRow("windows names are not engines here") << QStringList{"ocr/RapidOCR-json.exe"} << "";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void searchOrder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        for (const QString& p : present)
            QVERIFY(!m_app->place(p).isEmpty());
        QCOMPARE(m_engine->isAvailable(), !expected.isEmpty());
        QCOMPARE(m_engine->enginePath(), expected.isEmpty() ? QString() : m_app->path() + "/" + expected);
        if (!expected.isEmpty())
            QCOMPARE(m_engine->engineDir(), QFileInfo(m_app->path() + "/" + expected).absolutePath());
    }

    // The search runs once; an engine put in place later (or removed) is seen
    // only after refresh, and refresh leaves a running engine alone.
    void searchIsRememberedUntilRefresh()
    {
        QVERIFY(!m_engine->isAvailable());
        m_app->place("ocr/RapidOCR-json");
        QVERIFY(!m_engine->isAvailable());
        m_engine->refresh();
        QVERIFY(m_engine->isAvailable());

        Outcomes out;
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 1, kWaitMs);
        const qint64 pid = m_engine->enginePid();
        QVERIFY(pid > 0);
        QFile::remove(m_app->path() + "/ocr/RapidOCR-json");
        m_engine->refresh();
        QCOMPARE(m_engine->enginePid(), pid);
        QVERIFY(!m_engine->isAvailable());
    }

    // Start arguments, working folder, the request line, and what the answer
    // turns into: joined text, rectangles from corner points, items with
    // empty text dropped, an item without a box kept with a null rectangle.
    void requestAndAnswer()
    {
        m_app->place("ocr/RapidOCR-json");
        Outcomes out;
        const quint64 id = m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QVERIFY(id > 0);
        QVERIFY(m_engine->isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 1, kWaitMs);
        QVERIFY2(out.events[0].startsWith("ok:read:.tessary_ocr_1.png\nsize:"), qPrintable(out.events[0]));
        QVERIFY(!out.events[0].endsWith("size:-1"));
        const QList<LocalOcrEngine::Box> boxes = out.boxes[0];
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text, QStringLiteral("read:.tessary_ocr_1.png"));
        QCOMPARE(boxes[0].rect, QRect(10, 20, 40, 20));
        QCOMPARE(boxes[0].score, 0.9);
        QVERIFY(boxes[1].rect.isNull());
        QVERIFY(!m_engine->isBusy());

        const QStringList start = m_app->log("start ");
        QCOMPARE(start.size(), 1);
        const QJsonObject s = QJsonDocument::fromJson(start[0].mid(6).toUtf8()).object();
        QCOMPARE(s.value("args").toVariant().toStringList(), (QStringList{"--models=models", "--ensureLogger=0"}));
        QCOMPARE(QFileInfo(s.value("cwd").toString()).canonicalFilePath(), QFileInfo(m_app->ocrDir()).canonicalFilePath());
        QCOMPARE(m_app->log("req "), QStringList{R"(req {"image_path":".tessary_ocr_1.png"})"});
        // The picture was readable by its owner only, and is gone now.
        const QStringList file = m_app->log("file ");
        QCOMPARE(file.size(), 1);
        QVERIFY2(file[0].startsWith("file .tessary_ocr_1.png 600 "), qPrintable(file[0]));
        QVERIFY(pngsIn(m_app->ocrDir()).isEmpty());
    }

    void framings_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("noise");
        QTest::newRow("split lines") << QByteArray("split") << false;
        QTest::newRow("CR LF") << QByteArray("crlf") << false;
        QTest::newRow("code -1 first") << QByteArray("busy") << false;
        QTest::newRow("unrelated lines") << QByteArray("ok") << true;
        QTest::newRow("split with noise") << QByteArray("split") << true;
    }
    void framings()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, noise);
        qputenv("FAKE_OCR_MODE", mode);
        if (noise)
            qputenv("FAKE_OCR_NOISE", "1");
        m_app->place("ocr/RapidOCR-json");
        Outcomes out;
        m_engine->recognize(test::somePicture(1), out.ok("a"), out.err("a"));
        m_engine->recognize(test::somePicture(2), out.ok("b"), out.err("b"));
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 2, kWaitMs);
        QVERIFY2(out.events[0].startsWith("aok:read:.tessary_ocr_1.png\nsize:"), qPrintable(out.events.join('|')));
        QVERIFY2(out.events[1].startsWith("bok:read:.tessary_ocr_2.png\nsize:"), qPrintable(out.events.join('|')));
        QCOMPARE(out.boxes[0].size(), 2);
    }

    void answerCodes_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no text") << QByteArray("notext") << "ok:";
        QTest::newRow("code 7, data not a text") << QByteArray("fail") << "err:本地 OCR 失败 code=7";
        QTest::newRow("code 3 with a message") << QByteArray("failmsg") << "err:engine says no";
        QTest::newRow("empty message") << QByteArray("failempty") << "err:本地 OCR 失败";
    }
    void answerCodes()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, expected);
        qputenv("FAKE_OCR_MODE", mode);
        m_app->place("ocr/RapidOCR-json");
        Outcomes out;
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 1, kWaitMs);
        QCOMPARE(out.events[0], expected);
        if (expected == "ok:")
            QVERIFY(out.boxes[0].isEmpty());
        QVERIFY(pngsIn(m_app->ocrDir()).isEmpty());
    }

    // The engine's numbers are never converted out of range: a code beyond
    // int is no code (2^32 + 100 must not read as 100), a corner off any
    // picture is no corner, and no box is wider than int.
    void outOfRangeNumbers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("code");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("code 2^32 + 100") << QByteArray(R"({"code":4294967396})") << 0 << QRect();
        QTest::newRow("code 1e300") << QByteArray(R"({"code":1e300})") << 0 << QRect();
        QTest::newRow("code -1e19") << QByteArray(R"({"code":-1e19})") << 0 << QRect();
        QTest::newRow("code 100.5") << QByteArray(R"({"code":100.5})") << 0 << QRect();
        QTest::newRow("corner at 1e300")
            << QByteArray(R"({"code":100,"data":[{"text":"a","box":[[0,0],[1e300,1e300]]}]})") << 100 << QRect();
        QTest::newRow("corners wider than int")
            << QByteArray(R"({"code":100,"data":[{"text":"a","box":[[-1500000000,0],[1500000000,10]]}]})")
            << 100 << QRect();
        QTest::newRow("one corner off, three on")
            << QByteArray(R"({"code":100,"data":[{"text":"a","box":[[10,5],[120,5],[-1e12,30],[10,30]]}]})")
            << 100 << QRect(10, 5, 110, 25);
    }
    void outOfRangeNumbers()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, code);
        QFETCH(QRect, rect);
        const std::optional<LocalOcrEngine::Answer> answer = LocalOcrEngine::readAnswer(line);
        QVERIFY(answer);
        QCOMPARE(answer->code, code);
        if (code == 100) {
            QCOMPARE(answer->boxes.size(), 1);
            QCOMPARE(answer->boxes[0].rect, rect);
        } else {
            QCOMPARE(answer->error, QStringLiteral("本地 OCR 失败 code=0"));
        }
    }

    // Refusals answer before recognize returns; a null picture uses no file
    // number.
    void immediateRefusals()
    {
        Outcomes out;
        QCOMPARE(m_engine->recognize(QPixmap(), out.ok(), out.err()), quint64(0));
        QCOMPARE(out.events, QStringList{"err:空图像"});
        QCOMPARE(m_engine->recognize(test::somePicture(), out.ok(), out.err()), quint64(0));
        QCOMPARE(out.events.last(), QStringLiteral("err:本地 OCR 引擎不可用"));

        m_app->place("ocr/RapidOCR-json");
        m_engine->refresh();
        m_engine->recognize(QPixmap(), out.ok(), out.err());
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 4, kWaitMs);
        QVERIFY2(out.events[3].startsWith("ok:read:.tessary_ocr_1.png"), qPrintable(out.events[3]));
    }

    // The refusals reach the user's notice: in English, English.
    void refusalsInEnglish()
    {
        test::English english;
        QVERIFY(english.ok());
        Outcomes out;
        m_engine->recognize(QPixmap(), out.ok(), out.err());
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QCOMPARE(out.events.size(), 2);
        for (const QString& event : out.events)
            QVERIFY2(event.startsWith(QLatin1String("err:"))
                         && !event.contains(QRegularExpression(QStringLiteral("\\p{Han}"))),
                     qPrintable(event));
    }

    // One request inside the engine at a time, answered in order: the
    // stand-in logs each request as it arrives and each answer once written,
    // so a request written before the answer ahead of it shows before that
    // answer. (The delay only gives such a request time to arrive; a sound
    // queue reads the same however long the answers take.)
    void queueIsServedInOrder()
    {
        qputenv("FAKE_OCR_DELAY_MS", "150");
        m_app->place("ocr/RapidOCR-json");
        Outcomes out;
        for (int i = 0; i < 3; ++i)
            m_engine->recognize(test::somePicture(i), out.ok(QString::number(i)), out.err(QString::number(i)));
        QCOMPARE(m_engine->pendingCount(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 3, kWaitMs);
        for (int i = 0; i < 3; ++i)
            QVERIFY(out.events[i].startsWith(QString::number(i) + "ok:read:.tessary_ocr_" + QString::number(i + 1)));
        QStringList turns;
        for (const QString& line : m_app->log()) {
            if (line.startsWith(QLatin1String("req ")) || line.startsWith(QLatin1String("ans ")))
                turns << line;
        }
        QStringList expected;
        for (int n = 1; n <= 3; ++n) {
            const QString image = QStringLiteral(".tessary_ocr_%1.png").arg(n);
            expected << QStringLiteral(R"(req {"image_path":"%1"})").arg(image) << QStringLiteral("ans ") + image;
        }
        QCOMPARE(turns, expected);
        QCOMPARE(m_app->log("start ").size(), 1);
    }

    // No answer in time: the request fails, the engine goes, and the next
    // request starts a new one.
    void requestTimeout()
    {
        OcrAppDir::setMode("hang");
        m_app->place("ocr/RapidOCR-json");
        m_engine->setTimeoutsForTests(400, 10000);
        Outcomes out;
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events, QStringList{"err:本地 OCR 超时"}, kWaitMs);
        QCOMPARE(m_engine->enginePid(), qint64(0));
        QVERIFY(pngsIn(m_app->ocrDir()).isEmpty());
        OcrAppDir::setMode("ok");
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 2, kWaitMs);
        QVERIFY(out.events[1].startsWith("ok:read:"));
        QCOMPARE(m_app->log("start ").size(), 2);
    }

    // An answer that never ends its line is not held in memory for ever: the
    // request fails at once (long before its timeout), the engine goes, and
    // the next request starts a new one.
    void endlessAnswerIsCutOff()
    {
        OcrAppDir::setMode("flood");
        m_app->place("ocr/RapidOCR-json");
        m_engine->setTimeoutsForTests(600000, 10000);
        Outcomes out;
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events, QStringList{"err:本地 OCR 引擎的回答过长"}, kWaitMs);
        QCOMPARE(m_engine->enginePid(), qint64(0));
        OcrAppDir::setMode("ok");
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 2, kWaitMs);
        QVERIFY(out.events[1].startsWith("ok:read:"));
    }

    // The engine dies with a request inside: that request fails, the one
    // behind it gets a new engine.
    void deathDuringRequest()
    {
        OcrAppDir::setMode("crashreq");
        m_app->place("ocr/RapidOCR-json");
        Outcomes out;
        m_engine->recognize(test::somePicture(1), out.ok("a"), out.err("a"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->log("req ").size(), 1, kWaitMs);
        OcrAppDir::setMode("ok");
        m_engine->recognize(test::somePicture(2), out.ok("b"), out.err("b"));
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 2, kWaitMs);
        QCOMPARE(out.events[0], QStringLiteral("aerr:本地 OCR 引擎已退出"));
        QVERIFY(out.events[1].startsWith("bok:read:"));
    }

    // An engine that never gets ready: three starts, then the waiting
    // requests fail once instead of restarting it for ever.
    void failedStartsAreBounded_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("startMs");
        QTest::newRow("exits before readiness") << QByteArray("crash") << 20000;
        QTest::newRow("never ready") << QByteArray("never") << 3000;
    }
    void failedStartsAreBounded()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, startMs);
        qputenv("FAKE_OCR_MODE", mode);
        m_app->place("ocr/RapidOCR-json");
        m_engine->setTimeoutsForTests(5000, startMs);
        g_starts = 0;
        g_previousHandler = qInstallMessageHandler(countStarts);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });
        Outcomes out;
        m_engine->recognize(test::somePicture(1), out.ok("a"), out.err("a"));
        m_engine->recognize(test::somePicture(2), out.ok("b"), out.err("b"));
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 2, kWaitMs);
        QCOMPARE(out.events, (QStringList{"aerr:本地 OCR 引擎已退出", "berr:本地 OCR 引擎已退出"}));
        // Counted by the engine's own log: a start killed for its time-out
        // may not have got far enough to write to the stand-in's log.
        QCOMPARE(g_starts, 3);
        // No engine is left to report or to be restarted; the next request
        // starts one more, and nothing of the earlier ones came before its answer.
        QCOMPARE(m_engine->enginePid(), qint64(0));
        QVERIFY(!m_engine->isBusy());
        QVERIFY(pngsIn(m_app->ocrDir()).isEmpty());
        OcrAppDir::setMode("ok");
        m_engine->recognize(test::somePicture(3), out.ok("c"), out.err("c"));
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 3, kWaitMs);
        QVERIFY2(out.events[2].startsWith("cok:read:"), qPrintable(out.events[2]));
        QCOMPARE(g_starts, 4);
    }

    // A request made while the engine starts waits for readiness, however
    // long, without the request time-out.
    void startupDoesNotCountAsRequestTime()
    {
        m_app->place("ocr/RapidOCR-json");
        m_engine->setTimeoutsForTests(300, 10000);
        qputenv("FAKE_OCR_READY_DELAY_MS", "900");
        Outcomes out;
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 1, kWaitMs);
        QVERIFY(out.events[0].startsWith("ok:"));
    }

    // abort(): every request, inside the engine or queued, gets the
    // cancelled text once; the engine goes; the next request starts anew.
    void abortAll()
    {
        OcrAppDir::setMode("hang");
        m_app->place("ocr/RapidOCR-json");
        Outcomes out;
        m_engine->recognize(test::somePicture(1), out.ok("a"), out.err("a"));
        m_engine->recognize(test::somePicture(2), out.ok("b"), out.err("b"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->log("req ").size(), 1, kWaitMs);
        m_engine->abort();
        QCOMPARE(out.events, (QStringList{"aerr:本地 OCR 已取消", "berr:本地 OCR 已取消"}));
        QCOMPARE(m_engine->enginePid(), qint64(0));
        QVERIFY(!m_engine->isBusy());
        QVERIFY(pngsIn(m_app->ocrDir()).isEmpty());

        // Nothing more of the aborted ones comes before the next answer.
        OcrAppDir::setMode("ok");
        m_engine->recognize(test::somePicture(3), out.ok("c"), out.err("c"));
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 3, kWaitMs);
        QVERIFY2(out.events[2].startsWith("cok:"), qPrintable(out.events[2]));
        QCOMPARE(m_app->log("start ").size(), 2);
    }

    // abort(id) ends just that request; inside the engine it costs a
    // restart, and the requests behind it are still served.
    void abortOne_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("the one inside the engine") << 0;
        QTest::newRow("a queued one") << 1;
    }
    void abortOne()
    {
        QFETCH(int, which);
        qputenv("FAKE_OCR_DELAY_MS", "600");
        m_app->place("ocr/RapidOCR-json");
        Outcomes out;
        const quint64 a = m_engine->recognize(test::somePicture(1), out.ok("a"), out.err("a"));
        const quint64 b = m_engine->recognize(test::somePicture(2), out.ok("b"), out.err("b"));
        const quint64 c = m_engine->recognize(test::somePicture(3), out.ok("c"), out.err("c"));
        QVERIFY(a && b && c && a != b && b != c);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->log("req ").size(), 1, kWaitMs);
        m_engine->abort(which == 0 ? a : b);
        QCOMPARE(out.events, QStringList{(which == 0 ? "a" : "b") + QStringLiteral("err:本地 OCR 已取消")});
        m_engine->abort(which == 0 ? a : b);  // a second time: nothing
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 3, kWaitMs);
        // Nothing more of the aborted one comes before the next answer.
        m_engine->recognize(test::somePicture(4), out.ok("d"), out.err("d"));
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 4, kWaitMs);
        QVERIFY2(out.events[3].startsWith("dok:read:"), qPrintable(out.events[3]));
        if (which == 0) {
            QVERIFY(out.events[1].startsWith("bok:read:.tessary_ocr_2"));
            QCOMPARE(m_app->log("start ").size(), 2);
        } else {
            QVERIFY(out.events[1].startsWith("aok:read:.tessary_ocr_1"));
            QCOMPARE(m_app->log("start ").size(), 1);
        }
        QVERIFY(out.events[2].startsWith("cok:read:.tessary_ocr_3"));
        QVERIFY(pngsIn(m_app->ocrDir()).isEmpty());
    }

    // Only shutdown drops requests without a word.
    void shutdownIsSilent()
    {
        OcrAppDir::setMode("hang");
        m_app->place("ocr/RapidOCR-json");
        Outcomes out;
        m_engine->recognize(test::somePicture(1), out.ok(), out.err());
        m_engine->recognize(test::somePicture(2), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(m_app->log("req ").size(), 1, kWaitMs);
        m_engine->shutdown();
        QVERIFY(out.events.isEmpty());
        QVERIFY(!m_engine->isBusy());
        QCOMPARE(m_engine->enginePid(), qint64(0));
        QVERIFY(pngsIn(m_app->ocrDir()).isEmpty());
        // Nor does a word of the dropped ones come before the next answer.
        OcrAppDir::setMode("ok");
        Outcomes next;
        m_engine->recognize(test::somePicture(3), next.ok(), next.err());
        QTRY_COMPARE_WITH_TIMEOUT(next.events.size(), 1, kWaitMs);
        QVERIFY2(next.events[0].startsWith("ok:read:"), qPrintable(next.events[0]));
        QVERIFY(out.events.isEmpty());
    }

    // When the picture cannot be written beside the engine it goes into a
    // private folder (0700) of the temporary folder, as 0600, and the
    // engine gets its absolute path.
    void privateTemporaryFallback()
    {
        m_app->place("ocr/RapidOCR-json");
        // A folder where the picture's name would go: writing fails even for root.
        QVERIFY(QDir().mkpath(m_app->ocrDir() + "/.tessary_ocr_1.png"));
        Outcomes out;
        m_engine->recognize(test::somePicture(), out.ok(), out.err());
        QTRY_COMPARE_WITH_TIMEOUT(out.events.size(), 1, kWaitMs);
        const QStringList files = m_app->log("file ");
        QCOMPARE(files.size(), 1);
        const QStringList parts = files[0].split(' ');
        QCOMPARE(parts.size(), 4);
        const QString path = parts[1];
        QVERIFY2(QFileInfo(path).isAbsolute(), qPrintable(path));
        QVERIFY(path.startsWith(QDir::tempPath() + "/tessary-ocr-"));
        QVERIFY(QFileInfo(path).fileName().startsWith("tessary_ocr_1_"));
        QCOMPARE(parts[2], QStringLiteral("600"));
        QCOMPARE(parts[3], QStringLiteral("700"));
        QVERIFY2(out.events[0].startsWith("ok:read:" + path), qPrintable(out.events[0]));
        QVERIFY(!QFileInfo::exists(path));
    }
};

TESSARY_TEST_MAIN(TestLocalOcrEngine)
#include "tst_localocrengine.moc"
