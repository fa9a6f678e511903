// The real dialogs: Qt's message boxes and file dialogs, and the desktop's URL handler.
#pragma once

#include "gui/dialogs.h"

class QtDialogs : public DialogInterface {
public:
    void showMessage(QWidget* parent, const QString& text, const QString& caption) override;
    void showError(QWidget* parent, const QString& text, const QString& caption) override;
    bool askYesNo(QWidget* parent, const QString& text, const QString& caption) override;
    bool askYesNoWithCheck(QWidget* parent, const QString& text, const QString& detail,
                           const QString& caption, const QString& checkText,
                           bool* checked) override;
    bool selectFiles(QWidget* parent, const FileSelectionRequest& request,
                     QStringList* files) override;
    bool selectFolder(QWidget* parent, const QString& startDir, QString* folder) override;
    void openAddress(const QString& address) override;

    // The text as a box shows it: the LF CR pairs of the program's messages become plain
    // line breaks, so that no stray carriage return is drawn.
    static QString displayText(const QString& text);
};
