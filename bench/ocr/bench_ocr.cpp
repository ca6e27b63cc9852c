// Screen-text OCR on the corpus pages (tests/ocr/corpus, 1920x1080: a
// Chinese terminal, a Chinese settings window, a web page mixing Chinese and
// English, an English code editor), beside Debian's tesseract CLI in the
// same run.
//
//   bench_ocr ENGINE [--reps N] [--cores 0,1] [--keep DIR] [--pages a,b] [--no-cli]
//
// ENGINE is tessary-ocr, started once and kept resident as the program runs
// it. For each page the CLI is first run once in each of its settings
// (page segmentation 3, 4, 6, 11 with chi_sim+eng, chi_sim and eng) and the
// one with the lowest character error rate is its best setting for that
// page; then the resident engine's request and the CLI in that setting are
// timed in turns, N times (default 7), and the medians, their ratio and both
// error rates are printed. The error rate compares the page's painted text
// with what was read, both in reading order (tests/support/ocrcorpus.h).
// The CLI runs with OMP_THREAD_LIMIT=1 (TESSARY_BENCH_CLI_THREADS to
// change it): its OpenMP threads spin and crawl on a machine whose cores are
// busy, and on an idle one they gain it little. --cores pins both to those
// cores with taskset (default: all cores). --no-cli reads the pages with the
// engine alone. --pages picks pages by name, the suite's smaller ones too.

#include "tests/support/ocrcorpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace tessary::test;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QStringList pinned(const QString& cores, const QString& program, const QStringList& args, QString* exe)
{
    if (cores.isEmpty()) {
        *exe = program;
        return args;
    }
    *exe = QStringLiteral("taskset");
    return QStringList{QStringLiteral("-c"), cores, program} + args;
}

class Engine {
public:
    bool start(const QString& exe, const QString& cores, const QString& folder)
    {
        QString program;
        const QStringList args = pinned(cores, exe, {QStringLiteral("--models=models")}, &program);
        m_proc.setWorkingDirectory(folder);
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start(program, args);
        if (!m_proc.waitForStarted(10000))
            return false;
        for (;;) {
            if (!m_proc.canReadLine() && !m_proc.waitForReadyRead(120000))
                return false;
            if (m_proc.readLine().contains("OCR init completed"))
                return true;
        }
    }

    // One request; the lines read, or nothing when the engine failed.
    std::optional<QList<ocrcorpus::Line>> ask(const QString& image, double* ms)
    {
        QElapsedTimer t;
        t.start();
        m_proc.write(QJsonDocument(QJsonObject{{QStringLiteral("image_path"), image}}).toJson(QJsonDocument::Compact) +
                     '\n');
        while (!m_proc.canReadLine()) {
            if (!m_proc.waitForReadyRead(120000))
                return std::nullopt;
        }
        *ms = t.nsecsElapsed() / 1e6;
        const QJsonObject answer = QJsonDocument::fromJson(m_proc.readLine()).object();
        QList<ocrcorpus::Line> lines;
        if (answer.value(QStringLiteral("code")).toInt() != 100)
            return lines;
        for (const QJsonValue& v : answer.value(QStringLiteral("data")).toArray()) {
            const QJsonObject item = v.toObject();
            const QJsonArray box = item.value(QStringLiteral("box")).toArray();
            const QJsonArray tl = box.at(0).toArray(), br = box.at(2).toArray();
            lines.append({item.value(QStringLiteral("text")).toString(),
                          QRect(QPoint(tl.at(0).toInt(), tl.at(1).toInt()), QPoint(br.at(0).toInt(), br.at(1).toInt()))});
        }
        return lines;
    }

    void stop()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(5000))
            m_proc.kill();
    }

private:
    QProcess m_proc;
};

struct Setting {
    QString langs;
    int psm = 0;  // 0: not run (--no-cli)
    QString label() const { return psm ? QStringLiteral("--psm %1 -l %2").arg(psm).arg(langs) : QStringLiteral("-"); }
};

// The lines of the CLI's TSV output: its words grouped by block, paragraph
// and line.
std::optional<QList<ocrcorpus::Line>> runCli(const QString& cores, const QString& image, const Setting& s, double* ms)
{
    QString program;
    const QStringList args = pinned(cores, QStringLiteral("tesseract"),
                                    {image, QStringLiteral("-"), QStringLiteral("-l"), s.langs, QStringLiteral("--psm"),
                                     QString::number(s.psm), QStringLiteral("tsv")},
                                    &program);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QByteArray threads = qgetenv("TESSARY_BENCH_CLI_THREADS");
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), threads.isEmpty() ? QStringLiteral("1") : QString::fromLatin1(threads));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return std::nullopt;
    *ms = t.nsecsElapsed() / 1e6;
    QMap<QString, ocrcorpus::Line> byLine;
    QStringList order;
    for (const QByteArray& row : p.readAllStandardOutput().split('\n')) {
        const QStringList f = QString::fromUtf8(row).split(QLatin1Char('\t'));
        if (f.size() < 12 || f[0] != QLatin1String("5"))
            continue;
        const QString text = f[11].trimmed();
        if (text.isEmpty())
            continue;
        const QString key = f[2] + QLatin1Char('.') + f[3] + QLatin1Char('.') + f[4];
        const QRect r(f[6].toInt(), f[7].toInt(), f[8].toInt(), f[9].toInt());
        if (!byLine.contains(key)) {
            order << key;
            byLine.insert(key, {text, r});
        } else {
            ocrcorpus::Line& l = byLine[key];
            l.text += QLatin1Char(' ') + text;
            l.rect = l.rect.united(r);
        }
    }
    QList<ocrcorpus::Line> lines;
    for (const QString& k : order)
        lines.append(byLine.value(k));
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_ocr ENGINE [--reps N] [--cores 0,1] [--keep DIR] [--pages a,b]\n");
        return 2;
    }
    const QString engine = QFileInfo(args.takeFirst()).absoluteFilePath();
    int reps = 7;
    QString cores, keep;
    QStringList only;
    bool cli = true;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--reps") && !args.isEmpty())
            reps = args.takeFirst().toInt();
        else if (a == QLatin1String("--cores") && !args.isEmpty())
            cores = args.takeFirst();
        else if (a == QLatin1String("--keep") && !args.isEmpty())
            keep = args.takeFirst();
        else if (a == QLatin1String("--pages") && !args.isEmpty())
            only = args.takeFirst().split(QLatin1Char(','));
        else if (a == QLatin1String("--no-cli"))
            cli = false;
    }
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(folder);

    const QDir corpus(QStringLiteral(TESSARY_SOURCE_DIR "/tests/ocr/corpus"));
    QList<ocrcorpus::Page> pages;
    for (const QString& name : corpus.entryList({QStringLiteral("*.page")}, QDir::Files, QDir::Name)) {
        QString error;
        std::optional<ocrcorpus::Page> page = ocrcorpus::render(corpus.filePath(name), &error);
        if (!page) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // The suite's smaller pages only when named.
        if (only.isEmpty() ? page->image.size() != QSize(1920, 1080) : !only.contains(page->name))
            continue;
        page->image.save(folder + QLatin1Char('/') + page->name + QStringLiteral(".png"));
        pages.append(*page);
    }

    Engine resident;
    if (!resident.start(engine, cores, folder)) {
        std::fprintf(stderr, "the engine did not start: %s\n", qPrintable(engine));
        return 1;
    }
    std::printf("cores: %s   repetitions: %d\n", cores.isEmpty() ? "all" : qPrintable(cores), reps);
    std::printf("%-12s %8s %8s | %-26s %8s %8s | %6s\n", "page", "CER", "ms", "tesseract best setting", "CER", "ms",
                "ratio");
    const QList<Setting> settings = {{"chi_sim+eng", 3}, {"chi_sim+eng", 4}, {"chi_sim+eng", 6}, {"chi_sim+eng", 11},
                                     {"chi_sim", 3},     {"chi_sim", 4},     {"chi_sim", 6},     {"chi_sim", 11},
                                     {"eng", 3},         {"eng", 4},         {"eng", 6},         {"eng", 11}};
    int failures = 0;
    for (const ocrcorpus::Page& page : pages) {
        const QString image = folder + QLatin1Char('/') + page.name + QStringLiteral(".png");
        Setting best;
        double bestCer = 2.0, bestMs = 0;
        for (const Setting& s : cli ? settings : QList<Setting>{}) {
            double ms = 0;
            const auto lines = runCli(cores, image, s, &ms);
            if (!lines)
                continue;
            const double cer = ocrcorpus::characterErrorRate(page.lines, *lines);
            if (qgetenv("BENCH_OCR_VERBOSE") == "1")
                std::printf("    %-26s CER %6.2f %%  %7.0f ms\n", qPrintable(s.label()), cer * 100, ms);
            if (cer < bestCer - 1e-9 || (cer < bestCer + 1e-9 && ms < bestMs)) {
                best = s;
                bestCer = cer;
                bestMs = ms;
            }
        }
        std::vector<double> ours, theirs;
        double ourCer = 1.0;
        QList<ocrcorpus::Line> read;
        for (int i = 0; i < reps; ++i) {
            double ms = 0;
            const auto lines = resident.ask(page.name + QStringLiteral(".png"), &ms);
            if (!lines) {
                std::fprintf(stderr, "the engine gave no answer on %s\n", qPrintable(page.name));
                return 1;
            }
            ours.push_back(ms);
            read = *lines;
            ourCer = ocrcorpus::characterErrorRate(page.lines, *lines);
            if (cli && runCli(cores, image, best, &ms))
                theirs.push_back(ms);
        }
        if (!keep.isEmpty()) {
            QFile f(folder + QLatin1Char('/') + page.name + QStringLiteral(".txt"));
            if (f.open(QIODevice::WriteOnly)) {
                f.write("--- painted\n" + ocrcorpus::readingText(page.lines).toUtf8() + "\n--- read\n" +
                        ocrcorpus::readingText(read).toUtf8() + '\n');
            }
        }
        const double a = median(ours), b = median(theirs);
        std::printf("%-12s %7.2f%% %8.0f | %-26s %7.2f%% %8.0f | %6.2f\n", qPrintable(page.name), ourCer * 100, a,
                    qPrintable(best.label()), bestCer * 100, b, b > 0 ? a / b : 0);
        std::fflush(stdout);
        if (ourCer > 0.01 || (cli && a > b))
            ++failures;
    }
    resident.stop();
    std::printf("bounds: CER at most 1 %% (aim 0.5 %%), time at most 1.0x the CLI: %s\n",
                failures ? "NOT MET" : "met");
    return 0;
}
