// Paths are byte strings to the file system, but Qt's dialogs hand them over as text. A name
// that is not valid UTF-8 reaches the window with U+FFFD in place of its bad bytes (where a
// dialog shows it at all), so names that differ only there arrive as one text, which reads
// like a third name whose bytes really are U+FFFD. Such a text no longer tells which file the
// user chose.
#pragma once

#include <QString>

// True when the text stands for exactly one byte string: it holds no U+FFFD.
inline bool isExactPathText(const QString& path) {
    return !path.contains(QChar(0xFFFD));
}
