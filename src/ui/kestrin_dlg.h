// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "input/preview_image.h"
#include "ui/dialog_base.h"
#include "ui/modal_services.h"

namespace kestrin::ui {

// The main dialog: owns the picture and its preview for the whole run, and
// binds the controls to the handlers through its message map.
class CKestrinDlg : public DialogBase {
  public:
    // `modals` runs every modal box the handlers show; it must outlive the dialog.
    CKestrinDlg(ModalServices& modals, QWidget* parent);

    // What the window's destruction released: it runs once per modal run.
    struct BufferReleaseLog {
        int destroyCount = 0;
        int palettesReleased = 0;
        int pixelBuffersReleased = 0;
    };
    const BufferReleaseLog& ReleaseLog() const { return releaseLog_; }
    const SourceImage& Image() const { return image_; }
    const QIcon& Icon() const { return icon_; }
    // The picture the preview draws, made once per load.
    const QImage& PreviewFrame() const { return previewFrame_; }

    void OnSysCommand(unsigned commandId, std::intptr_t parameter);
    void OnPaint();
    void OnBnClickedLoad();
    void OnBnClickedOutput();
    void OnBnClickedQuit();
    void OnBnClickedTransparent();
    void OnBnClickedSprite();
    void OnBnClickedBackground();

  protected:
    void DoDataExchange(bool saveToMembers) override;
    bool OnInitDialog() override;
    void DestroyWindow() override;
    bool Dispatch(const Message& message) override;

  private:
    void RefreshImageInfo();
    ExportSettings CaptureExportSettings() const;

    static const std::array<MessageMapEntry<CKestrinDlg>, 8> kMessageMap;

    ModalServices& modals_;
    SourceImage image_;
    std::optional<PreviewImage> previewBitmap_;
    QImage previewFrame_;
    ButtonHandle transparentButton_;
    QIcon icon_;
    bool transparentWarningPending_ = true;
    BufferReleaseLog releaseLog_;
};

}  // namespace kestrin::ui
