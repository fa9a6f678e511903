// The box that reports a copy made from the command line.
#pragma once

#include <QString>

#include <memory>

class QMessageBox;

// A box without icon and with one OK button: `text` is the message (LF CR line breaks shown
// as plain ones), `reason` why a copy failed, shown below it as the box's detail (none when
// empty). Both are plain text, so that names are shown as they are.
std::unique_ptr<QMessageBox> makeResultBox(const QString& text, const QString& caption,
                                           const QString& reason);
