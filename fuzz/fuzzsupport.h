#pragma once

// What the fuzz targets share: a quiet Qt, a private home that is gone
// when the run ends, input cut into the pieces a socket or a pipe would hand
// over, and a loud stop when an invariant fails (libFuzzer then keeps the
// input as a crash).

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>

#include <unistd.h>

namespace tessary::fuzz {

// Log lines cost time and say nothing here.
inline void quietQt()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// One folder of this process for everything the code under test writes:
// home, settings, data, cache, run-time and temporary files all point into
// it. It lies under $TMPDIR when that is set (fuzz/run.sh gives every target
// its own), else in memory (/dev/shm), else in /tmp, and is removed when the
// run ends. A run stopped by a finding cannot remove its folder: the next
// start of any target removes the folders of processes that are gone.
inline QString privateHome()
{
    static std::string home;
    if (!home.empty())
        return QString::fromStdString(home);
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::error_code ec;
    const fs::path base = tmp && *tmp ? fs::path(tmp) : fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                                                        : fs::path("/tmp");
    const std::string prefix = "tessary-fuzz-";
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid > 0 && *end == '-' && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(e.path(), ec);
    }
    std::string pattern = (base / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("fuzz: no private home");
        std::abort();
    }
    home = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    });
    const auto point = [](const char* variable, const std::string& folder) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        ::setenv(variable, folder.c_str(), 1);
    };
    point("XDG_CONFIG_HOME", home + "/config");
    point("XDG_DATA_HOME", home + "/data");
    point("XDG_CACHE_HOME", home + "/cache");
    point("XDG_STATE_HOME", home + "/state");
    point("XDG_RUNTIME_DIR", home + "/run");
    point("TMPDIR", home + "/tmp");
    point("HOME", home);
    return QString::fromStdString(home);
}

// Some code asks the application for its name or folders; code that paints
// or shows widgets needs a QGuiApplication or QApplication, made with the
// offscreen platform.
template <typename App = QCoreApplication>
inline void makeApplication()
{
    privateHome();
    if (!std::is_same_v<App, QCoreApplication>)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "tessary-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = nullptr;
    if (!app) {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
        app = new App(argc, argv);
    }
}

// libFuzzer reads its flags after LLVMFuzzerInitialize, so a target whose
// parser takes inputs past libFuzzer's default of 4 KB names its bound here
// (its own constant); a -max_len given on the command line still wins.
inline void setMaxLen(int* argc, char*** argv, qint64 bytes)
{
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0)
            return;
    }
    static std::string flag;
    flag = "-max_len=" + std::to_string(bytes);
    // The new list lives as long as the process, as libFuzzer expects.
    char** args = new char*[size_t(*argc) + 2];
    args[0] = (*argv)[0];
    args[1] = flag.data();
    for (int i = 1; i < *argc; ++i)
        args[i + 1] = (*argv)[i];
    args[*argc + 1] = nullptr;
    *argv = args;
    ++*argc;
}

// What a target gets whose parser's own bound is far larger (16 or 32 MB
// lines and events) or not told outside its file: a megabyte crosses every
// smaller limit on the way, and inputs of the bound's own size are the
// tests' to send.
inline constexpr qint64 kLargeInputBytes = 1024 * 1024;

// At the end of the run the application quits as the program does (its
// event loop ends and tells aboutToQuit), so what the code under test ends
// then (threads it keeps, with the data they hold) ends before the leak
// check. Call it once the code under test is set up.
inline void quitAtExit()
{
    std::atexit([] {
        if (!QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        QCoreApplication::exec();
    });
}

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

#define TESSARY_FUZZ_CHECK(cond) \
    do {                          \
        if (!(cond))              \
            ::tessary::fuzz::fail(#cond); \
    } while (0)

// The first byte of an input picks how the rest arrives: in pieces of 1 to
// 64 bytes from a small generator seeded by it (0: all at once).
class Pieces {
public:
    Pieces(const uint8_t* data, size_t size)
        : m_seed(size ? data[0] : 0), m_data(size ? data + 1 : data), m_size(size ? size - 1 : 0)
    {
    }
    QByteArray all() const { return QByteArray(reinterpret_cast<const char*>(m_data), qsizetype(m_size)); }
    template <typename Fn>
    void each(Fn&& fn) const
    {
        if (m_seed == 0) {
            fn(all());
            return;
        }
        uint32_t state = m_seed * 2654435761u + 1;
        size_t at = 0;
        while (at < m_size) {
            state = state * 1103515245u + 12345u;
            const size_t n = std::min<size_t>(m_size - at, 1 + (state >> 16) % 64);
            fn(QByteArray(reinterpret_cast<const char*>(m_data + at), qsizetype(n)));
            at += n;
        }
    }

private:
    uint32_t m_seed;
    const uint8_t* m_data;
    size_t m_size;
};

// A socket's receive side: bytes arrive with arrive() and are read in
// order, as many as asked for.
class Pipe : public QIODevice {
public:
    Pipe() { open(QIODevice::ReadOnly); }
    void arrive(const QByteArray& bytes) { m_pending += bytes; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, qsizetype(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_pending;
};

// A file's bytes, empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file written whole, or the run stops: the target cannot go on without it.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A service's answer: the first byte picks its HTTP status among the ones
// the reader tells apart, the rest is the body. False for an empty input.
template <size_t N>
bool statusAndBody(const uint8_t* data, size_t size, const int (&statuses)[N], int* status,
                   QByteArray* body)
{
    if (size < 1)
        return false;
    *status = statuses[data[0] % N];
    *body = bytes(data + 1, size - 1);
    return true;
}

}  // namespace tessary::fuzz
