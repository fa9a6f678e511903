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

    // The controls, by the names of the stored layout.
    TListBox* ListBox1;
    TListBox* ListBox2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    TDirectoryEdit* DirectoryEdit1;
    QLabel* Label1;
    QLabel* Label2;
    TJLabel* JLabel1;
    TJLabel* JLabel2;
    QMenu* PopupMenu1;
    QAction* SelectFiles1;
    QAction* ClearList1;
    QAction* N1;
    QAction* Exit1;
    TOpenDialog OpenDialog1;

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
