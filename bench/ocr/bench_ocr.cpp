// Screen-text OCR on pages generated at run time (tests/support/ocrcorpus.h):
// terminals (a real xterm), windows of Qt widgets, web-like articles and code
// editors, each in Chinese and in English, in fonts, sizes and themes that the
// seed picks, with text from the man pages, message catalogs and headers of
// the Debian packages tests/support/ocrcorpus.sources names; beside Debian's
// tesseract CLI in the same run.
//
//   bench_ocr ENGINE [--reps N] [--cores 0,1] [--keep DIR] [--seeds held-out|tuning|1,2]
//                    [--count N] [--kinds terminal-zh,ui-en] [--jobs N] [--size WxH] [--also ENGINE2]
//                    [--no-cli] [--list]
//
// Needs an X display with xterm for the terminals (run it under
// tests/support/session.sh; without one they are painted cell by cell).
// ENGINE is tessary-ocr, started once and kept resident as the program runs
// it. The pages are those of the first N (--count, default 3) held-out seeds:
// the seeds the engine was tuned on are shown only when asked for. For each
// kind the CLI is first run once on its pages in each of its settings (page
// segmentation 3, 4, 6, 11 with chi_sim+eng, chi_sim and eng; --jobs at a
// time, untimed) and the one with the lowest character error rate over the
// kind's pages is its best setting; then, page by page, the resident engine's
// request and the CLI in that setting are timed in turns, N times (default 7).
// Per kind it prints the error rates (edits over painted characters, summed
// over the kind's pages), the sums of the per-page median times, and the
// ratios ours/CLI of both. The CLI runs with OMP_THREAD_LIMIT=1
// (TESSARY_BENCH_CLI_THREADS to change it): its OpenMP threads spin and crawl
// on a machine whose cores are busy, and on an idle one they gain it little.
// --cores pins both to those cores with taskset. --keep DIR leaves the pages
// and, per page, the painted and the read text there. --size draws the pages
// at another size (default 1920x1080). --also reads the same pages with
// another build of the engine, once each, and prints its error rates under
// ours. Each page is printed with a hash of its text and of its picture, so
// runs on two machines can be told to have read the same pages; --list
// draws and prints the pages and stops there.

#include "tests/support/ocrcorpus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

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

QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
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

QList<ocrcorpus::Line> engineLines(const QJsonObject& answer)
{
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

    // One request; the lines read, or nothing when the engine gave no answer.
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
        *ms = double(t.nsecsElapsed()) / 1e6;
        return engineLines(QJsonDocument::fromJson(m_proc.readLine()).object());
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

class Cli {
public:
    Cli(const QString& cores, const QString& image, const Setting& s)
    {
        QString program;
        const QStringList args = pinned(cores, QStringLiteral("tesseract"),
                                        {image, QStringLiteral("-"), QStringLiteral("-l"), s.langs, QStringLiteral("--psm"),
                                         QString::number(s.psm), QStringLiteral("tsv")},
                                        &program);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QByteArray threads = qgetenv("TESSARY_BENCH_CLI_THREADS");
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), threads.isEmpty() ? QStringLiteral("1") : QString::fromLatin1(threads));
        m_proc.setProcessEnvironment(env);
        m_timer.start();
        m_proc.start(program, args);
    }

    // The lines of the CLI's TSV output: its words grouped by block,
    // paragraph and line.
    std::optional<QList<ocrcorpus::Line>> finish(double* ms)
    {
        if (!m_proc.waitForFinished(-1) || m_proc.exitCode() != 0)
            return std::nullopt;
        *ms = double(m_timer.nsecsElapsed()) / 1e6;
        QMap<QString, ocrcorpus::Line> byLine;
        QStringList order;
        for (const QByteArray& row : m_proc.readAllStandardOutput().split('\n')) {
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

private:
    QProcess m_proc;
    QElapsedTimer m_timer;
};

struct Scored {
    long edits = 0, chars = 0;
    double cer() const { return chars ? double(edits) / double(chars) : 0; }
    void add(const ocrcorpus::Page& page, const QList<ocrcorpus::Line>& read)
    {
        const ocrcorpus::Errors e = ocrcorpus::errors(page.lines, read);
        edits += e.edits;
        chars += e.chars;
    }
};

// What differs between a page and its reading, the worst first.
void writeMismatches(const QString& path, const ocrcorpus::Page& page, const QList<ocrcorpus::Line>& read)
{
    QList<ocrcorpus::Mismatch> wrong;
    ocrcorpus::errors(page.lines, read, &wrong);
    std::sort(wrong.begin(), wrong.end(), [](const auto& a, const auto& b) { return a.edits > b.edits; });
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    for (const ocrcorpus::Mismatch& m : wrong)
        f.write(QStringLiteral("%1 edits\n  painted: %2\n     read: %3\n")
                    .arg(m.edits)
                    .arg(QString(m.painted).replace('\n', QStringLiteral(" / ")), QString(m.read).replace('\n', QStringLiteral(" / ")))
                    .toUtf8());
}

struct Sample {
    ocrcorpus::Page page;
    QString image;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_ocr ENGINE [--reps N] [--cores 0,1] [--keep DIR] [--seeds held-out|tuning|1,2] "
                             "[--count N] [--kinds terminal-zh,ui-en] [--jobs N] [--size WxH] [--also ENGINE2] [--no-cli] [--list]\n");
        return 2;
    }
    const QString engine = QFileInfo(args.takeFirst()).absoluteFilePath();
    int reps = 7, count = 3, jobs = std::max(1, QThread::idealThreadCount() / 2);
    QString cores, keep, seedsArg = QStringLiteral("held-out");
    QStringList kinds;
    bool cli = true, listOnly = false;
    QSize size(1920, 1080);
    QString also;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--reps") && !args.isEmpty())
            reps = args.takeFirst().toInt();
        else if (a == QLatin1String("--cores") && !args.isEmpty())
            cores = args.takeFirst();
        else if (a == QLatin1String("--keep") && !args.isEmpty())
            keep = args.takeFirst();
        else if (a == QLatin1String("--seeds") && !args.isEmpty())
            seedsArg = args.takeFirst();
        else if (a == QLatin1String("--count") && !args.isEmpty())
            count = args.takeFirst().toInt();
        else if (a == QLatin1String("--kinds") && !args.isEmpty())
            kinds = args.takeFirst().split(QLatin1Char(','));
        else if (a == QLatin1String("--jobs") && !args.isEmpty())
            jobs = std::max(1, args.takeFirst().toInt());
        else if (a == QLatin1String("--size") && !args.isEmpty()) {
            const QStringList wh = args.takeFirst().split(QLatin1Char('x'));
            size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        } else if (a == QLatin1String("--also") && !args.isEmpty()) {
            also = QFileInfo(args.takeFirst()).absoluteFilePath();
        } else if (a == QLatin1String("--no-cli")) {
            cli = false;
        } else if (a == QLatin1String("--list")) {
            listOnly = true;
        }
    }
    std::vector<quint32> seeds;
    if (seedsArg == QLatin1String("held-out"))
        seeds.assign(std::begin(ocrcorpus::kHeldOutSeeds), std::end(ocrcorpus::kHeldOutSeeds));
    else if (seedsArg == QLatin1String("tuning"))
        seeds.assign(std::begin(ocrcorpus::kTuningSeeds), std::end(ocrcorpus::kTuningSeeds));
    else
        for (const QString& s : seedsArg.split(QLatin1Char(',')))
            seeds.push_back(s.toUInt());
    if (seedsArg == QLatin1String("held-out") || seedsArg == QLatin1String("tuning"))
        seeds.resize(std::min(seeds.size(), size_t(std::max(1, count))));

    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(folder);

    // The pages, by kind, with hashes of their text and pictures: the same
    // packages (printed first) give the same text on any machine.
    std::printf("text from: %s\n", qPrintable(ocrcorpus::textPackages()));
    QMap<QString, QList<Sample>> byKind;
    QStringList kindOrder;
    for (ocrcorpus::Kind kind : {ocrcorpus::Kind::Terminal, ocrcorpus::Kind::Ui, ocrcorpus::Kind::Article, ocrcorpus::Kind::Code}) {
        for (bool chinese : {true, false}) {
            const QString name = ocrcorpus::kindName(kind, chinese);
            if (!kinds.isEmpty() && !kinds.contains(name))
                continue;
            kindOrder << name;
            for (quint32 seed : seeds) {
                QString error;
                std::optional<ocrcorpus::Page> page = ocrcorpus::generate({kind, chinese, seed, size}, &error);
                if (!page) {
                    std::fprintf(stderr, "%s\n", qPrintable(error));
                    return 1;
                }
                const QString image = folder + QLatin1Char('/') + page->name + QStringLiteral(".png");
                std::printf("  %-18s %4lld lines  text %s  image %s  %s\n", qPrintable(page->name),
                            qlonglong(page->lines.size()), qPrintable(ocrcorpus::textHash(*page)),
                            qPrintable(ocrcorpus::imageHash(*page)), qPrintable(page->style));
                // Both readers are given the file: the picture held for every
                // page of eight kinds would take gigabytes.
                if (!page->image.save(image)) {
                    std::fprintf(stderr, "%s: cannot be written\n", qPrintable(image));
                    return 1;
                }
                page->image = QImage();
                byKind[name].append({*page, image});
            }
        }
    }
    std::fflush(stdout);
    if (listOnly)
        return 0;

    // The CLI's best setting per kind, untimed, a few runs at a time.
    const QList<Setting> settings = {{"chi_sim+eng", 3}, {"chi_sim+eng", 4}, {"chi_sim+eng", 6}, {"chi_sim+eng", 11},
                                     {"chi_sim", 3},     {"chi_sim", 4},     {"chi_sim", 6},     {"chi_sim", 11},
                                     {"eng", 3},         {"eng", 4},         {"eng", 6},         {"eng", 11}};
    QMap<QString, Setting> best;
    QMap<QString, Scored> bestScore;
    if (cli) {
        struct Job {
            QString kind;
            int setting;
            int page;
        };
        std::vector<Job> all;
        for (const QString& kind : kindOrder)
            for (int s = 0; s < settings.size(); ++s)
                for (int p = 0; p < byKind[kind].size(); ++p)
                    all.push_back({kind, s, p});
        QMap<QString, QMap<int, Scored>> scores;
        size_t next = 0;
        std::vector<std::pair<Job, std::unique_ptr<Cli>>> running;
        while (next < all.size() || !running.empty()) {
            while (next < all.size() && int(running.size()) < jobs) {
                const Job& j = all[next++];
                running.emplace_back(j, std::make_unique<Cli>(cores, byKind[j.kind][j.page].image, settings[j.setting]));
            }
            auto [job, run] = std::move(running.front());
            running.erase(running.begin());
            double ms = 0;
            const auto lines = run->finish(&ms);
            scores[job.kind][job.setting].add(byKind[job.kind][job.page].page, lines.value_or(QList<ocrcorpus::Line>{}));
        }
        for (const QString& kind : kindOrder) {
            int chosen = 0;
            for (int s = 0; s < settings.size(); ++s) {
                if (qgetenv("BENCH_OCR_VERBOSE") == "1")
                    std::printf("    %-12s %-26s CER %6.2f %%\n", qPrintable(kind), qPrintable(settings[s].label()),
                                scores[kind][s].cer() * 100);
                if (scores[kind][s].edits < scores[kind][chosen].edits)
                    chosen = s;
            }
            best[kind] = settings[chosen];
            bestScore[kind] = scores[kind][chosen];
        }
    }

    // Another build of the engine on the same pages, read once each.
    QMap<QString, Scored> alsoScore;
    if (!also.isEmpty()) {
        Engine other;
        if (!other.start(also, cores, folder)) {
            std::fprintf(stderr, "the engine did not start: %s\n", qPrintable(also));
            return 1;
        }
        for (const QString& kind : kindOrder) {
            for (const Sample& sample : byKind[kind]) {
                double ms = 0;
                const auto lines = other.ask(QFileInfo(sample.image).fileName(), &ms);
                alsoScore[kind].add(sample.page, lines.value_or(QList<ocrcorpus::Line>{}));
                if (!keep.isEmpty())
                    writeMismatches(folder + QLatin1Char('/') + sample.page.name + QStringLiteral(".also.wrong"),
                                    sample.page, lines.value_or(QList<ocrcorpus::Line>{}));
            }
        }
        other.stop();
    }

    Engine resident;
    if (!resident.start(engine, cores, folder)) {
        std::fprintf(stderr, "the engine did not start: %s\n", qPrintable(engine));
        return 1;
    }
    QStringList seedList;
    for (quint32 s : seeds)
        seedList << QString::number(s);
    std::printf("seeds: %s (%s)   cores: %s   repetitions: %d   load: %s\n", qPrintable(seedList.join(QLatin1Char(','))),
                qPrintable(seedsArg), cores.isEmpty() ? "all" : qPrintable(cores), reps, qPrintable(load()));
    std::printf("%-12s %5s | %7s %8s | %-24s %7s %8s | %9s %10s\n", "kind", "pages", "CER", "ms", "tesseract best setting",
                "CER", "ms", "CER ratio", "time ratio");
    int failures = 0;
    for (const QString& kind : kindOrder) {
        Scored ours;
        double ourMs = 0, theirMs = 0;
        for (const Sample& sample : byKind[kind]) {
            std::vector<double> mine, theirs;
            QList<ocrcorpus::Line> read;
            for (int i = 0; i < reps; ++i) {
                double ms = 0;
                const auto lines = resident.ask(QFileInfo(sample.image).fileName(), &ms);
                if (!lines) {
                    std::fprintf(stderr, "the engine gave no answer on %s\n", qPrintable(sample.page.name));
                    return 1;
                }
                mine.push_back(ms);
                read = *lines;
                if (cli) {
                    Cli run(cores, sample.image, best[kind]);
                    if (run.finish(&ms))
                        theirs.push_back(ms);
                }
            }
            ours.add(sample.page, read);
            if (qgetenv("BENCH_OCR_VERBOSE") == "1") {
                Scored one;
                one.add(sample.page, read);
                std::printf("    %-18s CER %6.2f %%  %s\n", qPrintable(sample.page.name), one.cer() * 100,
                            qPrintable(sample.page.style));
            }
            ourMs += median(mine);
            theirMs += median(theirs);
            if (!keep.isEmpty()) {
                QFile f(folder + QLatin1Char('/') + sample.page.name + QStringLiteral(".txt"));
                if (f.open(QIODevice::WriteOnly)) {
                    f.write("--- " + sample.page.style.toUtf8() + "\n--- painted\n" +
                            ocrcorpus::readingText(sample.page.lines).toUtf8() + "\n--- read\n" +
                            ocrcorpus::readingText(read).toUtf8() + '\n');
                }
                writeMismatches(folder + QLatin1Char('/') + sample.page.name + QStringLiteral(".wrong"), sample.page, read);
            }
        }
        const Scored theirs = bestScore.value(kind);
        const double cerRatio = theirs.cer() > 0 ? ours.cer() / theirs.cer() : (ours.edits ? 99.0 : 0.0);
        std::printf("%-12s %5lld | %6.2f%% %8.0f | %-24s %6.2f%% %8.0f | %9.2f %10.2f\n", qPrintable(kind),
                    qlonglong(byKind[kind].size()), ours.cer() * 100, ourMs, qPrintable(best.value(kind).label()),
                    theirs.cer() * 100, theirMs, cli ? cerRatio : 0.0, cli && theirMs > 0 ? ourMs / theirMs : 0.0);
        if (!also.isEmpty())
            std::printf("%-12s %5s | %6.2f%%  read by %s\n", "", "", alsoScore[kind].cer() * 100, qPrintable(also));
        std::fflush(stdout);
        if (ours.cer() > 0.01 || (cli && (ourMs > theirMs || ours.edits > theirs.edits)))
            ++failures;
    }
    resident.stop();
    std::printf("load at the end: %s\n", qPrintable(load()));
    std::printf("bounds: CER at most 1 %% per kind, at most 1.0x the CLI's CER and its time: %s\n",
                failures ? "NOT MET" : "met");
    return 0;
}
