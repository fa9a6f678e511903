// The target-folder field: a line edit with a small browse button inside its right end.
// The button, or Alt+Down, opens a folder dialog for existing folders.
#pragma once

#include <QLineEdit>

class DialogInterface;

class TDirectoryEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE setInitialDir)

public:
    explicit TDirectoryEdit(QWidget* parent = nullptr);

    void setDialogs(DialogInterface* dialogs) { dialogs_ = dialogs; }

    QString InitialDir() const { return initialDir_; }
    void setInitialDir(const QString& folder) { initialDir_ = folder; }

    // The text as the file system spells it. POSIX file systems keep one spelling of each
    // name (no short 8.3 forms), so this is the text as typed, empty exactly when it is.
    QString LongName() const { return text(); }

    // Where the folder dialog starts: the folder in the field, else InitialDir; where that
    // does not exist, the nearest existing folder above it; the root for a relative text.
    QString dialogStartFolder() const;

public slots:
    // Opens the folder dialog; OK replaces the text and InitialDir, Cancel changes neither.
    void browse();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogInterface* dialogs_ = nullptr;
    QString initialDir_;
};
