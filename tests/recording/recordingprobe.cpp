// Not a test: shows the recording indicator and the region frame over a
// region for a look (recordingprobe [paused]).
#include "core/application.h"
#include "recording/recordingframe.h"
#include "recording/recordingindicator.h"

#include <QTimer>

using namespace tessary;

int main(int argc, char** argv)
{
    Application app(argc, argv);
    app.initialize();
    const bool paused = argc > 1 && qstrcmp(argv[1], "paused") == 0;
    const QRect region(400, 250, 900, 520);
    RecordingFrame frame;
    frame.showOnRegion(region);
    frame.setPaused(paused);
    RecordingIndicator bar;
    bar.setAudioVisible(true);
    for (int i = 0; i < 24; ++i)
        bar.updateAudioLevel(0.5 + 0.45 * ((i * 7) % 5 - 2) / 2.0);
    bar.updateProgress(372, 74500);
    bar.setPaused(paused);
    bar.positionForRegion(region);
    bar.show();
    return QApplication::exec();
}
