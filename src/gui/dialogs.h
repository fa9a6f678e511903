// Every modal dialog and box the program shows goes through this interface, so that tests
// can answer them without a modal box. The window holds one; QtDialogs is the real one.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What the file selection dialog is asked to do.
struct FileSelectionRequest {
    QString title;      // "Kestrin - Select Files"
    QString initialDir; // may be empty: the dialog then picks its own start folder
};

class DialogInterface {
public:
    virtual ~DialogInterface() = default;

    // A modal box with the text and caption, one OK button and no icon. Texts may break
    // lines with LF CR; the box shows them as plain line breaks.
    virtual void showMessage(QWidget* parent, const QString& text, const QString& caption) = 0;

    // The same with the error icon (failures the platform reports by itself).
    virtual void showError(QWidget* parent, const QString& text, const QString& caption) = 0;

    // A Yes/No question without icon, Yes the default. True for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;

    // The same question with `detail` under its text (plain text; none when empty) and a
    // check box of the text `checkText` below it, unticked at first; `*checked` tells whether
    // it was ticked when the question was answered.
    virtual bool askYesNoWithCheck(QWidget* parent, const QString& text, const QString& detail,
                                   const QString& caption, const QString& checkText,
                                   bool* checked) = 0;

    // Several existing files. True with the full paths in `files`, in the dialog's order,
    // when the user confirmed; false (and `files` untouched) when cancelled.
    virtual bool selectFiles(QWidget* parent, const FileSelectionRequest& request,
                             QStringList* files) = 0;

    // One existing folder, starting at `startDir`. True with the folder in `folder` when the
    // user confirmed; false when cancelled.
    virtual bool selectFolder(QWidget* parent, const QString& startDir, QString* folder) = 0;

    // Hands an address (mailto:, http:) to the desktop. The answer is not examined.
    virtual void openAddress(const QString& address) = 0;
};
