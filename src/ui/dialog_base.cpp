// SPDX-License-Identifier: MIT
#include "ui/dialog_base.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <limits>

#include "ui/app_icon.h"
#include "ui/model/control_ids.h"
#include "ui/template_widgets.h"

namespace kestrin::ui {
namespace {

// Runs a modal dialog described by a template on Qt widgets. DoModal creates the widgets, lets the
// derived class fill them, then blocks in exec until EndDialog is called. Button clicks, Enter,
// Escape, the close box and the context menu go through SendCommand or SendSysCommand, which offer
// a message to the derived class's Dispatch first and fall back to the default OK, Cancel or close
// handling. widgets_ runs parallel to template_.controls, index for index, and the lookup by
// number, the ruler trimming and the default-button look depend on that.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The request a quit button posts; the modal run ends when it arrives.
class QuitRequestEvent : public QEvent {
  public:
    explicit QuitRequestEvent(int exitCode) : QEvent(Type()), exitCode_(exitCode) {}
    static QEvent::Type Type() {
        // Registered once, on first use: event() compares against the same number the constructor
        // used, whereas registering on each call would give a new one every time.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    int ExitCode() const { return exitCode_; }

  private:
    int exitCode_;
};

// The icon control shows the icon at the system's large icon size, whatever
// size the template gives.
constexpr int kLargeIconSize = 32;

}  // namespace

// The template is kept by reference and must outlive the dialog. No control exists until DoModal
// runs; before that ControlWidget returns null, the getters give false or empty text and the
// setters do nothing.
DialogBase::DialogBase(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      template_(dialogTemplate),
      units_(DialogUnits::ForScreen(parent != nullptr ? parent->screen()
                                                      : QGuiApplication::primaryScreen())),
      radioGroups_(RadioGroupsOf(dialogTemplate)) {
    setFont(DialogFont(dialogTemplate, units_));
    setWindowTitle(FromUtf8(dialogTemplate.title));
    setFixedSize(units_.ToPixels(dialogTemplate.width, dialogTemplate.height));
    // The signal covers the whole application, so focus moving to another window, or to none,
    // leaves the buttons as they are.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && now->window() == this) ShowDefaultLookFor(now);
    });
}

DialogBase::~DialogBase() = default;

// Meant to run once per object: CreateControls appends to widgets_ without clearing it.
// OnInitDialog needs the controls to exist, and it runs before exec so that the dialog appears
// already filled.
int DialogBase::DoModal() {
    CreateControls();
    const bool focusFirstTabStop = OnInitDialog();
    // Centred over the owner, or on the screen when there is none.
    const QScreen* screen = this->screen();
    if (parentWidget() != nullptr || screen != nullptr) {
        const QRect area =
            parentWidget() != nullptr ? parentWidget()->geometry() : screen->availableGeometry();
        // For an area of 800 by 600 at the origin, center() is (399, 299), so a dialog of 300 by
        // 200 moves to (249, 199).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // An OnInitDialog that places the focus itself returns false, or this would move it away
    // again.
    if (focusFirstTabStop) {
        const auto first = std::find_if(widgets_.begin(), widgets_.end(), [](QWidget* widget) {
            return (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled();
        });
        if (first != widgets_.end()) (*first)->setFocus(Qt::TabFocusReason);
    }
    const int result = exec();
    DestroyWindow();
    return result;
}

void DialogBase::EndDialog(int result) {
    done(result);
}

void DialogBase::PostQuitRequest(int exitCode) {
    // Qt takes ownership of the posted event and deletes it after delivery to event().
    QCoreApplication::postEvent(this, new QuitRequestEvent(exitCode));
}

// The derived class goes first: if it handles the click, OnOK or OnCancel does not run unless its
// handler calls it. An unhandled click on any other number has no effect.
void DialogBase::SendCommand(int controlNumber) {
    if (Dispatch(Message{MessageKind::ButtonClicked, controlNumber, 0, 0})) return;
    if (controlNumber == ids::IDOK) {
        OnOK();
    } else if (controlNumber == kIdCancel) {
        OnCancel();
    }
}

void DialogBase::SendSysCommand(unsigned commandId, std::intptr_t parameter) {
    if (Dispatch(Message{MessageKind::SysCommand, 0, commandId, parameter})) return;
    DefaultSysCommand(commandId);
}

void DialogBase::DefaultSysCommand(unsigned commandId) {
    // The low four bits are ignored, so 0xF063 closes just as 0xF060 does. Closing is sent as a
    // Cancel click, so a derived handler for Cancel sees it too; other commands do nothing here.
    if ((commandId & 0xFFF0u) == kScClose) SendCommand(kIdCancel);
}

// Scans in template order, so when several controls share a number only the first can be reached.
QWidget* DialogBase::ControlWidget(int controlNumber) const {
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (template_.controls[i].number == controlNumber) return widgets_[i];
    }
    return nullptr;
}

bool DialogBase::IsChecked(int controlNumber) const {
    const auto* button = dynamic_cast<const QAbstractButton*>(ControlWidget(controlNumber));
    return button != nullptr && button->isChecked();
}

void DialogBase::SetChecked(int controlNumber, bool checked) {
    if (auto* button = dynamic_cast<QAbstractButton*>(ControlWidget(controlNumber))) {
        button->setChecked(checked);
    }
}

bool DialogBase::IsEnabled(int controlNumber) const {
    const QWidget* widget = ControlWidget(controlNumber);
    return widget != nullptr && widget->isEnabled();
}

void DialogBase::SetEnabled(int controlNumber, bool enabled) {
    if (QWidget* widget = ControlWidget(controlNumber)) widget->setEnabled(enabled);
}

// An unknown number gives a null widget, every cast then fails, and the result is an empty string.
// The same happens for an icon, which is a plain QLabel and not a StaticText.
std::string DialogBase::Text(int controlNumber) const {
    const QWidget* widget = ControlWidget(controlNumber);
    if (const auto* edit = dynamic_cast<const QLineEdit*>(widget))
        return edit->text().toStdString();
    if (const auto* label = dynamic_cast<const StaticText*>(widget)) {
        return label->text().toStdString();
    }
    if (const auto* button = dynamic_cast<const QAbstractButton*>(widget)) {
        return button->text().toStdString();
    }
    return {};
}

void DialogBase::SetText(int controlNumber, const std::string& text) {
    QWidget* widget = ControlWidget(controlNumber);
    const QString value = QString::fromStdString(text);
    if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
        edit->setText(value);
    } else if (auto* label = dynamic_cast<StaticText*>(widget)) {
        label->setText(value);
    } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    }
}

void DialogBase::DoDataExchange(bool) {}

bool DialogBase::OnInitDialog() {
    // Overrides that need the controls filled from the members must call this base version or run
    // the exchange themselves.
    DoDataExchange(false);
    return true;
}

// Only hides the window. The control widgets are children of the dialog and live until it is
// destroyed, so their state can still be read after DoModal returns.
void DialogBase::DestroyWindow() {
    hide();
}

bool DialogBase::Dispatch(const Message&) {
    return false;
}

void DialogBase::OnOK() {
    // The members must be filled before the run ends, as the caller may read them once DoModal
    // returns. OnCancel skips this step, so edits in the controls do not reach the members.
    DoDataExchange(true);
    EndDialog(ids::IDOK);
}

void DialogBase::OnCancel() {
    EndDialog(kIdCancel);
}

void DialogBase::AppendSystemMenuSeparator() {
    appendedMenu_.push_back(SystemMenuItem{});
}

// Command 0 is reserved: contextMenuEvent draws an item with that number as a separator and drops
// its text.
void DialogBase::AppendSystemMenuItem(unsigned commandId, const QString& text) {
    appendedMenu_.push_back(SystemMenuItem{commandId, text});
}

void DialogBase::CreateControls() {
    widgets_.reserve(template_.controls.size());
    for (std::size_t i = 0; i < template_.controls.size(); ++i) {
        const ControlTemplate& control = template_.controls[i];
        QWidget* widget = CreateControl(control);
        QRect geometry = units_.ToPixels(control.rect);
        widget->setGeometry(geometry);
        if (auto* label = dynamic_cast<StaticText*>(widget)) {
            // A static text is placed by its line of text, not by the top of its template
            // rectangle; the left edge and the size stay as converted.
            geometry.moveTop(units_.ToPixelsY(TextLineTop(template_, i)));
            label->SetTemplateGeometry(geometry);
        }
        if (control.kind == ControlKind::Icon) widget->resize(kLargeIconSize, kLargeIconSize);
        // The fonts found here are wider than the template's: a radio or check
        // box widens rather than cutting its caption.
        if (control.kind == ControlKind::AutoRadio || control.kind == ControlKind::AutoCheckBox) {
            // A template width of 60 pixels with a hint of 75 gives 75, and with a hint of 50
            // stays 60. The height is not changed.
            widget->resize(std::max(geometry.width(), widget->sizeHint().width()),
                           geometry.height());
        }
        if (control.Has(kDisabled)) widget->setEnabled(false);
        // One widget is added for every control, whatever its kind, which keeps the indices equal
        // to the template's.
        widgets_.push_back(widget);
    }
    // Has to wait until the loop is done, since it looks up widgets_ by template index.
    EndRulersAtTheirCorners();
    // Tab moves through the tab stops in template order and wraps around.
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets_) {
        if ((widget->focusPolicy() & Qt::TabFocus) == 0) continue;
        // Links neighbouring pairs: for stops A, B and C it sets A to B, then B to C. Disabled
        // controls are linked too, so they have their place if enabled later.
        if (previous != nullptr) setTabOrder(previous, widget);
        previous = widget;
    }
}

void DialogBase::EndRulersAtTheirCorners() {
    // A horizontal ruler turns into the column ruler that stands on its row
    // within its span: its corner marks where that control begins, and its
    // line runs no further, whatever length this font gives its characters.
    const auto& controls = template_.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        auto* ruler = dynamic_cast<StaticText*>(widgets_[i]);
        if (ruler == nullptr || !ruler->IsRuler()) continue;
        const DialogUnitRect& line = controls[i].rect;
        std::optional<int> corner;
        for (const ControlTemplate& other : controls) {
            const DialogUnitRect& column = other.rect;
            const bool onItsRow =
                column.y <= line.y + line.height && column.y + column.height >= line.y;
            // Both ends are excluded, so the ruler does not match itself, nor a control that
            // starts at the same x. For a ruler at x 10 with width 100, controls on its row at 40
            // and 70 both qualify, and the leftmost, 40, becomes the corner.
            const bool withinItsSpan = column.x > line.x && column.x < line.x + line.width;
            if (onItsRow && withinItsSpan && (!corner || column.x < *corner)) corner = column.x;
        }
        if (corner) ruler->SetLineEnd(units_.ToPixelsX(*corner));
    }
}

QWidget* DialogBase::CreateControl(const ControlTemplate& control) {
    const QString caption = FromUtf8(control.caption);
    // Without the tab-stop style a control can still take the focus by mouse, but it is left out
    // of the tab order and of the search for the first focus in DoModal.
    const Qt::FocusPolicy buttonFocus = control.Has(kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
    const int number = control.number;
    switch (control.kind) {
        case ControlKind::GroupBox:
            return new GroupFrame(caption, this);
        case ControlKind::StaticLeft:
            return new StaticText(caption, Qt::AlignLeft, this);
        case ControlKind::StaticRight:
            return new StaticText(caption, Qt::AlignRight, this);
        case ControlKind::StaticCentred:
            return new StaticText(caption, Qt::AlignHCenter, this);
        case ControlKind::Icon: {
            auto* icon = new QLabel(this);
            icon->setPixmap(ApplicationIcon().pixmap(kLargeIconSize, kLargeIconSize));
            return icon;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            QPushButton* button = control.Has(kMultiline) ? new MultilineButton(caption, this)
                                                          : new QPushButton(caption, this);
            // Qt would make one of these its default and draw it so wherever the
            // focus is, though Enter elsewhere issues OK; ShowDefaultLookFor
            // decides instead.
            button->setAutoDefault(false);
            button->setDefault(control.kind == ControlKind::DefaultPushButton);
            button->setFocusPolicy(buttonFocus);
            connect(button, &QPushButton::clicked, this, [this, number] { SendCommand(number); });
            return button;
        }
        case ControlKind::EditBox: {
            auto* edit = new QLineEdit(caption, this);
            edit->setFrame(control.Has(kBorder));
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // The box sets no length limit of its own; long text scrolls.
            edit->setMaxLength(std::numeric_limits<int>::max());
            edit->setFocusPolicy(control.Has(kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
            return edit;
        }
        case ControlKind::AutoRadio: {
            auto* radio = new AutoRadio(
                caption, [this, number] { ClearGroupPartners(number); }, this);
            radio->setFocusPolicy(buttonFocus);
            // clicked is not emitted by setChecked, so SetChecked and the data exchange do not
            // send commands as a user's click does.
            connect(radio, &QAbstractButton::clicked, this,
                    [this, number] { SendCommand(number); });
            return radio;
        }
        case ControlKind::AutoCheckBox: {
            auto* box = new QCheckBox(caption, this);
            box->setFocusPolicy(buttonFocus);
            connect(box, &QAbstractButton::clicked, this, [this, number] { SendCommand(number); });
            return box;
        }
    }
    // A kind outside the cases above still gets a plain widget, so widgets_ holds no null and no
    // index shifts.
    return new QWidget(this);
}

void DialogBase::ShowDefaultLookFor(const QWidget* focus) {
    // A push button that is not one of the template's controls does not count; the template's
    // default button then keeps the look.
    const bool onPushButton = dynamic_cast<const QPushButton*>(focus) != nullptr &&
                              std::find(widgets_.begin(), widgets_.end(), focus) != widgets_.end();
    QPushButton* looksDefault = nullptr;
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        auto* button = dynamic_cast<QPushButton*>(widgets_[i]);
        if (button == nullptr) continue;
        // With OK as the template's default, focus on Cancel marks Cancel and clears OK; moving on
        // to an edit box marks OK again.
        const bool pressedByEnter =
            onPushButton ? button == focus
                         : template_.controls[i].kind == ControlKind::DefaultPushButton;
        if (pressedByEnter) {
            looksDefault = button;
        } else {
            button->setDefault(false);
        }
    }
    // Set last, after the other buttons have been cleared, so that two of them do not hold the
    // default state together.
    if (looksDefault != nullptr) looksDefault->setDefault(true);
}

// In a group of 10, 11 and 12, a call for 11 unchecks 10 and 12 and leaves 11 itself to the
// caller. A number in no group changes nothing.
void DialogBase::ClearGroupPartners(int controlNumber) {
    for (const std::vector<int>& group : radioGroups_) {
        if (std::find(group.begin(), group.end(), controlNumber) == group.end()) continue;
        for (int partner : group) {
            if (partner != controlNumber) SetChecked(partner, false);
        }
    }
}

void DialogBase::paintEvent(QPaintEvent* event) {
    // A derived class that handles the paint message replaces the default painting entirely.
    if (!Dispatch(Message{MessageKind::Paint, 0, 0, 0})) QDialog::paintEvent(event);
}

void DialogBase::keyPressEvent(QKeyEvent* event) {
    // A focused push button looks like the default and so takes Enter itself
    // (ShowDefaultLookFor); anywhere else Enter is OK.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on the numeric keypad arrives with KeypadModifier set, so it has to be
            // accepted beside the plain key. Enter with Shift, Ctrl or Alt goes on to QDialog.
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                SendCommand(ids::IDOK);
                return;
            }
            break;
        case Qt::Key_Escape:
            if (event->modifiers() == Qt::NoModifier) {
                // Handled here because QDialog would answer Escape with reject(), passing by the
                // message map and OnCancel.
                SendCommand(kIdCancel);
                return;
            }
            break;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

void DialogBase::closeEvent(QCloseEvent* event) {
    // The close box is the system's close command; the dialog decides.
    event->ignore();
    SendSysCommand(kScClose, 0);
}

void DialogBase::contextMenuEvent(QContextMenuEvent* event) {
    // Where the window manager's menu cannot be extended, the system menu is
    // offered on the dialog's background.
    QMenu menu(this);
    QAction* close = menu.addAction(QStringLiteral("닫기(&C)"));
    // The command number travels in the action's data, so the chosen entry can be sent on without
    // comparing actions. Close carries the same number as the close box and takes the same route.
    close->setData(kScClose);
    for (const SystemMenuItem& item : appendedMenu_) {
        if (item.commandId == 0) {
            menu.addSeparator();
        } else {
            menu.addAction(item.text)->setData(item.commandId);
        }
    }
    // Dismissing the menu without a choice returns null, and nothing is sent.
    if (const QAction* chosen = menu.exec(event->globalPos())) {
        SendSysCommand(chosen->data().toUInt(), 0);
    }
}

bool DialogBase::event(QEvent* event) {
    if (event->type() == QuitRequestEvent::Type()) {
        // Stored before the run ends, so QuitRequestCode() is filled when DoModal returns.
        // DoModal's own result is then the Cancel code, and only the stored value tells a quit
        // request from an ordinary Cancel, even for exit code 0.
        quitRequestCode_ = static_cast<QuitRequestEvent*>(event)->ExitCode();
        // Ends the run directly instead of through SendCommand, so no Cancel handler of the
        // derived class can hold the request back.
        EndDialog(kIdCancel);
        return true;
    }
    return QDialog::event(event);
}

}  // namespace kestrin::ui
