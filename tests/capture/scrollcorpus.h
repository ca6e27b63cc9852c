#pragma once

// Pages to scroll through, for the stitching tests and the scroll bench: the
// kinds of content users pick scroll capture for (logs whose rows differ only
// in a number, code with repeated and blank lines, text with a long blank
// stretch, a page with a fixed header and footer). Each frame is painted on
// its own, as the screen would show the page scrolled to a given row, and the
// reference is the whole page painted at once, as a window tall enough for
// all of it would show it.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace scrollcorpus {

struct Page {
    QString name;
    QStringList lines;
    int lineHeight = 13;
    int width = 470;
    int header = 0;  // fixed rows painted over the top of every frame
    int footer = 0;  // fixed rows painted over its bottom
    // The footer is a pager's status line: at the top of the page the
    // file's name, further down ":" and the terminal's cursor, which is a
    // filled block in some frames and hollow in others (the terminal lost
    // the focus, or the cursor blinks).
    bool statusLine = false;
};

enum class Content { Numbered, Code, BlankStretch, LongBlankStretch, HeaderFooter, TerminalStatus };

Page page(Content content);
QList<Content> allContents();

// The frame of `height` pixel rows with the page scrolled `top` pixel rows
// down.
QImage frame(const Page& page, int top, int height);
// The header, the first `contentRows` pixel rows of content and the footer
// (with a status line, its cursor filled or hollow).
QImage reference(const Page& page, int contentRows, bool cursorFilled = true);
// Whether the status line's cursor is filled in the frame scrolled `top`
// rows down: it changes from one step to the next.
bool cursorFilledAt(const Page& page, int top);

// A scroll-capture session over a page: the first frame at the top, then one
// frame after each step (in text lines), then the final frame where the last
// step left the page.
struct Session {
    Content content = Content::Numbered;
    QList<int> steps;  // in text lines
    int height = 485;  // the region's rows
};

// How a session came out.
struct Outcome {
    QImage image;      // the finished image
    bool told = false;     // the panel was told: lost track or several offsets
    bool lost = false;
    bool ambiguous = false;
    int wantedRows = 0;    // the height of the image if every step were stitched
    bool exact = false;    // the image equals the reference of the whole scroll
    bool wrongSeam = false;  // the image differs from the reference of its own height
};

// The step patterns every page is scrolled with, each to about 110 lines:
// steps of 1, 5, 10 and 20 lines, mixed steps, and one step larger than the
// region.
struct StepPattern {
    QString name;
    QList<int> steps;
};
QList<StepPattern> stepPatterns();
extern const char* const kLargerThanTheRegion;

// Judges a finished image against the page's reference.
Outcome judge(const Session& session, const QImage& image, bool lost, bool ambiguous);
// The session through the stitching service, with frames fed to it.
Outcome runService(const Session& session);
// The pixel rows the page has scrolled by after each step.
QList<int> tops(const Session& session);

QString describe(const Outcome& outcome);
QString contentName(Content content);

}  // namespace scrollcorpus
