// Not a test: the trim dialog or the player over a folder of frames (or a
// file) for a look: trimprobe trim|player PATH [dark|light] [fps].
#include "core/application.h"
#include "core/configmanager.h"
#include "recording/recordingtrimdialog.h"
#include "recording/trimrangebar.h"
#include "recording/videoplayerwindow.h"

using namespace tessary;

int main(int argc, char** argv)
{
    Application app(argc, argv);
    app.initialize();
    if (argc < 3)
        return 2;
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (argc > 3) {
        ConfigManager::instance().setTheme(QString::fromLocal8Bit(argv[3]));
        app.applyTheme();
    }
    const int fps = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 10;
    if (what == QLatin1String("player")) {
        openVideoPlayer(path, fps);
        return QApplication::exec();
    }
    RecordingTrimDialog dialog(path, 0, fps);
    dialog.bar()->cutSelection();
    dialog.bar()->seekTo(dialog.frameCount() / 5);
    dialog.show();
    return QApplication::exec();
}
