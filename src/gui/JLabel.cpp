#include "gui/JLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>

#include <cstddef>

namespace {

// The palette colour that stands in for a Windows system colour index. Indexes without a
// counterpart are black, as the Windows system colour call answers for them.
QColor systemColor(unsigned index, const QPalette& palette) {
    switch (index) {
    case 0: // scroll bar
        return palette.color(QPalette::Button);
    case 1:  // desktop
    case 4:  // menu
    case 10: // active border
    case 11: // inactive border
    case 30: // menu bar
    // The button face is the colour of dialogs and forms in classic themes; here a form's
    // background is the window role, and some themes give buttons a colour of their own.
    case 15: // button face
        return palette.color(QPalette::Window);
    case 2:  // active caption
    case 13: // highlight
    case 27: // active caption gradient
    case 29: // menu highlight
        return palette.color(QPalette::Highlight);
    case 3:  // inactive caption
    case 28: // inactive caption gradient
        return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 5: // window background
        return palette.color(QPalette::Base);
    case 6:  // window frame
    case 21: // 3-D dark shadow
        return palette.color(QPalette::Shadow);
    case 7:  // menu text
    case 8:  // window text
    case 19: // inactive caption text
        return palette.color(QPalette::WindowText);
    case 9:  // caption text
    case 14: // highlighted text
        return palette.color(QPalette::HighlightedText);
    case 12: // application workspace
    case 16: // button shadow
        return palette.color(QPalette::Dark);
    case 17: // grey text
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case 18: // button text
        return palette.color(QPalette::ButtonText);
    case 20: // button highlight
        return palette.color(QPalette::Light);
    case 22: // 3-D light
        return palette.color(QPalette::Midlight);
    case 23: // tooltip text
        return palette.color(QPalette::ToolTipText);
    case 24: // tooltip background
        return palette.color(QPalette::ToolTipBase);
    case 26: // hot-tracked item
        return palette.color(QPalette::Link);
    default:
        return QColor(Qt::black);
    }
}

TFontStyles stylesOf(const QFont& font) {
    TFontStyles styles = 0;
    if (font.bold())
        styles |= fsBold;
    if (font.italic())
        styles |= fsItalic;
    if (font.underline())
        styles |= fsUnderline;
    if (font.strikeOut())
        styles |= fsStrikeOut;
    return styles;
}

// The groups a colour change applies to. The text colour leaves the disabled group alone:
// a disabled label keeps drawing its text greyed out, whatever its own colour.
constexpr QPalette::ColorGroup kAllGroups[] = {QPalette::Active, QPalette::Inactive,
                                               QPalette::Disabled};
constexpr QPalette::ColorGroup kEnabledGroups[] = {QPalette::Active, QPalette::Inactive};

template <std::size_t N>
bool roleShows(const QPalette& palette, const QPalette::ColorGroup (&groups)[N],
               QPalette::ColorRole role, const QColor& color) {
    for (QPalette::ColorGroup group : groups)
        if (palette.color(group, role) != color)
            return false;
    return true;
}

template <std::size_t N>
void setRole(QPalette& palette, const QPalette::ColorGroup (&groups)[N], QPalette::ColorRole role,
             const QColor& color) {
    for (QPalette::ColorGroup group : groups)
        palette.setColor(group, role, color);
}

} // namespace

QColor toQColor(TColor color, const QPalette& palette) {
    if (isSystemColor(color))
        return systemColor(systemColorIndex(color), palette);
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

namespace {

// A link to assistive technology: the role "link" with its text as name, and the action a
// screen reader offers for it (press), which does what a click does.
class AccessibleJLabel : public QAccessibleWidget {
public:
    explicit AccessibleJLabel(TJLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const TJLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            emit static_cast<TJLabel*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* accessibleJLabel(const QString& className, QObject* object) {
    if (className == QLatin1String("TJLabel") && object && object->isWidgetType())
        return new AccessibleJLabel(static_cast<TJLabel*>(object));
    return nullptr;
}

} // namespace

TJLabel::TJLabel(QWidget* parent) : QLabel(parent) {
    // Movements without a pressed button reach a widget only with tracking on; the hover
    // starts from exactly such a movement.
    setMouseTracking(true);
    static const bool accessible = (QAccessible::installFactory(accessibleJLabel), true);
    (void)accessible;
}

void TJLabel::setOnMoveBColor(uint color) {
    hover_.setOnMoveBColor(color);
}
void TJLabel::setOffMoveBColor(uint color) {
    hover_.setOffMoveBColor(color);
}
void TJLabel::setOnMoveFColor(uint color) {
    hover_.setOnMoveFColor(color);
}
void TJLabel::setOffMoveFColor(uint color) {
    hover_.setOffMoveFColor(color);
}
void TJLabel::setOnStyles(uint styles) {
    hover_.setOnStyles(static_cast<TFontStyles>(styles));
}
void TJLabel::setOnEnabled(bool enabled) {
    carryOut(hover_.setOnEnabled(enabled, holdsCapture()));
}

bool TJLabel::holdsCapture() const {
    return QWidget::mouseGrabber() == this;
}

bool TJLabel::carryOut(const hoverlink::Reaction& reaction) {
    // The grab is Qt's pointer capture: it routes every pointer event here, also from outside
    // the label and the window.
    if (reaction.takeCapture && !holdsCapture())
        grabMouse();
    if (reaction.show)
        showLook(*reaction.show);
    if (reaction.releaseCapture && holdsCapture())
        releaseMouse();
    return reaction.click;
}

void TJLabel::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    carryOut(hover_.mouseMove({point.x(), point.y(), width(), height(), holdsCapture(), isEnabled(),
                               isVisible(), isActiveWindow()}));
}

void TJLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    carryOut(hover_.leftPress(point.x(), point.y(), width(), height()));
    if (hover_.leftPressed())
        event->accept();
}

void TJLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    carryOut(hover_.leftDoubleClick());
    event->accept();
}

void TJLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (carryOut(hover_.leftRelease(point.x(), point.y(), width(), height(), holdsCapture()))) {
        event->accept();
        emit clicked();
    }
}

void TJLabel::showLook(const hoverlink::Look& look) {
    setBackgroundColor(look.background);
    setTextColor(look.text);
    setFontStyles(look.styles);
}

// System colours come from the desktop's palette, not from the label's own, which holds
// the colours this label was given.
QColor TJLabel::resolve(TColor color) const {
    return toQColor(color, QApplication::palette(this));
}

void TJLabel::setBackgroundColor(TColor color) {
    const QColor wanted = resolve(color);
    // Without a background of its own the label shows its parent's, which its palette
    // inherits; a colour equal to that changes nothing on screen.
    if (roleShows(palette(), kAllGroups, QPalette::Window, wanted))
        return;
    QPalette changed = palette();
    setRole(changed, kAllGroups, QPalette::Window, wanted);
    setPalette(changed);
    setAutoFillBackground(true);
}

void TJLabel::setTextColor(TColor color) {
    const QColor wanted = resolve(color);
    if (roleShows(palette(), kEnabledGroups, QPalette::WindowText, wanted))
        return;
    QPalette changed = palette();
    setRole(changed, kEnabledGroups, QPalette::WindowText, wanted);
    setPalette(changed);
}

void TJLabel::setFontStyles(TFontStyles styles) {
    if (stylesOf(font()) == styles)
        return;
    QFont changed = font();
    changed.setBold((styles & fsBold) != 0);
    changed.setItalic((styles & fsItalic) != 0);
    changed.setUnderline((styles & fsUnderline) != 0);
    changed.setStrikeOut((styles & fsStrikeOut) != 0);
    setFont(changed);
}
