// The program's one window: the source list with its status list, the target folder, the
// two options, the copy run and its stop, and the credit line.
#pragma once

#include "core/copyrun.h"
#include "core/mainform.h"
#include "gui/qtcopywait.h"

#include <QList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class DialogInterface;
class QAbstractButton;
class QFontMetrics;
class QRect;
class QScreen;
class QSize;
class QTimer;
class QAction;
class QMenu;
class QCheckBox;
class QPushButton;
class QLabel;
class TDirectoryEdit;
class TJLabel;
class TListBox;

namespace Ui {
class TForm1;
}

// The width a text's letters take on the screen, ink included; '&' marks no letter.
int inkWidth(const QFontMetrics& metrics, QString text);
// The push buttons and check boxes of a window: the controls that show a text of their own
// (an icon's tool button has none).
QList<QAbstractButton*> textButtonsOf(const QWidget* window);
// Where a push button or check box draws its text, in its style.
QRect textRoomOf(const QAbstractButton* button);
// The factor for a layout of `layout` pixels on `screen`: 1, or the largest below it at which
// the window and its frame fit the screen's free area at the desktop's scale, never below the
// layout's own size in the screen's pixels.
double layoutScaleFor(const QScreen* screen, const QSize& layout);

// The file selection dialog's settings and what it remembers between uses.
struct TOpenDialog {
    QString Title;
    QString InitialDir; // the remembered folder, without a final separator
    QString FileName;   // the first file of the last confirmed selection
    QStringList Files;  // the files of the last confirmed selection
};

// The window shows the core's form (mainform.h) and its copy run: their rules live there.
// The window hands them its events and shows what they answer (copyrun::RunWindow).
class TForm1 : public QWidget, private copyrun::RunWindow {
    Q_OBJECT

    // First, so that FRunning below can refer into the run.
    mainform::MainForm form_;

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
    QAction* AddFolder1 = nullptr;            // its "Add Folder...": a folder's files added
    QAction* ClearList1 = nullptr;            // its "Clear List", as Button3
    QAction* VerifyAfterCopy1 = nullptr;      // its "Verify after copy", ticked or not
    QAction* N1 = nullptr;                    // its separator
    QAction* Exit1 = nullptr;                 // its "Exit", as Button4
    TOpenDialog OpenDialog1;                  // the file selection dialog of Button1

    // A copy run is in progress and no stop was requested.
    const bool& FRunning = form_.run().FRunning;

    // The layout's factor on the screen the window opened on: below 1 where the desktop's
    // scale would make the window larger than the screen.
    double layoutScale() const { return layoutScale_; }

public slots:
    void Button1Click();    // select files
    void AddFolder1Click(); // add a folder's files
    void Button4Click();    // stop a run, or close the window
    void Button3Click();    // empty both lists
    void Button2Click();    // the copy run
    void FormCreate();
    void FormClose();
    void JLabel1Click();
    void JLabel2Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the run asks of the window.
    copyrun::RunOptions runOptions() override;
    copyrun::TargetFolder targetFolder() override;
    void showMessage(const std::string& text, const std::string& caption) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    copyrun::OverwriteAnswer askOverwrite(const std::string& text,
                                          const overwritedetail::Facts& files,
                                          const std::string& caption) override;
    static overwritedetail::LocaleFormat localeFormat();
    void handlePendingEvents() override;
    void followEntry(std::size_t index) override;
    void showRunState(copyrun::RunState state) override;
    void closeWindow() override;
    void wakeFromCopy() override;
    void keepAliveUntil(const std::function<bool()>& ended,
                        const std::function<void()>& showProgress) override;

    // Whether the box of a row of mainform::kTickBoxes is ticked now.
    std::function<bool(std::size_t row)> boxTicked() const;
    void showPopupMenu(const QPoint& position);
    void scrollListsTogether();
    void nameForAccessibility();
    void fitTextsToTheirStyle();
    void scaleLayout();
    void placeOnScreen();
    int scaledPixels(int pixels) const;
    void useSelectedFiles(const QStringList& files);
    void addDropped(const QStringList& paths);

    std::unique_ptr<Ui::TForm1> ui;
    DialogInterface* dialogs_;
    QtCopyWait copyWait_;
    std::vector<QCheckBox*> tickBoxes_; // the boxes of mainform::kTickBoxes, row by row
    QTimer* fillTimer_ = nullptr;       // adds the rest of a large drop between other events
    copyrun::RunState shownState_ = copyrun::RunState::Idle;
    // What Button4 showed when the mouse or the keyboard pressed it: its click acts as that.
    copyrun::RunState pressedAs_ = copyrun::RunState::Idle;
    double layoutScale_ = 1.0; // the layout's factor on this screen (layoutScaleFor)
};
