// SPDX-License-Identifier: MIT
#include "ui/kestrin_dlg.h"

#include <QPainter>
#include <exception>
#include <filesystem>

#include "core/files/export_target.h"
#include "core/plan/export_command.h"
#include "ui/app_icon.h"
#include "ui/model/control_ids.h"
#include "ui/model/info_panel.h"
#include "ui/model/load_press.h"
#include "ui/resource_strings.h"

namespace kestrin::ui {
namespace {

using Entry = MessageMapEntry<CKestrinDlg>;

constexpr std::string_view kPaletteWarning =
    "※주의!\n256팔레트가 아닌 255팔레트를 사용해야 합니다.\n"
    "포토샵등에서 255팔레트로 변환 후 사용하길 권장합니다.";

// Where the preview's top-left corner stands in the client area.
constexpr QPoint kPreviewOrigin(10, 10);
// The system's large icon size, drawn while the window is minimised.
constexpr int kIconSize = 32;

constexpr std::array kDepthRadios{ids::IDC_DEPTH15, ids::IDC_DEPTH8, ids::IDC_DEPTH4,
                                  ids::IDC_DEPTH2, ids::IDC_DEPTH1};

// The preview's pixels as the painter reads them: no copy, and no conversion
// of the alpha byte, which is always opaque.
QImage WrapPreview(const std::optional<PreviewImage>& preview) {
    if (!preview || preview->width <= 0 || preview->height <= 0) return QImage();
    // Rows follow each other without padding, 1024 bytes for 256 pixels. The cast comes before the
    // multiplication so that a large width does not overflow int.
    return QImage(preview->rgba.data(), preview->width, preview->height,
                  static_cast<qsizetype>(preview->width) * 4, QImage::Format_RGBX8888);
}

}  // namespace

// The output radios and the check box have no entry: CaptureExportSettings reads them at the
// moment of export. The two image kinds have handlers because choosing one also enables the
// transparent-colour button.
const std::array<MessageMapEntry<CKestrinDlg>, 8> CKestrinDlg::kMessageMap{
    Entry{MessageKind::SysCommand, 0, &CKestrinDlg::OnSysCommand},
    Entry{MessageKind::Paint, 0, &CKestrinDlg::OnPaint},
    Entry{MessageKind::ButtonClicked, ids::IDC_LOAD, &CKestrinDlg::OnBnClickedLoad},
    Entry{MessageKind::ButtonClicked, ids::IDC_OUTPUT, &CKestrinDlg::OnBnClickedOutput},
    Entry{MessageKind::ButtonClicked, ids::IDC_QUIT, &CKestrinDlg::OnBnClickedQuit},
    Entry{MessageKind::ButtonClicked, ids::IDC_TRANSPARENT, &CKestrinDlg::OnBnClickedTransparent},
    Entry{MessageKind::ButtonClicked, ids::IDC_SPRITE, &CKestrinDlg::OnBnClickedSprite},
    Entry{MessageKind::ButtonClicked, ids::IDC_BACKGROUND, &CKestrinDlg::OnBnClickedBackground},
};

CKestrinDlg::CKestrinDlg(ModalServices& modals, QWidget* parent)
    : DialogBase(MainDialogTemplate(), parent), modals_(modals), icon_(ApplicationIcon()) {}

bool CKestrinDlg::Dispatch(const Message& message) {
    return DispatchThrough<CKestrinDlg>(kMessageMap, *this, message);
}

// True copies the name from the edit box into the image, false copies it the other way. The first
// exchange in either direction attaches the button handle, which must happen before any
// EnableWindow call, as the handle uses its controls pointer unchecked.
void CKestrinDlg::DoDataExchange(bool saveToMembers) {
    if (!transparentButton_.IsAttached()) transparentButton_.Attach(*this, ids::IDC_TRANSPARENT);
    if (saveToMembers) {
        image_.name = Text(ids::IDC_NAME);
    } else {
        SetText(ids::IDC_NAME, image_.name);
    }
}

bool CKestrinDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    AppendSystemMenuSeparator();
    AppendSystemMenuItem(static_cast<unsigned>(ids::IDM_ABOUTBOX), AboutMenuText());
    setWindowIcon(icon_);
    image_.name.clear();
    image_.ReleaseBuffers();
    image_.ClearTransparent();
    SetChecked(ids::IDC_DEPTH15, true);
    // RefreshImageInfo leaves the output radios alone, so a later load does not undo the user's
    // choice.
    SetChecked(ids::IDC_OUT_C, true);
    // Comes last because it derives the panel from the image cleared above and replaces the depth
    // mark with the one the panel view names.
    RefreshImageInfo();
    return true;
}

// Counts what is really released: a second call finds the palette and the pixels gone and raises
// only destroyCount.
void CKestrinDlg::DestroyWindow() {
    ++releaseLog_.destroyCount;
    if (image_.palette) {
        image_.palette.reset();
        ++releaseLog_.palettesReleased;
    }
    if (image_.HasPixels()) {
        image_.pixels.reset();
        image_.mappedRows.reset();
        ++releaseLog_.pixelBuffersReleased;
    }
    DialogBase::DestroyWindow();
}

void CKestrinDlg::OnSysCommand(unsigned commandId, std::intptr_t) {
    // The low four bits of a system command are reserved for the system and are masked off.
    // IDM_ABOUTBOX must have them clear, or the comparison could never match.
    if ((commandId & 0xFFF0u) == static_cast<unsigned>(ids::IDM_ABOUTBOX)) {
        modals_.RunAboutBox();
    } else {
        DefaultSysCommand(commandId);
    }
}

void CKestrinDlg::OnPaint() {
    QPainter painter(this);
    if (isMinimized()) {
        painter.fillRect(rect(), palette().window());
        // The added 1 rounds an odd remainder up: a width of 101 leaves 69 pixels and puts the
        // icon at 35.
        const int x = (width() - kIconSize + 1) / 2;
        const int y = (height() - kIconSize + 1) / 2;
        icon_.paint(&painter, QRect(x, y, kIconSize, kIconSize));
        return;
    }
    // Unscaled and not clipped to the preview area: a large picture reaches
    // under the panels, which paint over it.
    if (!previewFrame_.isNull()) {
        painter.drawImage(kPreviewOrigin, previewFrame_, QRect(0, 0, image_.width, image_.height));
    }
}

void CKestrinDlg::OnBnClickedLoad() {
    const std::optional<std::string> chosenPath = modals_.ChooseBitmapFile();
    // The frame borrows the preview's pixels, which the load may replace.
    previewFrame_ = QImage();
    bool complete = false;
    std::optional<std::string> message;
    try {
        const LoadOutcome outcome = PressLoad(image_, &previewBitmap_, chosenPath);
        complete = outcome.complete;
        if (outcome.error) message = outcome.error->what();
    } catch (const std::exception& failure) {
        message = failure.what();
    }
    // Wraps whatever preview there is now, after a success or a failure, and does so before the
    // modal message, so that a repaint behind it has a frame to draw.
    previewFrame_ = WrapPreview(previewBitmap_);
    if (message) modals_.ShowMessage(*message);
    if (complete) RefreshImageInfo();
    // Also after a cancel or a failure: a smaller picture leaves no trace.
    update();
}

// The name comes from the edit box rather than from image_.name, so a name the user has just typed
// is the one passed to the export.
void CKestrinDlg::OnBnClickedOutput() {
    const ExportSettings settings = CaptureExportSettings();
    try {
        FolderTarget target(std::filesystem::current_path());
        modals_.ShowMessage(RunExport(image_, Text(ids::IDC_NAME), settings, target).message);
    } catch (const std::exception& failure) {
        modals_.ShowMessage(failure.what());
    }
}

void CKestrinDlg::OnBnClickedQuit() {
    PostQuitRequest(0);
}

void CKestrinDlg::OnBnClickedTransparent() {
    // The flag is cleared once the warning has been shown, even if the chooser is then cancelled,
    // so the next press goes straight to the chooser.
    if (transparentWarningPending_) {
        modals_.ShowMessage(std::string(kPaletteWarning));
        transparentWarningPending_ = false;
    }
    const std::optional<QColor> chosen = modals_.ChooseColor(QColor(0, 255, 0));
    // Cancel keeps the colour set before: storing the dialog's initial green
    // would silently make green pixels transparent in the next export.
    if (!chosen) return;
    image_.transparent = TransparentColor{static_cast<std::uint8_t>(chosen->red()),
                                          static_cast<std::uint8_t>(chosen->green()),
                                          static_cast<std::uint8_t>(chosen->blue())};
    SetText(ids::IDC_TRANS_TEXT, TransparentColorText(image_.transparent));
}

// Runs for a click and from RefreshImageInfo alike. SetChecked does not touch the group partner,
// so the other radio is cleared explicitly.
void CKestrinDlg::OnBnClickedSprite() {
    SetChecked(ids::IDC_BACKGROUND, false);
    SetChecked(ids::IDC_SPRITE, true);
    transparentButton_.EnableWindow(true);
}

void CKestrinDlg::OnBnClickedBackground() {
    SetChecked(ids::IDC_SPRITE, false);
    SetChecked(ids::IDC_BACKGROUND, true);
    transparentButton_.EnableWindow(true);
}

// Order matters: the marks are cleared and the button disabled first, then the depth is marked,
// and the handler for the guessed kind comes last and enables the button again. Each refresh
// therefore replaces an image kind the user had picked.
void CKestrinDlg::RefreshImageInfo() {
    const PanelView view = ComputePanelView(image_);
    SetText(ids::IDC_NAME, view.nameText);
    SetText(ids::IDC_WIDTH_TEXT, view.widthText);
    SetText(ids::IDC_HEIGHT_TEXT, view.heightText);
    SetText(ids::IDC_DEPTH_TEXT, view.depthText);
    SetText(ids::IDC_TRANS_TEXT, view.transparentText);
    for (const int radio : kDepthRadios) SetChecked(radio, false);
    SetChecked(ids::IDC_SPRITE, false);
    SetChecked(ids::IDC_BACKGROUND, false);
    transparentButton_.EnableWindow(false);
    if (view.depthRadio) SetChecked(*view.depthRadio, true);
    if (view.guessedKind == ImageKind::Sprite) {
        OnBnClickedSprite();
    } else {
        OnBnClickedBackground();
    }
}

ExportSettings CKestrinDlg::CaptureExportSettings() const {
    ExportSettings settings;
    if (IsChecked(ids::IDC_OUT_C)) {
        settings.outputKind = OutputKind::CSource;
    } else if (IsChecked(ids::IDC_OUT_BIN)) {
        settings.outputKind = OutputKind::Binary;
    } else if (IsChecked(ids::IDC_OUT_PACKED)) {
        settings.outputKind = OutputKind::Compressed;
    } else {
        // None is passed on rather than a default, so the export can tell that no output radio was
        // marked.
        settings.outputKind = OutputKind::None;
    }
    settings.imageKind = IsChecked(ids::IDC_SPRITE) ? ImageKind::Sprite : ImageKind::Background;
    settings.trueColor = IsChecked(ids::IDC_TRUECOLOR);
    // The template creates the depth radios disabled, so this reports what RefreshImageInfo
    // marked, not a choice of the user.
    settings.depth15Indicated = IsChecked(ids::IDC_DEPTH15);
    return settings;
}

}  // namespace kestrin::ui
