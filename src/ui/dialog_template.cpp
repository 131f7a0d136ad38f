// SPDX-License-Identifier: MIT
#include "ui/dialog_template.h"

#include <algorithm>
#include <array>

#include "ui/model/control_ids.h"

namespace kestrin::ui {
namespace {

// Keeps the main dialog and the about box as compile-time tables and answers two questions about
// such a table: which radios exclude each other, and on which line a text stands. A DialogTemplate
// only views its array of controls through a span, so the array has to live as long as the
// template. RadioGroupsOf and TextLineTop work on the template they are given and keep no state
// between calls. Array order decides the grouping, so moving an entry can change which radios
// belong together.
constexpr std::string_view kCreditLine =
    "★ 만든 곳: Kestrin 개발팀 · 오류 신고와 질문은 kestrin-dev@example.org 로";

// The main dialog, transcribed in template order.
constexpr std::array kMainControls{
    ControlTemplate{kUnaddressed, ControlKind::GroupBox, "파일 정보", {279, 11, 125, 66}, kNoStyle},
    ControlTemplate{kUnaddressed, ControlKind::StaticLeft, "이름 (Name)", {284, 25, 42, 8}, kGroup},
    ControlTemplate{
        kUnaddressed, ControlKind::StaticLeft, "폭     (Witdh)", {284, 43, 43, 8}, kGroup},
    ControlTemplate{
        kUnaddressed, ControlKind::StaticLeft, "넓이 (Height)", {284, 53, 43, 8}, kGroup},
    ControlTemplate{ids::IDC_LOAD,
                    ControlKind::PushButton,
                    "Bmp Load",
                    {359, 40, 40, 32},
                    kTabStop | kMultiline},
    ControlTemplate{ids::IDC_NAME,
                    ControlKind::EditBox,
                    "",
                    {329, 23, 68, 12},
                    kTabStop | kBorder | kAutoHorizontalScroll},
    ControlTemplate{ids::IDC_HEIGHT_TEXT, ControlKind::StaticRight, "", {331, 53, 10, 8}, kGroup},
    ControlTemplate{kUnaddressed, ControlKind::GroupBox, "색상 설정", {279, 82, 66, 74}, kNoStyle},
    ControlTemplate{ids::IDC_DEPTH15,
                    ControlKind::AutoRadio,
                    "32768색 (15bit)",
                    {283, 94, 57, 9},
                    kDisabled | kGroup},
    ControlTemplate{
        ids::IDC_DEPTH8, ControlKind::AutoRadio, "   256색 ( 8bit)", {283, 106, 57, 8}, kDisabled},
    ControlTemplate{
        ids::IDC_DEPTH4, ControlKind::AutoRadio, "     16색 ( 4bit)", {283, 118, 57, 8}, kDisabled},
    ControlTemplate{
        ids::IDC_DEPTH2, ControlKind::AutoRadio, "      4색 ( 2bit)", {283, 130, 57, 8}, kDisabled},
    ControlTemplate{
        ids::IDC_DEPTH1, ControlKind::AutoRadio, "      2색 ( 1bit)", {283, 143, 58, 8}, kDisabled},
    ControlTemplate{kUnaddressed, ControlKind::GroupBox, "출력 Type", {349, 82, 55, 46}, kNoStyle},
    ControlTemplate{
        ids::IDC_OUTPUT, ControlKind::PushButton, "Data Output", {349, 155, 55, 103}, kTabStop},
    ControlTemplate{
        kUnaddressed,
        ControlKind::StaticLeft,
        "색상 변경, 크기 조절은 포토샵, 최소한 알씨에서 해주세요 (단24bit → 15bit 변환 제외)",
        {4, 275, 266, 8},
        kGroup},
    ControlTemplate{ids::IDC_OUT_C, ControlKind::AutoRadio, "C언어소스", {355, 94, 42, 8}, kGroup},
    ControlTemplate{
        ids::IDC_OUT_BIN, ControlKind::AutoRadio, "바이너리", {355, 105, 39, 8}, kNoStyle},
    ControlTemplate{
        ids::IDC_OUT_PACKED, ControlKind::AutoRadio, "압축파일", {355, 116, 39, 8}, kNoStyle},
    ControlTemplate{ids::IDC_WIDTH_TEXT, ControlKind::StaticRight, "", {331, 43, 10, 8}, kGroup},
    ControlTemplate{kUnaddressed, ControlKind::StaticLeft, kCreditLine, {4, 265, 268, 8}, kGroup},
    ControlTemplate{
        kUnaddressed, ControlKind::StaticLeft, "색상 (Depth)", {284, 64, 40, 9}, kGroup},
    ControlTemplate{ids::IDC_DEPTH_TEXT, ControlKind::StaticRight, "", {331, 63, 10, 8}, kGroup},
    ControlTemplate{kUnaddressed, ControlKind::StaticLeft, "Bit", {343, 64, 8, 8}, kGroup},
    ControlTemplate{
        kUnaddressed, ControlKind::GroupBox, "이 이미지는?!", {279, 159, 67, 36}, kNoStyle},
    ControlTemplate{
        ids::IDC_SPRITE, ControlKind::AutoRadio, "Sprite Image", {284, 172, 52, 8}, kGroup},
    ControlTemplate{
        ids::IDC_BACKGROUND, ControlKind::AutoRadio, "BackGround", {284, 183, 52, 8}, kNoStyle},
    ControlTemplate{
        ids::IDC_QUIT, ControlKind::PushButton, "종 료 (Quit)", {278, 266, 126, 16}, kTabStop},
    ControlTemplate{
        kUnaddressed, ControlKind::GroupBox, "투명색 처리", {278, 199, 66, 59}, kNoStyle},
    ControlTemplate{ids::IDC_TRANSPARENT,
                    ControlKind::PushButton,
                    "투명색 설정!",
                    {282, 208, 56, 14},
                    kTabStop},
    ControlTemplate{kUnaddressed,
                    ControlKind::StaticLeft,
                    "256컬러 이하 그림을 변환시, 팔레트는 256색일경우 256-1 개만 가지고 있어야 "
                    "합니다. (투명 팔레트 예약 문제)",
                    {4, 286, 344, 10},
                    kGroup},
    ControlTemplate{kUnaddressed,
                    ControlKind::StaticLeft,
                    "───────────────── 450 pixel ────────────────┘",
                    {7, 254, 268, 8},
                    kGroup},
    ControlTemplate{kUnaddressed,
                    ControlKind::StaticCentred,
                    "│││││││││││3 8 0 p i x e l ││││││││││││",
                    {267, 10, 5, 246},
                    kGroup},
    ControlTemplate{kUnaddressed,
                    ControlKind::StaticLeft,
                    "───── NDS 화면 크기 256 pixel ────┘",
                    {8, 134, 157, 8},
                    kGroup},
    ControlTemplate{kUnaddressed,
                    ControlKind::StaticCentred,
                    "││  1 9 2  p i x e l ││││",
                    {152, 7, 5, 127},
                    kGroup},
    ControlTemplate{kUnaddressed,
                    ControlKind::StaticLeft,
                    "가급적 NDS 배경 화면 크기는 256x192 or 256x256 or 512x512로 맞춰야 함.",
                    {7, 241, 235, 8},
                    kGroup},
    ControlTemplate{ids::IDC_TRANS_TEXT, ControlKind::StaticLeft, "", {284, 232, 54, 18}, kGroup},
    ControlTemplate{ids::IDC_TRUECOLOR,
                    ControlKind::AutoCheckBox,
                    "16bit 출력?!",
                    {354, 134, 45, 11},
                    kTabStop},
};
// The array takes its size from the list above, so this count stops the build when an entry is
// added or lost without the number being changed on purpose.
static_assert(kMainControls.size() == 38);

// Sizes are in dialog units, so the pixels depend on the screen: at 96 DPI the client area is 411
// * 7 / 4 = 719.25, rounded to 719 pixels wide, and 303 * 12 / 8 = 454.5, rounded to 455 pixels
// high.
constexpr DialogTemplate kMainDialog{
    ids::IDD_MAIN_DIALOG,
    "BMP to EMPOS-II (only 24bit bmp에 C 언어로 변환 할것)",
    "굴림",
    9,
    411,
    303,
    kMainControls,
};

constexpr std::array kAboutControls{
    ControlTemplate{kUnaddressed, ControlKind::Icon, "", {11, 17, 20, 20}, kNoStyle},
    ControlTemplate{kUnaddressed,
                    ControlKind::StaticLeft,
                    "BMP를 NDS에 맞게 변환하자 ver 3.0",
                    {40, 10, 119, 8},
                    kGroup},
    ControlTemplate{kUnaddressed,
                    ControlKind::StaticLeft,
                    "2026년 Kestrin 개발팀이 만들었습니다",
                    {40, 25, 159, 8},
                    kGroup},
    ControlTemplate{
        ids::IDOK, ControlKind::DefaultPushButton, "확인", {178, 7, 50, 14}, kTabStop | kGroup},
};

constexpr DialogTemplate kAboutBox{
    ids::IDD_ABOUTBOX, "About", "굴림", 9, 235, 55, kAboutControls,
};

// Eight vertical units are a line of text.
constexpr int kUnitsPerLine = 8;

// A static text counts when it is lower than two lines, 16 units. The Depth label with 9 units
// passes, while IDC_TRANS_TEXT with 18 and the upright rulers with 246 and 127 do not, so these
// neither move nor pull other texts down.
bool IsOneLineText(const ControlTemplate& control) {
    const bool text = control.kind == ControlKind::StaticLeft ||
                      control.kind == ControlKind::StaticRight ||
                      control.kind == ControlKind::StaticCentred;
    return text && control.rect.height < 2 * kUnitsPerLine;
}

}  // namespace

// The reference is to a constant with static storage, so callers may keep it, and the views inside
// it, for the whole run.
const DialogTemplate& MainDialogTemplate() {
    return kMainDialog;
}
const DialogTemplate& AboutBoxTemplate() {
    return kAboutBox;
}

// One pass in template order. The main dialog gives three groups: the five depth radios, the three
// output radios, and IDC_SPRITE with IDC_BACKGROUND.
std::vector<std::vector<int>> RadioGroupsOf(const DialogTemplate& dialog) {
    std::vector<std::vector<int>> groups;
    bool groupHasRadio = false;
    for (const ControlTemplate& control : dialog.controls) {
        // Tested before the kind, because a control that is no radio closes a group as well. Only
        // the marker is cleared here; adding a group at once would leave an empty one for each
        // static text.
        if (control.Has(kGroup)) groupHasRadio = false;
        if (control.kind != ControlKind::AutoRadio) continue;
        // Also makes back() below valid: the first radio opens a group even when no kGroup came
        // before it.
        if (!groupHasRadio) groups.emplace_back();
        groups.back().push_back(control.number);
        groupHasRadio = true;
    }
    return groups;
}

// `index` must be below the number of controls, as the span does not check it. In the depth row
// IDC_DEPTH_TEXT has its top at 63, the label and Bit at 64: from 63 the search finds a text at 64
// and none at 65, so all three get 64.
int TextLineTop(const DialogTemplate& dialog, std::size_t index) {
    const ControlTemplate& control = dialog.controls[index];
    int top = control.rect.y;
    // Buttons, boxes and tall texts keep their own top even when a one-line text starts a unit
    // lower.
    if (!IsOneLineText(control)) return top;
    // Tops a unit apart chain into one line, however many there are.
    const auto textAt = [&](int y) {
        // Compares tops only, not horizontal positions: a one-line text anywhere across the dialog
        // counts, so a new text placed a unit lower than a row shifts that row.
        return std::any_of(dialog.controls.begin(), dialog.controls.end(),
                           [y](const ControlTemplate& other) {
                               return IsOneLineText(other) && other.rect.y == y;
                           });
    };
    while (textAt(top + 1)) ++top;
    // Each step lands on the top of an existing text, so the loop ends, and the result is never
    // above the control's own top.
    return top;
}

}  // namespace kestrin::ui
