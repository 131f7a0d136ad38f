// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "ui/kestrin_dlg.h"
#include "ui/modal_services.h"

namespace kestrin::ui::test {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Uncompressed BMP files with a 40-byte information header, rows stored
// bottom-up and padded to four bytes; indexed ones carry a full colour table.
std::vector<std::uint8_t> Bmp24(int width, int height,
                                const std::function<Rgb(int x, int y)>& colour);
std::vector<std::uint8_t> BmpIndexed(int width, int height, int bitsPerPixel,
                                     const std::vector<Rgb>& palette,
                                     const std::function<int(int x, int y)>& index);
// Names of the regular files in `folder`, sorted.
std::vector<std::string> FileNamesIn(const std::filesystem::path& folder);

// Makes `folder` the current working directory for its lifetime.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::filesystem::path& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

// Answers the modal boxes from a script and records everything shown.
class ScriptedModals : public ModalServices {
  public:
    // Answers for the file dialog, in order; nothing means Cancel.
    std::deque<std::optional<std::string>> fileChoices;
    // Answers for the colour dialog, in order; nothing means Cancel.
    std::deque<std::optional<QColor>> colourChoices;

    std::vector<std::string> messages;
    std::vector<QColor> colourDialogInitials;
    int fileDialogsShown = 0;
    int aboutBoxesShown = 0;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::optional<std::string> ChooseBitmapFile() override;
    std::optional<QColor> ChooseColor(const QColor& initial) override;
    void RunAboutBox() override { ++aboutBoxesShown; }
};

// Runs the dialog modally; `body` runs inside its modal loop. The dialog is
// cancelled afterwards if `body` left it open. Returns the modal result.
int RunDialog(CKestrinDlg& dialog, const std::function<void()>& body);

// Runs `answer` on the next modal box Qt shows, once it is up.
void WhenModalShown(const std::function<void(QWidget*)>& answer);

// Presses a button of the dialog the way a mouse click does.
void Click(const CKestrinDlg& dialog, int controlNumber);

}  // namespace kestrin::ui::test
