// What a second start (or any process of this user) sends the running
// instance: one message per connection, framed by its line feed or by the
// end of the connection at the server's limit, then acted on. A message is
// acted on at most once, and only as the texts it may be.

#include "app/editoropeners.h"
#include "app/messagedispatch.h"
#include "core/boundedlines.h"
#include "core/filetypes.h"
#include "core/navigation.h"
#include "core/singleinstance.h"
#include "fuzz/fuzzsupport.h"

#include <QFileInfo>

using namespace tessary;

// The editor's openers are not linked here: the hand-off's check of a file
// to open, as they make it, without their toast.
bool tessary::refusedAsNoFile(const QString& path, QString* why)
{
    QString problem;
    if (!QFileInfo::exists(path) || isRegularFile(path, &problem))
        return false;
    if (why)
        *why = problem;
    return true;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The byte that picks the pieces, then one past the server's limit.
    fuzz::setMaxLen(argc, argv, 1 + SingleInstance::kMaxMessageBytes + 1);
    fuzz::quietQt();
    fuzz::makeApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Pieces pieces(data, size);
    ConnectionBudget budget(SingleInstance::kMaxConnections, SingleInstance::kMaxBufferedBytes);
    BoundedLineReader reader(budget, SingleInstance::kMaxMessageBytes);
    fuzz::Pipe pipe;
    QByteArray message;
    bool done = false, refused = false;
    pieces.each([&](const QByteArray& piece) {
        if (done)
            return;
        pipe.arrive(piece);
        switch (reader.next(pipe, &message)) {
        case BoundedLineReader::Next::Line:
            done = true;
            break;
        case BoundedLineReader::Next::More:
            break;
        case BoundedLineReader::Next::TooLong:
        case BoundedLineReader::Next::OverBudget:
            done = refused = true;
            break;
        }
    });
    if (!done)
        message = reader.takeRest();  // the peer closed the connection
    if (refused)
        return 0;
    TESSARY_FUZZ_CHECK(message.size() <= SingleInstance::kMaxMessageBytes && !message.contains('\n'));

    const std::optional<QString> text = SingleInstance::messageText(message);
    if (!text)
        return 0;
    int acted = 0;
    MessageTargets targets;
    targets.requestRegion = [&] { ++acted; };
    targets.openFile = [&](const QString& path) {
        ++acted;
        TESSARY_FUZZ_CHECK(text->startsWith(QLatin1String("edit:")) && path == text->mid(5));
    };
    targets.runWorkflow = [&](const QString& ref) {
        ++acted;
        TESSARY_FUZZ_CHECK(text->startsWith(QLatin1String("run-workflow:")) && ref == text->mid(13));
    };
    g_openSettingsPage = [&](int) { ++acted; };
    g_openHubAtPage = [&](const QString&) { ++acted; };
    g_openEmptyAiChat = [&] { ++acted; };
    dispatchSingleInstanceMessage(*text, targets);
    TESSARY_FUZZ_CHECK(acted <= 1);
    // "quit" leaves an exit for the event loop; nothing runs one here.
    QCoreApplication::processEvents();
    return 0;
}
