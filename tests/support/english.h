#pragma once

// The program's English texts, installed for as long as the object lives,
// as a user's choice of English installs them.

#include "core/interfacelanguage.h"

#include <QCoreApplication>
#include <QTranslator>

namespace tessary::test {

class English {
public:
    // Installed only when `on`: a table of rows in either language passes
    // its column.
    explicit English(bool on = true)
    {
        if (on)
            m_installed = m_translator.load(QLatin1String(interfacelanguage::kEnglishTranslation)) &&
                          QCoreApplication::installTranslator(&m_translator);
        m_ok = !on || m_installed;
    }
    ~English() { end(); }
    English(const English&) = delete;
    English& operator=(const English&) = delete;

    // False when English was asked for and could not be installed.
    bool ok() const { return m_ok; }
    // Back to the texts as written before the object ends.
    void end()
    {
        if (m_installed)
            QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }

private:
    QTranslator m_translator;
    bool m_installed = false;
    bool m_ok = false;
};

}  // namespace tessary::test
