#pragma once

// Real text of the machine, for the pages the corpus renders, read only from
// the files of the Debian packages that ocrcorpus.sources names for each
// source: English and Chinese man pages, the Chinese message catalogs of
// programs (an English message and its Chinese translation), C headers, and
// names of programs and packages. Files are listed once in sorted order and
// picked by the caller's random generator, so a seed gives the same text on
// every machine with those packages installed; a missing package or file
// leaves it unusable, saying which.

#include "tests/support/ocrcorpus.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace tessary::test::ocrcorpus {

class MachineText {
public:
    static const MachineText& get();

    // Whether all the sources are there; what is missing otherwise.
    bool usable(QString* why) const;
    // The packages read, with their versions: "coreutils 9.1-1, …".
    QString packages() const;

    // Paragraphs of running text, each one line, from one man page or
    // catalog picked at random: English, or Chinese (which holds the Latin
    // words, options and commands Chinese documentation has).
    QStringList prose(bool chinese, QRandomGenerator& rng, int atLeastChars) const;
    // Short messages of a program's interface: (English, Chinese).
    QPair<QString, QString> message(QRandomGenerator& rng, int maxChars) const;
    // A run of consecutive lines of one C header, tabs expanded.
    QStringList code(QRandomGenerator& rng, int lines) const;
    // A name of an installed program or package ("x86_64-linux-gnu-gcc",
    // "libglib2.0-0"): the underscores, dots and dashes of real file names.
    QString fileName(QRandomGenerator& rng) const;
    // A word of Chinese text, 2..4 characters.
    QString chineseWord(QRandomGenerator& rng) const;
    // A lower-case English word of 3..10 letters.
    QString englishWord(QRandomGenerator& rng) const;

private:
    MachineText();
    QString m_problem;
    QStringList m_packages;
    QStringList m_manEnglish, m_manChinese, m_headers, m_names;
    QList<QPair<QString, QString>> m_messages;  // short
    QStringList m_chineseHelp;                  // long translated texts, one paragraph each
    QStringList m_chineseWords, m_englishWords;
};

// Characters the corpus keeps: printable ASCII, CJK ideographs, and the
// marks Chinese text uses. Others (accents, dingbats) become spaces.
QString screenText(const QString& text);

// Terminal cells a text takes: two for a wide (CJK) character.
int cellWidth(const QString& text);

// Between the generators: a picked element, the ink box of a line drawn
// with its baseline's left end at `origin`, a screen's font, and the window
// of widgets.
template <typename T>
const T& pick(QRandomGenerator& rng, const QList<T>& from)
{
    return from[int(rng.bounded(quint32(from.size())))];
}
Line inkLine(const QString& text, const QFontMetrics& fm, QPoint origin);
// A face at a pixel size, hinted as screens hint it.
QFont screenFont(const QString& family, int px);
std::optional<Page> widgetPage(const Rendering& r, QRandomGenerator& rng, QString* error);

}  // namespace tessary::test::ocrcorpus
