// The program's one window: the source list with its status list, the target folder, the
// two options, the copy run and its stop, and the credit line.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class DialogInterface;
class QAction;
class QMenu;
class QCheckBox;
class QPushButton;
class QLabel;
class TDirectoryEdit;
class TJLabel;
class TListBox;
class ListItems;

namespace Ui {
class TForm1;
}

// The file selection dialog's settings and what it remembers between uses.
struct TOpenDialog {
    QString Title;
    QString InitialDir; // set through setInitialDir: one final separator dropped
    QString FileName;   // the first file of the last confirmed selection
    QStringList Files;  // the files of the last confirmed selection

    void setInitialDir(const QString& folder);
};

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // `programFolder` is the running program's folder, ending in a separator; Kestrin.ini
    // lives there or, when the user cannot write there, in the user's configuration folder.
    // The constructor ends by running FormCreate.
    explicit TForm1(DialogInterface* dialogs, std::string programFolder, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by the names of the stored layout (kestrin_u1.ui); set by the constructor.
    TListBox* ListBox1 = nullptr;             // the files to copy
    TListBox* ListBox2 = nullptr;             // each file's status word, beside ListBox1
    QPushButton* Button1 = nullptr;           // "Select Files"
    QPushButton* Button2 = nullptr;           // "Copy Files": the copy run
    QPushButton* Button3 = nullptr;           // "Clear Files": empties both lists
    QPushButton* Button4 = nullptr;           // "Exit", "Stop" during a run
    QCheckBox* CheckBox1 = nullptr;           // "Overwrite Files (dont ask)"
    QCheckBox* CheckBox2 = nullptr;           // "repeat until all done"
    TDirectoryEdit* DirectoryEdit1 = nullptr; // the target folder
    QLabel* Label1 = nullptr;                 // the credit line's start, "Written by the"
    QLabel* Label2 = nullptr;                 // "Targetpath", DirectoryEdit1's caption
    TJLabel* JLabel1 = nullptr;               // the credit line's mail link
    TJLabel* JLabel2 = nullptr;               // the credit line's web link
    QMenu* PopupMenu1 = nullptr;              // ListBox1's pop-up menu, made in code
    QAction* SelectFiles1 = nullptr;          // its "Select Files", as Button1
    QAction* ClearList1 = nullptr;            // its "Clear List", as Button3
    QAction* N1 = nullptr;                    // its separator
    QAction* Exit1 = nullptr;                 // its "Exit", as Button4
    TOpenDialog OpenDialog1;                  // the file selection dialog of Button1

    bool FRunning = false; // a copy run is in progress and no stop was requested
    bool FSilent = false;  // the command line's silent switch

    // The addresses of the credit line's links.
    static const char* const kMailAddress;
    static const char* const kWebAddress;

public slots:
    void Button1Click(); // select files
    void Button4Click(); // stop a run, or close the window
    void Button3Click(); // empty both lists
    void Button2Click(); // the copy run
    void FormCreate();
    void FormClose();
    void JLabel1Click();
    void JLabel2Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPopupMenu(const QPoint& position);
    void useSelectedFiles(const QStringList& files);
    void runPasses();
    void followCopy(int row);
    void showStopRequested(bool requested);
    QString targetFolder() const;
    std::string targetFolderPath() const;
    bool copyPathsAreExact(const QString& source, const QString& folder) const;
    std::string iniPath() const;

    std::unique_ptr<Ui::TForm1> ui;
    DialogInterface* dialogs_;
    std::string programFolder_;
    bool inRun_ = false;          // Button2Click is on the stack
    bool closeRequested_ = false; // the window was closed during a run
    bool closing_ = false;
    bool placed_ = false;
    // The folders as Kestrin.ini held them, byte for byte. The window shows them as text,
    // which cannot carry every byte string; while the user has not changed them, these
    // bytes are what the run uses and the close stores.
    std::string loadedTarget_;
    std::string loadedSource_;
};
