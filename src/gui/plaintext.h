// Names and paths come from the file system and may look like markup ("<h1>..."). Qt guesses
// rich text for boxes and tooltips, so everything that shows such a text goes through here.
#pragma once

#include <QString>

// A tooltip that shows `text` exactly as it is, line breaks included.
inline QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return text; // an empty tooltip hides the tip
    // Rich text that shows the escaped characters: the only way to keep QToolTip from
    // guessing, since it offers no text format of its own.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
