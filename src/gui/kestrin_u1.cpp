#include "gui/kestrin_u1.h"

#include "gui/JLabel.h"
#include "gui/accelerators.h"
#include "gui/dialogs.h"
#include "gui/directoryedit.h"
#include "gui/filedrops.h"
#include "gui/listbox.h"
#include "gui/pathtext.h"
#include "gui/resources.h"
#include "ui_kestrin_u1.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMargins>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolTip>
#include <QtMath>

#include <chrono>

namespace {

// Paths are byte strings to the file system; the window shows them as local 8-bit text.
std::string toPath(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
QString fromPath(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}
QString fromCore(const char* text) {
    return QString::fromLatin1(text);
}

constexpr int kWindowFontPixels = 11;
constexpr int kFootFontPixels = 9;

// The frame a window manager puts around the window is known only once it is shown. Until
// then the window keeps room for the title bar and borders of common themes, in the screen's
// own pixels.
constexpr int kFrameTopReserve = 32;
constexpr int kFrameEdgeReserve = 8;

QMargins frameReserveOn(const QScreen* screen) {
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const auto logical = [ratio](int pixels) { return qCeil(pixels / ratio); };
    return QMargins(logical(kFrameEdgeReserve), logical(kFrameTopReserve),
                    logical(kFrameEdgeReserve), logical(kFrameEdgeReserve));
}

// A place of the layout at `factor`: its edges scaled, so that controls that meet still meet.
QRect scaledRect(const QRect& rect, double factor) {
    const auto at = [factor](int edge) { return qRound(edge * factor); };
    return QRect(QPoint(at(rect.left()), at(rect.top())),
                 QPoint(at(rect.right() + 1) - 1, at(rect.bottom() + 1) - 1));
}

void setFontPixelSize(QWidget* widget, int pixels) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

// The family that a font naming `family` ends up with: that family where the desktop has it,
// else the first of its substitutes that it has (as Qt would take it), else the name as it is.
// Naming the one the desktop has saves Qt's search for a missing family, in fontconfig, at
// every font the window asks for before its first paint (half a millisecond a start).
QString installedFamily(const QString& family) {
    const QStringList installed = QFontDatabase::families();
    const auto has = [&installed](const QString& name) {
        return installed.contains(name, Qt::CaseInsensitive);
    };
    if (has(family))
        return family;
    for (const QString& substitute : QFont::substitutes(family))
        if (has(substitute))
            return substitute;
    return family;
}

// The window's font, given before its controls are made, so that each is born with it.
void setWindowFont(QWidget* window, const QString& family, int pixels) {
    QFont font;
    font.setFamilies({installedFamily(family)});
    font.setPixelSize(pixels);
    window->setFont(font);
}

// The folder field's text as the form compares it: every text the field can hold.
std::string fieldKey(const QString& text) {
    return text.toUtf8().toStdString();
}

std::chrono::milliseconds sinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

// A size hint counts the advance of the letters; a letter that reaches past its advance (an
// italic, or a last letter hinted wider) needs its ink's width, or its edge is cut.
int inkWidth(const QFontMetrics& metrics, QString text) {
    text.remove(QLatin1Char('&'));
    return qMax(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

QList<QAbstractButton*> textButtonsOf(const QWidget* window) {
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QCheckBox*>(button))
            buttons.append(button);
    }
    return buttons;
}

QRect textRoomOf(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool checkBox = qobject_cast<const QCheckBox*>(button) != nullptr;
    return button->style()->subElementRect(
        checkBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
}

double layoutScaleFor(const QScreen* screen, const QSize& layout) {
    if (!screen)
        return 1.0;
    const QSize free = screen->availableGeometry().size().shrunkBy(frameReserveOn(screen));
    const double fits =
        qMin(double(free.width()) / layout.width(), double(free.height()) / layout.height());
    // The desktop's scale makes one pixel of the layout devicePixelRatio pixels of the screen;
    // the layout never gets smaller than its own pixels.
    return qBound(1.0 / screen->devicePixelRatio(), fits, 1.0);
}

TForm1::TForm1(DialogInterface* dialogs, std::string programFolder, QWidget* parent)
    : QWidget(parent), form_(std::move(programFolder), *this), ui(new Ui::TForm1),
      dialogs_(dialogs) {
    loadKestrinResources();
    // The layout names the classic dialog fonts. Where the desktop lacks them, take
    // metric-compatible ones, so that every text fits the fixed places it was laid out for.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    // The window's font is the classic dialog's, in the layout's pixels (scaled below where
    // the screen needs it).
    setWindowFont(this, QStringLiteral("MS Sans Serif"), kWindowFontPixels);
    ui->setupUi(this);
    // Set here, not in the form, which could only name an image file (see kestrinPicture).
    setWindowIcon(kestrinPicture("kestrin", 32));
    // A large desktop scale on a small screen would make the fixed-size window larger than
    // the screen, its buttons out of reach: the whole layout, places and fonts, is then
    // scaled down as far as it must.
    layoutScale_ = layoutScaleFor(screen(), size());
    scaleLayout();
    // The layout gives its font heights in pixels (the window's 11, the credit line's 9),
    // as the places of the controls are. Designer forms know only point sizes, which would
    // grow with the screen's dots per inch while the places stay.
    setFontPixelSize(this, scaledPixels(kWindowFontPixels));
    ListBox1 = ui->ListBox1;
    ListBox2 = ui->ListBox2;
    ListBox1->showColumn(&form_.files(), ListItems::Column::Sources);
    ListBox2->showColumn(&form_.files(), ListItems::Column::Statuses);
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button3 = ui->Button3;
    Button4 = ui->Button4;
    CheckBox1 = ui->CheckBox1;
    CheckBox2 = ui->CheckBox2;
    for (const mainform::TickBox& box : mainform::kTickBoxes) {
        auto* tick = findChild<QCheckBox*>(QString::fromLatin1(box.control));
        // A row of the table without its box in the form is the build's fault: name it here
        // rather than fail somewhere later on a box that is not there.
        if (tick == nullptr)
            qFatal("The form has no check box %s for the window's table of boxes", box.control);
        tickBoxes_.push_back(tick);
    }
    DirectoryEdit1 = ui->DirectoryEdit1;
    Label1 = ui->Label1;
    Label2 = ui->Label2;
    JLabel1 = ui->JLabel1;
    JLabel2 = ui->JLabel2;
    SelectFiles1 = ui->SelectFiles1;
    AddFolder1 = ui->AddFolder1;
    ClearList1 = ui->ClearList1;
    VerifyAfterCopy1 = ui->VerifyAfterCopy1;
    N1 = ui->N1;
    Exit1 = ui->Exit1;
    // The layout marks the separator by the caption "-", as classic menus do; a separator
    // with a text would show that text.
    N1->setSeparator(true);
    N1->setText(QString());
    for (QLabel* foot : {Label1, static_cast<QLabel*>(JLabel1), static_cast<QLabel*>(JLabel2)}) {
        QFont font = foot->font();
        font.setFamilies({installedFamily(font.family())});
        font.setPixelSize(scaledPixels(kFootFontPixels));
        foot->setFont(font);
    }
    // Labels take the size of their text, as classic labels do.
    for (QLabel* label :
         {Label2, Label1, static_cast<QLabel*>(JLabel1), static_cast<QLabel*>(JLabel2)})
        label->resize(label->sizeHint());

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({SelectFiles1, AddFolder1, ClearList1, VerifyAfterCopy1, N1, Exit1});
    // The form keeps the tick: the run reads it as each copy begins.
    connect(VerifyAfterCopy1, &QAction::toggled, this,
            [this](bool checked) { form_.setVerifyAfterCopy(checked); });
    connect(ListBox1, &QWidget::customContextMenuRequested, this, &TForm1::showPopupMenu);
    ListBox1->installEventFilter(this);

    OpenDialog1.Title = QStringLiteral("Kestrin - Select Files");
    DirectoryEdit1->setDialogs(dialogs_);

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    fitTextsToTheirStyle();
    setFixedSize(size());
    placeOnScreen();
    scrollListsTogether();
    nameForAccessibility();
    connect(Button4, &QAbstractButton::pressed, this, [this] { pressedAs_ = shownState_; });
    ListBox1->setFocus(Qt::OtherFocusReason);
    new ClassicAccelerators(this);
    new FileDrops(
        ListBox1, DirectoryEdit1, [this](const QStringList& paths) { addDropped(paths); }, this);
    fillTimer_ = new QTimer(this);
    fillTimer_->setInterval(0);
    connect(fillTimer_, &QTimer::timeout, this, [this] {
        if (!form_.fillStep())
            fillTimer_->stop();
    });
    ListBox1->Items()->setTargetFolder([this] { return DirectoryEdit1->LongName(); });

    FormCreate();
}

// The controls go first, while the file list and the run they show still stand: a list box
// leaves the file list's views as it goes, which after the list itself would be a write into
// freed memory. (QWidget would delete them only after this class's members are gone.)
TForm1::~TForm1() {
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void TForm1::FormCreate() {
    setWindowTitle(fromCore(copyrun::kCaption));
    const rememberedfolders::Folders& loaded = form_.loadFolders();
    for (std::size_t row = 0; row < tickBoxes_.size(); ++row)
        tickBoxes_[row]->setChecked(loaded.checkBoxes.*mainform::kTickBoxes[row].remembered);
    VerifyAfterCopy1->setChecked(loaded.checkBoxes.verifyAfterCopy);
    DirectoryEdit1->setInitialDir(fromPath(loaded.target));
    DirectoryEdit1->setText(DirectoryEdit1->InitialDir());
    form_.targetShownAs(fieldKey(DirectoryEdit1->LongName()));
    OpenDialog1.InitialDir = fromPath(form_.fileDialogInitialDir());
}

void TForm1::FormClose() {
    std::string error;
    if (!form_.storeFolders(targetFolder(),
                            mainform::checkBoxesOf(boxTicked(), VerifyAfterCopy1->isChecked()),
                            &error))
        dialogs_->showError(this, fromPath(error), fromCore(copyrun::kAppTitle));
}

// Centred in the screen's free area (without panels), with its frame inside it; a window that
// is larger all the same keeps its title bar on the screen, so that it can be moved to show
// the rest. Placed before the window exists, so that the place is the frame's: a window
// manager that frames the window later puts the frame's top left there (a window placed
// after that would get its title bar above a window at the top of the screen). Where it goes
// after that is the user's choice.
void TForm1::placeOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // The frame is not known yet: room for it is kept where the window comes near the free
    // area's edges.
    const QSize room = size().grownBy(frameReserveOn(screen));
    const auto place = [](int start, int length, int size, int roomSize) {
        const int centred = start + (length - size) / 2;
        return qMax(start, qMin(centred, start + length - roomSize));
    };
    move(place(free.left(), free.width(), width(), room.width()),
         place(free.top(), free.height(), height(), room.height()));
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->setAccepted(form_.closeRequested([this] { FormClose(); }));
}

void TForm1::Button1Click() {
    QStringList files;
    FileSelectionRequest request{OpenDialog1.Title, fromPath(form_.fileDialogStart())};
    if (dialogs_->selectFiles(this, request, &files))
        useSelectedFiles(files);
}

void TForm1::AddFolder1Click() {
    QString folder;
    if (dialogs_->selectFolder(this, fromPath(form_.fileDialogStart()), &folder))
        addDropped({folder});
}

// Dropped on the list, or a folder chosen: added to the end of the list. What a large folder
// holds is added in parts, the window answering between them; the run, which handles the
// window's events between files, takes them in as they come.
void TForm1::addDropped(const QStringList& paths) {
    std::vector<copyrun::Entry> entries(static_cast<std::size_t>(paths.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString& path = paths[static_cast<qsizetype>(i)];
        entries[i].source = toPath(path);
        entries[i].exact = isExactPathText(path);
    }
    if (entries.empty())
        return;
    if (form_.addDropped(std::move(entries)))
        fillTimer_->start();
    else
        fillTimer_->stop();
    OpenDialog1.FileName = paths.first();
}

// A confirmed selection from the file dialog: it replaces the list.
void TForm1::useSelectedFiles(const QStringList& files) {
    std::vector<copyrun::Entry> entries(static_cast<std::size_t>(files.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString& file = files[static_cast<qsizetype>(i)];
        entries[i].source = toPath(file);
        entries[i].exact = isExactPathText(file);
    }
    if (!form_.takeSelection(std::move(entries)))
        return;
    OpenDialog1.Files = files;
    OpenDialog1.FileName = files.first();
}

void TForm1::Button3Click() {
    form_.clearFiles();
}

// A click acts as what the button showed when it went down: one that began on "Stop" never
// closes the window, though the run may have ended before the button came up.
void TForm1::Button4Click() {
    if (sender() == Button4)
        form_.run().stopOrExit(pressedAs_);
    else
        form_.run().stopOrExit();
}

void TForm1::Button2Click() {
    form_.run().copyFiles();
}

std::function<bool(std::size_t row)> TForm1::boxTicked() const {
    return [this](std::size_t row) { return tickBoxes_[row]->isChecked(); };
}

copyrun::RunOptions TForm1::runOptions() {
    return mainform::MainForm::runOptions(mainform::ticksOf(boxTicked(), form_.verifyAfterCopy()));
}

// A text that may stand for several folders must never lead to a copy into a folder the user
// did not choose.
copyrun::TargetFolder TForm1::targetFolder() {
    const QString text = DirectoryEdit1->LongName();
    return form_.targetFolder(fieldKey(text), [&text](bool*) {
        return copyrun::TargetFolder{toPath(text), isExactPathText(text)};
    });
}

void TForm1::showMessage(const std::string& text, const std::string& caption) {
    dialogs_->showMessage(this, fromPath(text), fromPath(caption));
}

bool TForm1::askYesNo(const std::string& text, const std::string& caption) {
    return dialogs_->askYesNo(this, fromPath(text), fromPath(caption));
}

// Numbers and times as the user's locale writes them.
overwritedetail::LocaleFormat TForm1::localeFormat() {
    overwritedetail::LocaleFormat format;
    format.number = [](double value, int decimals) {
        return QLocale().toString(value, 'f', decimals).toStdString();
    };
    format.dateTime = [](std::int64_t seconds) {
        return QLocale()
            .toString(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(), QLocale::ShortFormat)
            .toStdString();
    };
    return format;
}

copyrun::OverwriteAnswer TForm1::askOverwrite(const std::string& text,
                                              const overwritedetail::Facts& files,
                                              const std::string& caption) {
    copyrun::OverwriteAnswer answer;
    answer.yes = dialogs_->askYesNoWithCheck(
        this, fromPath(text),
        QString::fromStdString(overwritedetail::detailText(files, localeFormat())),
        fromPath(caption), fromCore(copyrun::kApplyToAllText), &answer.forAllRemaining);
    return answer;
}

void TForm1::handlePendingEvents() {
    QCoreApplication::processEvents();
}

// The status list scrolls with the file list (scrollListsTogether).
void TForm1::followEntry(std::size_t index) {
    const auto inView = [this](std::size_t row) {
        return ListBox1->rowInView(static_cast<int>(row));
    };
    if (form_.follow().follow(index, sinceStart(), inView))
        ListBox1->scrollToRow(static_cast<int>(index));
}

// The captions are fixed texts, and no control may be disabled: the Stop button pressed down
// with a tooltip is what tells that the run will end after this pass.
void TForm1::showRunState(copyrun::RunState state) {
    const mainform::RunStateLook look = mainform::runStateLook(
        state, shownState_, form_.run().rewriteStalled(), form_.files().note(), form_.closing());
    if (look.startsFollow) {
        setCursor(Qt::BusyCursor);
        form_.follow().startRun();
    }
    if (!look.busyPointer)
        unsetCursor();
    Button4->setDown(look.held());
    const QString tip = look.held() ? fromPath(look.heldTip) : QString();
    // Told at once, not only when the pointer rests on the button; and gone with the held
    // state, rather than left on screen over a button that reads "Exit" again.
    if (!look.held() && QToolTip::isVisible() && QToolTip::text() == Button4->toolTip())
        QToolTip::hideText();
    Button4->setToolTip(tip);
    if (look.held() && isVisible())
        QToolTip::showText(Button4->mapToGlobal(QPoint(0, Button4->height())), tip, Button4);
    setWindowTitle(fromCore(look.title.c_str()));
    Button4->setText(fromCore(look.stopText.c_str()));
    // The desktop's request for attention ends when the window is activated.
    if (look.asksAttention && isVisible())
        QApplication::alert(this);
    shownState_ = state;
}

void TForm1::closeWindow() {
    close();
}

void TForm1::wakeFromCopy() {
    copyWait_.wakeFromCopy();
}

void TForm1::keepAliveUntil(const std::function<bool()>& ended,
                            const std::function<void()>& showProgress) {
    copyWait_.keepAliveUntil(ended, showProgress);
}

// The status list stands beside the file list: whichever is scrolled (wheel, keys, scroll
// bar, following the copy), the other shows the same rows.
void TForm1::scrollListsTogether() {
    QScrollBar* files = ListBox1->verticalScrollBar();
    QScrollBar* statuses = ListBox2->verticalScrollBar();
    connect(files, &QScrollBar::valueChanged, statuses, &QScrollBar::setValue);
    connect(statuses, &QScrollBar::valueChanged, files, &QScrollBar::setValue);
    // A range that grows later (entries added) lets the other list catch up.
    connect(files, &QScrollBar::rangeChanged, this,
            [files, statuses] { statuses->setValue(files->value()); });
    connect(statuses, &QScrollBar::rangeChanged, this,
            [files, statuses] { files->setValue(statuses->value()); });
}

int TForm1::scaledPixels(int pixels) const {
    return qMax(1, qRound(pixels * layoutScale_));
}

void TForm1::scaleLayout() {
    if (layoutScale_ == 1.0)
        return;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setGeometry(scaledRect(child->geometry(), layoutScale_));
    for (TListBox* list : {ui->ListBox1, ui->ListBox2})
        list->setItemHeight(scaledPixels(list->ItemHeight()));
    // The layout's size is fixed; fitTextsToTheirStyle fixes the scaled one.
    setMinimumSize(QSize(0, 0));
    setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    resize(scaledRect(rect(), layoutScale_).size());
}

// What a screen reader says for the controls that have no text of their own.
void TForm1::nameForAccessibility() {
    ListBox1->setAccessibleName(QStringLiteral("Files to copy"));
    ListBox2->setAccessibleName(QStringLiteral("Status of each file"));
    DirectoryEdit1->setAccessibleName(QStringLiteral("Targetpath"));
}

// The layout's places were made for one style's metrics. Where another style needs more room
// for a text (a larger check mark, wider button margins), the control grows to its text, as
// labels already take the size of theirs; the window grows with it where it must.
void TForm1::fitTextsToTheirStyle() {
    for (QAbstractButton* button : textButtonsOf(this)) {
        const int missing =
            inkWidth(button->fontMetrics(), button->text()) - textRoomOf(button).width();
        if (missing > 0)
            button->resize(button->width() + missing, button->height());
    }
    for (QLabel* label : findChildren<QLabel*>()) {
        const int ink = inkWidth(label->fontMetrics(), label->text()) + 2 * label->margin();
        if (ink > label->width())
            label->resize(ink, label->height());
    }
    QRect needed = rect();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        needed = needed.united(child->geometry());
    resize(needed.size());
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
    dialogs_->openAddress(QString::fromLatin1(mainform::kMailAddress));
}

void TForm1::JLabel2Click() {
    dialogs_->openAddress(QString::fromLatin1(mainform::kWebAddress));
}
