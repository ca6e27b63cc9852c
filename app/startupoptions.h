#pragma once

#include <QString>
#include <QStringList>

namespace tessary {

// The command line of tessary, read once at start.
struct StartupOptions {
    bool silent = false;
    bool annotate = false;
    bool mcpServer = false;
    bool ensureRunning = false;
    bool quit = false;
    bool elevatedRestart = false;
    QString screenshotMode;
    QString screenshotOutput;
    QString imageToOpen;
    QString dumpAiChat;
    QString dumpHubPanels;
    QString dumpSofts;
    QString dumpHistList;
    QString dumpMcpPin;
    QString dumpAiSet;
    bool settings = false;
    int settingsTab = -1;
    bool workflows = false;
    bool hub = false;
    QString hubPage;
    bool aiChat = false;
    QString runWorkflow;
    bool help = false;
    // The first argument that looks like an option but is none.
    QString unknownOption;

    // Parses the arguments after the program name. Bare arguments that are
    // no existing image file are ignored; an unknown option is noted in
    // unknownOption.
    static StartupOptions parse(const QStringList& args);

    // The text "--help" prints.
    static QString usage();

    // The text a tray start hands to an instance that already runs.
    QString singleInstanceMessage() const;
};

namespace mainopts {
// Extensions that make a bare argument an image to open (compared lower-case).
extern const QStringList kImageSuffixes;
}  // namespace mainopts

}  // namespace tessary
