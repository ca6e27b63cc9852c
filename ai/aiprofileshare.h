#pragma once

// Our AI service profiles as shareable text and back: export writes the
// address, model and protocol in effect with the key; import turns pasted
// text into new profile records with fresh ids, keys kept beside them.

#include "ai/aiprofile.h"
#include "ai/profiletext.h"

#include <QList>
#include <QString>

namespace tessary {

class AiProfileShare {
public:
    struct ImportItem {
        AiProfile profile;  // token limits unset
        QString apiKey;     // the record itself holds no key
        bool modelFallback = false;
        QString rawProvider;
    };

    struct ImportResult {
        bool ok = false;
        aiprofile::ParseError error;
        QList<ImportItem> items;
        quint32 skipped = 0;
        bool bundle = false;
    };

    // The key travels in the clear; the share action warns about that.
    static QString exportToText(const AiProfile& profile, const QString& key);
    static ImportResult parseFromText(const QString& text);
    // The sentence shown to the user; never the reader's diagnostic detail.
    static QString describeParseError(const aiprofile::ParseError& error);
};

}  // namespace tessary
