// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_controls.h"
#include "ui/dialog_template.h"
#include "ui/dialog_units.h"
#include "ui/message_map.h"

namespace kestrin::ui {

inline constexpr int kIdCancel = 2;
// The system command that closes a window.
inline constexpr unsigned kScClose = 0xF060;

// A modal dialog built from a template: its controls, their numbers, the
// routing of clicks and system commands through the derived class's message
// map, and the platform's default OK and Cancel handling.
class DialogBase : public QDialog, public DialogControls {
  public:
    DialogBase(const DialogTemplate& dialogTemplate, QWidget* parent);
    ~DialogBase() override;

    // Creates the controls, initialises, runs until the dialog ends, then
    // destroys the window once; the result is the code the dialog ended with.
    int DoModal();

    // Ends the modal run with `result`.
    void EndDialog(int result);
    // Queues a request to leave the modal run with `exitCode`; it is handled
    // after the current handler has returned.
    void PostQuitRequest(int exitCode);
    // The exit code of a quit request that ended the run, if one did.
    std::optional<int> QuitRequestCode() const { return quitRequestCode_; }

    // A click on control `controlNumber`, as a button notifies it.
    void SendCommand(int controlNumber);
    // A system-menu command.
    void SendSysCommand(unsigned commandId, std::intptr_t parameter);

    const DialogTemplate& Template() const { return template_; }
    const DialogUnits& Units() const { return units_; }
    // The widget of a control, or null for an unknown number.
    QWidget* ControlWidget(int controlNumber) const;
    // All control widgets, in template order (unaddressed ones included).
    const std::vector<QWidget*>& ControlWidgets() const { return widgets_; }
    // The system menu's items below its standard ones, in order; a separator has
    // command 0 and no text.
    struct SystemMenuItem {
        unsigned commandId = 0;
        QString text;
    };
    const std::vector<SystemMenuItem>& AppendedSystemMenuItems() const { return appendedMenu_; }

    bool IsChecked(int controlNumber) const override;
    void SetChecked(int controlNumber, bool checked) override;
    bool IsEnabled(int controlNumber) const override;
    void SetEnabled(int controlNumber, bool enabled) override;
    std::string Text(int controlNumber) const override;
    void SetText(int controlNumber, const std::string& text) override;

  protected:
    // Members to controls (`saveToMembers` false) or back (true).
    virtual void DoDataExchange(bool saveToMembers);
    // Runs the exchange to the controls; true gives the focus to the first tab stop.
    virtual bool OnInitDialog();
    virtual void DestroyWindow();
    // The message map of the derived class; false when no entry matched.
    virtual bool Dispatch(const Message& message);

    virtual void OnOK();
    virtual void OnCancel();

    // What the platform does with a system command nobody handled.
    void DefaultSysCommand(unsigned commandId);

    void AppendSystemMenuSeparator();
    void AppendSystemMenuItem(unsigned commandId, const QString& text);

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void CreateControls();
    QWidget* CreateControl(const ControlTemplate& control);
    void EndRulersAtTheirCorners();
    void ClearGroupPartners(int controlNumber);
    // No button may look like the default unless Enter presses it: the focused
    // push button, or with the focus elsewhere the template's default button.
    void ShowDefaultLookFor(const QWidget* focus);

    const DialogTemplate& template_;
    DialogUnits units_;
    std::vector<QWidget*> widgets_;
    std::vector<std::vector<int>> radioGroups_;
    std::vector<SystemMenuItem> appendedMenu_;
    std::optional<int> quitRequestCode_;
};

}  // namespace kestrin::ui
