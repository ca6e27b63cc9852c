/*
 * Shortens a path for showing by putting "~" in place of the home folder. forDisplay() gets the
 * prefixes afresh from folds() on each call and applies the first that matches; other paths change
 * only in their separators.
 */
#include "core/pathdisplay.h"

#include <QDir>

#include <algorithm>

namespace tessary::pathdisplay {

QList<Fold> folds()
{
    const QList<QPair<QString, QString>> candidates = {
        {QStringLiteral("~"), QDir::homePath()},
    };
    QList<Fold> out;
    for (const auto& [label, folder] : candidates) {
        if (folder.isEmpty())
            continue;
        QString prefix = QDir::fromNativeSeparators(folder);
        // The boundary test in forDisplay() expects no trailing slash; a lone "/" is kept.
        while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
        if (prefix.isEmpty())
            continue;
        const bool seen = std::any_of(out.cbegin(), out.cend(), [&](const Fold& f) {
            return f.prefix.compare(prefix, Qt::CaseInsensitive) == 0;
        });
        if (!seen)
            out.append(Fold{label, prefix});
    }
    // Longest first, because forDisplay() stops at the first match and a nested folder must win
    // over its parent.
    std::stable_sort(out.begin(), out.end(), [](const Fold& a, const Fold& b) {
        return a.prefix.size() > b.prefix.size();
    });
    return out;
}

QString forDisplay(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString p = QDir::fromNativeSeparators(path);
    QString result = p;
    for (const Fold& fold : folds()) {
        if (!p.startsWith(fold.prefix, Qt::CaseSensitive))
            continue;
        // With prefix /home/u, /home/u/x becomes ~/x, but /home/user/x stays, as "s" follows the
        // prefix.
        const bool boundary =
            p.size() == fold.prefix.size() || p.at(fold.prefix.size()) == QLatin1Char('/');
        if (!boundary)
            continue;
        result = fold.label + p.mid(fold.prefix.size());
        break;
    }
    return QDir::toNativeSeparators(result);
}

}  // namespace tessary::pathdisplay
