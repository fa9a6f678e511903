#include "gui/kestrin_u1.h"

#include "core/doKestrinUnit.h"
#include "core/inifile.h"
#include "core/inilocation.h"
#include "core/pathnames.h"
#include "gui/JLabel.h"
#include "gui/accelerators.h"
#include "gui/copyonworker.h"
#include "gui/dialogs.h"
#include "gui/directoryedit.h"
#include "gui/filedrops.h"
#include "gui/listbox.h"
#include "gui/pathtext.h"
#include "ui_kestrin_u1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

// The icon lives in this library's resources; a static library needs them registered by hand.
static void registerResources() {
    Q_INIT_RESOURCE(kestrin);
}

namespace {

const QString kCaption = QStringLiteral("Kestrin V 0.01c");
const QString kCaptionCopying = QStringLiteral("Kestrin V 0.01c (copying)");
const QString kStop = QStringLiteral("&Stop");
const QString kExit = QStringLiteral("&Exit");

const QString kWaiting = QStringLiteral("waiting");
const QString kCopying = QStringLiteral("copy ...");
const QString kDone = QStringLiteral("done");
const QString kError = QStringLiteral("error");
const QString kExists = QStringLiteral("exists");

// Why an entry shows "error" when no copy was tried.
const QString kNoTargetFolder = QStringLiteral("No target folder: the folder field is empty");
const QString kInexactName =
    QStringLiteral("The name holds characters that cannot be given to the file system exactly");

// Shown on the Stop button, held down, between a stop request and the end of the run.
const QString kStopRequestedTip =
    QStringLiteral("Stop requested: the run ends after the files of this pass");

const char* const kSection = "Init";
const char* const kTargetKey = "LastTargetPath";
const char* const kSourceKey = "LastSourcePath";

// Paths are byte strings to the file system; the window shows them as local 8-bit text.
std::string toPath(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
QString fromPath(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

constexpr int kWindowFontPixels = 11;
constexpr int kFootFontPixels = 9;

void setFontPixelSize(QWidget* widget, int pixels) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

// The folder of a file as the file dialog takes it for its start: without the final
// separator, except for the root.
QString dialogFolderOf(const QString& file) {
    return fromPath(pathnames::withoutFinalSeparator(pathnames::folderPartOf(toPath(file))));
}

} // namespace

const char* const TForm1::kMailAddress = "mailto:kestrin@example.org";
const char* const TForm1::kWebAddress = "http://kestrin.example.org";

void TOpenDialog::setInitialDir(const QString& folder) {
    InitialDir = fromPath(pathnames::withoutFinalSeparator(toPath(folder)));
}

TForm1::TForm1(DialogInterface* dialogs, std::string programFolder, QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm1), dialogs_(dialogs),
      programFolder_(std::move(programFolder)) {
    registerResources();
    // The layout names the classic dialog fonts. Where the desktop lacks them, take
    // metric-compatible ones, so that every text fits the fixed places it was laid out for.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    ui->setupUi(this);
    // The layout gives its font heights in pixels (the window's 11, the credit line's 9),
    // as the places of the controls are. Designer forms know only point sizes, which would
    // grow with the screen's dots per inch while the places stay.
    setFontPixelSize(this, kWindowFontPixels);
    ListBox1 = ui->ListBox1;
    ListBox2 = ui->ListBox2;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button3 = ui->Button3;
    Button4 = ui->Button4;
    CheckBox1 = ui->CheckBox1;
    CheckBox2 = ui->CheckBox2;
    DirectoryEdit1 = ui->DirectoryEdit1;
    Label1 = ui->Label1;
    Label2 = ui->Label2;
    JLabel1 = ui->JLabel1;
    JLabel2 = ui->JLabel2;
    SelectFiles1 = ui->SelectFiles1;
    ClearList1 = ui->ClearList1;
    N1 = ui->N1;
    Exit1 = ui->Exit1;
    // The layout marks the separator by the caption "-", as classic menus do; a separator
    // with a text would show that text.
    N1->setSeparator(true);
    N1->setText(QString());
    for (QLabel* foot : {Label1, static_cast<QLabel*>(JLabel1), static_cast<QLabel*>(JLabel2)})
        setFontPixelSize(foot, kFootFontPixels);
    // Labels take the size of their text, as classic labels do.
    for (QLabel* label :
         {Label2, Label1, static_cast<QLabel*>(JLabel1), static_cast<QLabel*>(JLabel2)})
        label->resize(label->sizeHint());

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({SelectFiles1, ClearList1, N1, Exit1});
    connect(ListBox1, &QWidget::customContextMenuRequested, this, &TForm1::showPopupMenu);
    ListBox1->installEventFilter(this);

    OpenDialog1.Title = QStringLiteral("Kestrin - Select Files");
    DirectoryEdit1->setDialogs(dialogs_);

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    ListBox1->setFocus(Qt::OtherFocusReason);
    new ClassicAccelerators(this);
    new FileDrops(
        ListBox1, DirectoryEdit1, [this](const QStringList& files) { useSelectedFiles(files); },
        this);

    FormCreate();
}

TForm1::~TForm1() = default;

std::string TForm1::iniPath() const {
    return inilocation::iniPathFor(programFolder_);
}

QString TForm1::targetFolder() const {
    return DirectoryEdit1->LongName();
}

std::string TForm1::targetFolderPath() const {
    const QString folder = targetFolder();
    if (folder == fromPath(loadedTarget_))
        return loadedTarget_;
    return toPath(folder);
}

// A text that may stand for several files must never lead to a copy of a file the user did
// not choose: such an entry fails instead. The remembered target folder is exact, its bytes
// are known.
bool TForm1::copyPathsAreExact(const QString& source, const QString& folder) const {
    return isExactPathText(source) &&
           (targetFolderPath() == loadedTarget_ || isExactPathText(folder));
}

void TForm1::FormCreate() {
    setWindowTitle(kCaption);

    const inifile::IniFile ini(iniPath());
    loadedTarget_ = ini.readString(kSection, kTargetKey);
    DirectoryEdit1->setInitialDir(fromPath(loadedTarget_));
    DirectoryEdit1->setText(DirectoryEdit1->InitialDir());
    loadedSource_ = ini.readString(kSection, kSourceKey);
    OpenDialog1.setInitialDir(fromPath(loadedSource_));
}

void TForm1::FormClose() {
    inifile::IniFile ini(iniPath());
    inilocation::makeFolderFor(ini.path());
    // Without a selection in this start the folder loaded at the start stays remembered.
    const std::string source = OpenDialog1.FileName.isEmpty()
                                   ? loadedSource_
                                   : pathnames::folderPartOf(toPath(OpenDialog1.FileName));
    const bool stored = ini.writeString(kSection, kTargetKey, targetFolderPath()) &&
                        ini.writeString(kSection, kSourceKey, source);
    if (!stored)
        dialogs_->showError(
            this,
            QStringLiteral("nach %1 kann nicht geschrieben werden.").arg(fromPath(ini.path())),
            QStringLiteral("Kestrin"));
}

void TForm1::showEvent(QShowEvent* event) {
    if (!placed_) {
        // Centred on the area of all screens when first shown; where it goes after that is
        // the user's choice.
        placed_ = true;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect desktop = screen->virtualGeometry();
            const QSize frame = frameGeometry().size();
            move(desktop.left() + qMax(0, (desktop.width() - frame.width()) / 2),
                 desktop.top() + qMax(0, (desktop.height() - frame.height()) / 2));
        }
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    FormClose();
    if (inRun_) {
        // The file being copied has already finished (events are handled only between
        // files): the run ends before the next one and then closes the window.
        closeRequested_ = true;
        FRunning = false;
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
}

void TForm1::Button1Click() {
    QStringList files;
    // InitialDir decides the first opening; after that the dialog reopens where the last
    // selection was made, as the desktop's own file dialogs remember their last folder.
    const QString start = OpenDialog1.FileName.isEmpty() ? OpenDialog1.InitialDir
                                                         : dialogFolderOf(OpenDialog1.FileName);
    FileSelectionRequest request{OpenDialog1.Title, start};
    if (!dialogs_->selectFiles(this, request, &files))
        return;
    useSelectedFiles(files);
}

// A confirmed selection, from the file dialog or dropped on the list.
void TForm1::useSelectedFiles(const QStringList& files) {
    OpenDialog1.Files = files;
    OpenDialog1.FileName = files.first();
    ListBox1->Items()->assign(files);
    QStringList statuses;
    statuses.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        statuses.append(kWaiting);
    ListBox2->Items()->assign(statuses);
}

void TForm1::Button3Click() {
    ListBox1->Items()->clear();
    ListBox2->Items()->clear();
}

void TForm1::Button4Click() {
    if (FRunning) {
        FRunning = false;
        showStopRequested(true);
        return;
    }
    if (inRun_) {
        // A second press would otherwise let the button spring back up.
        showStopRequested(true);
        return;
    }
    if (Button4->text() == kExit)
        close();
}

void TForm1::showStopRequested(bool requested) {
    // The captions are fixed texts, and no control may be disabled: the button pressed down
    // with a tooltip is what tells that the run will end after this pass.
    Button4->setDown(requested);
    Button4->setToolTip(requested ? kStopRequestedTip : QString());
}

void TForm1::Button2Click() {
    if (inRun_)
        return; // a run never starts another inside its own event handling
    if (targetFolder().isEmpty()) {
        dialogs_->showMessage(this, QStringLiteral("Please select Targetpath ..."),
                              QStringLiteral("Kestrin"));
        return;
    }
    inRun_ = true;
    FRunning = true;
    Button4->setText(kStop);
    setWindowTitle(kCaptionCopying);
    setCursor(Qt::BusyCursor);
    ListBox1->startFollowing();
    ListBox2->startFollowing();

    runPasses();

    unsetCursor();
    showStopRequested(false);
    setWindowTitle(kCaption);
    FRunning = false;
    Button4->setText(kExit);
    inRun_ = false;

    if (closeRequested_) {
        closing_ = true;
        close();
    }
}

void TForm1::runPasses() {
    ListItems* sources = ListBox1->Items();
    ListItems* statuses = ListBox2->Items();
    CopyOnWorker worker;
    while (sources->count() > 0) {
        const int n = sources->count();
        for (int i = 0; i < n; ++i) {
            QCoreApplication::processEvents();
            // The lists may have been cleared or replaced meanwhile; the pass never reaches
            // past their ends, and a close request ends it before the next file.
            if (closeRequested_ || i >= sources->count())
                break;
            statuses->replace(i, kCopying);
            followCopy(i);
            const std::string source = toPath(sources->at(i));
            const QString folder = targetFolder();
            // Never copy into the root because the field was emptied during the run, nor to or
            // from a file whose name the text can only approximate.
            if (folder.isEmpty() || !copyPathsAreExact(sources->at(i), folder)) {
                statuses->replace(i, kError);
                statuses->setNote(i, folder.isEmpty() ? kNoTargetFolder : kInexactName);
                continue;
            }
            const std::string fileName = pathnames::fileNameOf(source);
            const std::string target = pathnames::targetPathFor(targetFolderPath(), fileName);
            const CopyOnWorker::ProgressView showProgress =
                [this, statuses, i](std::int64_t copied, std::int64_t total) {
                    if (i < statuses->count()) {
                        statuses->setProgress(i, copied, total);
                        followCopy(i);
                    }
                };
            // The existence test goes to the worker with the copy: on a stalled share it can
            // block as long as a read.
            bool existing = false;
            CopyOnWorker::Outcome outcome = worker.run(
                [&](const CopyProgress& progress) {
                    existing = IsExistingFile(target);
                    return !existing && SystemCopyFile(source, target, progress);
                },
                showProgress);
            if (existing) {
                if (!CheckBox1->isChecked() &&
                    !dialogs_->askYesNo(this,
                                        QStringLiteral("Overwrite ") + folder +
                                            QChar(pathnames::kSeparator) + fromPath(fileName) +
                                            QStringLiteral(" ?"),
                                        QStringLiteral("Confirm"))) {
                    statuses->replace(i, kExists);
                    continue;
                }
                outcome = worker.run(
                    [&](const CopyProgress& progress) {
                        return BlockCopyFile(source, target, progress);
                    },
                    showProgress);
            }
            statuses->replace(i, outcome.succeeded ? kDone : kError);
            if (!outcome.succeeded)
                statuses->setNote(i, fromPath(outcome.failure));
        }

        std::vector<bool> done(static_cast<std::size_t>(statuses->count()));
        bool onlyDeclined = true;
        for (int i = 0; i < statuses->count(); ++i) {
            done[static_cast<std::size_t>(i)] = statuses->at(i) == kDone;
            if (statuses->at(i) != kDone && statuses->at(i) != kExists)
                onlyDeclined = false;
        }
        sources->removeFlagged(done);
        statuses->removeFlagged(done);

        if (!CheckBox2->isChecked() || !FRunning || closeRequested_)
            break;
        // Asking the same questions again and again would leave no moment to press Stop.
        // With the overwrite box ticked meanwhile, the next pass asks nothing and overwrites.
        if (onlyDeclined && !CheckBox1->isChecked())
            break;
    }
}

void TForm1::followCopy(int row) {
    ListBox1->followCopy(row);
    ListBox2->followCopy(row);
}

void TForm1::showPopupMenu(const QPoint& position) {
    PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(position));
}

// The keyboard's ways to the pop-up menu: the Menu key and Shift+F10 (and the context-menu
// request some platforms make of the Menu key themselves). It opens at the current entry,
// or at the top of the list when there is none, not wherever the pointer happens to be.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const TListBox* sources = ListBox1;
    if (watched != sources)
        return QWidget::eventFilter(watched, event);
    bool fromKeyboard = false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        fromKeyboard = (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
                       (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    } else if (event->type() == QEvent::ContextMenu) {
        fromKeyboard =
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    }
    if (!fromKeyboard)
        return QWidget::eventFilter(watched, event);
    const QRect current = sources->visualRect(sources->currentIndex());
    showPopupMenu(current.isValid() ? current.bottomLeft() : QPoint(0, 0));
    return true;
}

void TForm1::JLabel1Click() {
    dialogs_->openAddress(QString::fromLatin1(kMailAddress));
}

void TForm1::JLabel2Click() {
    dialogs_->openAddress(QString::fromLatin1(kWebAddress));
}
